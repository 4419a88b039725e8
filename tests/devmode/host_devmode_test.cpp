// qorvhost devmode: the printer's device mode written whole or shown, a merged file taken as a
// conversion takes it, clear errors for files that are no device mode.
#include "tests/support/host_run.h"
#include "tests/support/test_world.h"

#include "common/settings/devmode.h"
#include "qorv/machine.h"
#include "win/windrvui.h"
#include "win/winuser.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the host tool's devmode command as a separate program and checks its exit code, its text
// and the files it writes. A test first has the tool write the printer's own device mode, edits
// those bytes in memory, writes them back as a new file and passes that to --merge. The result is
// read from the file named by -o, or from the output when there is none. One test makes the same
// merge through DocumentPropertiesW and compares the answers.
struct HostRun {
    int exit;
    std::string output; // stdout and stderr
};

class HostDevmode : public TestWorld {
  protected:
    // The root and the printer name are quoted, but args is appended as it stands, so the paths in
    // it must not need quoting.
    HostRun Run(const std::string& args) {
        HostRun run{-1, ""};
        run.exit = RunHost("--root '" + root + "' devmode '" +
                               qorv::MachineUtf8(printerName.c_str()) + "' " + args,
                           &run.output);
        return run;
    }
    std::string Path(const std::string& name) { return root + "/" + name; }
    // A file that cannot be opened gives an empty vector, so the tests check the size before they
    // index into the result.
    std::vector<BYTE> Read(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& name, const std::vector<BYTE>& bytes) {
        // The stream is a temporary that is closed at the end of the statement, so the file is
        // complete before the tool is started on it.
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(HostDevmode, WritesTheWholeDeviceModeAndMergesAFile) {
    HostRun run = Run("-o " + Path("own.dm"));
    ASSERT_EQ(run.exit, 0) << run.output;
    std::vector<BYTE> own = Read("own.dm");
    ASSERT_EQ(own.size(), 1236u);
    EXPECT_EQ(LoadLe16(own.data() + kDmoSize), 220);
    EXPECT_EQ(LoadLe16(own.data() + kDmoDriverExtra), 1016);
    EXPECT_EQ(std::string(own.begin() + 220, own.begin() + 224), "QORV");
    EXPECT_TRUE(DmIsOwnDevmode(own.data()));

    auto* pub = reinterpret_cast<DEVMODEW*>(own.data());
    // Marks the copies alone, so the 5 is the one public field this file asks to change.
    pub->dmFields = DM_COPIES;
    pub->dmCopies = 5;
    Write("five.dm", own);
    run = Run("--merge " + Path("five.dm") + " -o " + Path("merged.dm"));
    ASSERT_EQ(run.exit, 0) << run.output;
    std::vector<BYTE> merged = Read("merged.dm");
    ASSERT_EQ(merged.size(), 1236u);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(merged.data())->dmCopies, 5);

    // Without -o the tool shows the merged device mode as text instead of writing it.
    run = Run("--merge " + Path("five.dm"));
    ASSERT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("dmCopies             5\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("area offsets         0 1236 6500\n"), std::string::npos);
}

// One device mode, one answer: a merged device mode's request block (here scaling by 125 %) is
// applied by devmode --merge as DocumentProperties applies it, and both give the media type the
// settings hold in dmMediaType.
TEST_F(HostDevmode, AMergeAnswersAsDocumentPropertiesDoes) {
    HostRun run = Run("-o " + Path("own.dm"));
    ASSERT_EQ(run.exit, 0) << run.output;
    std::vector<BYTE> request = Read("own.dm");
    ASSERT_EQ(request.size(), 1236u);
    // The same request bytes go to the tool and, further down, to DocumentPropertiesW, so a
    // difference in the results can only come from how they are merged.
    request[kDmoExtension + 1] = 1; // a valid request
    request[kDmoExtension + 10] = 125;
    Write("request.dm", request);
    run = Run("--merge " + Path("request.dm") + " -o " + Path("merged.dm"));
    ASSERT_EQ(run.exit, 0) << run.output;
    const std::vector<BYTE> merged = Read("merged.dm");
    ASSERT_EQ(merged.size(), 1236u);

    std::vector<BYTE> props(1236);
    HANDLE printer = OpenTestPrinter();
    ASSERT_EQ(DocumentPropertiesW(
                  nullptr, printer, printerName.data(), reinterpret_cast<DEVMODEW*>(props.data()),
                  reinterpret_cast<DEVMODEW*>(request.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    // A second call without an input device mode gives the settings as they stand. Its media type
    // of 257 shows that the value comes from the settings and not from the request.
    std::vector<BYTE> plain(1236);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, printerName.data(),
                                  reinterpret_cast<DEVMODEW*>(plain.data()), nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
    ClosePrinter(printer);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(plain.data())->dmMediaType, 257u);
    constexpr size_t kScaleH = 442; // rdmScaleH
    EXPECT_EQ(LoadLe16(merged.data() + kScaleH), 125);
    EXPECT_EQ(LoadLe16(props.data() + kScaleH), 125);
    const auto* m = reinterpret_cast<const DEVMODEW*>(merged.data());
    const auto* d = reinterpret_cast<const DEVMODEW*>(props.data());
    EXPECT_EQ(m->dmMediaType, d->dmMediaType);
    EXPECT_EQ(d->dmMediaType, 257u); // DMMEDIA_PLAIN, the settings' media type
}

TEST_F(HostDevmode, ForeignAndBadFiles) {
    ASSERT_EQ(Run("-o " + Path("own.dm")).exit, 0);
    std::vector<BYTE> own = Read("own.dm");
    ASSERT_EQ(own.size(), 1236u);

    std::vector<BYTE> foreign = own;
    // Only the machine id differs from the printer's own. The tool then reports the foreign model
    // but still succeeds, takes the public copies and keeps machine id 172 in what it writes.
    foreign[kDmoMachineId] = 99;
    reinterpret_cast<DEVMODEW*>(foreign.data())->dmFields = DM_COPIES;
    reinterpret_cast<DEVMODEW*>(foreign.data())->dmCopies = 3;
    Write("foreign.dm", foreign);
    HostRun run = Run("--merge " + Path("foreign.dm") + " -o " + Path("out.dm"));
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("is not a device mode of this printer's model"), std::string::npos)
        << run.output;
    std::vector<BYTE> out = Read("out.dm");
    ASSERT_EQ(out.size(), 1236u);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmCopies, 3);
    EXPECT_EQ(out[kDmoMachineId], 172);

    struct Bad {
        const char* name;
        std::vector<BYTE> bytes;
        const char* message;
    };
    // 80 bytes are enough to read the size fields, so this file is refused for its dmSize of 40
    // and not for its length.
    std::vector<BYTE> tiny(own.begin(), own.begin() + 80);
    StoreLe16(tiny.data() + kDmoSize, 40);
    // The cut file still claims 220 + 1016 = 1236 bytes in its header but holds 600. The empty one
    // has no header to read.
    const Bad bad[] = {
        {"cut.dm", std::vector<BYTE>(own.begin(), own.begin() + 600), "is cut short"},
        {"tiny.dm", tiny, "its dmSize is 40"},
        {"empty.dm", {}, "is no device mode"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Write(b.name, b.bytes);
        // The foreign merge above left an out.dm, so it is removed first. Otherwise the check that
        // a refused file writes nothing would find the old one.
        std::filesystem::remove(Path("out.dm"));
        run = Run("--merge " + Path(b.name) + " -o " + Path("out.dm"));
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.output.find(b.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(Path("out.dm")));
    }
    run = Run("--merge " + Path("missing.dm"));
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
    // An option without its file name is a usage error with exit code 2, while a file that cannot
    // be used gives 1.
    EXPECT_EQ(Run("--merge").exit, 2);
}

} // namespace
