// The output channel through filter plug-ins: the chain of paths the first filter is opened
// with, a pass-through filter found through the plug-in list file or the registry, the job's
// bytes unchanged through it, and a filter that refuses.
#include "tests/graphics/graphics_world.h"

#include "common/device/plugin_registry.h"
#include "gr64/filter_chain.h"
#include "gr64/gr_pdev.h"
#include "qorv/environment.h"
#include "win/winmem.h"
#include "win/winreg.h"

#include <cstring>
#include <fstream>

namespace {

// Checks how a job travels through a filter plug-in to the output library. The first tests build
// the chain of paths directly; the others announce a filter in the list file or the registry, open
// the device and print. Both the filter and the output library write their calls to one shared
// log, so its lines show the order in which a call passes from one to the other. The filter has to
// be announced and scripted before the device is opened, and the log cleared just before the calls
// of interest.
const std::u16string kDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// A plug-in entry as the registry gives it; null texts stay null.
PluginEntry* NewEntry(const char* id, const char* path) {
    // GPTR gives zeroed memory, so fields not set here are zero or null. The entry and its two
    // texts are separate blocks, and the caller frees each with GlobalFree.
    auto* e = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
    auto copy = [](const char* t) -> char* {
        if (!t)
            return nullptr;
        auto* c = static_cast<char*>(GlobalAlloc(GPTR, std::strlen(t) + 1));
        std::memcpy(c, t, std::strlen(t) + 1);
        return c;
    };
    e->id = copy(id);
    e->installPath = copy(path);
    return e;
}

std::vector<std::string> ChainOf(const PluginIdList* chain) {
    std::vector<std::string> out;
    // No chain gives an empty list, which is how the cases below write it. A null entry becomes
    // "(null)", so the closing entry can be compared like a path.
    for (uint32_t i = 0; chain && i < chain->count; ++i)
        out.push_back(chain->ids[i] ? chain->ids[i] : "(null)");
    return out;
}

TEST(FilterChain, ListsTheFiltersWithAPathThenTheOutputLibraryAndANullEntry) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> filters; // id, install path
        const char* output;
        std::vector<std::string> chain; // empty: no chain
    };
    // In the first case B has no path and is skipped, leaving A's path, the output library and the
    // null entry, a count of 3. The chain needs both ends: without an output library, or without
    // any filter that has a path, none is built.
    const Case cases[] = {
        {"A with a path, B without",
         {{"A", "C:\\f\\a.dll"}, {"B", nullptr}},
         "C:\\d\\L.dll",
         {"C:\\f\\a.dll", "C:\\d\\L.dll", "(null)"}},
        {"two with paths, in list order",
         {{"B", "b.dll"}, {"A", "a.dll"}},
         "L.dll",
         {"b.dll", "a.dll", "L.dll", "(null)"}},
        {"no output library", {{"A", "a.dll"}}, nullptr, {}},
        {"no filter with a path", {{"B", nullptr}}, "L.dll", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginEntryList list{};
        std::vector<PluginEntry*> entries;
        for (auto [id, path] : c.filters)
            entries.push_back(NewEntry(id, path));
        list.count = static_cast<uint32_t>(entries.size());
        // The list only points into the vector, so the vector must not grow or go away before the
        // chain has been built.
        list.entries = entries.data();
        PluginIdList* chain = GrBuildFilterChain(&list, c.output);
        EXPECT_EQ(ChainOf(chain), c.chain);
        if (chain) {
            // The count includes the closing null entry.
            EXPECT_EQ(chain->count, c.chain.size());
        }
        // Called for the cases without a chain too, so it has to accept null.
        GrFreeFilterChain(chain);
        for (PluginEntry* e : entries) {
            GlobalFree(e->id);
            GlobalFree(e->installPath);
            GlobalFree(e);
        }
    }
}

// Adds to the graphics world the ways to announce a filter, script its refusals and read the
// shared call log. The announcing helpers must run before Open, since the device record already
// shows the filter once it is open.
class FilterWorld : public GraphicsWorld {
  protected:
    // The pass-through filter listed in the driver folder's plug-in list file.
    void ListFilter(const std::string& installPath, int forceRaw = 0) {
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the device can read it. Count and PluginID0 name the section that holds
        // the filter's own settings.
        std::ofstream(HostPath(kDriverDir + u"QORVPLUG.ini"), std::ios::binary)
            << "[iQORVFilter]\r\nCount=1\r\nPluginID0=com.example.pass\r\n"
            << "[com.example.pass]\r\nName=Pass\r\nInstallPath=" << installPath
            << "\r\nForceRAW=" << forceRaw << "\r\n";
    }
    // The same filter registered for the machine, with its full path.
    void RegisterFilter(DWORD forceRaw) {
        // Administrator rights are on only while the machine's registry branch is written, so the
        // printing itself runs without them.
        qorv::env::SetAdministrator(true);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"Software\\TOLVA\\QorvPlugins\\iQORVFilter\\com.example.reg", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::u16string path = kDriverDir + u"qorvfilt.dll";
        // The size is in bytes and includes the terminating zero.
        RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * 2));
        RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), 4);
        RegCloseKey(key);
        qorv::env::SetAdministrator(false);
    }
    void ScriptFilter(const char16_t* key, const char16_t* value) {
        // The result is ignored because the folder already exists from the second call on.
        CreateDirectoryW(u"C:\\QorvStandIn", nullptr);
        // A null value removes the key, which is how a test takes back an earlier refusal.
        WritePrivateProfileStringW(u"Filter", key, value, u"C:\\QorvStandIn\\qorvfilt.ini");
    }
    // The calls of the filter and the output library, in order (writes left out).
    std::vector<std::string> Calls() {
        std::ifstream in(HostPath(u"C:\\QorvStandIn\\calls.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if ((line.rfind("filt ", 0) == 0 || line.rfind("out ", 0) == 0) &&
                line.rfind("out WritePrinter", 0) != 0) {
                // Job ids count up through the machine's jobs: "J" stands for any.
                for (const char* start : {"filt startDoc ", "out StartDocEx "})
                    if (line.rfind(start, 0) == 0)
                        line = std::string(start) + "J";
                lines.push_back(line);
            }
        return lines;
    }
    void ClearCalls() { DeleteFileW(u"C:\\QorvStandIn\\calls.log"); }
    // Valid only for the device now open; after a close, an open or a reset it has to be asked for
    // again.
    Pdev* Record() { return reinterpret_cast<Pdev*>(qorv::EnginePdev(device)); }
};

TEST_F(FilterWorld, AListedFilterPassesTheJobThroughToTheOutputLibraryUnchanged) {
    Open();
    // Printed before any filter is listed, this is the reference that the filtered job must equal
    // byte for byte.
    const std::vector<uint8_t> direct = PrintBlank(2);
    ASSERT_FALSE(direct.empty());
    qorv::EngineClose(device);
    device = nullptr;

    // The device was closed first because a filter listed now is found by the next Open. Clearing
    // the log removes the calls of the reference job.
    ListFilter("qorvfilt.dll");
    ClearCalls();
    Open();
    EXPECT_EQ(Record()->filterChainActive, 1u);
    EXPECT_EQ(Record()->filterForcesRaw, 0u);
    EXPECT_EQ(PrintBlank(2), direct);
    // Each start and end reaches the filter first and then, through it, the output library. The
    // filter is opened once for the whole document, not once a page, and its interface is given
    // back only after both channels are closed. The byte count at its close must be that of the
    // reference job, so nothing was lost or added on the way.
    const std::vector<std::string> expected = {"filt getInterface 256",
                                               "filt open qorvfilt.dll -> qorvout.dll",
                                               "filt startDoc J",
                                               "out StartDocEx J",
                                               "filt startPage 1",
                                               "out StartPage",
                                               "filt endPage 1",
                                               "out EndPage",
                                               "filt startPage 2",
                                               "out StartPage",
                                               "filt endPage 2",
                                               "out EndPage",
                                               "filt endDoc",
                                               "out EndDoc",
                                               "filt close qorvfilt.dll " +
                                                   std::to_string(direct.size()) + " bytes",
                                               "out Close",
                                               "filt disposeInterface"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(FilterWorld, ARegisteredFilterWithItsForceRawFlagKeepsTheJobFromMetafileSpooling) {
    // Found through the registry with a full path this time, with no list file written, and with
    // the raw flag set.
    RegisterFilter(1);
    Open();
    EXPECT_EQ(Record()->filterChainActive, 1u);
    EXPECT_EQ(Record()->filterForcesRaw, 1u);
    // The flag in the device record has to reach the capabilities given to the engine, because
    // those are what the engine can act on.
    EXPECT_NE(qorv::EngineDevInfo(device).flGraphicsCaps & 0x2000, 0u);
    EXPECT_FALSE(PrintBlank(1).empty());
}

TEST_F(FilterWorld, AFilterThatIsMissingOrRefusesIsHandledAsTheChannelRequires) {
    struct Case {
        const char* what;
        std::string installPath;
        // Null leaves the filter willing.
        const char16_t* script; // key of [Filter] set to 1 (FailEndPage: page 1)
        bool prints;
        // Only the beginning is compared; what follows these calls is left open.
        std::vector<std::string> calls; // the first calls of the job
    };
    // A missing filter file is not an error: the job prints through the output library alone. A
    // filter that is there but refuses makes the job fail instead of being bypassed. After a
    // refused open the interface is still given back, but there is no close, since nothing was
    // opened. When the page end is refused, the output library does not get its own page end.
    const Case cases[] = {
        {"a missing file: the output library alone",
         "gone.dll",
         nullptr,
         true,
         {"out StartDocEx J", "out StartPage"}},
        {"the interface refused: the document fails",
         "qorvfilt.dll",
         u"RefuseInterface",
         false,
         {"filt getInterface 256"}},
        {"open refused: the document fails",
         "qorvfilt.dll",
         u"RefuseOpen",
         false,
         {"filt getInterface 256", "filt open qorvfilt.dll -> qorvout.dll",
          "filt disposeInterface"}},
        {"the page end refused: the page fails",
         "qorvfilt.dll",
         u"FailEndPage",
         false,
         {"filt getInterface 256", "filt open qorvfilt.dll -> qorvout.dll", "filt startDoc J",
          "out StartDocEx J", "filt startPage 1", "out StartPage", "filt endPage 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListFilter(c.installPath);
        // The script file outlives each case, so all three keys are removed before the one for
        // this case is set; otherwise refusals would add up.
        ScriptFilter(u"RefuseInterface", nullptr);
        ScriptFilter(u"RefuseOpen", nullptr);
        ScriptFilter(u"FailEndPage", nullptr);
        if (c.script)
            ScriptFilter(c.script, u"1");
        // Also drops the lines that closing the previous case's device has written.
        ClearCalls();
        Open();
        std::string error;
        EXPECT_EQ(PrintBlank(1, u"Blank pages", &error).empty(), !c.prints) << error;
        std::vector<std::string> calls = Calls();
        // The minimum keeps resize from padding a short log with empty strings, so missing calls
        // show up as a shorter list.
        calls.resize(std::min(calls.size(), c.calls.size()));
        EXPECT_EQ(calls, c.calls);
        // Each case needs its own Open to take up the changed list file and script.
        qorv::EngineClose(device);
        device = nullptr;
    }
}

TEST_F(FilterWorld, AJobCarriedOverKeepsTheChainItsFilterWasOpenedWith) {
    ListFilter("qorvfilt.dll");
    Open();
    std::string error;
    uint32_t job = 0;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"Reset", &job, &error)) << error;
    ASSERT_TRUE(qorv::EngineStartPage(device, &error) && qorv::EngineSendPage(device, &error));
    // Only the address is kept: the reset must hand over this very chain, not build an equal one.
    void* chain = Record()->filterChain;
    ASSERT_NE(chain, nullptr);
    // The reset disables the old device; the filter goes on with the chain it was opened with
    // and reads it again when it closes.
    ASSERT_TRUE(qorv::EngineReset(device, {}, &error)) << error;
    // Record() is asked again because the reset has put a new device in place of the old one.
    EXPECT_EQ(Record()->filterChain, chain);
    ASSERT_TRUE(qorv::EngineStartPage(device, &error) && qorv::EngineSendPage(device, &error))
        << error;
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
    const std::vector<std::string> calls = Calls();
    // Page 2 on the same filter shows that its count went on across the reset; a filter opened
    // anew would have started at page 1.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "filt startPage 2"), 1);
    // Matched by its beginning because the line ends with the number of bytes, which is of no
    // interest here.
    EXPECT_NE(std::find_if(
                  calls.begin(), calls.end(),
                  [](const std::string& l) { return l.rfind("filt close qorvfilt.dll ", 0) == 0; }),
              calls.end());
    EXPECT_FALSE(qorv::EngineJobData(printerName, job).empty());
}

TEST_F(FilterWorld, ASecondDocumentStartEndsTheFirstFilterChannelBeforeItsChainGoes) {
    ListFilter("qorvfilt.dll");
    Open();
    std::string error;
    uint32_t job = 0;
    ASSERT_TRUE(qorv::EngineStartDoc(device, u"Twice", &job, &error)) << error;
    // The first document start is logged already; from here on the log shows only what the second
    // one causes.
    ClearCalls();
    // The entry point takes a writable string, so the name needs storage of its own.
    std::u16string name = u"Twice";
    // Taken from the driver's entry table and called directly, so the driver sees a second start
    // with no end in between.
    auto startDoc = Entry<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc);
    ASSERT_TRUE(startDoc(qorv::EngineSurface(device), name.data(), job));
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 6u);
    // The old channel is taken down completely, document end, close and interface, before the new
    // one asks for its interface. The close reports 0 bytes because no page had been sent. Freeing
    // the chain any earlier would leave the filter's close reading released memory.
    EXPECT_EQ(
        std::vector<std::string>(calls.begin(), calls.begin() + 6),
        (std::vector<std::string>{"filt endDoc", "out EndDoc", "filt close qorvfilt.dll 0 bytes",
                                  "out Close", "filt disposeInterface", "filt getInterface 256"}));
    // Ends the document that the second start opened, and shows that the channel still works after
    // the change.
    ASSERT_TRUE(qorv::EngineEndDoc(device, false, &error)) << error;
}

} // namespace
