// The lock and job modules of the pages: the limitation dialog's confirmation and the apply
// that carries a confirmed lock into printer data and the stamps; the job password asked
// twice; pasted text checked whole before it goes in and again once it is in.
#include "tests/ui/page_modules_world.h"

#include "common/catalogue/key_ids.h"
#include "common/rules/value_fit.h"
#include "common/settings/item_values.h"
#include "common/settings/module_seam.h"
#include "common/storage/environment.h"
#include "common/storage/resource_strings.h"
#include "common/storage/user_lists.h"
#include "common/storage/section_names.h"
#include "ui64/framework/page_state.h"
#include "ui64/pages/mod_job.h"
#include "ui64/pages/mod_lock.h"

#include "qorv/machine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kHoldMethod = 8; // rdmPrnMethod of a held job

class LockJobPagesTest : public PageModulesWorld {
  protected:
    std::u16string Bound(uint16_t controlId) {
        WCHAR text[kTextBufferChars] = {};
        ItemMemberGetString(ctx_, controlId, text);
        return text;
    }
    std::u16string SettingsSection(const std::u16string& section) {
        std::vector<WCHAR> text(4096);
        GetPrivateProfileSectionW(section.c_str(), text.data(), 4096, PathGetSettingsIni(ctx_));
        return text.data();
    }
    void PutClipboard(const std::u16string& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(h), text.c_str(), bytes);
        GlobalUnlock(h);
        SetClipboardData(CF_UNICODETEXT, h);
        CloseClipboard();
    }
};

TEST_F(LockJobPagesTest, TheLimitationOkAsksAndMarksTheLockForTheNextApply) {
    ASSERT_NE(Context(), nullptr);
    ItemSetValue(ctx_, Key::rdmLockDstResolutionBoth, 2);
    // Cancel in the confirmation keeps the dialog open with nothing marked.
    qorv::msgbox::ScriptAnswers({IDCANCEL});
    EXPECT_EQ(WithPage(
                  4031, [](HWND) {}, IDOK),
              IDCANCEL);
    EXPECT_EQ(UiPages(ctx_)->lockDataDirty, 0);
    qorv::msgbox::ScriptAnswers({IDOK});
    EXPECT_EQ(WithPage(
                  4031, [](HWND) {}, IDOK),
              IDOK);
    EXPECT_EQ(UiPages(ctx_)->lockDataDirty, 1);
    EXPECT_EQ(ItemGetValue(ctx_, Key::wdmLock007Info, nullptr), 2u);
    const auto log = qorv::msgbox::Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, u"The chosen settings are locked for every user of this printer.");
    EXPECT_EQ(log[0].caption, printerName);
    EXPECT_EQ(log[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OKCANCEL));
}

// The limitation dialog shows its groups from the top in the order of its boxes (tray, print
// type, media, resolution, pages per sheet, 2-sided, colour), and its status lists them in that
// order: both showed the media type before the print type, which the keyboard reached after it.
TEST_F(LockJobPagesTest, TheLimitationDialogAndItsStatusListTheGroupsInOneOrder) {
    ASSERT_NE(Context(), nullptr);
    std::vector<LONG> tops;
    WithPage(4031, [&](HWND d) {
        for (int box : {3141, 3143, 3145, 3147, 3149, 3152, 3153}) {
            RECT r{};
            GetWindowRect(GetDlgItem(d, box), &r);
            tops.push_back(r.top);
        }
    });
    EXPECT_TRUE(std::adjacent_find(tops.begin(), tops.end(), std::greater_equal<>()) ==
                tops.end());
    std::u16string status;
    WithPage(4032, [&](HWND d) {
        UpdateWindow(d);
        status = Text(d, 3164);
    });
    size_t at = 0;
    for (const char16_t* row :
         {u"Paper source lock", u"Print type lock", u"Media type lock", u"Resolution lock",
          u"Pages per sheet lock", u"2-sided printing lock", u"Colour lock",
          u"Document defaults lock"}) {
        at = status.find(row, at);
        ASSERT_NE(at, std::u16string::npos) << qorv::MachineUtf8(status);
    }
}

TEST_F(LockJobPagesTest, TheLimitationDialogTakesTheSelectedFavouritesName) {
    ASSERT_NE(Context(), nullptr);
    const std::u16string ini = PathGetSettingsIni(ctx_);
    const WCHAR* section = ListGetSection(ctx_);
    WritePrivateProfileStringW(section, u"Count", u"2", ini.c_str());
    WritePrivateProfileStringW(section, u"PresetList1Name", u"Office A4", ini.c_str());
    WritePrivateProfileStringW(section, u"PresetList1Comment", u"Two-sided", ini.c_str());
    ItemSetOptionById(ctx_, Key::rdmPresetNo, 120);
    std::u16string name, comment;
    WithPage(4031, [&](HWND) {
        name = Bound(2145);
        comment = Bound(2146);
    });
    EXPECT_EQ(name, u"Office A4");
    EXPECT_EQ(comment, u"Two-sided");
}

TEST_F(LockJobPagesTest, TheAcquisitionButtonWarnsWhenTheDeviceDoesNotAnswer) {
    ASSERT_NE(Context(), nullptr);
    // No device answers in this world: the acquisition fails.
    qorv::msgbox::Clear();
    uint64_t bidiAfter = 9;
    WithPage(1010, [&](HWND page) {
        SendMessageW(page, WM_COMMAND, 2160, reinterpret_cast<LPARAM>(GetDlgItem(page, 2160)));
        bidiAfter = ItemGetValue(ctx_, Key::rdmBiDirect, nullptr);
    });
    const auto log = qorv::msgbox::Log();
    ASSERT_EQ(log.size(), 1u);
    WCHAR notice[kTextBufferChars] = {};
    ResLoadString(ctx_, 7002, notice, kTextBufferChars, 1);
    EXPECT_NE(notice[0], 0);
    EXPECT_EQ(log[0].text, std::u16string(notice));
    EXPECT_EQ(bidiAfter, 1u);
}

// The printer group of the setup page shows a row for each tray the printer has and none for
// the others: the shown captions follow each other a row apart and the buttons stand a row under
// the last, whether the options are installed before the page opens or while it is open.
TEST_F(LockJobPagesTest, TheSetupPageKeepsNoRowForAMissingTray) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        const char* what;
        int bank, lct;
        std::vector<int> shown; // captions from the top
    };
    const Case cases[] = {
        {"no optional tray", 0, 0, {2410, 2412, 2540}},
        {"the paper bank", 1, 0, {2410, 2412, 2540, 2413, 2538}},
        {"the large-capacity tray", 0, 1, {2410, 2412, 2540, 2539}},
    };
    auto check = [&](HWND page, const Case& c) {
        SCOPED_TRACE(c.what);
        RECT frame{}, button{};
        GetWindowRect(GetDlgItem(page, 2159), &frame);
        GetWindowRect(GetDlgItem(page, 2160), &button);
        std::vector<std::pair<LONG, int>> tops;
        for (int id : {2410, 2412, 2413, 2538, 2539, 2540}) {
            HWND w = GetDlgItem(page, id);
            ASSERT_NE(w, nullptr) << id;
            RECT r{};
            GetWindowRect(w, &r);
            if (IsWindowVisible(w))
                tops.emplace_back(r.top, id);
        }
        std::sort(tops.begin(), tops.end());
        std::vector<int> order;
        for (const auto& t : tops)
            order.push_back(t.second);
        EXPECT_EQ(order, c.shown);
        ASSERT_GE(tops.size(), 2u);
        const LONG pitch = tops[1].first - tops[0].first;
        for (size_t i = 1; i < tops.size(); ++i)
            EXPECT_NEAR(tops[i].first - tops[i - 1].first, pitch, 1) << tops[i].second;
        EXPECT_NEAR(button.top - tops.back().first, pitch, 1) << "the buttons under the trays";
        EXPECT_GT(frame.bottom, button.bottom);
        EXPECT_LT(frame.bottom - button.bottom, pitch) << "the group's room under its buttons";
    };
    for (const Case& c : cases) {
        ItemSetValue(ctx_, Key::rdmSourceOptionTypeBank, static_cast<uint64_t>(c.bank));
        ItemSetValue(ctx_, Key::rdmSourceOptionTypeLCT1, static_cast<uint64_t>(c.lct));
        WithPage(1010, [&](HWND page) {
            SendMessageW(page, WM_PAINT, 0, 0);
            check(page, c);
            // Another set of trays installed while the page is open.
            const Case& other = cases[(&c - cases + 1) % std::size(cases)];
            ItemSetValue(ctx_, Key::rdmSourceOptionTypeBank, static_cast<uint64_t>(other.bank));
            ItemSetValue(ctx_, Key::rdmSourceOptionTypeLCT1, static_cast<uint64_t>(other.lct));
            SendMessageW(page, WM_PAINT, 0, 0);
            check(page, other);
        });
    }
}

TEST_F(LockJobPagesTest, ATrayLockApplyWritesItsValueAndTheStampLocks) {
    ASSERT_NE(ReopenAsAdministrator(), nullptr); // the settings lock is the administrator's

    // One stamp of the printer, kept as the default lock saves it.
    ItemSetValue(ctx_, Key::rdmWmKind, 1);
    ListSaveStamp(ctx_, 0);
    WCHAR section[64] = {};
    ListFormatStampSection(section, 0, ctx_);
    const std::u16string lockSection = std::u16string(section) + u"Lock";
    struct Case {
        bool trayLock, defaultLock;
        bool lockSectionAfter;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases) {
        ItemSetValue(ctx_, Key::rdmLock000InfoBitTray, c.trayLock);
        ItemSetValue(ctx_, Key::rdmLock000InfoBitDefault, c.defaultLock);
        ItemSetValue(ctx_, Key::rdmLockInfoLockSmallPaperTray, 1);
        ItemSetValue(ctx_, Key::dmDefaultSource, 3);
        // Nothing is pending until the limitation dialog was confirmed.
        UiPages(ctx_)->lockDataDirty = 0;
        EXPECT_FALSE(ModLockApplyPending(ctx_));
        UiPages(ctx_)->lockDataDirty = 1;
        ASSERT_TRUE(ModLockApplyPending(ctx_));
        ModLockApplyBeforeCommit(ctx_);
        ModLockApplyAfterCommit(ctx_);
        EXPECT_EQ(UiPages(ctx_)->lockDataDirty, 0);
        if (!c.trayLock) {
            EXPECT_EQ(ItemGetValue(ctx_, Key::rdmLockInfoLockSmallPaperTray, nullptr), 0u);
        }
        // The locked tray's value in printer data, written only under the tray lock.
        const std::vector<BYTE> tray = Data(u"LockTrayData");
        if (c.trayLock) {
            ASSERT_EQ(tray.size(), 4u);
            EXPECT_EQ(tray, (std::vector<BYTE>{3, 0, 0, 0}));
        }
        // The stamps' lock sections exist while the default settings are locked.
        EXPECT_EQ(!SettingsSection(lockSection).empty(), c.lockSectionAfter)
            << c.trayLock << c.defaultLock;
    }
    // A lock already in force takes no second apply.
    ItemSetValue(ctx_, Key::rdmLockInfoLockInfo, 1);
    UiPages(ctx_)->lockDataDirty = 1;
    EXPECT_FALSE(ModLockApplyPending(ctx_));
}

TEST_F(LockJobPagesTest, AnAppliedDocumentPageKeepsThePrintMethodButNotATemporaryOne) {
    ASSERT_NE(Context(), nullptr);
    const struct { uint64_t method, kept; } cases[] = {{1, 1}, {5, 1}, {2, 1}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        ItemSetValue(ctx_, Key::rdmPrnMethod, c.method);
        EXPECT_EQ(CtxBroadcastModules(ctx_, 326), 1);
        EXPECT_EQ(ItemGetValue(ctx_, Key::rdmLockPrnMethod, nullptr), c.kept) << c.method;
    }
    // Without the default lock the stamp broadcasts are not answered.
    ItemSetValue(ctx_, Key::rdmLock000InfoBitDefault, 0);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 319), 0);
}

// The job password is asked again; a different or cancelled confirmation empties it and keeps
// the job dialog open, an equal one lets it close. The confirmation's copy never stays. (The
// locked print has its user: without one the dialog's OK asks for it first.)
TEST_F(LockJobPagesTest, TheJobPasswordIsConfirmedBeforeTheDialogCloses) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        const char16_t* confirmation; // null: Cancel in the confirmation dialog
        INT_PTR result;
        const char16_t* passwordAfter;
        size_t boxes;
    };
    const Case cases[] = {
        {u"1234", IDOK, u"1234", 0}, {u"9999", IDCANCEL, u"", 1}, {nullptr, IDCANCEL, u"", 0}};
    for (const Case& c : cases) {
        qorv::msgbox::Clear();
        std::u16string after = u"unread";
        const INT_PTR result = WithSteps(
            1019, {[&](HWND d) {
                       ItemSetValue(ctx_, Key::rdmPrnMethod, 1);
                       ItemMemberSetString(ctx_, 2241, u"ann");
                       ItemMemberSetString(ctx_, 2245, u"1234");
                       ItemRaiseChangeFlags(ctx_, 0x8000000);
                       PostMessageW(d, WM_COMMAND, IDOK, 0);
                   },
                   [&](HWND confirm) {
                       if (c.confirmation)
                           ItemMemberSetString(ctx_, 2527, c.confirmation);
                       PostMessageW(confirm, WM_COMMAND, c.confirmation ? IDOK : IDCANCEL, 0);
                   },
                   [&](HWND d) {
                       after = Bound(2245);
                       PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
                   }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(c.result == IDCANCEL ? after : Bound(2245), c.passwordAfter);
        EXPECT_EQ(Bound(2527), u"");
        const auto log = qorv::msgbox::Log();
        ASSERT_EQ(log.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(log[0].text, u"The password and its confirmation differ.");
        }
    }
}

// Pastes into the job dialog's fields: the text that would go in is checked whole, cut to the
// room the field leaves; a password never takes a paste.
TEST_F(LockJobPagesTest, PastesAreCheckedWholeWithinTheFieldsRoom) {
    ASSERT_NE(Context(), nullptr);
    struct Case {
        uint16_t control;
        int limit;
        const char16_t* before;
        const char16_t* clipboard;
        const char16_t* after;
    };
    const Case cases[] = {
        {2241, 8, u"", u"AB12cd", u"AB12cd"},
        {2241, 8, u"", u"AB-12", u""},
        {2241, 8, u"", u"AB\u30A212", u""},
        {2241, 8, u"ABCD", u"EFGH-", u"ABCDEFGH"}, // passes the filter; the edit takes what fits
        {2245, 8, u"", u"1234", u""},
        {2423, 16, u"", u"a\"b", u""},
        {2423, 16, u"", u"owner", u"owner"},
        {3058, 16, u"", u"0123456789abcdef", u"0123456789abcdef"},
        {2243, 64, u"", u"forms\"x", u""},
    };
    // A held job: its dialog takes the owner and the held document's name.
    ItemSetValue(ctx_, Key::rdmPrnMethod, kHoldMethod);
    WithPage(1019, [&](HWND d) {
        for (const Case& c : cases) {
            HWND field = GetDlgItem(d, c.control);
            ASSERT_NE(field, nullptr) << c.control;
            SendMessageW(field, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
            SetWindowTextW(field, c.before);
            const int end = lstrlenW(c.before);
            SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(end), end);
            PutClipboard(c.clipboard);
            SendMessageW(field, WM_PASTE, 0, 0);
            WCHAR text[80] = {};
            GetWindowTextW(field, text, 80);
            EXPECT_EQ(std::u16string(text), c.after) << c.control;
        }
    });
    // The rule alone, on what a paste would insert: a bad character beyond the room the field
    // leaves is not part of it.
    EXPECT_FALSE(ModJobPasteRefused(1019, 2241, u"EFGH"));
    EXPECT_FALSE(ModJobPasteRefused(1019, 3058, u"0123456789abcdef"));
    EXPECT_TRUE(ModJobPasteRefused(1010, 2241, u"a b"));
    EXPECT_FALSE(ModJobPasteRefused(1010, 2241, u"ab"));
    EXPECT_FALSE(ModJobPasteRefused(1019, 2999, u"\"")); // not a filtered field
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// A pasted text that gets past the paste (the clipboard changed in between) is checked again
// once it is in the field: the field gets its setting's text back.
TEST_F(LockJobPagesTest, AFieldIsCheckedAgainWhenItChanges) {
    ASSERT_NE(Context(), nullptr);
    std::u16string after;
    ItemSetValue(ctx_, Key::rdmPrnMethod, kHoldMethod); // a held job takes an owner
    WithPage(1019, [&](HWND d) {
        ItemMemberSetString(ctx_, 2423, u"kept");
        HWND owner = GetDlgItem(d, 2423);
        SetWindowTextW(owner, u"kept");
        SendMessageW(owner, EM_SETSEL, 4, 4);
        SendMessageW(owner, WM_CHAR, u'x', 0); // a typed letter goes in
        SendMessageW(owner, WM_CHAR, u'"', 0); // a typed double quote does not
        WCHAR text[40] = {};
        GetWindowTextW(owner, text, 40);
        EXPECT_EQ(std::u16string(text), u"keptx");
        // The edit itself takes a quote (as a paste that changed after its check would).
        SetWindowTextW(owner, u"ke\"pt");
        SendMessageW(d, WM_COMMAND, MAKELONG(2423, EN_CHANGE), reinterpret_cast<LPARAM>(owner));
        GetWindowTextW(owner, text, 40);
        after = text;
    });
    EXPECT_EQ(after, u"keptx"); // the setting follows what was typed
}

// The job password's edit takes only what the setting takes: a text of letters is refused for
// the reason `set` and the external API give (tests/exc: SetTheApiAndTheSheetRefuse...)
// and the field gets the password back; one of digits goes in.
TEST_F(LockJobPagesTest, TheJobPasswordEditRefusesWhatTheSettingRefuses) {
    ASSERT_NE(Context(), nullptr);
    const ValueFit fit = ValueFitText(ctx_, ItemFind(ctx_, Key::rdmJOBPassword), u"12ab");
    EXPECT_EQ(ValueFitMessage(fit, "rdmJOBPassword", "********"),
              "the text of rdmJOBPassword may hold only digits");
    struct Case {
        const char16_t* typed;
        const char16_t* after; // the setting's and the field's text
    };
    const Case cases[] = {{u"12ab", u"1234"}, {u"12 4", u"1234"}, {u"5678", u"5678"}};
    for (const Case& c : cases) {
        std::u16string field, bound;
        WithPage(1019, [&](HWND d) {
            ItemSetValue(ctx_, Key::rdmPrnMethod, 1);
            ItemMemberSetString(ctx_, 2245, u"1234");
            HWND edit = GetDlgItem(d, 2245);
            ASSERT_NE(edit, nullptr);
            SetWindowTextW(edit, c.typed);
            SendMessageW(d, WM_COMMAND, MAKELONG(2245, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
            field = Text(d, 2245);
            bound = Bound(2245);
        });
        EXPECT_EQ(field, c.after);
        EXPECT_EQ(bound, c.after);
    }
}

TEST_F(LockJobPagesTest, TheVersionButtonsAreAnswered) {
    ASSERT_NE(Context(), nullptr);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 250), 1);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 324), 1);
    EXPECT_EQ(CtxBroadcastModules(ctx_, 4321), 0);
}

TEST_F(LockJobPagesTest, TheMergeFolderStandsForTheWindowsDirectory) {
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string w(windows);
    EXPECT_EQ(ModJobMergeFolder(u"<OS>\\Temp\\Rmp"), w + u"\\Temp\\Rmp");
    EXPECT_EQ(ModJobMergeFolder(u"<OSDRIVE>\\Forms"), w.substr(0, 2) + u"\\Forms");
    EXPECT_EQ(ModJobMergeFolder(u"D:\\Forms"), u"D:\\Forms");
    const struct {
        uint64_t method;
        uint16_t control;
    } passwords[] = {{0, 3108}, {1, 2245}, {3, 2533}, {9, 3060}, {10, 3108}};
    for (const auto& p : passwords)
        EXPECT_EQ(ModJobPasswordControl(p.method), p.control);
}

} // namespace
