// The interface library's build of the settings-file transfers.
#include "common/storage/file_services.h"

namespace {

SetFileServices services{};

} // namespace

void SetFileSetServices(const SetFileServices* s) {
    services = s ? *s : SetFileServices{};
}

const SetFileServices* SetFileGetServices() {
    return &services;
}
