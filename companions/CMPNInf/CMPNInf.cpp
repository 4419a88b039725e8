// Stand-in for the maker's print-notification library: which job notifications a printer
// offers and which the user chose, from C:\QorvStandIn\notify.ini:
//   [Capabilities]  PRINTER=FLAGS   bit 0 job complete, bit 1 job error (a printer not listed
//                                   offers none)
//   [Script]        Value=FLAGS     the user's choice; CapabilityError=CODE, ValueError=CODE
//                                   make the queries fail
// Every call is recorded in C:\QorvStandIn\calls.log.
#include "companions/standin.h"

namespace {

std::u16string File() {
    return standin::Path(u"notify.ini");
}

uint32_t Number(const char16_t* section, const char16_t* key) {
    int64_t v = 0;
    return standin::Number(standin::Read(File(), section, key), &v) ? static_cast<uint32_t>(v) : 0;
}

} // namespace

QORV_EXPORT uint32_t CMGetPrintNotificationCapability(const char* printer, uint32_t* flags) {
    standin::Record(std::string("notify capability ") + (printer ? printer : ""));
    if (const uint32_t error = Number(u"Script", u"CapabilityError"))
        return error;
    if (!printer || !flags)
        return ERROR_INVALID_PARAMETER;
    *flags = Number(u"Capabilities", standin::Wide(printer).c_str());
    return 0;
}

QORV_EXPORT uint32_t CMGetPrintNotificationValue(uint32_t* flags) {
    standin::Record("notify value");
    if (const uint32_t error = Number(u"Script", u"ValueError"))
        return error;
    if (!flags)
        return ERROR_INVALID_PARAMETER;
    *flags = Number(u"Script", u"Value");
    return 0;
}
