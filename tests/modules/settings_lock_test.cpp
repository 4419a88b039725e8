// The administrator's settings lock: locked values pushed into the listed favourite-settings
// and quality files with the files' own values put aside and restored, the locked values of
// printer data forced onto the settings, and the reset of a setting to its locked value.
#include "common/catalogue/key_ids.h"
#include "common/modules/modules.h"
#include "common/rules/desc_query.h"
#include "common/settings/devmode_flags.h"
#include "common/storage/devmode_default.h"
#include "common/storage/admin_lock_data.h"
#include "common/storage/store_ini.h"
#include "common/catalogue/model_tables.h"
#include "common/storage/user_lists.h"
#include "common/storage/ini_file.h"
#include "common/storage/section_names.h"
#include "common/storage/store_printer.h"
#include "tests/storage/settings_file_fixture.h"
#include "tests/support/eval_fixture.h"

namespace {

// Each test sets lock-bit keys on the context, supplies a locked value, runs the lock code and
// reads the result back from a file or from the context. The locked value comes from the current
// settings when files are updated, and from printer data, a lock key or the work area's lock copy
// when the settings themselves are forced. The file tests run in two phases that can't be swapped:
// the phase with the lock bit at 0 restores what the phase with it at 1 put aside.
class SettingsLockTest : public SettingsFileTest {
  protected:
    // Lists `file` as entry 0 of the favourite (or quality) list of the settings INI.
    void List(const std::u16string& file, bool quality = false) {
        const WCHAR* ini = PathGetSettingsIni(ctx_);
        const WCHAR* section = ListGetSection(ctx_);
        // A count of 1 makes entry 0 the whole list, so a second call for the same kind replaces
        // the file listed before.
        SetFileWriteString(section, quality ? u"QualityCount" : u"Count", u"1", ini);
        SetFileWriteString(section, quality ? u"QualityList0" : u"PresetList0", file.c_str(), ini);
    }
    // A missing entry reads as an empty string, which is how the tests check that a put-aside
    // value is gone. Values longer than 63 characters would be cut.
    std::u16string Read(const std::u16string& file, const std::u16string& name) {
        WCHAR buffer[64] = {};
        SetFileReadString(EnvGetPrinterName(ctx_), name.c_str(), u"", buffer, 64, file.c_str());
        return buffer;
    }
    // The section is the printer's name, the same one Read uses, so both helpers see the same
    // entries.
    void Write(const std::u16string& file, const std::u16string& name, const WCHAR* value) {
        SetFileWriteString(EnvGetPrinterName(ctx_), name.c_str(), value, file.c_str());
    }
    // The value is stored as the four raw bytes of a DWORD. A failed assertion here leaves only
    // this helper, and the calling test goes on.
    void PutLocked(const WCHAR* name, DWORD value) {
        ASSERT_TRUE(StoreSetPrinterDataBinary(printer_, &value, sizeof value, name));
    }
};

TEST_F(SettingsLockTest, TrayLockPutsAFilesValueAsideAndLiftingItRestoresIt) {
    const std::u16string fav = DataFile(u"fav.rst");
    Write(fav, u"dmDefaultSource", u"1");
    List(fav);
    Set(Key::rdmLock000InfoBitTray, 1);
    Set(Key::dmDefaultSource, 7);

    // By the second run the file already holds 7. Putting that aside again would overwrite the
    // saved 1, and lifting the lock could then only give back 7.
    for (int run = 0; run < 2; ++run) { // a second run changes nothing more
        ExtApplyLockedValues(ctx_);
        EXPECT_EQ(Read(fav, u"dmDefaultSourceLock"), u"1") << run;
        EXPECT_EQ(Read(fav, u"dmDefaultSource"), u"7") << run;
    }

    // The same call restores once the bit is 0. The context still holds 7, so the 1 read back can
    // only come from the put-aside entry.
    Set(Key::rdmLock000InfoBitTray, 0);
    ExtApplyLockedValues(ctx_);
    EXPECT_EQ(Read(fav, u"dmDefaultSource"), u"1");
    EXPECT_EQ(Read(fav, u"dmDefaultSourceLock"), u"");
}

TEST_F(SettingsLockTest, AListedFileOutsideTheDriversFoldersIsNeverWritten) {
    CreateDirectoryW(u"C:\\elsewhere", nullptr);
    const std::u16string outside = u"C:\\elsewhere\\fav.rst";
    Write(outside, u"dmDefaultSource", u"1");
    // The whole file is compared, so an added put-aside entry would show up as well as a changed
    // tray.
    const std::string before = ReadFile(outside);
    List(outside);
    Set(Key::rdmLock000InfoBitTray, 1);
    Set(Key::dmDefaultSource, 7);
    ExtApplyLockedValues(ctx_);
    EXPECT_EQ(ReadFile(outside), before);
}

TEST_F(SettingsLockTest, QualityFileWithoutAResolutionCodeTakesTheLockedDpi) {
    const std::u16string quality = DataFile(u"q.rsq");
    Write(quality, u"rdmDstResolutionW", u"600");
    Write(quality, u"rdmDstResolutionH", u"600");
    List(quality, true);
    Set(Key::rdmLock000InfoBitResolution, 1);
    Set(Key::rdmDstResolutionW, 1200);
    Set(Key::rdmDstResolutionH, 1200);
    // The quality list is handled through this module event, whereas the favourites above go
    // through ExtApplyLockedValues.
    CtxNotifyModules(ctx_, kModEventApplyLockedResolution, nullptr);
    EXPECT_EQ(Read(quality, u"rdmDstResolutionW"), u"1200");
    EXPECT_EQ(Read(quality, u"rdmDstResolutionWLock"), u"600");
    // A file that had no resolution code must not gain one: only the dpi it already stored is
    // replaced.
    EXPECT_EQ(Read(quality, u"rdmDstResolutionBoth"), u"");

    Set(Key::rdmLock000InfoBitResolution, 0);
    CtxNotifyModules(ctx_, kModEventApplyLockedResolution, nullptr);
    EXPECT_EQ(Read(quality, u"rdmDstResolutionW"), u"600");
    EXPECT_EQ(Read(quality, u"rdmDstResolutionWLock"), u"");
}

TEST_F(SettingsLockTest, QualityFileWithAResolutionCodeCarriesItsDpiAlong) {
    const ResolutionEntry* row = DescFindResolution(1);
    ASSERT_NE(row, nullptr);
    const std::u16string quality = DataFile(u"q.rsq");
    Write(quality, u"rdmDstResolutionBoth", u"9");
    Write(quality, u"rdmDstResolutionW", u"300");
    List(quality, true);
    Set(Key::rdmLock000InfoBitResolution, 1);
    // Only the code is set here. The dpi expected in the file is that of table row 1, so it has to
    // follow from the code.
    Set(Key::rdmDstResolutionBoth, 1);
    CtxNotifyModules(ctx_, kModEventApplyLockedResolution, nullptr);
    EXPECT_EQ(Read(quality, u"rdmDstResolutionBoth"), u"1");
    EXPECT_EQ(Read(quality, u"rdmDstResolutionBothLock"), u"9");
    EXPECT_EQ(Read(quality, u"rdmDstResolutionWLock"), u"300");
    EXPECT_EQ(StoreParseNumber(Read(quality, u"rdmDstResolutionW").c_str()), row->xDpi);

    Set(Key::rdmLock000InfoBitResolution, 0);
    CtxNotifyModules(ctx_, kModEventApplyLockedResolution, nullptr);
    EXPECT_EQ(Read(quality, u"rdmDstResolutionBoth"), u"9");
    EXPECT_EQ(Read(quality, u"rdmDstResolutionW"), u"300");
    // Both put-aside entries must go. One left behind would look like a value still waiting to be
    // restored.
    for (const WCHAR* aside : {u"rdmDstResolutionBothLock", u"rdmDstResolutionWLock"})
        EXPECT_EQ(Read(quality, aside), u"") << qorv::MachineUtf8(aside);
}

TEST_F(SettingsLockTest, EachLockedValueOfPrinterDataAppliesOnItsOwn) {
    Set(Key::rdmLock000InfoBitTray, 1);
    Set(Key::rdmLock000InfoBitMedia, 1);
    Set(Key::rdmMediaType, 0);
    PutLocked(kLockMediaData, 12);
    // The tray's value is missing: reported, but the media lock still holds.
    EXPECT_EQ(StoreApplyLockedValues(printer_, ctx_), 0);
    EXPECT_EQ(Value(Key::rdmMediaType), 12u);
    EXPECT_EQ(Value(Key::wdmLock002Info), 12u); // broadcast 312 copied the lock information

    // With the tray's value now present every lock that is on has its data, so the result changes
    // from 0 to 1.
    PutLocked(kLockTrayData, 3);
    Set(Key::rdmLock000InfoBitDuplex, 1);
    PutLocked(kLockDuplexTypeData, 2);
    // Duplex starts switched off to show that its lock turns the function on as well as setting
    // type 2.
    Set(Key::rdmFuncSelectDuplex, 0);
    EXPECT_EQ(StoreApplyLockedValues(printer_, ctx_), 1);
    EXPECT_EQ(Value(Key::dmDefaultSource), 3u);
    EXPECT_EQ(Value(Key::rdmFuncSelectDuplex), 1u);
    EXPECT_EQ(Value(Key::rdmDuplexType), 2u);
    EXPECT_EQ(Value(Key::wdmLock001Info), 3u);
}

// N-up is locked on at the locked kind and type, or off when the type locked is the one N-up off
// has (one page a sheet): never on with no type.
TEST_F(SettingsLockTest, NupLockedAtOnePageASheetIsLockedOff) {
    Set(Key::rdmLock000InfoBitNupKind, 1);
    // Rows 0/0 start from on and from off and both end off. The last row ends on although its kind
    // is 0, so the type decides and not the kind.
    const struct {
        DWORD kind, type;
        uint64_t before, on;
    } cases[] = {{0, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 0, 1}, {2, 4, 1, 1}, {0, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PutLocked(kLockNupKindData, c.kind);
        PutLocked(kLockNupTypeData, c.type);
        Set(Key::rdmFuncSelectNup, c.before);
        EXPECT_EQ(StoreApplyLockedValues(printer_, ctx_), 1);
        EXPECT_EQ(Value(Key::rdmFuncSelectNup), c.on);
        EXPECT_EQ(Value(Key::rdmNUPPOSTKind), c.kind);
        EXPECT_EQ(Value(Key::rdmNUPType), c.type);
    }
}

TEST_F(SettingsLockTest, AMergedDeviceModeIsForcedToTheLockedValues) {
    Set(Key::rdmLock000InfoBitMedia, 1);
    PutLocked(kLockMediaData, 12);
    Set(Key::rdmMediaType, 0);
    // The test never calls StoreApplyLockedValues itself, so the merge has to bring the 12 in from
    // printer data.
    ASSERT_EQ(DmMergeDevmode(ctx_, nullptr, kDmMergeModify | 0x4000000), 1);
    EXPECT_EQ(Value(Key::rdmMediaType), 12u);
}

TEST_F(SettingsLockTest, ADefaultLockSetsTheCodesPartnerBackToItsLockedValue) {
    // Code 10000 + n names key 35 + n: the administrator's default holds 1 for rdmFunc2Select5.
    ASSERT_NE(ctx_->work->lockCopy, nullptr);
    Set(Key::rdmFunc2Select5, 1);
    // The copy is taken while the key is 1 and the live key is cleared afterwards. In the other
    // order both would hold 0 and the reset could not be seen.
    std::memcpy(ctx_->work->lockCopy, ctx_->devmode, sizeof(SettingsBuffer));
    Set(Key::rdmFunc2Select5, 0);
    // For 10500, n is 500, which names key 535. With the lock bit off the code is not consumed and
    // the setting stays at 0.
    EXPECT_EQ(CtxBroadcastModules(ctx_, 10500), 0); // the default lock is off
    EXPECT_EQ(Value(Key::rdmFunc2Select5), 0u);
    Set(Key::rdmLock000InfoBitDefault, 1);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 10500), 1);
    EXPECT_EQ(Value(Key::rdmFunc2Select5), 1u);
}

TEST_F(SettingsLockTest, ALockedResolutionCodeCarriesItsDpi) {
    const ResolutionEntry* row = DescFindResolution(2);
    ASSERT_NE(row, nullptr);
    Set(Key::rdmLock000InfoBitResolution, 1);
    // This locked value comes from a settings key, not from printer data as in the tests above.
    Set(Key::rdmLockDstResolutionBoth, 2);
    Set(Key::rdmDstResolutionBoth, 1);
    // The model's horizontal resolution is a number: without one the lock cannot hold.
    Set(Key::rdmDstResolutionW, 0);
    EXPECT_EQ(StoreApplyLockedValues(printer_, ctx_), 0);
    EXPECT_EQ(Value(Key::rdmDstResolutionBoth), 1u);
    // 300 only makes the lock possible. It is then replaced by the dpi of row 2, the row of the
    // locked code.
    Set(Key::rdmDstResolutionW, 300);
    EXPECT_EQ(StoreApplyLockedValues(printer_, ctx_), 1);
    EXPECT_EQ(Value(Key::rdmDstResolutionBoth), 2u);
    EXPECT_EQ(Value(Key::rdmDstResolutionW), static_cast<uint64_t>(row->xDpi));
    EXPECT_EQ(Value(Key::rdmDstResolutionH), static_cast<uint64_t>(row->yDpi));
    EXPECT_EQ(Value(Key::wdmLock007Info), 2u);
}

// Whether the resolution can be locked, by the description's horizontal resolution item.
const char kPickOneResolution[] = "*OpenUI *KMD_rdmDstResolutionW: PickOne\n"
                                  "*DefaultKMD_rdmDstResolutionW: RDMRES_600\n"
                                  "*KMD_rdmDstResolutionW RDMRES_600: \"600\"\n"
                                  "*CloseUI: *KMD_rdmDstResolutionW\n";
// For a numeric item the answer depends on the current setting: 600 gives 1, while 0 gives -1.
const char kNumericResolution[] = "*OpenUI *KMD_rdmDstResolutionW: Numeric\n"
                                  "*NumericValue: \"1 600 600 1200 0 0 1 1\"\n"
                                  "*CloseUI: *KMD_rdmDstResolutionW\n";
// With no resolution item in the description the answer is -1, even though the setting holds 600.
const char kNoResolution[] = "*OpenUI *KMD_dmColor: PickOne\n"
                             "*DefaultKMD_dmColor: DMCOLOR_COLOR\n"
                             "*KMD_dmColor DMCOLOR_COLOR: \"\"\n"
                             "*CloseUI: *KMD_dmColor\n";

class ResolutionLock : public EvalWorld {};

TEST_F(ResolutionLock, AChoiceANumberOrNothingToLock) {
    struct Case {
        const char* description;
        uint64_t dpi;
        int answer;
    };
    // The pick-one item answers 0 with the setting at 0, where the numeric item answers -1, so 0
    // and -1 must be kept apart.
    for (const Case& c : {Case{kPickOneResolution, 0, 0}, Case{kNumericResolution, 600, 1},
                          Case{kNumericResolution, 0, -1}, Case{kNoResolution, 600, -1}}) {
        desctest::Compiled compiled;
        desctest::Compile(c.description, &compiled, DescDefaultSymbols());
        // A description that failed to compile, or lost a line, could give the right answer for
        // the wrong reason. Both checks come before the context is given the image.
        ASSERT_TRUE(compiled.parsed);
        ASSERT_EQ(compiled.rejected, 0u) << c.description;
        ctx->descImage = compiled.Image();
        ItemSetValue(ctx, Key::rdmDstResolutionW, c.dpi);
        EXPECT_EQ(StoreCheckResolutionLock(ctx), c.answer) << c.description;
        // The image belongs to this pass's `compiled`, which is destroyed at the end of the pass,
        // so the context must let go of it first.
        ctx->descImage = nullptr;
    }
}

TEST_F(SettingsLockTest, FavouritesAreAppendedToTheListAndTheListCleared) {
    const std::u16string ini = PathGetSettingsIni(ctx_);
    auto listed = [&](const WCHAR* name) {
        WCHAR text[64] = {};
        SetFileReadString(ListGetSection(ctx_), name, u"<none>", text, 64, ini.c_str());
        return std::u16string(text);
    };
    // Clearing first puts the count at 0, so the two additions land at entries 0 and 1.
    ExtClearPresetList(ctx_);
    ASSERT_EQ(ExtAddPresetListEntry(ctx_, u"C:\\fav\\a.rst", u"A", u"first"), 1);
    ASSERT_EQ(ExtAddPresetListEntry(ctx_, u"C:\\fav\\b.rst", u"B", nullptr), 1);
    EXPECT_EQ(listed(u"Count"), u"2");
    EXPECT_EQ(listed(u"PresetList0Comment"), u"first");
    EXPECT_EQ(listed(u"PresetList1"), u"C:\\fav\\b.rst");
    EXPECT_EQ(listed(u"PresetList1Name"), u"B");
    EXPECT_EQ(listed(u"PresetList1Comment"), u"");
    ExtClearPresetList(ctx_);
    EXPECT_EQ(listed(u"Count"), u"0");
    EXPECT_EQ(listed(u"PresetList0"), u"C:\\fav\\a.rst"); // the entries stay in the file
    // The count picks the slot: after clearing it is 0 again, so this favourite overwrites the old
    // entry 0.
    ASSERT_EQ(ExtAddPresetListEntry(ctx_, u"C:\\fav\\c.rst", u"C", u""), 1);
    EXPECT_EQ(listed(u"PresetList0"), u"C:\\fav\\c.rst");
}

} // namespace
