// The default device mode of a new context: the bytes of the private header, the public fields
// from the model description, the status bytes, and the printer's stored default device mode.
#include "tests/devmode/devmode_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/status_block.h"
#include "common/storage/devmode_default.h"

#include <array>
#include <string>

namespace {

using DefaultDevmode = DevmodeWorld;

TEST_F(DefaultDevmode, PrivateHeaderBytes) {
    // Bytes 220-368 as the driver writes them for the QK7700.
    std::array<BYTE, 149> want{};
    auto put = [&](size_t at, std::initializer_list<BYTE> bytes) {
        size_t i = at - 220;
        for (BYTE b : bytes) {
            want[i++] = b;
        }
    };
    put(220, {'Q', 'O', 'R', 'V'});
    put(228, {'q', 'o', 'r', 'v', 'd', 'r', 'v', '.', 'i', 'n', 'i'});
    put(244, {'0', '1', '.', '0', '0'});
    put(260, {'0', '1', '.', '0', '0'});
    put(276, {'Q', 'C', 'O', 'M', 'M', 'O', 'N', 0, 5});
    put(349, {0x70, 0x72, 0x69, 0x76});             // private magic "priv"
    put(353, {0xF8, 0x03, 0x00, 0x00});             // private size 1016
    put(357, {0x42, 0x01, 0x00, 0x00});             // private version 322
    put(361, {0x00, 0x00, 0xD4, 0x04, 0x64, 0x19}); // areas at 0, 1236 and 6500
    put(368, {0xAC});                               // rdmMachineID 172
    const BYTE* b = reinterpret_cast<const BYTE*>(ctx->devmode);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(b[220 + i], want[i]) << "byte " << 220 + i;
    }
    EXPECT_TRUE(DmIsOwnDevmode(ctx->devmode));
}

TEST_F(DefaultDevmode, PublicFieldsFromTheDescriptionAndTheModel) {
    const DEVMODEW& d = Pub();
    EXPECT_EQ(d.dmSpecVersion, 0x401);
    EXPECT_EQ(d.dmDriverVersion, 0x400);
    EXPECT_EQ(d.dmSize, 220);
    EXPECT_EQ(d.dmDriverExtra, 1016);
    EXPECT_EQ(d.dmOrientation, 1);
    EXPECT_EQ(d.dmPaperSize, 9);
    EXPECT_EQ(d.dmPaperLength, 2970);
    EXPECT_EQ(d.dmPaperWidth, 2100);
    EXPECT_EQ(d.dmScale, 100);
    EXPECT_EQ(d.dmCopies, 1);
    EXPECT_EQ(d.dmDefaultSource, 7);
    EXPECT_EQ(d.dmPrintQuality, 600);
    EXPECT_EQ(d.dmYResolution, 600);
    EXPECT_EQ(d.dmColor, 2);
    EXPECT_EQ(d.dmDuplex, 1);
    EXPECT_EQ(d.dmTTOption, 3);
    EXPECT_EQ(d.dmCollate, 0);
    EXPECT_EQ(std::u16string(d.dmFormName), u"A4");
    const DWORD set = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE |
                      DM_PRINTQUALITY | DM_DUPLEX | DM_TTOPTION | DM_COLLATE;
    EXPECT_EQ(d.dmFields & set, set) << std::hex << d.dmFields;
    // A default form name is the model's, not one the user chose.
    EXPECT_EQ(d.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME), 0u);
    // The private paper keys at 600 dpi: A4 "100 100 4761 6816 4961 7016".
    EXPECT_EQ(Value(Key::rdmDstResolutionW), 600u);
    EXPECT_EQ(Value(Key::rdmSrcPaperLengthDot), 7016u);
    EXPECT_EQ(Value(Key::rdmSrcPaperWidthDot), 4961u);
    EXPECT_EQ(Value(Key::rdmSrcPaperPrnLengthDot), 6816u);
    EXPECT_EQ(Value(Key::rdmSrcPaperPrnWidthDot), 4761u);
    EXPECT_EQ(Value(Key::rdmExtOutputEMFSpool), 1u);
    WCHAR text[64] = {};
    ItemGetString(ctx, ItemFind(ctx, Key::wdmDriverVersion), text);
    EXPECT_EQ(std::u16string(text), u"9.00");
}

TEST_F(DefaultDevmode, StatusBytes) {
    const SettingsBuffer* b = ctx->devmode;
    EXPECT_EQ(StateReadByte(b, Key::rdmCallSrc), 1);
    EXPECT_EQ(StateReadByte(b, Key::rdmOSKind), 2);
    EXPECT_EQ(StateReadByte(b, Key::rdmBatchInst), 1);
    EXPECT_EQ(StateReadByte(b, Key::rdmPrintLog), 0);
    EXPECT_EQ(StateReadByte(b, Key::rdmBiDirect), 0);
    EXPECT_EQ(StateReadByte(b, Key::rdmServerClientMode), 0);
    EXPECT_EQ(StateReadByte(b, Key::rdmBidiFunc), 0);
    EXPECT_EQ(StateReadByte(b, Key::rdmVLInstalled), 0);
    EXPECT_EQ(StateReadByte(b, Key::rdmKLInstalled), 0);
}

// The printer's stored default device mode: this driver's own is taken (whatever area offsets
// it claims); another model's is ignored.
TEST_F(DefaultDevmode, PrinterDefaultDeviceMode) {
    struct Case {
        const char* name;
        WORD level;
        BYTE machine;
        SHORT copies;
    };
    const Case cases[] = {
        {"own, creation mode 1", 1, 172, 3},
        {"own, creation mode 3 still through the printer default", 3, 172, 3},
        {"another model's", 1, 99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> dm = Incoming();
        auto* d = reinterpret_cast<DeviceMode*>(dm.data());
        d->pub.dmCopies = 3;
        d->priv[kDmoMachineId - kDmPublicSize] = c.machine;
        StoreLe16(dm.data() + kDmoArea2Offset, 0xFFF0);
        StoreLe16(dm.data() + kDmoArea3Offset, 0xFFF8);
        PRINTER_INFO_8W info{&d->pub};
        HANDLE administrator = OpenPrinterAsAdministrator(printerName); // the printer's default
        ASSERT_TRUE(SetPrinterW(administrator, 8, reinterpret_cast<BYTE*>(&info), 0));
        ClosePrinter(administrator);
        SettingsContext* other =
            CtxCreateEx(printer, printer, nullptr, c.level | kCtxNoMutex, kClientUi, 0, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other->devmode, nullptr);
        EXPECT_EQ(other->devmode->devmode.pub.dmCopies, c.copies);
        const BYTE* b = reinterpret_cast<const BYTE*>(other->devmode);
        EXPECT_EQ(LoadLe16(b + kDmoArea2Offset), 1236);
        EXPECT_EQ(LoadLe16(b + kDmoArea3Offset), 6500);
        EXPECT_EQ(ItemGetValue(other, Key::rdmMachineID, nullptr), 172u);
        // An extended setting never stored is its description default: the duplex unit.
        EXPECT_EQ(ItemGetValue(other, Key::rdmSourceOptionTypeDuplex, nullptr), 1u);
        CtxRelease(other, kReleaseFree);
    }
}

TEST_F(DefaultDevmode, BuildNeedsAContext) {
    EXPECT_EQ(DmBuildDefault(nullptr, 1), nullptr);
    SettingsBuffer* before = ctx->devmode;
    SettingsBuffer* built = DmBuildDefault(ctx, 2);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(ctx->devmode, before); // the caller installs the new buffer
    EXPECT_EQ(std::memcmp(&built->devmode.pub, &before->devmode.pub, sizeof(DEVMODEW)), 0);
    GlobalFree(built);
}

} // namespace
