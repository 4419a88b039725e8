// Which edge two-sided printing binds, as a program asks for it in its device mode (DMDUP_VERTICAL
// the paper's long edge, DMDUP_HORIZONTAL its short edge, in either orientation) and as the user
// picks it on the layout page: the binding stored (1 top, 2 right, 3 left of the page), what the
// sheet shows of it, the job header's BINDING line and the dmDuplex the program gets back agree.
#include "tests/pages/sheet_world.h"

#include "common/catalogue/key_ids.h"
#include "common/settings/devmode.h"
#include "common/settings/item_values.h"
#include "qorv/engine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Row {
    const char* name;
    SHORT orientation;   // the program's dmOrientation
    SHORT duplex;        // the program's dmDuplex; 0: it asks for none
    const char* steps;   // what the user then does on the sheet
    uint64_t binding;    // the binding stored
    const char* shown;   // the layout page's text of it
    char edge;           // the edge its picture draws bound
    const char* printed; // the job header's BINDING value
    SHORT back;          // dmDuplex given back
};

const Row kRows[] = {
    {"portrait, long edge", 1, 2, "", 3, "Bound on the left", 'L', "LEFT", 2},
    {"portrait, short edge", 1, 3, "", 1, "Bound at the top", 'T', "TOP", 3},
    {"landscape, long edge", 2, 2, "", 1, "Bound at the top", 'T', "TOP", 2},
    {"landscape, short edge", 2, 3, "", 3, "Bound on the left", 'L', "LEFT", 3},
    {"portrait, bound on the right", 1, 0,
     "page 1003\ncheck 2086 on\nselect 2087 Bound on the right\n", 2, "Bound on the right", 'R',
     "RIGHT", 2},
    {"landscape, bound on the right", 2, 0,
     "page 1003\ncheck 2086 on\nselect 2467 Bound on the right\n", 2, "Bound on the right", 'R',
     "RIGHT", 3},
    {"the 2-sided favourite", 1, 0, "select 2001 2-sided\n", 3, "Bound on the left", 'L', "LEFT",
     2},
};

class BindingEdgeTest : public SheetTest {
  protected:
    // The binding a device mode holds.
    uint64_t Binding(const std::vector<BYTE>& devmode) {
        HANDLE printer = OpenTestPrinter();
        SettingsContext* ctx = CtxCreateEx(printer, printer, nullptr, 0, kClientUi, 0, nullptr);
        uint64_t binding = 0;
        if (ctx && ctx->devmode) {
            std::memcpy(&ctx->devmode->devmode, devmode.data(), devmode.size());
            binding = ItemGetValue(ctx, Key::rdmDuplexType, nullptr);
        }
        if (ctx)
            CtxRelease(ctx, kReleaseFree);
        ClosePrinter(printer);
        return binding;
    }
    // The job header of a blank page printed with a device mode.
    std::string Printed(const std::vector<BYTE>& devmode) {
        std::string error;
        qorv::EngineDevice* device = qorv::EngineOpen(printerName, devmode, &error);
        EXPECT_NE(device, nullptr) << error;
        if (!device)
            return {};
        uint32_t job = 0;
        bool ok = qorv::EngineStartDoc(device, u"Two-sided", &job, &error) &&
                  qorv::EngineStartPage(device, &error) && qorv::EngineSendPage(device, &error);
        ok = job && qorv::EngineEndDoc(device, !ok, &error) && ok;
        qorv::EngineClose(device);
        EXPECT_TRUE(ok) << error;
        const std::vector<uint8_t> bytes =
            ok ? qorv::EngineJobData(printerName, job) : std::vector<uint8_t>{};
        return std::string(bytes.begin(), bytes.end()).substr(0, 4096);
    }
    // The edge of the sheet the picture of a binding choice draws bound: 'L', 'R', 'T', or '?'
    // for none or more than one.
    char PictureEdge(UINT option) {
        String(0); // the resource library loaded
        HRSRC group = FindResourceW(resources, MAKEINTRESOURCEW(option), MAKEINTRESOURCEW(14));
        if (!group)
            return '?';
        const auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(resources, group)));
        WORD imageId = 0;
        std::memcpy(&imageId, dir + 6 + 12, 2);
        HRSRC icon = FindResourceW(resources, MAKEINTRESOURCEW(imageId), MAKEINTRESOURCEW(3));
        if (!icon)
            return '?';
        // A 32-bit image: its header, then its rows bottom-up.
        const auto* image =
            static_cast<const uint8_t*>(LockResource(LoadResource(resources, icon)));
        int32_t w = 0, h = 0;
        std::memcpy(&w, image + 4, 4);
        std::memcpy(&h, image + 8, 4);
        h /= 2;
        auto at = [&](int x, int y) {
            uint32_t p = 0;
            std::memcpy(&p, image + 40 + 4 * (static_cast<size_t>(h - 1 - y) * w + x), 4);
            return p;
        };
        auto dark = [&](int x, int y) { return at(x, y) >> 24 != 0 && (at(x, y) & 0xFF) < 96; };
        // The sheet: the box of the drawn pixels; a bound edge is a dark bar just inside it.
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) >> 24 != 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        const bool l = dark(left + 2, midY), r = dark(right - 2, midY), t = dark(midX, top + 2);
        return l + r + t != 1 ? '?' : l ? 'L' : r ? 'R' : 'T';
    }
    void Check(const Row& row, const std::vector<BYTE>& out, const char* road) {
        SCOPED_TRACE(road);
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        EXPECT_EQ(dm->dmDuplex, row.back);
        EXPECT_EQ(Binding(out), row.binding);
        EXPECT_NE(Printed(out).find("@PJL SET BINDING = " + std::string(row.printed) + " \r\n"),
                  std::string::npos);
    }
    void PlayRows() {
        const std::vector<BYTE> stored = Devmode();
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.name);
            std::vector<BYTE> in = stored;
            auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
            dm->dmOrientation = row.orientation;
            dm->dmFields |= DM_ORIENTATION;
            if (row.duplex) {
                dm->dmDuplex = row.duplex;
                dm->dmFields |= DM_DUPLEX;
            }
            HANDLE printer = OpenTestPrinter();
            std::vector<BYTE> out(1236);
            // The program's device mode converted without a window.
            if (row.duplex) {
                ASSERT_EQ(DocumentPropertiesW(nullptr, printer, printerName.data(),
                                              reinterpret_cast<DEVMODEW*>(out.data()), dm,
                                              DM_MODIFY | DM_COPY),
                          IDOK);
                Check(row, out, "converted");
            }
            // The same device mode on the sheet, where the user looks at the binding and
            // confirms it.
            const int list = row.orientation == DMORIENT_LANDSCAPE ? 2467 : 2087;
            LPARAM option = 0;
            LookingScriptUser user(
                std::string(row.steps) + "page 1003\nassert " + std::to_string(list) + " " +
                    row.shown + "\n",
                [&](HWND page) {
                    HWND box = GetDlgItem(page, list);
                    option =
                        SendMessageW(box, LB_GETITEMDATA,
                                     static_cast<WPARAM>(SendMessageW(box, LB_GETCURSEL, 0, 0)), 0);
                },
                "ok\n", [this](UINT id) { return String(id); });
            qorv::ui::SetUser(&user);
            EXPECT_EQ(DocumentPropertiesW(nullptr, printer, printerName.data(),
                                          reinterpret_cast<DEVMODEW*>(out.data()), dm,
                                          DM_PROMPT | DM_MODIFY | DM_COPY),
                      IDOK);
            qorv::ui::SetUser(nullptr);
            ClosePrinter(printer);
            EXPECT_FALSE(user.before_.failed()) << user.before_.error();
            EXPECT_FALSE(user.after_.failed()) << user.after_.error();
            EXPECT_EQ(PictureEdge(static_cast<UINT>(option)), row.edge) << option;
            Check(row, out, "on the sheet");
        }
    }
};

TEST_F(BindingEdgeTest, TheQk7700BindsTheEdgeAskedFor) {
    PlayRows();
}

TEST_F(BindingEdgeTest, TheQk7600BindsTheEdgeAskedFor) {
    UseQk7600();
    PlayRows();
}

} // namespace
