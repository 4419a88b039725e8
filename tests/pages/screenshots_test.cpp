// Pictures of every page of both property sheets, written as PNG files under the build's
// screenshots folder for a person to look at. The test checks a few facts of each picture, not
// its pixels: the page shows something, the sheet's buttons lie where their rectangles say.
#include "tests/support/paths.h"
#include "tests/ui/ui_world.h"

#include "qorv/machine.h"
#include "qorv/ui.h"
#include "win/winuser.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFace = 0xF0F0F0, kWhite = 0xFFFFFF, kDark = 0x696969;

// A user who opens every page of the sheet in turn (the sheet turns to it once the program
// has run), takes its picture and then gives up.
class Photographer : public qorv::ui::User {
  public:
    explicit Photographer(std::string prefix) : prefix_(std::move(prefix)) {}
    bool Idle(HWND modal) override {
        if (!modal || !qorv::ui::IsSheet(modal))
            return false;
        const std::vector<WORD> pages = qorv::ui::SheetPages(modal);
        if (next_ > 0) {
            const WORD shown = pages[next_ - 1];
            EXPECT_EQ(qorv::ui::SheetCurrentPage(modal), qorv::ui::SheetPageWindow(modal, shown));
            Check(modal, shown);
        }
        if (next_ >= pages.size())
            return false;
        std::string error;
        EXPECT_TRUE(qorv::ui::SelectSheetPage(modal, pages[next_], &error)) << error;
        ++next_;
        return true;
    }
    int MessageBox(const qorv::ui::MessageBoxSeen& box) override {
        return qorv::ui::CancellingAnswer(box.type);
    }
    std::vector<std::string> files;

  private:
    void Check(HWND sheet, WORD id) {
        qorv::ui::Screenshot shot;
        ASSERT_TRUE(qorv::ui::TakeScreenshot(sheet, &shot));
        // The page shows something: many colours, and a fair share of its pixels not the face.
        HWND page = qorv::ui::SheetCurrentPage(sheet);
        RECT area{};
        GetWindowRect(page, &area);
        std::set<uint32_t> colours;
        int drawn = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const uint32_t p = shot.At(shot.client.x + x, shot.client.y + y);
                colours.insert(p);
                drawn += p != kFace;
            }
        EXPECT_GE(colours.size(), 6u) << "page " << id;
        EXPECT_GT(drawn, (area.right - area.left) * (area.bottom - area.top) / 50) << "page " << id;
        // The sheet's Cancel button: its raised edge on its rectangle.
        RECT cancel{};
        GetWindowRect(GetDlgItem(sheet, IDCANCEL), &cancel);
        EXPECT_EQ(shot.At(shot.client.x + cancel.left, shot.client.y + cancel.top), kWhite);
        EXPECT_EQ(shot.At(shot.client.x + cancel.right - 1, shot.client.y + cancel.bottom - 1),
                  kDark);
        std::filesystem::path bin = TestBinDir();
        if (!bin.has_filename())
            bin = bin.parent_path();
        const std::filesystem::path folder = bin.parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / (prefix_ + std::to_string(id) + ".png")).string();
        std::string error;
        EXPECT_TRUE(qorv::ui::WriteScreenshot(sheet, file, &error)) << error;
        files.push_back(file);
    }
    std::string prefix_;
    size_t next_ = 0;
};

class ScreenshotsTest : public UiWorld {
  protected:
    void TearDown() override {
        qorv::ui::SetUser(nullptr);
        qorv::ui::ResetWindows();
        UiWorld::TearDown();
    }
};

TEST_F(ScreenshotsTest, EveryPageOfBothSheetsIsPicturedAndShowsItsControls) {
    struct Case {
        bool device;
        const char* prefix;
        size_t pages;
    };
    const Case cases[] = {{false, "document-", 8}, {true, "device-", 4}};
    for (const Case& c : cases) {
        qorv::ui::ClearPaintLog();
        Photographer user(c.prefix);
        qorv::ui::SetUser(&user);
        HANDLE printer = OpenTestPrinter();
        std::vector<BYTE> out(1236);
        if (c.device)
            PrinterProperties(nullptr, printer);
        else
            DocumentPropertiesW(nullptr, printer, printerName.data(),
                                reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_PROMPT | DM_COPY);
        ClosePrinter(printer);
        qorv::ui::SetUser(nullptr);
        ASSERT_EQ(user.files.size(), c.pages) << c.prefix;
        for (const std::string& file : user.files) {
            std::ifstream in(file, std::ios::binary);
            char signature[8] = {};
            in.read(signature, 8);
            EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n") << file;
        }
        // No text a page puts into a cell (a list's column, say) runs past the cell's end.
        std::set<std::string> cut;
        for (const qorv::ui::PaintOp& op : qorv::ui::PaintLog())
            if (op.kind == qorv::ui::PaintOp::Text && op.rect.right > op.rect.left &&
                op.extent.right > op.rect.right)
                cut.insert(qorv::MachineUtf8(op.text));
        EXPECT_TRUE(cut.empty()) << c.prefix << " cut: " << ::testing::PrintToString(cut);
    }
}

} // namespace
