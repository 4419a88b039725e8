// Where print writes its job: never over the document it prints (also through a link or another
// path), never over a file that holds something other than a job; an earlier job is replaced.
#include "tests/support/host_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PrintOutput : public HostWorld {
  protected:
    void SetUp() override {
        HostWorld::SetUp();
        std::string out;
        ASSERT_EQ(Host("--admin install QK7700 P", &out), 0) << out;
        std::filesystem::create_directories(root + "/docs");
        document = root + "/docs/doc.pdf";
        std::filesystem::copy_file(TestSourceDir() + "/examples/test-page.pdf", document);
        original = FileBytes(document);
    }
    std::string document, original;
};

TEST_F(PrintOutput, TheDocumentItselfIsNeverTheOutput) {
    std::filesystem::create_symlink(document, root + "/link.pdf");
    for (const std::string& output :
         {document, root + "/link.pdf", root + "/docs/../docs/doc.pdf"}) {
        SCOPED_TRACE(output);
        std::string out;
        EXPECT_EQ(Host("print P '" + document + "' -o '" + output + "'", &out), 1) << out;
        EXPECT_EQ(out, "qorvhost print: '" + output +
                           "' is the document being printed: the job would replace it (name "
                           "another output with -o); nothing was printed\n");
        EXPECT_EQ(FileBytes(document), original);
    }
}

TEST_F(PrintOutput, AFileThatIsNoJobIsLeftAsItIs) {
    const std::string notes = root + "/notes.txt";
    std::ofstream(notes) << "my notes\n";
    std::string out;
    EXPECT_EQ(Host("print P --blank 1 -o '" + notes + "'", &out), 1) << out;
    EXPECT_EQ(out, "qorvhost print: '" + notes +
                       "' exists and is not a print job: it is left as it is (remove it first, "
                       "name another output with -o, or give --force to replace it); nothing was "
                       "printed\n");
    EXPECT_EQ(FileBytes(notes), "my notes\n");
    // The default output (INPUT.qorv) is held to the same rule.
    std::ofstream(document + ".qorv") << "kept";
    EXPECT_EQ(Host("print P '" + document + "'", &out), 1) << out;
    EXPECT_EQ(FileBytes(document + ".qorv"), "kept");
}

TEST_F(PrintOutput, AnEarlierJobOrAnEmptyFileIsReplaced) {
    const std::string job = root + "/job.qorv";
    std::ofstream{job};
    std::string out;
    ASSERT_EQ(Host("print P --blank 1 -o '" + job + "'", &out), 0) << out;
    const std::string first = FileBytes(job);
    ASSERT_EQ(first.find("\x1b%-12345X"), 8u); // in the stream's first block
    ASSERT_EQ(Host("print P '" + document + "' -o '" + job + "'", &out), 0) << out;
    EXPECT_NE(FileBytes(job), first);
    EXPECT_EQ(FileBytes(document), original);
}

} // namespace
