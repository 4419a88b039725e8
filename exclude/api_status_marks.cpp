// The status commands that draw on the page: the interface's own stamp, header and footer,
// the anti-copy pattern; and the driver operations by sub-code.
#include "exclude/api_status_util.h"
#include "exclude/qorvdrv.h"

namespace api_status {

int32_t SetStamp(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t GetStamp(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t SetHeaderFooter(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t VerifyHeaderFooter(Call&) {
    return kRefused;
}
int32_t GetHeaderFooter(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t SetOperation(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t VerifyOperation(Call&) {
    return kRefused;
}
int32_t GetOperation(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t SetCopyProtect(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}
int32_t VerifyCopyProtect(Call&) {
    return kRefused;
}
int32_t GetCopyProtect(Call& c) {
    Fail(c, QORVDRV_ERROR_FAILED);
    return kRefused;
}

} // namespace api_status
