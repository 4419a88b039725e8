// qorvhost printers: lists the printers of the machine root.
#include "host/host_machine.h"

#include "qorv/machine.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A column of a given width in characters (the UTF-8 text may take more bytes).
std::string Column(const std::u16string& text, size_t width) {
    std::string column = qorv::MachineUtf8(text);
    size_t shown = 0;
    // Low surrogates (0xDC00 to 0xDFFF) add nothing, so the pair D83D DE00 counts 1 for its first
    // half and 0 for its second.
    for (const char16_t ch : text)
        shown += (ch & 0xFC00) == 0xDC00 ? 0 : 1; // a surrogate pair is one character
    // Longer text is kept whole and pushes the rest of its row right; the test also keeps the
    // unsigned subtraction from wrapping.
    if (shown < width)
        column.append(width - shown, ' ');
    return column;
}

// A printer's attributes by name, "local, shared".
std::string AttributeNames(uint32_t attributes) {
    static const struct {
        uint32_t bit;
        const char* name;
    } kNames[] = {
        {0x1, "queued"},
        {0x2, "direct"},
        {0x4, "default"},
        {0x8, "shared"},
        {0x10, "network"},
        {0x20, "hidden"},
        {0x40, "local"},
        {0x80, "check jobs"},
        {0x100, "keeps printed jobs"},
        {0x200, "spooled jobs first"},
        {0x400, "offline"},
        {0x800, "bidirectional"},
        {0x1000, "raw only"},
        {0x2000, "published"},
    };
    std::string names;
    // Names follow the table's order, so 0x48 gives "shared, local". A bit without an entry adds
    // no name: 0x4000 alone gives "none", and only the hexadecimal value that run prints beside it
    // shows the bit.
    for (const auto& n : kNames)
        if (attributes & n.bit)
            names += (names.empty() ? "" : ", ") + std::string(n.name);
    return names.empty() ? "none" : names;
}

// Returns 2 for a wrong call, 1 when the root cannot be used, and 0 otherwise, even with no
// printers to list.
int run(HostContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: qorvhost printers\n");
        return 2;
    }
    if (!HostUseRoot(ctx, true))
        return 1;
    auto printers = qorv::MachineListPrinters();
    if (printers.empty()) {
        std::printf("no printers in %s\n", qorv::MachineRoot().c_str());
        return 0;
    }
    // The widths 28, 24 and 8 must match those given to Column below, or headings and rows drift
    // apart.
    std::printf("%-28s %-24s %-8s %s\n", "printer", "driver", "port", "attributes");
    for (const auto& p : printers)
        std::printf("%s %s %s %s (0x%08X)%s\n", Column(p.name, 28).c_str(),
                    Column(p.driverName, 24).c_str(), Column(p.portName, 8).c_str(),
                    AttributeNames(p.attributes).c_str(), p.attributes,
                    p.connection ? " (connection)" : "");
    return 0;
}

const HostCommandRegistrar reg{{"printers", "", "list the printers of the machine root", &run}};

} // namespace
