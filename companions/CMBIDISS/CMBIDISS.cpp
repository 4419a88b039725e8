// Stand-in for the maker's remote-configuration library, as far as the server copy of one
// printer-data value needs it: the server printers' data come from C:\QorvStandIn\server.ini,
// one section a server printer, keys "KEY\VALUE" with the bytes in hexadecimal
// ("PrinterDriverData\rdmLogging=01 00 00 00"). [Script] Error=CODE fails every query.
// Every call is recorded in C:\QorvStandIn\calls.log.
#include "companions/standin.h"

#include <cstring>
#include <vector>

namespace {

// The value's bytes; false when the server printer has no such value.
bool Value(const char* printer, const char* key, const char* name, std::vector<uint8_t>* bytes) {
    const std::u16string file = standin::Path(u"server.ini");
    bool found = false;
    const std::u16string text =
        standin::Read(file, standin::Wide(printer).c_str(),
                      standin::Wide(std::string(key) + "\\" + name).c_str(), &found);
    return found && standin::HexBytes(text, bytes);
}

uint32_t ScriptedError() {
    int64_t v = 0;
    return standin::Number(standin::Read(standin::Path(u"server.ini"), u"Script", u"Error"), &v)
               ? static_cast<uint32_t>(v)
               : 0;
}

} // namespace

QORV_EXPORT uint32_t CMGetPrinterDataSize(uint64_t connection, BYTE serverKind, const char* printer,
                                          const char* key, const char* name, uint32_t* size) {
    standin::Record(std::string("remote size ") + (name ? name : ""));
    if (const uint32_t error = ScriptedError())
        return error;
    std::vector<uint8_t> bytes;
    if (!printer || !key || !name || !size)
        return ERROR_INVALID_PARAMETER;
    if (!Value(printer, key, name, &bytes))
        return ERROR_FILE_NOT_FOUND;
    *size = static_cast<uint32_t>(bytes.size());
    return 0;
}

QORV_EXPORT uint32_t CMGetPrinterData(uint64_t connection, BYTE serverKind, const char* printer,
                                      const char* key, const char* name, uint32_t size,
                                      BYTE* buffer) {
    standin::Record(std::string("remote data ") + (name ? name : ""));
    if (const uint32_t error = ScriptedError())
        return error;
    std::vector<uint8_t> bytes;
    if (!printer || !key || !name || !buffer)
        return ERROR_INVALID_PARAMETER;
    if (!Value(printer, key, name, &bytes))
        return ERROR_FILE_NOT_FOUND;
    if (size < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return 0;
}
