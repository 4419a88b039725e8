// qorvhost set PRINTER KEY=VALUE...: values by option name or number, the rules of each change,
// what is stored, and clear refusals that store nothing.
#include "qorv/machine.h"
#include "tests/description/host_fixture.h"
#include "win/windows.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class SetCommand : public HostWorld {
  protected:
    std::string Set(const std::string& pairs, int* code) {
        std::string out;
        *code = Host("set '" + qorv::MachineUtf8(printerName) + "' " + pairs, &out);
        return out;
    }
    std::vector<BYTE> Data(const WCHAR* name) {
        HANDLE printer = OpenTestPrinter();
        DWORD type = 0, needed = 0;
        std::vector<BYTE> bytes(64);
        if (GetPrinterDataW(printer, name, &type, bytes.data(), 64, &needed) != ERROR_SUCCESS)
            needed = 0;
        ClosePrinter(printer);
        bytes.resize(needed);
        return bytes;
    }
    bool RootHolds(const std::string& text) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (bytes.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(SetCommand, RulesRunAndTheResultIsStored) {
    int code = 0;
    // The large-capacity tray needs its unit: refused, and nothing of the call is stored.
    std::string out = Set("rdmSourceOptionTypeBank=1 dmDefaultSource=DMBIN_LCT", &code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("dmDefaultSource=DMBIN_LCT is excluded by the printer's rules"),
              std::string::npos)
        << out;
    EXPECT_TRUE(Data(u"BankTray").empty());

    out = Set("rdmSourceOptionTypeBank=1 dmDefaultSource=DMBIN_TRAY3", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("dmDefaultSource = 2 (DMBIN_TRAY3)"), std::string::npos) << out;
    EXPECT_EQ(Data(u"BankTray"), (std::vector<BYTE>{1, 0, 0, 0}));
    // The stored bank makes tray 3 available to the next call on its own; numbers and
    // description names work as well.
    out = Set("dmDefaultSource=DMBIN_TRAY3 KMD_dmCopies=3", &code);
    EXPECT_EQ(code, 0) << out;

    // An alert is shown and a transact resolves the conflict.
    out =
        Set("rdmSourceOptionTypeDuplex=1 rdmFuncSelectDuplex=1 dmPaperSize=DMPAPER_ENV_DL", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("alert: KMD_DuplexOnMessage"), std::string::npos) << out;
    EXPECT_NE(out.find("resolved: rdmFuncSelectDuplex = 0"), std::string::npos) << out;
}

TEST_F(SetCommand, SecretsAreNotStoredInTheClear) {
    int code = 0;
    const std::string out = Set("rdmJOBPassword=Sesame42 wdmImageFormName=Visible", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_TRUE(RootHolds("Visible"));
    EXPECT_FALSE(RootHolds("Sesame42"));
}

TEST_F(SetCommand, ClearErrors) {
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const std::string printer = "'" + qorv::MachineUtf8(printerName) + "'";
    const Case cases[] = {
        {"set", 2, "usage: qorvhost set PRINTER KEY=VALUE..."},
        {"set " + printer, 2, "usage: qorvhost set PRINTER KEY=VALUE..."},
        {"set " + printer + " novalue", 2, "novalue is not KEY=VALUE"},
        {"set Nobody a=1", 1, "no printer Nobody"},
        {"set " + printer + " rdmNothing=1", 2, "no setting rdmNothing"},
        {"set " + printer + " dmPaperSize=DMPAPER_NONE_SUCH", 2,
         "DMPAPER_NONE_SUCH is not an option name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(Host(c.args, &out), c.code);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

} // namespace
