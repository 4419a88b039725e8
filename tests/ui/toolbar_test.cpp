// The toolbar plug-in's page of the printer-properties sheet: added only for a plug-in the
// printer lists and the machine has installed, with the request it is asked with, and
// released with the sheet.
#include "tests/ui/companion_world.h"

#include "ui64/framework/sheet_state.h"
#include "ui64/framework/toolbar.h"

#include "common/device/plugin_registry.h"
#include "common/storage/environment.h"

namespace {

// InstallModule and the InstallPath value both take this path, so the registry points at the place
// where the module was put.
constexpr char16_t kPlugin[] = u"C:\\Program Files\\Tolva\\pindleui.dll";

std::vector<WORD> added; // the functions the sheet's callback was asked for

// Answers 1 for a nonzero page and 0 otherwise, and records each function asked for, so a test can
// check that one page was added and nothing else.
LONG_PTR SheetCallback(HANDLE, UINT function, LPARAM page, LPARAM) {
    added.push_back(function);
    return page ? 1 : 0;
}

// SetUp gives the sheet a recording callback and installs the module; List and Register then
// supply separately the two facts a page depends on, the printer's list and the machine's
// registration.
class ToolbarTest : public CompanionWorld {
  protected:
    void SetUp() override {
        CompanionWorld::SetUp();
        added.clear();
        ASSERT_NE(Context(), nullptr);
        UiSheet(ctx_)->sheetCallback = &SheetCallback;
        InstallModule("pindleui.so", kPlugin);
    }
    void List() {
        // The count is four little-endian bytes, here 1, so PluginID0 is the only entry.
        SetData(u"PluginIDCount", REG_BINARY, {1, 0, 0, 0});
        const std::u16string id = kToolbarPluginIdW;
        // The + 1 takes in the terminating zero, which REG_SZ data carries.
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(id.c_str()),
                                   reinterpret_cast<const uint8_t*>(id.c_str() + id.size() + 1));
        SetData(u"PluginID0", REG_SZ, bytes);
    }
    // Without a path the key still exists and holds its Name, which is how the "installed without
    // a path" case differs from "listed but not installed".
    void Register(bool withPath) {
        const std::u16string key =
            u"Software\\TOLVA\\QorvPlugins\\PindleUI\\" + std::u16string(kToolbarPluginIdW);
        const std::u16string name = u"Toolbar";
        SetHklm(key, u"Name", REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * 2));
        if (withPath)
            SetHklm(key, u"InstallPath", REG_SZ, kPlugin, sizeof kPlugin);
    }
};

TEST_F(ToolbarTest, ThePageOfAListedAndInstalledPlugin) {
    // withPath counts only when registered is set; calls holds what the attach alone must record,
    // in order.
    struct Case {
        const char* name;
        bool listed, registered, withPath;
        std::string script;
        int result;
        std::vector<std::string> calls; // "PAGE" stands for the recorded request
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        {"not listed for the printer", false, true, true, "", 0, none},
        {"listed but not installed", true, false, false, "", 0, none},
        {"installed without a path", true, true, false, "", 0, none},
        {"a page", true, true, true, "", 1, {"toolbar interface 256", "toolbar open", "PAGE"}},
        {"no handle",
         true,
         true,
         true,
         "[Script]\r\nOpenFails=1\r\n",
         0,
         {"toolbar interface 256", "toolbar open", "toolbar dispose"}},
        {"no page",
         true,
         true,
         true,
         "[Script]\r\nPageFails=1\r\n",
         0,
         {"toolbar interface 256", "toolbar open", "PAGE", "toolbar close", "toolbar dispose"}},
    };
    // The expected text stops at "model=", so the model's own value is not compared.
    const std::string request =
        "toolbar page size=40 reserved=0 printer=" + qorv::MachineUtf8(EnvGetPrinterName(ctx_)) +
        " permission=1 colour=1 auth=0 model=";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(Context(), nullptr);
        UiSheet(ctx_)->sheetCallback = &SheetCallback;
        added.clear();
        // Writing under HKEY_LOCAL_MACHINE takes administrator rights; they are dropped again
        // before the attach. The key goes so that an earlier case's registration cannot count in
        // this one.
        qorv::env::SetAdministrator(true);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (u"Software\\TOLVA\\QorvPlugins\\PindleUI\\" +
                                           std::u16string(kToolbarPluginIdW))
                                              .c_str());
        qorv::env::SetAdministrator(false);
        // A count of 0 hides a PluginID0 left by an earlier case until List() sets it to 1.
        SetData(u"PluginIDCount", REG_BINARY, {0, 0, 0, 0});
        if (k.listed)
            List();
        if (k.registered)
            Register(k.withPath);
        Script(u"toolbar.ini", k.script);
        // Calls() hands over what was recorded since it was last asked, so this discards anything
        // from before the attach.
        Calls();
        EXPECT_EQ(PluginTbuiAttach(ctx_), k.result);
        std::vector<std::string> calls = Calls();
        for (std::string& c : calls) {
            if (c.rfind("toolbar page ", 0) == 0) {
                // The request: zero where nothing is set, the printer's facts, kind 17.
                EXPECT_EQ(c.rfind(request, 0), 0u) << c;
                EXPECT_NE(c.find(" kind=17 version=1 tail=0"), std::string::npos) << c;
                // The full request varies with printer and model, so once checked it is reduced to
                // the word the table uses.
                c = "PAGE";
            }
        }
        EXPECT_EQ(calls, k.calls);
        const std::vector<WORD> page = {CPSFUNC_ADD_HPROPSHEETPAGE};
        EXPECT_EQ(added, k.result ? page : std::vector<WORD>{});
        PluginTbuiDetach(ctx_);
        const std::vector<std::string> released = {"toolbar close", "toolbar dispose"};
        // After a failed attach the detach must record nothing: in the "no handle" and "no page"
        // cases the dispose already came during the attach, and a second one would fail here.
        EXPECT_EQ(Calls(), k.result ? released : none);
    }
}

} // namespace
