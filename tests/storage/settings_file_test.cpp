// Settings files: what a save writes, what a load accepts, the administrator lock check and
// the keys that never reach a file.
#include "common/base/printer_data.h"
#include "common/modules/modules.h"
#include "tests/storage/settings_file_fixture.h"

#include "common/storage/file_services.h"
#include "common/storage/module_data.h"
#include "common/storage/devmode_versions.h"
#include "common/storage/settings_file.h"
#include "common/storage/user_lists.h"
#include "common/storage/settings_exchange.h"
#include "common/catalogue/key_ids.h"
#include "qorv/environment.h"

namespace {

// Saves and loads settings files in the printer's data folder and compares both the bytes on disk
// and the values in a context. The usual path sets items in ctx_, saves or hand-writes a file,
// loads it into ctx_ or a second context, and then asks ItemGetLoadResult how the load ended,
// since a return value of 0 does not tell a missing file from a locked setting. Some tests call
// the header, key-range, lock and version functions directly. The code page and the file services
// are set outside any one context, so tests that change them put them back.
TEST_F(SettingsFileTest, PlainSaveWritesHeaderFirstAndLoadsBackEqual) {
    Set(Key::dmCopies, 7);
    Set(Key::dmDefaultSource, 1);
    SetText(Key::dmFormName, u"Letter Small");
    SetText(Key::rdmOwnerName, u"Pat Lee");
    const std::u16string path = DataFile(u"mine.rst");
    ASSERT_EQ(PresetSaveSettingsFile(printer_, path.c_str(), 0, ctx_), 1);

    const std::string bytes = ReadFile(path);
    // The expected start runs on to the first item's key, so an extra line between RstOSKind and
    // dmDeviceName would fail the comparison.
    const std::string start = std::string(kDriverSection) + Header() +
                              "RstOSKind=" + std::to_string(Value(Key::rdmOSKind)) +
                              "\r\ndmDeviceName=";
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    EXPECT_NE(bytes.find("\r\ndmCopies=7\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\ndmFormName=Letter Small\r\n"), std::string::npos);

    // None of the Set calls above touched this context, so the 7, the 1 and the owner name checked
    // below came in through the file.
    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, other), 1);
    EXPECT_EQ(ItemGetLoadResult(other), kLoadOk);
    EXPECT_EQ(Value(Key::dmCopies, other), 7u);
    EXPECT_EQ(Value(Key::dmDefaultSource, other), 1u);
    EXPECT_EQ(Text(Key::rdmOwnerName, other), u"Pat Lee");
    // The form name the file gives beside the A4 paper names no paper it holds: the loaded
    // paper's own stands.
    EXPECT_EQ(Text(Key::dmFormName, other), u"A4");
    // Seen as a signed byte, 255 and a sign-extended -1 are the same number, so the check does not
    // depend on how the item is widened to 64 bits.
    EXPECT_EQ(static_cast<int8_t>(Value(Key::rdmPresetNo, other)),
              -1); // a loaded file is no preset (255)
}

TEST_F(SettingsFileTest, HeaderWrittenIntoABufferOrAFile) {
    Set(Key::rdmLanguageID, 6);
    Set(Key::rdmOSKind, 3);
    // A short header is the version line alone. With 40 bytes the first two lines fit (16 + 16 =
    // 32), but the language line would bring the total to 47, so the result is 0 while the lines
    // already written stay whole and are counted in length.
    struct Case {
        int shortHeader;
        uint32_t bufferSize;
        int result;
        std::string bytes;
    } cases[] = {
        {0, 128, 1, "RstVersion=322\r\nRstMachine=172\r\nRstLanguage=6\r\nRstOSKind=3\r\n"},
        {1, 128, 1, "RstVersion=322\r\n"},
        {0, 40, 0, "RstVersion=322\r\nRstMachine=172\r\n"}, // the rest does not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        // The buffer is larger than either size passed in, so the byte at index bufferSize is a
        // guard that must keep its fill value.
        std::string buffer(160, '\xEE');
        uint32_t length = 0;
        EXPECT_EQ(PresetWriteRstHeader(nullptr, buffer.data(), c.bufferSize, ctx_, nullptr, &length,
                                       c.shortHeader),
                  c.result);
        EXPECT_EQ(buffer.substr(0, length), c.bytes);
        // The reported length leaves out the closing zero, which must be there even when the
        // header was cut short.
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_EQ(buffer[c.bufferSize], '\xEE'); // nothing written past the buffer
    }
    const std::u16string path = DataFile(u"header.rst");
    // Given a path, the same function writes the section line too. Square brackets in the section
    // name come out as commas, because a closing bracket inside the name would end the section
    // line early.
    ASSERT_EQ(
        PresetWriteRstHeader(path.c_str(), nullptr, 0, ctx_, u"ZOPRA QK7700 [QORV]", nullptr, 0),
        1);
    EXPECT_EQ(ReadFile(path), "[ZOPRA QK7700 ,QORV,]\r\nRstVersion=322\r\nRstMachine=172\r\n"
                              "RstLanguage=6\r\nRstOSKind=3\r\n");
}

// Each file tries to change dmCopies from 3 to 9, so that value shows whether the body was taken.
// Versions are matched by their hundreds: 321 shares the 3 of 322, loads, and leaves 322 in
// wdmConvertVersion, while 299 and 422 are rejected. A missing RstMachine is treated like a wrong
// one.
TEST_F(SettingsFileTest, HeaderVersionsMachineAndLanguage) {
    const std::string language = std::to_string(Value(Key::rdmLanguageID));
    struct Case {
        const char* name;
        std::string header;
        int32_t loadResult;
        bool loaded;
        uint64_t convertedTo; // wdmConvertVersion after the load; 0: no conversion
    } cases[] = {
        {"current", "RstVersion=322\r\nRstMachine=172\r\nRstLanguage=" + language, kLoadOk, true,
         0},
        {"older minor", "RstVersion=321\r\nRstMachine=172\r\nRstLanguage=" + language, kLoadOk,
         true, 322},
        {"older major", "RstVersion=299\r\nRstMachine=172\r\nRstLanguage=" + language,
         kLoadHeaderRejected, false, 0},
        {"newer major", "RstVersion=422\r\nRstMachine=172\r\nRstLanguage=" + language,
         kLoadHeaderRejected, false, 0},
        {"other machine", "RstVersion=322\r\nRstMachine=171\r\nRstLanguage=" + language,
         kLoadHeaderRejected, false, 0},
        {"other language",
         "RstVersion=322\r\nRstMachine=172\r\nRstLanguage=" +
             std::to_string(Value(Key::rdmLanguageID) + 1),
         kLoadHeaderRejected, false, 0},
        {"no machine", "RstVersion=322\r\nRstLanguage=" + language, kLoadHeaderRejected, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context for each case keeps a conversion version left by an earlier load out of
        // the next check.
        SettingsContext* other = OtherContext();
        ASSERT_NE(other, nullptr);
        Set(Key::dmCopies, 3, other);
        const std::u16string path = DataFile(u"header.rst");
        WriteFile(path, std::string(kDriverSection) + c.header + "\r\ndmCopies=9\r\n");
        PresetLoadSettingsFile(printer_, path.c_str(), 0, other);
        EXPECT_EQ(ItemGetLoadResult(other), c.loadResult);
        EXPECT_EQ(Value(Key::dmCopies, other), c.loaded ? 9u : 3u);
        EXPECT_EQ(Value(Key::wdmConvertVersion, other), c.convertedTo);
    }
}

// The section carries the name the printer is opened under, Office, in place of the driver
// section, and the loader must accept it with the same header.
TEST_F(SettingsFileTest, OlderFilesUnderThePrinterNameStillLoad) {
    const std::u16string path = DataFile(u"old.rst");
    WriteFile(path, "[Office]\r\n" + Header() + "dmCopies=4\r\n");
    EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
    EXPECT_EQ(Value(Key::dmCopies), 4u);
}

TEST_F(SettingsFileTest, MissingFileIsReportedAndNotCreated) {
    Set(Key::dmCopies, 5);
    const std::u16string path = DataFile(u"absent.rst");
    // Cleared first, so that the error code read below was set during the load.
    SetLastError(0);
    EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, ctx_), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadUnreadable);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Value(Key::dmCopies), 5u);
    EXPECT_EQ(Value(Key::rdmPresetNo), 0u); // no repair step ran
}

TEST_F(SettingsFileTest, StampSectionWithShortHeaderLoadsWithoutConversion) {
    const std::u16string path = DataFile(u"stamp.ini");
    WriteFile(path, "[Stamp0us]\r\nRstVersion=299\r\nrdmWmID=3\r\n");
    // With kSfStamp the section is looked up by the work area's printerName, so the test lends it
    // the name Stamp0us and puts Office back right after the load. Version 299 gets an ordinary
    // file rejected, as the header test shows; here the file loads and asks for no conversion.
    WorkArea* w = ctx_->work;
    lstrcpyW(w->printerName, u"Stamp0us");
    PresetLoadSettingsFile(printer_, path.c_str(), kSfStamp, ctx_);
    lstrcpyW(w->printerName, u"Office");
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk);
    EXPECT_EQ(Value(Key::rdmWmID), 3u);
    EXPECT_EQ(Value(Key::wdmConvertVersion), 0u);
}

// A section the file's image does not show as such (blanks around its name, a UTF-16 file) is
// still read key by key through the private-profile functions; a file without it changes nothing.
TEST_F(SettingsFileTest, SectionsFoundOnlyByTheProfileFunctionsStillLoad) {
    // Builds little-endian UTF-16 by hand: the mark FF FE, then each ASCII character followed by a
    // zero byte, so the letter r becomes 72 00.
    auto utf16 = [](const std::string& ascii) {
        std::string bytes = "\xFF\xFE";
        for (char c : ascii)
            bytes += std::string{c, '\0'};
        return bytes;
    };
    // The stamp field is the expected rdmWmID: 3 when the section was read, and 1, the value set
    // before each load, when it was not. A line behind a semicolon is no key, and the key under
    // [Other] must not be taken for the section's own. The load reports success in all five cases.
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t stamp;
    } cases[] = {
        {"plain", "[Stamp0us]\r\nrdmWmID=3\r\n", 3},
        {"blanks around the name", "[ Stamp0us ]\r\nrdmWmID=3\r\n", 3},
        {"utf-16", utf16("[Stamp0us]\r\nrdmWmID=3\r\n"), 3},
        {"other section", "[Stamp1us]\r\nrdmWmID=3\r\n", 1},
        {"section without keys", "[Stamp0us]\r\n; rdmWmID=3\r\n[Other]\r\nrdmWmID=3\r\n", 1},
    };
    const std::u16string path = DataFile(u"stamp.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back each round, or a 3 left by the case before would pass for a successful read.
        Set(Key::rdmWmID, 1);
        WriteFile(path, c.bytes);
        lstrcpyW(ctx_->work->printerName, u"Stamp0us");
        EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), kSfStamp, ctx_), 1);
        lstrcpyW(ctx_->work->printerName, u"Office");
        EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk);
        EXPECT_EQ(Value(Key::rdmWmID), c.stamp);
    }
}

// Secrets never reach a settings file, whatever the transfer.
TEST_F(SettingsFileTest, SecretsAreLeftOutOfEverySave) {
    // The three texts share the letters SECR, so one search of the file looks for all of them.
    SetText(Key::rdmJOBPassword, u"JOBSECR");
    SetText(Key::rdmStoredPassword, u"STOSECR");
    SetText(Key::wdmAuthenticationPassword, u"AUTHSECRET");
    for (DWORD flags : {0x0u, 0x4u, 0x10u, 0x20u, 0x100u, 0x1000u, 0x10000u, 0x20004u, 0x8000u}) {
        SCOPED_TRACE(flags);
        const std::u16string path = DataFile(u"secrets.rst");
        // Removed so that the bytes read below come from this round's flags and not from an
        // earlier save.
        DeleteFileW(path.c_str());
        PresetSaveSettingsFile(printer_, path.c_str(), flags, ctx_);
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(bytes.find("SECR"), std::string::npos);
    }
}

// Numbers as their type reads them, texts in the code page.
TEST_F(SettingsFileTest, SaveWritesNumbersByTypeAndTextsInTheCodePage) {
    // 0xFFFD is 65533, which as a signed 16-bit number is 65533 - 65536 = -3. In the same way
    // 0x80000003 becomes 2147483651 - 4294967296 = -2147483645, while the unsigned dmSpecVersion
    // stays 65535.
    Set(Key::dmCopies, 0xFFFD);      // signed 16 bits
    Set(Key::dmSpecVersion, 0xFFFF); // unsigned 16 bits
    Set(Key::dmFields, 0x80000003);  // written signed
    SetText(Key::dmFormName, u"Caf\u00e9 \u3042x");
    const UINT before = GetACP();
    for (UINT codePage : {1252u, 932u}) {
        SCOPED_TRACE(codePage);
        ASSERT_TRUE(qorv::env::SetCodePage(codePage));
        const std::u16string path = DataFile(u"numbers.rst");
        ASSERT_EQ(PresetSaveSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
        const std::string bytes = ReadFile(path);
        for (const char* line :
             {"\r\ndmCopies=-3\r\n", "\r\ndmSpecVersion=65535\r\n", "\r\ndmFields=-2147483645\r\n"})
            EXPECT_NE(bytes.find(line), std::string::npos) << line;
        // Each code page holds one of the two letters: 1252 has the accented e as byte E9, and 932
        // has the hiragana as the bytes 82 A0. The letter a page lacks is written as a question
        // mark.
        const char* text = codePage == 1252 ? "\r\ndmFormName=Caf\xe9 ?x\r\n"
                                            : "\r\ndmFormName=Caf? \x82\xa0x\r\n";
        EXPECT_NE(bytes.find(text), std::string::npos);
        DeleteFileW(path.c_str());
    }
    qorv::env::SetCodePage(before);
}

TEST_F(SettingsFileTest, LineBreaksInAValueCannotAddKeysOrSections) {
    SetText(Key::dmFormName, u"A\r\n[Evil]\r\nRstMachine=1\nB");
    const std::u16string path = DataFile(u"breaks.rst");
    ASSERT_EQ(PresetSaveSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
    WCHAR names[512] = {};
    const DWORD n = GetPrivateProfileSectionNamesW(names, 512, path.c_str());
    // The names come as zero-ended strings in a row, and the count includes the zero after each
    // name. One section therefore gives its 17 characters plus one zero; a section smuggled in
    // through the form name would add a second string.
    EXPECT_EQ(std::u16string(names, n), std::u16string(u"ZOPRA QK7700 QORV") + u'\0');
    EXPECT_EQ(GetPrivateProfileIntW(u"ZOPRA QK7700 QORV", u"RstMachine", 0, path.c_str()), 172u);

    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, other), 1);
    EXPECT_EQ(ItemGetLoadResult(other), kLoadOk);
}

// A gathered line looks at its characters several at a time: a value with a line end or a
// letter beyond ASCII at any place, of every length up to beyond two such steps, is written as
// one line (the line end a blank) with the letter in the code page.
TEST_F(SettingsFileTest, EveryPlaceOfAValueIsLookedAtWhenItsLineIsGathered) {
    const UINT before = GetACP();
    ASSERT_TRUE(qorv::env::SetCodePage(1252));
    const std::u16string path = DataFile(u"places.ini");
    struct Case {
        char16_t put;
        char written;
    };
    // The 11 lengths give 1 + 2 + ... + 11 = 66 places, and each is tried with all three
    // characters.
    for (const Case c : {Case{u'\r', ' '}, Case{u'\n', ' '}, Case{u'\u00e9', '\xe9'}}) {
        for (size_t n = 1; n <= 11; ++n) {
            for (size_t at = 0; at < n; ++at) {
                std::u16string value(n, u'a');
                value[at] = c.put;
                SetText(Key::dmFormName, value.c_str());
                // With no file to merge into, the whole content must be the section line and one
                // key line. The range below starts and ends with the same key, so it covers that
                // key alone.
                DeleteFileW(path.c_str());
                ASSERT_EQ(PresetTransferKeyRange(path.c_str(), kSfWrite, ctx_, u"Places",
                                                 Key::dmFormName, Key::dmFormName),
                          1);
                std::string line(n, 'a');
                line[at] = c.written;
                EXPECT_EQ(ReadFile(path), "[Places]\r\ndmFormName=" + line + "\r\n")
                    << static_cast<unsigned>(c.put) << " at " << at << " of " << n;
            }
        }
    }
    qorv::env::SetCodePage(before);
}

// A locked setting that differs in the file stops the load, with or without the quiet flag.
TEST_F(SettingsFileTest, LockedSettingThatDiffersLoadsNothing) {
    Set(Key::rdmLock000InfoBitTray, 1);
    Set(Key::dmDefaultSource, 260);
    Set(Key::dmCopies, 2);
    struct Case {
        DWORD flags;
        int source;
        int32_t loadResult;
        uint64_t copies;
    } cases[] = {
        {0x0, 261, kLoadLocked, 2}, {0x8000, 261, kLoadLocked, 2}, {0x0, 260, kLoadOk, 8},
        {0x8000, 260, kLoadOk, 8},  {0x20004, 261, kLoadOk, 8}, // a preset load is not checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Set(Key::dmCopies, 2);
        Set(Key::dmDefaultSource, 260);
        const std::u16string path = DataFile(u"locked.rst");
        // dmCopies stands before the locked dmDefaultSource, so copies still at 2 after a refusal
        // show that the line ahead of the offending one was not kept either.
        WriteFile(path, std::string(kDriverSection) + Header() +
                            "dmCopies=8\r\ndmDefaultSource=" + std::to_string(c.source) + "\r\n");
        const int result = PresetLoadSettingsFile(printer_, path.c_str(), c.flags, ctx_);
        EXPECT_EQ(ItemGetLoadResult(ctx_), c.loadResult);
        EXPECT_EQ(result, c.loadResult == kLoadLocked ? 0 : result);
        EXPECT_EQ(Value(Key::dmCopies), c.copies);
    }
}

TEST_F(SettingsFileTest, PlainSaveKeepsPrinterKeysInTheDefaultsFileWithoutFonts) {
    Set(Key::rdmPrinterMemory, 512);
    // The save is given p.rst, yet it also puts the printer-level keys into qorvdefs.txt in the
    // data folder.
    ASSERT_EQ(PresetSaveSettingsFile(printer_, DataFile(u"p.rst").c_str(), 0, ctx_), 1);
    const std::u16string defs = DataFile(u"qorvdefs.txt");
    ASSERT_TRUE(Exists(defs));
    struct Case {
        const char16_t* key;
        int expected;
    } cases[] = {
        {u"rdmPrinterMemory", 512}, {u"rdmFontTableNum", 0}, {u"rdmFontTable", 0},
        {u"rdmDeviceFontNum", 0},   {u"rdmDeviceFont", 0},   {u"rdmOptionFont", 0},
    };
    // The default of -1 tells an absent key from one written as 0. The font keys must be there
    // with 0, while rdmServerLogCode further down must be missing.
    for (const Case& c : cases)
        EXPECT_EQ(
            static_cast<int>(GetPrivateProfileIntW(u"QORVPrnSection", c.key, -1, defs.c_str())),
            c.expected)
            << qorv::MachineUtf8(c.key);
    // The log-code keys stay out of it; the saved file itself has no printer-level section.
    EXPECT_EQ(static_cast<int>(
                  GetPrivateProfileIntW(u"QORVPrnSection", u"rdmServerLogCode", -1, defs.c_str())),
              -1);
    EXPECT_EQ(ReadFile(DataFile(u"p.rst")).find("QORVPrnSection"), std::string::npos);
}

// Both key ranges of the printer-level section go into it in one write: lines of their keys are
// replaced where they stand, the section's other lines and the next section stay, and the new
// keys join the end in range order, each once.
TEST_F(SettingsFileTest, PrinterKeysWriteBothRangesIntoTheSectionOnce) {
    const std::u16string path = DataFile(u"levels.ini");
    // The section starts with one foreign line and two keys that the write owns, one of them with
    // blanks around its equals sign. Both are rewritten in place, without the blanks, with the
    // context's values 0 and 512.
    WriteFile(path, "[QORVPrnSection]\r\nOther=kept\r\nwdmMedia16NameCharSet = 9\r\n"
                    "rdmPrinterMemory=1\r\n\r\n[After]\r\nx=1\r\n");
    Set(Key::rdmPrinterMemory, 512);
    ASSERT_EQ(PresetTransferPrinterKeys(path.c_str(), kSfWrite, ctx_), 1);
    const std::string bytes = ReadFile(path);
    const std::string head = "[QORVPrnSection]\r\nOther=kept\r\nwdmMedia16NameCharSet=0\r\n"
                             "rdmPrinterMemory=512\r\nrdmServerLogCode=";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    const size_t firstRange = bytes.find("\r\nrdmLockDstResolutionBoth=");
    const size_t secondRange = bytes.find("\r\nwdmPrintPostTray1Name=");
    ASSERT_NE(firstRange, std::string::npos);
    ASSERT_NE(secondRange, std::string::npos);
    EXPECT_LT(firstRange, secondRange);
    // New keys go in before the blank line that parts the two sections. The last of them is
    // wdmMedia15NameCharSet, because wdmMedia16NameCharSet already stood further up and was
    // replaced there.
    const std::string tail = "\r\nwdmMedia15NameCharSet=0\r\n\r\n[After]\r\nx=1\r\n";
    // Keeps the unsigned subtraction in the next check from wrapping around when the file is
    // shorter than the tail.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    // A first and a last match at the same place mean that the key is not repeated. The leading
    // line feed ties the match to the start of a line.
    for (const char* key : {"\nrdmPrinterMemory=", "\nwdmMedia16NameCharSet=", "\nrdmFontTable="})
        EXPECT_EQ(bytes.find(key), bytes.rfind(key)) << key;
}

TEST_F(SettingsFileTest, SaveWithTheWatermarkOnCarriesTheStampAndLeavesTheContext) {
    // Stamp 1 is stored with SECRETMARK, and the context then moves on to another text. The save
    // must write the stored stamp's text and still leave the context's own text in place, so
    // unsaved work on a stamp survives a save.
    SetText(Key::wdmWmChar, u"SECRETMARK"); // the text of the stored stamp 1
    ASSERT_EQ(ListSaveStamp(ctx_, 1), 1);
    SetText(Key::wdmWmChar, u"working");
    Set(Key::rdmFuncSelectWaterMark, 1);
    Set(Key::rdmWmID, 1);
    const std::u16string path = DataFile(u"wm.rst");
    ASSERT_EQ(PresetSaveSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
    EXPECT_NE(ReadFile(path).find("\r\nwdmWmChar=SECRETMARK\r\n"), std::string::npos);
    EXPECT_EQ(Text(Key::wdmWmChar), u"working");
}

TEST_F(SettingsFileTest, LoadedStampBeyondTheCountBecomesTheNextStamp) {
    // With a count of 2 the next stamp id is 2. The file's id 7 lies beyond the count, so the
    // loaded stamp is stored under 2, rdmWmID is changed to match, and the count rises to 3.
    ListSetStampCount(ctx_, 2);
    const std::u16string path = DataFile(u"stamp7.rst");
    WriteFile(path, std::string(kDriverSection) + Header() +
                        "rdmFuncSelectWaterMark=1\r\nrdmWmID=7\r\nwdmWmChar=LOADED\r\n");
    ASSERT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
    EXPECT_EQ(Value(Key::rdmWmID), 2u);
    EXPECT_EQ(ListGetStampCount(ctx_), 3);
    // Read through another context, so the text must have been stored and not just left in ctx_.
    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ListLoadStamp(other, 2), 1);
    EXPECT_EQ(Text(Key::wdmWmChar, other), u"LOADED");
}

TEST_F(SettingsFileTest, EachLockChecksItsOwnSettings) {
    Set(Key::rdmMediaType, 1);
    Set(Key::rdmNUPPOSTKind, 2);
    Set(Key::dmColor, 2);
    Set(Key::rdmFuncSelectNup, 0);
    Set(Key::rdmFuncSelectDuplex, 0);
    struct Case {
        unsigned lock;     // lock bit key set for the case
        const char* lines; // the file's settings
        int expected;
    } cases[] = {
        {Key::rdmLock000InfoBitMedia, "rdmMediaType=1\r\n", 1},
        {Key::rdmLock000InfoBitMedia, "rdmMediaType=3\r\n", 0},
        {Key::rdmLock000InfoBitMedia, "dmCopies=3\r\n", 0}, // a locked setting the file lacks
        {Key::rdmLock000InfoBitNupKind, "rdmFuncSelectNup=0\r\nrdmNUPPOSTKind=2\r\n", 1},
        {Key::rdmLock000InfoBitNupKind, "rdmFuncSelectNup=0\r\nrdmNUPPOSTKind=3\r\n", 0},
        // Any kind 1-4 under the all-kinds lock.
        {Key::rdmLock000InfoBitNupKindAll, "rdmFuncSelectNup=0\r\nrdmNUPPOSTKind=4\r\n", 1},
        {Key::rdmLock000InfoBitNupKindAll, "rdmFuncSelectNup=0\r\nrdmNUPPOSTKind=5\r\n", 0},
        {Key::rdmLock001InfoBitColor, "dmColor=2\r\n", 1},
        {Key::rdmLock001InfoBitColor, "dmColor=1\r\n", 0},
        {Key::rdmLock000InfoBitDuplex, "dmColor=1\r\nrdmFuncSelectDuplex=0\r\n", 1},
    };
    const std::u16string path = DataFile(u"locks.rst");
    for (const Case& c : cases) {
        // Apart from the all-kinds case one lock is on at a time, which is why the duplex case
        // passes with dmColor=1 although the context has 2. The all-kinds lock is set together
        // with rdmLock000InfoBitNupKind: kind 4 then passes against the context's 2, and kind 5
        // does not. The loop relies on the lock ids being consecutive.
        for (unsigned id = Key::rdmLock000InfoBitDefault; id <= Key::rdmLock001InfoBit7; ++id)
            Set(id, id == c.lock || (c.lock == Key::rdmLock000InfoBitNupKindAll &&
                                     id == Key::rdmLock000InfoBitNupKind)
                        ? 1
                        : 0);
        WriteFile(path, std::string(kDriverSection) + Header() + c.lines);
        // The check is called directly, without a load. 1 means that the file agrees with the
        // lock; a differing value and a missing line both give 0.
        EXPECT_EQ(PresetTransferLockKeys(ctx_, path.c_str(), u"ZOPRA QK7700 QORV", 1), c.expected)
            << c.lock << " " << c.lines;
    }
}

// A plain load takes the authentication switches only when the acquisition record may live in
// printer data (its "BidiFlag" reads and writes back), and then keeps them there too.
TEST_F(SettingsFileTest, AuthenticationSwitchesFollowTheAcquisitionRecord) {
    const std::u16string path = DataFile(u"auth.rst");
    WriteFile(path,
              std::string(kDriverSection) + Header() +
                  "rdmPrnFuncAuthenticationMode=1\r\nrdmPrnFuncAuthenticationSecureMode=1\r\n");
    // The order matters: BidiFlag stays in printer data once it is set, so the round without it
    // has to come first.
    for (bool record : {false, true}) {
        SCOPED_TRACE(record);
        if (record) {
            const DWORD one = 1;
            ASSERT_EQ(PrinterDataSet(printer_, u"BidiFlag", REG_BINARY,
                                     reinterpret_cast<const BYTE*>(&one), 4),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
        // Both switches start at 0 in each round, so a 1 read afterwards was taken from the file.
        Set(Key::rdmPrnFuncAuthenticationMode, 0);
        Set(Key::rdmPrnFuncAuthenticationSecureMode, 0);
        ASSERT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
        EXPECT_EQ(Value(Key::rdmPrnFuncAuthenticationMode), record ? 1u : 0u);
        EXPECT_EQ(Value(Key::rdmPrnFuncAuthenticationSecureMode), record ? 1u : 0u);
        DWORD type = 0, got = 0;
        BYTE stored[4] = {};
        // Comparing success with the record flag covers both directions: the value must be stored
        // when the record exists and must not appear when it does not.
        EXPECT_EQ(PrinterDataGet(printer_, u"AuthenticationMode", &type, stored, 4, &got) ==
                      ERROR_SUCCESS,
                  record);
    }
}

// The interface library's build tells the user, except for quiet and quality loads.
TEST_F(SettingsFileTest, InterfaceBuildWarnsOfRejectedAndLockedFiles) {
    // The callback is assigned from a lambda without captures, which can still reach a static
    // list. The list is cleared in case the test runs more than once in one process.
    static std::vector<unsigned> messages;
    messages.clear();
    SetFileServices services{};
    services.warn = [](SettingsContext*, unsigned id, const WCHAR*) { messages.push_back(id); };
    SetFileSetServices(&services);
    const std::u16string other = DataFile(u"other.rst");
    WriteFile(other, std::string(kDriverSection) + Header(322, 171));
    // The three loads of a file for machine 171 yield one message, from flags 0; 0x8000 and 0x10
    // stay silent. The locked load further down also runs with 0x8000 and does warn, so that flag
    // hushes the header message but not the lock message.
    for (DWORD flags : {0x0u, 0x8000u, 0x10u})
        PresetLoadSettingsFile(printer_, other.c_str(), flags, ctx_);
    Set(Key::rdmLock000InfoBitTray, 1);
    Set(Key::dmDefaultSource, 1);
    const std::u16string locked = DataFile(u"locked.rst");
    WriteFile(locked, std::string(kDriverSection) + Header() + "dmDefaultSource=2\r\n");
    PresetLoadSettingsFile(printer_, locked.c_str(), 0x8000, ctx_);
    // Taken out before the check, so that later loads do not call into this test.
    SetFileSetServices(nullptr);
    EXPECT_EQ(messages, (std::vector<unsigned>{kMsgHeaderRejected, kMsgLockedSettingDiffers}));
}

// A section far past the 32 KiB the section writer starts with: the writer reads it whole,
// growing its buffer, and keeps every line beside the keys it writes, the last line too.
TEST_F(SettingsFileTest, KeyRangeWriteKeepsASectionPast32KiB) {
    constexpr int kLines = 4000; // about 80 KiB of "OldNNNN=value-NNNN" lines
    // The names run from Old1000 to Old4999, in lines of 17 to 20 bytes with their line ends. The
    // names have equal length and differ in number, so a lost or doubled line shows up in the
    // count below.
    std::string text = "[Big]\r\n";
    for (int i = 0; i < kLines; ++i) {
        text += "Old" + std::to_string(1000 + i) + "=value-" + std::to_string(i) + "\r\n";
    }
    ASSERT_GT(text.size(), 2u * 32768);
    const std::u16string path = DataFile(u"big.ini");
    WriteFile(path, text);
    Set(Key::dmCopies, 7);
    ASSERT_EQ(
        PresetTransferKeyRange(path.c_str(), kSfWrite, ctx_, u"Big", Key::dmCopies, Key::dmCopies),
        1);

    std::vector<WCHAR> section(1 << 18);
    const DWORD got = GetPrivateProfileSectionW(u"Big", section.data(),
                                                static_cast<DWORD>(section.size()), path.c_str());
    // GetPrivateProfileSectionW returns the buffer size less 2 when the buffer is too small, so a
    // smaller count proves that the section came back whole.
    ASSERT_LT(got + 2, section.size());
    std::vector<std::u16string> lines;
    // The lines come as zero-ended strings in a row, closed by an empty one, which is where the
    // loop stops.
    for (const WCHAR* p = section.data(); *p; p += lstrlenW(p) + 1) {
        lines.emplace_back(p);
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines) + 1);
    EXPECT_EQ(lines.front(), u"Old1000=value-0");
    EXPECT_EQ(lines[kLines - 1], u"Old" + qorv::MachineUtf16(std::to_string(999 + kLines)) +
                                     u"=value-" + qorv::MachineUtf16(std::to_string(kLines - 1)));
    EXPECT_EQ(lines.back(), u"dmCopies=7");
}

// Lines past the 32 KiB the section writer starts with: it grows while it gathers them, so the
// last keys of a wide range are written and read back like the first.
TEST_F(SettingsFileTest, KeyRangeWriteGathersPast32KiB) {
    const std::u16string path = DataFile(u"wide.ini");
    Set(Key::dmCopies, 7);
    // Long texts in every text key make the lines of keys 1-1543 well over 32 KiB.
    for (unsigned id = 1; id < Key::wdmCustomMedia16Name; ++id) {
        // An id without an item gets code 0 and is passed over. The size is in bytes, so code 11
        // divides it by 2 for two-byte characters, and one place is left for the closing zero: 64
        // bytes take 31 letters under code 11 and 63 under code 10.
        SettingItem* item = ItemFind(ctx_, id);
        const uint32_t code = item ? ItemTypeCode(item->typeWord) : 0;
        const uint32_t size = item ? ItemTypeSize(item->typeWord) : 0;
        if ((code == 10 || code == 11) && size >= 64 && ItemGetKeyName(ctx_, id))
            ItemSetString(ctx_, item,
                          std::u16string(size / (code == 11 ? 2 : 1) - 1, u'm').c_str());
    }
    SetText(Key::wdmCustomMedia16Name, u"Last media");
    Set(Key::wdmCustomFunc31, 1);
    ASSERT_EQ(PresetTransferKeyRange(path.c_str(), kSfWrite, ctx_, u"Wide", 1, 1543), 1);
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 32768u);
    EXPECT_NE(bytes.find("\r\nwdmCustomFunc31=1\r\n"), std::string::npos);

    // The read goes back into the same context, so the three probes must first hold other values,
    // or finding the old ones would prove nothing.
    Set(Key::dmCopies, 1);
    SetText(Key::wdmCustomMedia16Name, u"");
    Set(Key::wdmCustomFunc31, 0);
    ASSERT_EQ(PresetTransferKeyRange(path.c_str(), kSfRead, ctx_, u"Wide", 1, 1543), 1);
    EXPECT_EQ(Value(Key::dmCopies), 7u);
    EXPECT_EQ(Text(Key::wdmCustomMedia16Name), u"Last media");
    EXPECT_EQ(Value(Key::wdmCustomFunc31), 1u);
}

// Event 12 before a plain save: the modules' answer comes back.
TEST_F(SettingsFileTest, ExtensionModulesLoadTheirDataBeforeAPlainSave) {
    EXPECT_EQ(ItemLoadExtData(ctx_), 1);
    static int calls;
    calls = 0;
    ModuleSeam seam{};
    // The seam answers kModEventLoadExtData by putting 7 into the event's value and returning 1;
    // other events get 0. The direct call and the save each raise the event once, which makes the
    // 2 calls expected at the end.
    seam.notify = [](SettingsContext*, unsigned event, void* data) {
        if (event != kModEventLoadExtData)
            return 0;
        ++calls;
        static_cast<ModValueEvent*>(data)->value = 7;
        return 1;
    };
    CtxSetModuleSeam(&seam);
    EXPECT_EQ(ItemLoadExtData(ctx_), 7);
    EXPECT_EQ(PresetSaveSettingsFile(printer_, DataFile(u"plain.rst").c_str(), 0, ctx_), 1);
    ExtPlugModules();
    EXPECT_EQ(calls, 2);
}

// In this table 1 stands for an older version within the same hundred (320 against 322) and 0 for
// an equal or newer one, even 400. The stored versions below 300 give 2, including 299 against the
// lower 199.
TEST(SettingsFileVersions, Comparison) {
    struct Case {
        DWORD stored, current;
        int expected;
    } cases[] = {
        {320, 322, 1}, {322, 322, 0}, {323, 322, 0}, {250, 322, 2},
        {400, 322, 0}, {150, 250, 2}, {299, 199, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetFileCompareVersions(c.stored, c.current), c.expected)
            << c.stored << " " << c.current;
    // 321 and 322 share the hundreds digit 3, while 299 has 2. In the last check 65536 + 322 =
    // 65858, which is 322 again once the upper 16 bits are dropped.
    EXPECT_EQ(PresetSameMajorVersion(321, 322), 1);
    EXPECT_EQ(PresetSameMajorVersion(299, 322), 0);
    EXPECT_EQ(PresetSameMajorVersion(0x10000 + 322, 322), 1); // 16-bit values
}

} // namespace
namespace {

// If a body line could change rdmLanguageID, the context's next save would write that language
// into its header and ctx_ would reject the file. The second half of the test saves from the
// loaded context and loads into ctx_ to show that the two still agree.
TEST_F(SettingsFileTest, TheBodyCannotChangeTheLanguageTheHeaderWasCheckedAgainst) {
    const uint64_t language = Value(Key::rdmLanguageID);
    const std::u16string path = DataFile(u"language.rst");
    WriteFile(path, std::string(kDriverSection) + Header() +
                        "rdmLanguageID=" + std::to_string(language + 1) + "\r\ndmCopies=9\r\n");
    SettingsContext* other = OtherContext();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, other), 1);
    EXPECT_EQ(ItemGetLoadResult(other), kLoadOk);
    EXPECT_EQ(Value(Key::dmCopies, other), 9u);
    EXPECT_EQ(Value(Key::rdmLanguageID, other), language);
    // Its own files still load afterwards.
    const std::u16string own = DataFile(u"own.rst");
    ASSERT_EQ(PresetSaveSettingsFile(printer_, own.c_str(), 0, other), 1);
    EXPECT_EQ(PresetLoadSettingsFile(printer_, own.c_str(), 0, ctx_), 1);
    EXPECT_EQ(ItemGetLoadResult(ctx_), kLoadOk);
    EXPECT_EQ(Value(Key::dmCopies), 9u);
}

TEST_F(SettingsFileTest, ValuesNoUserCouldSetAreNotLoaded) {
    Set(Key::dmCopies, 3);
    SetText(Key::dmFormName, u"A4");
    const uint64_t colourMode = Value(Key::rdmColorMode);
    const uint64_t resolution = Value(Key::rdmDstResolutionBoth);
    const std::u16string path = DataFile(u"garbage.rst");
    WriteFile(path, std::string(kDriverSection) + Header() +
                        "dmFields=4294967295\r\ndmFormName=4294967295\r\n"
                        "rdmColorMode=4294967295\r\nrdmDstResolutionBoth=4294967295\r\n"
                        "dmCopies=4294967295\r\ndmOrientation=2\r\n");
    // 4294967295 has all 32 bits set. The load still returns 1, because a value that cannot be set
    // is dropped on its own and the lines after it, such as dmOrientation=2, are read.
    EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
    // Only the fields the device mode holds (orientation to dither type, without the display
    // fields).
    EXPECT_EQ(Value(Key::dmFields) & ~uint64_t{0x0781FF1F}, 0u);
    EXPECT_EQ(Text(Key::dmFormName), u"A4");
    EXPECT_EQ(Value(Key::rdmColorMode), colourMode);
    EXPECT_EQ(Value(Key::rdmDstResolutionBoth), resolution);
    EXPECT_EQ(Value(Key::dmCopies), 3u);
    // A value a user could set still loads beside them.
    EXPECT_EQ(Value(Key::dmOrientation), 2u);
}

} // namespace
namespace {

// Each file's value is dropped and the item keeps its own; the rest of the file still loads.
TEST_F(SettingsFileTest, NumbersThatDoNotFitAndFieldsTheDeviceModeNeedsAreNotLoaded) {
    struct Case {
        const char* line;
        unsigned key;
    };
    // The oversized numbers look valid once their high bits are lost: 4294967301 - 4294967296 = 5,
    // 65541 - 65536 = 5, and -4294967294 + 4294967296 = 2. Starting from 3 copies and orientation
    // 1, a reader that cut them off would be caught. 16130 is 0x3F02, which lacks the orientation
    // bit 0x1.
    const Case cases[] = {
        {"dmCopies=4294967301", Key::dmCopies}, // 5 past 32 bits
        {"dmCopies=65541", Key::dmCopies},      // 5 past the field's 16 bits
        {"dmCopies=5abc", Key::dmCopies},
        {"dmCopies=5 5", Key::dmCopies},
        {"dmOrientation=-4294967294", Key::dmOrientation},
        {"dmFields=0", Key::dmFields},
        {"dmFields=40962", Key::dmFields}, // paper size, y resolution and collate only
        {"dmFields=16130", Key::dmFields}, // every field the device mode needs but orientation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Set(Key::dmCopies, 3);
        Set(Key::dmOrientation, 1);
        // Back to 100 each round, so that the 90 standing after the bad line shows that reading
        // went on past it.
        Set(Key::dmScale, 100);
        // Read from the context and not written into the table, because dmFields is not set by the
        // test and its value is whatever the context holds.
        const uint64_t kept = Value(c.key);
        const std::u16string path = DataFile(u"unfit.rst");
        WriteFile(path, std::string(kDriverSection) + Header() + c.line + "\r\ndmScale=90\r\n");
        EXPECT_EQ(PresetLoadSettingsFile(printer_, path.c_str(), 0, ctx_), 1);
        EXPECT_EQ(Value(c.key), kept);
        EXPECT_EQ(Value(Key::dmScale), 90u);
    }
}

} // namespace
