// What a document front-end may hand the graphics library: a page of filled and stroked paths,
// images and text under clips, drawn through the driver's entry points as the print road draws
// a page (a page of a document the spooler drops). The bytes are read as a small page
// description: clips of rectangles, then items, each its kind, clip, colour and shape.
#include "fuzz/pin_modules.h"
#include "host/print/display_list.h"
#include "qorv/engine.h"
#include "qorv/machine.h"
#include "tests/support/paths.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DrawWorld {
    std::string dir;
    qorv::EngineDevice* device = nullptr;
    std::shared_ptr<const DlFont> fonts[3];

    DrawWorld() {
        std::string error;
        dir = qorv::MachineMakeTempRoot(&error);
        if (dir.empty() || !qorv::MachineInstallModel(TestSourceDir() + "/models", TestBinDir(),
                                                      "QK7700", u"Office", &error)) {
            std::fprintf(stderr, "draw_page fuzz: no printer: %s\n", error.c_str());
            return;
        }
        FuzzPinAllModules(qorv::MachineDriverFolder() + u"\\");
        device = qorv::EngineOpen(u"Office", {}, &error);
        if (!device)
            std::fprintf(stderr, "draw_page fuzz: no device: %s\n", error.c_str());
        // A font the document carried, the same font by name only, and a name no machine has.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        auto carried = std::make_shared<DlFont>();
        carried->data.assign(std::istreambuf_iterator<char>(in), {});
        carried->family = u"DejaVu Sans";
        carried->embedded = true;
        auto named = std::make_shared<DlFont>();
        named->family = u"DejaVu Sans";
        auto unknown = std::make_shared<DlFont>();
        unknown->family = u"No Such Family";
        fonts[0] = carried;
        fonts[1] = named;
        fonts[2] = unknown;
    }
    ~DrawWorld() {
        qorv::EngineClose(device);
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

// The input read from its start; zeros once it is used up.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t U8() { return at < size ? data[at++] : 0; }
    int16_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
    // A device coordinate: most on the page, some far off it.
    double Coord(int scale) { return I16() * (scale == 0 ? 0.25 : scale == 1 ? 1.0 : 64.0); }
};

DlPath ReadPath(Reader& r, int scale) {
    DlPath path;
    const int ops = r.U8() % 24;
    for (int i = 0; i < ops; ++i) {
        switch (r.U8() % 4) {
        case 0:
            path.MoveTo(r.Coord(scale), r.Coord(scale));
            break;
        case 1:
            path.LineTo(r.Coord(scale), r.Coord(scale));
            break;
        case 2: {
            const double x1 = r.Coord(scale), y1 = r.Coord(scale), x2 = r.Coord(scale);
            const double y2 = r.Coord(scale), x3 = r.Coord(scale), y3 = r.Coord(scale);
            path.CurveTo(x1, y1, x2, y2, x3, y3);
            break;
        }
        default:
            path.Close();
        }
    }
    return path;
}

DlPage ReadPage(Reader& r, const DrawWorld& world) {
    DlPage page;
    const int clips = r.U8() % 4;
    for (int c = 0; c < clips; ++c) {
        DlRegion region;
        const int rects = r.U8() % 5;
        region.all = rects == 0;
        for (int i = 1; i < rects; ++i) {
            const LONG left = r.I16(), top = r.I16();
            region.rects.push_back({left, top, left + r.U8() * 8, top + r.U8() * 8});
        }
        page.clips.push_back(region);
    }
    for (int n = 0; n < 12 && r.More(); ++n) {
        DlItem item;
        const uint8_t head = r.U8();
        item.kind = static_cast<DlItem::Kind>(head % 4);
        const int scale = (head >> 2) % 3;
        item.evenOdd = (head & 0x20) != 0;
        item.clip = static_cast<int>(r.U8() % (page.clips.size() + 1)) - 1;
        item.colour = static_cast<uint32_t>(r.U8() | (r.U8() << 8) | (r.U8() << 16));
        switch (item.kind) {
        case DlItem::kFill:
            item.path = ReadPath(r, scale);
            break;
        case DlItem::kStroke: {
            item.stroke.width = r.U8() / 4.0;
            item.stroke.cap = r.U8() % 3;
            item.stroke.join = r.U8() % 3;
            item.stroke.miterLimit = 1 + r.U8() / 8.0;
            const int dashes = r.U8() % 5;
            for (int i = 0; i < dashes; ++i)
                item.stroke.dashes.push_back(r.U8() / 2.0);
            item.path = ReadPath(r, scale);
            // A stroke whose head has 0x40 set fills its path too, in the other colour.
            if (head & 0x40) {
                item.kind = DlItem::kFillStroke;
                item.strokeColour = ~item.colour & 0xFFFFFF;
            }
            break;
        }
        case DlItem::kImage: {
            item.width = r.U8() % 40;
            item.height = r.U8() % 40;
            const LONG left = static_cast<LONG>(r.Coord(scale));
            const LONG top = static_cast<LONG>(r.Coord(scale));
            item.dest = {left, top, left + r.I16() / 8, top + r.I16() / 8};
            // Rows of whole 4-byte words, as the front-end hands them over.
            const size_t row = (static_cast<size_t>(item.width) * 3 + 3) & ~size_t{3};
            item.bgr.resize(row * static_cast<size_t>(item.height));
            for (uint8_t& b : item.bgr)
                b = r.U8();
            // An image whose head has 0x40 set is the cell of a pattern filling its place; one
            // with 0x80 set instead is a stencil of its size, its bits from the rows.
            if (head & 0x40) {
                item.kind = DlItem::kPattern;
                item.cellOrigin = {left, top};
            } else if (head & 0x80) {
                item.kind = DlItem::kStencil;
                item.dest = {left, top, left + item.width, top + item.height};
                const size_t bits = (static_cast<size_t>(item.width) + 31) / 32 * 4;
                item.mask.assign(item.bgr.begin(), item.bgr.end());
                item.mask.resize(bits * static_cast<size_t>(item.height));
                item.bgr.clear();
            }
            break;
        }
        case DlItem::kText:
        case DlItem::kFillStroke:
        case DlItem::kPattern:
        case DlItem::kStencil:
            break;
        }
        if (item.kind == DlItem::kText) {
            const uint8_t pick = r.U8();
            item.font = pick % 4 == 3 ? nullptr : world.fonts[pick % 4];
            item.placed = (pick & 4) != 0;
            for (double& e : item.em)
                e = r.I16() / 16.0;
            const int glyphs = r.U8() % 16;
            for (int i = 0; i < glyphs; ++i) {
                DlGlyph g;
                g.index = r.U8();
                g.code = (pick & 8) ? 0 : static_cast<uint32_t>(r.U8() | (r.U8() << 8));
                g.x = r.Coord(scale);
                g.y = r.Coord(scale);
                item.glyphs.push_back(g);
            }
        }
        page.items.push_back(std::move(item));
    }
    return page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DrawWorld world;
    // One document takes the pages of many inputs; it is dropped and a new one started now and
    // then, so that its spooled data stay small.
    static uint32_t job = 0;
    static unsigned pages = 0;
    if (!world.device)
        return 0;
    std::string error;
    if (job != 0 && ++pages % 256 == 0) {
        qorv::EngineEndDoc(world.device, true, &error);
        job = 0;
    }
    if (job == 0 && !qorv::EngineStartDoc(world.device, u"Fuzz", &job, &error))
        return 0;
    Reader reader{data, size};
    const DlPage page = ReadPage(reader, world);
    DlStats stats;
    DlPrintPage(world.device, &page, &stats, &error);
    return 0;
}
