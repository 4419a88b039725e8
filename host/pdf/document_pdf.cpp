// The document front-end: MuPDF's device interface turns each page into the display list's
// paths, clips, images and text (text with its fonts, else as glyph outlines, a type 3 font's as
// what its glyphs draw; shadings and rotated images drawn by MuPDF into a small image with its
// coverage as a clip, an image mask a fill clipped to its coverage). Transparency (objects drawn
// with an alpha, groups with an alpha or a blend mode, soft masks) is flattened: the areas it
// covers become pictures of the page drawn by MuPDF. A module of its own, loaded by the host at
// its first document.
#include "host/print/document_input.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
// The readers of the formats the host prints: PDF and the images MuPDF reads. Registered
// alone, MuPDF's other readers (HTML, e-books, XPS, SVG) and the libraries only they use are
// not linked, so loading the module maps fewer libraries.
extern fz_document_handler pdf_document_handler;
extern fz_document_handler img_document_handler;
}

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <jpeglib.h>

extern char** environ;

namespace {

struct PathSink {
    DlPath* path;
    fz_matrix ctm;
};

void walkMove(fz_context*, void* arg, float x, float y) {
    auto* s = static_cast<PathSink*>(arg);
    fz_point p = fz_transform_point_xy(x, y, s->ctm);
    s->path->MoveTo(p.x, p.y);
}
void walkLine(fz_context*, void* arg, float x, float y) {
    auto* s = static_cast<PathSink*>(arg);
    fz_point p = fz_transform_point_xy(x, y, s->ctm);
    s->path->LineTo(p.x, p.y);
}
void walkCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    auto* s = static_cast<PathSink*>(arg);
    fz_point a = fz_transform_point_xy(x1, y1, s->ctm);
    fz_point b = fz_transform_point_xy(x2, y2, s->ctm);
    fz_point c = fz_transform_point_xy(x3, y3, s->ctm);
    s->path->CurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
}
void walkClose(fz_context*, void* arg) {
    static_cast<PathSink*>(arg)->path->Close();
}
const fz_path_walker kWalker = {walkMove, walkLine, walkCurve, walkClose,
                                nullptr,  nullptr,  nullptr,   nullptr};

void appendPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, DlPath* out) {
    PathSink sink{out, ctm};
    fz_walk_path(ctx, path, &kWalker, &sink);
}

// A glyph's outline in device space, or null (a bitmap glyph has none).
fz_path* outlineOf(fz_context* ctx, fz_font* font, int gid, fz_matrix m) {
    fz_path* volatile glyph = nullptr;
    fz_try(ctx) {
        glyph = fz_outline_glyph(ctx, font, gid, m);
    }
    fz_catch(ctx) {
        glyph = nullptr;
    }
    return glyph;
}

// What is left out where a glyph's outline cannot be read from its font.
constexpr char kNoOutline[] = "glyphs whose outlines cannot be read from their font";

// Whether the font's glyphs are procedures of the document that draw them (a type 3 font):
// they have no outlines, each is run instead.
bool drawnGlyphs(fz_context* ctx, fz_font* font) {
    return fz_font_t3_procs(ctx, font) != nullptr;
}

// The glyph outlines of a span of text; a glyph without one is left out and named on `page`.
void appendSpan(fz_context* ctx, const fz_text_span* span, fz_matrix ctm, DlPath* out,
                DlPage* page) {
    for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (item.gid < 0)
            continue;
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        if (fz_path* glyph = outlineOf(ctx, span->font, item.gid, fz_concat(trm, ctm))) {
            appendPath(ctx, glyph, fz_identity, out);
            fz_drop_path(ctx, glyph);
        } else {
            page->LeaveOut(kNoOutline);
        }
    }
}

// The glyph outlines of a text object's spans, those of drawn glyphs left to their caller.
void appendText(fz_context* ctx, const fz_text* text, fz_matrix ctm, DlPath* out, DlPage* page) {
    for (fz_text_span* span = text->head; span; span = span->next)
        if (!drawnGlyphs(ctx, span->font))
            appendSpan(ctx, span, ctm, out, page);
}

uint32_t rgbOf(fz_context* ctx, fz_colorspace* cs, const float* colour, fz_color_params params) {
    float rgb[3] = {0, 0, 0};
    if (cs && colour)
        fz_convert_color(ctx, cs, colour, fz_device_rgb(ctx), rgb, nullptr, params);
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

DlStroke strokeOf(const fz_stroke_state* s, fz_matrix ctm) {
    DlStroke out;
    float expansion = fz_matrix_expansion(ctm);
    out.width = s->linewidth * expansion;
    out.cap = s->start_cap == FZ_LINECAP_ROUND ? 1 : s->start_cap == FZ_LINECAP_SQUARE ? 2 : 0;
    out.join = s->linejoin == FZ_LINEJOIN_ROUND ? 1 : s->linejoin == FZ_LINEJOIN_BEVEL ? 2 : 0;
    out.miterLimit = s->miterlimit;
    for (int i = 0; i < s->dash_len && i < 32; ++i)
        out.dashes.push_back(std::max(0.0f, s->dash_list[i] * expansion));
    return out;
}

// The transparent parts of a page, in the order they are drawn: an object drawn with an alpha,
// or a group with an alpha or a blend mode, or a soft mask with what it masks, whatever they
// hold. Nothing of a part is an item; when a page has such parts, the areas they cover (parts
// that overlap share one) are drawn by MuPDF whole, and each area's picture goes among the
// items where the last part in it ended: what lies beneath is in the picture, what comes later
// is drawn over it as it would be anyway. The page is read once: what lies beneath the parts
// is drawn once as items, once more in the pictures, not a third time.
struct Transparency {
    std::vector<fz_rect> parts;  // the bounds of each part
    std::vector<size_t> itemsAt; // the page's item count when each part ended
    fz_rect collecting = fz_empty_rect;
    // Each part's area (-1 none) and each area's last part.
    std::vector<int> areaOf;
    std::vector<size_t> lastPart;
};

// The document's fonts as the pages' text items carry them: each MuPDF font kept by the reader
// with its own, and each own font by its name and bytes.
struct DocumentFonts {
    using Content = std::tuple<std::u16string, bool, size_t, uint64_t>;
    std::map<fz_font*, std::shared_ptr<const DlFont>> byFont;
    std::map<Content, std::shared_ptr<const DlFont>> byContent;
};

// The stencils of image masks drawn at right angles, each read once however often it is drawn
// (a type 3 font's bitmap glyphs): by the image, kept while its stencil is, and its placement's
// size, turn and mirroring, the stencil's bits from the placement's top left corner (none where
// it covers nothing). Small ones only, and only so many bytes of them.
struct DocumentStencils {
    using Key = std::tuple<fz_image*, LONG, LONG, int>;
    static constexpr size_t kLargest = 8 << 10, kBytes = 2 << 20;
    std::map<Key, std::vector<uint8_t>> bits;
    size_t bytes = 0;
    void Keep(fz_context* ctx, const Key& key, const std::vector<uint8_t>& mask) {
        if (mask.size() > kLargest)
            return;
        if (bytes + mask.size() > kBytes)
            Clear(ctx);
        bits.emplace(Key{fz_keep_image(ctx, std::get<0>(key)), std::get<1>(key), std::get<2>(key),
                         std::get<3>(key)},
                     mask);
        bytes += mask.size();
    }
    void Clear(fz_context* ctx) {
        for (auto& [key, held] : bits)
            fz_drop_image(ctx, std::get<0>(key));
        bits.clear();
        bytes = 0;
    }
};

struct PageDevice {
    fz_device super;
    DlPage* page;
    RECTL area;           // the printable area in device pixels
    bool imagesWhenDrawn; // as DocPlacement::imagesWhenDrawn
    // The clip stack: indexes into page->clips (-1 none), the bounds each clip leaves and
    // whether it ends a soft mask's content.
    struct ClipEntry {
        int index;
        fz_rect scissor;
        bool mask;
    };
    std::vector<ClipEntry> clips;
    std::vector<bool> groups; // per open group: whether it is transparent
    int hidden = 0;           // open transparent scopes: nothing in them is drawn as it is
    Transparency* transparency;
    // The document's fonts as the page's text items carry them, each kept by the reader.
    DocumentFonts* fonts;
    DocumentStencils* stencils;
    // A tiling pattern's cell being recorded (null when none), its tiles within the recording
    // (each one's end goes to the recording too), and the tiling it is drawn with.
    fz_display_list* tileList;
    fz_device* tileRecorder;
    int tileDepth;
    fz_rect tileArea, tileView;
    float tileStep[2];
    fz_matrix tileCtm;

    int Clip() const { return clips.empty() ? -1 : clips.back().index; }
    fz_rect Scissor() const {
        return clips.empty() ? fz_make_rect(area.left, area.top, area.right, area.bottom)
                             : clips.back().scissor;
    }
    const DlRegion& Region(int index) const {
        static const DlRegion all;
        return index < 0 ? all : page->clips[index];
    }
    void PushClip(const DlRegion& region, fz_rect bounds) {
        page->clips.push_back(DlIntersect(Region(Clip()), region));
        clips.push_back({static_cast<int>(page->clips.size()) - 1,
                         fz_intersect_rect(bounds, Scissor()), false});
    }
    void Add(DlItem item) {
        item.clip = Clip();
        page->items.push_back(std::move(item));
    }

    // Whether an object with this alpha is drawn as it is; else it belongs to a transparent
    // part, which takes in its bounds. They are asked for only then: bounding a path or a text
    // costs about as much as reading it.
    template <class Bounds> bool Opaque(float alpha, Bounds bounds) {
        if (hidden == 0 && alpha >= 1)
            return true;
        if (hidden == 0)
            BeginPart();
        Collect(bounds());
        if (hidden == 0)
            EndPart();
        return false;
    }
    void Collect(fz_rect bounds) {
        Transparency& t = *transparency;
        t.collecting = fz_union_rect(t.collecting, fz_intersect_rect(bounds, Scissor()));
    }
    void BeginPart() { transparency->collecting = fz_empty_rect; }
    // Opens a transparent scope (a new part when none is open).
    void BeginScope() {
        if (hidden++ == 0)
            BeginPart();
    }
    void EndScope() {
        if (hidden > 0 && --hidden == 0)
            EndPart();
    }
    void EndPart() {
        Transparency& t = *transparency;
        t.parts.push_back(t.collecting);
        t.itemsAt.push_back(page->items.size());
    }
};

PageDevice* dev(fz_device* d) {
    return reinterpret_cast<PageDevice*>(d);
}

// A fill (no stroke) or stroke item of a path or a text's glyph outlines.
template <class Append>
void addItem(fz_context* ctx, fz_device* d, const fz_stroke_state* stroke, bool evenOdd,
             fz_matrix ctm, fz_colorspace* cs, const float* colour, fz_color_params params,
             Append append) {
    DlItem item;
    item.kind = stroke ? DlItem::kStroke : DlItem::kFill;
    item.evenOdd = evenOdd;
    if (stroke)
        item.stroke = strokeOf(stroke, ctm);
    item.colour = rgbOf(ctx, cs, colour, params);
    // Room for a line or a curve or two: most paths of vector art fit without growing.
    item.path.ops.reserve(4);
    item.path.points.reserve(8);
    append(&item.path);
    if (!item.path.Empty())
        dev(d)->Add(std::move(item));
}

void fillPath(fz_context* ctx, fz_device* d, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_colorspace* cs, const float* colour, float alpha, fz_color_params params) {
    if (!dev(d)->Opaque(alpha, [&] { return fz_bound_path(ctx, path, nullptr, ctm); }))
        return;
    addItem(ctx, d, nullptr, evenOdd != 0, ctm, cs, colour, params,
            [&](DlPath* out) { appendPath(ctx, path, ctm, out); });
}

void strokePath(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace* cs, const float* colour, float alpha,
                fz_color_params params) {
    PageDevice* pd = dev(d);
    if (!pd->Opaque(alpha, [&] { return fz_bound_path(ctx, path, stroke, ctm); }))
        return;
    // A path stroked right after it was filled (PDF's B operators) is one item: the driver
    // fills and strokes it in one call.
    DlItem* last = pd->page->items.empty() ? nullptr : &pd->page->items.back();
    if (last && last->kind == DlItem::kFill && last->clip == pd->Clip()) {
        DlPath same;
        same.ops.reserve(last->path.ops.size());
        same.points.reserve(last->path.points.size());
        appendPath(ctx, path, ctm, &same);
        if (same.ops == last->path.ops && same.points.size() == last->path.points.size() &&
            std::equal(
                same.points.begin(), same.points.end(), last->path.points.begin(),
                [](const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; })) {
            last->kind = DlItem::kFillStroke;
            last->stroke = strokeOf(stroke, ctm);
            last->strokeColour = rgbOf(ctx, cs, colour, params);
            return;
        }
    }
    addItem(ctx, d, stroke, false, ctm, cs, colour, params,
            [&](DlPath* out) { appendPath(ctx, path, ctm, out); });
}

void clipPath(fz_context* ctx, fz_device* d, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_rect) {
    DlPath p;
    appendPath(ctx, path, ctm, &p);
    dev(d)->PushClip(DlRasterRegion(p, evenOdd != 0, nullptr, dev(d)->area),
                     fz_bound_path(ctx, path, nullptr, ctm));
}

void clipStrokePath(fz_context* ctx, fz_device* d, const fz_path* path,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect) {
    DlPath p;
    appendPath(ctx, path, ctm, &p);
    DlStroke s = strokeOf(stroke, ctm);
    dev(d)->PushClip(DlRasterRegion(p, false, &s, dev(d)->area),
                     fz_bound_path(ctx, path, stroke, ctm));
}

// Whether font data are one of the reader's own standard faces, which it loads for a font the
// document names without embedding it.
bool builtinData(fz_context* ctx, const unsigned char* data) {
    static const char* const kStandard[] = {
        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
        "Symbol",      "ZapfDingbats"};
    for (const char* name : kStandard) {
        int size = 0;
        if (fz_lookup_base14_font(ctx, name, &size) == data)
            return true;
    }
    return false;
}

// The font of a span as the print system would hand it to the driver: its file's bytes, its
// name without a subset prefix, and whether the document embeds it (MuPDF loads a substitute
// for a font the document only names). Null for a font without a file.
std::shared_ptr<const DlFont> fontOf(fz_context* ctx, PageDevice* d, fz_font* font) {
    auto it = d->fonts->byFont.find(font);
    if (it != d->fonts->byFont.end())
        return it->second;
    std::shared_ptr<const DlFont> out;
    if (font->buffer && font->ft_face) {
        auto made = std::make_shared<DlFont>();
        unsigned char* bytes = nullptr;
        size_t n = fz_buffer_storage(ctx, font->buffer, &bytes);
        made->data.assign(bytes, bytes + n);
        std::string name = fz_font_name(ctx, font);
        size_t plus = name.find('+');
        if (plus == 6)
            name = name.substr(plus + 1);
        made->family.assign(name.begin(), name.end());
        made->embedded = !fz_font_flags(font)->ft_substitute && !builtinData(ctx, bytes);
        // Pages that each carry their own copy of a font (documents put together from
        // others) share one.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (uint8_t b : made->data)
            hash = (hash ^ b) * 0x100000001b3ull;
        DocumentFonts::Content key{made->family, made->embedded, made->data.size(), hash};
        auto same = d->fonts->byContent.find(key);
        if (same != d->fonts->byContent.end() && same->second->data == made->data)
            out = same->second;
        else
            out = d->fonts->byContent[key] = made;
    }
    d->fonts->byFont[fz_keep_font(ctx, font)] = out;
    return out;
}

// A glyph of a type 3 font that is a shape (it says so, or does not say it has colours of its
// own) shows what it draws in the colour the text is drawn in. This device passes what such a
// glyph draws on to the page in that colour; an image or a shading in it covers its whole area,
// as in a shape only coverage counts.
struct ShapeDevice {
    fz_device super;
    fz_device* page;
    fz_colorspace* cs;
    float colour[FZ_MAX_COLORS];
    fz_color_params params;
};

ShapeDevice* shapeDev(fz_device* d) {
    return reinterpret_cast<ShapeDevice*>(d);
}

void shapeFillPath(fz_context* ctx, fz_device* d, const fz_path* path, int evenOdd, fz_matrix ctm,
                   fz_colorspace*, const float*, float alpha, fz_color_params) {
    ShapeDevice* s = shapeDev(d);
    fz_fill_path(ctx, s->page, path, evenOdd, ctm, s->cs, s->colour, alpha, s->params);
}
void shapeStrokePath(fz_context* ctx, fz_device* d, const fz_path* path,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace*, const float*,
                     float alpha, fz_color_params) {
    ShapeDevice* s = shapeDev(d);
    fz_stroke_path(ctx, s->page, path, stroke, ctm, s->cs, s->colour, alpha, s->params);
}
void shapeFillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm,
                   fz_colorspace*, const float*, float alpha, fz_color_params) {
    ShapeDevice* s = shapeDev(d);
    fz_fill_text(ctx, s->page, text, ctm, s->cs, s->colour, alpha, s->params);
}
void shapeStrokeText(fz_context* ctx, fz_device* d, const fz_text* text,
                     const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace*, const float*,
                     float alpha, fz_color_params) {
    ShapeDevice* s = shapeDev(d);
    fz_stroke_text(ctx, s->page, text, stroke, ctm, s->cs, s->colour, alpha, s->params);
}
void shapeFillImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                        fz_colorspace*, const float*, float alpha, fz_color_params) {
    ShapeDevice* s = shapeDev(d);
    fz_fill_image_mask(ctx, s->page, image, ctm, s->cs, s->colour, alpha, s->params);
}
// Fills `area` (under `ctm`) in the shape's colour.
void shapeFillArea(fz_context* ctx, ShapeDevice* s, fz_rect area, fz_matrix ctm, float alpha) {
    if (fz_is_empty_rect(area))
        return;
    fz_path* path = fz_new_path(ctx);
    fz_try(ctx) {
        fz_rectto(ctx, path, area.x0, area.y0, area.x1, area.y1);
        fz_fill_path(ctx, s->page, path, 0, ctm, s->cs, s->colour, alpha, s->params);
    }
    fz_always(ctx) {
        fz_drop_path(ctx, path);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}
void shapeFillImage(fz_context* ctx, fz_device* d, fz_image*, fz_matrix ctm, float alpha,
                    fz_color_params) {
    shapeFillArea(ctx, shapeDev(d), fz_unit_rect, ctm, alpha);
}
void shapeFillShade(fz_context* ctx, fz_device* d, fz_shade* shade, fz_matrix ctm, float alpha,
                    fz_color_params) {
    ShapeDevice* s = shapeDev(d);
    // An extended shading reaches as far as the clip lets it.
    shapeFillArea(ctx, s,
                  fz_intersect_rect(fz_bound_shade(ctx, shade, ctm), dev(s->page)->Scissor()),
                  fz_identity, alpha);
}

// What a shape's glyph does besides drawing (clips, groups, masks, tilings) goes to the page as
// it is.
void shapeClipPath(fz_context* ctx, fz_device* d, const fz_path* path, int evenOdd, fz_matrix ctm,
                   fz_rect scissor) {
    fz_clip_path(ctx, shapeDev(d)->page, path, evenOdd, ctm, scissor);
}
void shapeClipStrokePath(fz_context* ctx, fz_device* d, const fz_path* path,
                         const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_path(ctx, shapeDev(d)->page, path, stroke, ctm, scissor);
}
void shapeClipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm,
                   fz_rect scissor) {
    fz_clip_text(ctx, shapeDev(d)->page, text, ctm, scissor);
}
void shapeClipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text,
                         const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_text(ctx, shapeDev(d)->page, text, stroke, ctm, scissor);
}
void shapeClipImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                        fz_rect scissor) {
    fz_clip_image_mask(ctx, shapeDev(d)->page, image, ctm, scissor);
}
void shapePopClip(fz_context* ctx, fz_device* d) {
    fz_pop_clip(ctx, shapeDev(d)->page);
}
void shapeBeginMask(fz_context* ctx, fz_device* d, fz_rect area, int luminosity, fz_colorspace* cs,
                    const float* backdrop, fz_color_params params) {
    fz_begin_mask(ctx, shapeDev(d)->page, area, luminosity, cs, backdrop, params);
}
void shapeEndMask(fz_context* ctx, fz_device* d) {
    fz_end_mask(ctx, shapeDev(d)->page);
}
void shapeBeginGroup(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                     int knockout, int blendmode, float alpha) {
    fz_begin_group(ctx, shapeDev(d)->page, area, cs, isolated, knockout, blendmode, alpha);
}
void shapeEndGroup(fz_context* ctx, fz_device* d) {
    fz_end_group(ctx, shapeDev(d)->page);
}
int shapeBeginTile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep,
                   float ystep, fz_matrix ctm, int id) {
    return fz_begin_tile_id(ctx, shapeDev(d)->page, area, view, xstep, ystep, ctm, id);
}
void shapeEndTile(fz_context* ctx, fz_device* d) {
    fz_end_tile(ctx, shapeDev(d)->page);
}

// A device that draws on the page `d` in the colour given.
ShapeDevice* newShapeDevice(fz_context* ctx, fz_device* d, fz_colorspace* cs, const float* colour,
                            fz_color_params params) {
    ShapeDevice* s = fz_new_derived_device(ctx, ShapeDevice);
    s->page = d;
    s->cs = cs;
    if (cs && colour)
        std::copy_n(colour, std::min<int>(fz_colorspace_n(ctx, cs), FZ_MAX_COLORS), s->colour);
    s->params = params;
    fz_device& f = s->super;
    f.fill_path = shapeFillPath;
    f.stroke_path = shapeStrokePath;
    f.clip_path = shapeClipPath;
    f.clip_stroke_path = shapeClipStrokePath;
    f.fill_text = shapeFillText;
    f.stroke_text = shapeStrokeText;
    f.clip_text = shapeClipText;
    f.clip_stroke_text = shapeClipStrokeText;
    f.pop_clip = shapePopClip;
    f.fill_image = shapeFillImage;
    f.fill_image_mask = shapeFillImageMask;
    f.clip_image_mask = shapeClipImageMask;
    f.fill_shade = shapeFillShade;
    f.begin_mask = shapeBeginMask;
    f.end_mask = shapeEndMask;
    f.begin_group = shapeBeginGroup;
    f.end_group = shapeEndGroup;
    f.begin_tile = shapeBeginTile;
    f.end_tile = shapeEndTile;
    return s;
}

// What is left out where a glyph of a type 3 font cannot be drawn.
constexpr char kGlyphNotDrawn[] = "glyphs of type 3 fonts that cannot be drawn";

// Runs each glyph of a span of a type 3 font onto the page, as its procedure draws it: a glyph
// with colours of its own in them, a shape in the colour given.
void runGlyphs(fz_context* ctx, fz_device* d, const fz_text_span* span, fz_matrix ctm,
               fz_colorspace* cs, const float* colour, fz_color_params params) {
    fz_font* font = span->font;
    ShapeDevice* shape = nullptr;
    fz_var(shape);
    fz_try(ctx) {
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& g = span->items[i];
            if (g.gid < 0 || g.gid > 255)
                continue;
            fz_matrix trm = span->trm;
            trm.e = g.x;
            trm.f = g.y;
            trm = fz_concat(trm, ctm);
            const unsigned flags = font->t3flags[g.gid];
            if ((flags & FZ_DEVFLAG_COLOR) && !(flags & FZ_DEVFLAG_MASK)) {
                fz_run_t3_glyph(ctx, font, g.gid, trm, d);
                continue;
            }
            if (!shape)
                shape = newShapeDevice(ctx, d, cs, colour, params);
            fz_run_t3_glyph(ctx, font, g.gid, trm, &shape->super);
        }
        if (shape)
            fz_close_device(ctx, &shape->super);
    }
    fz_always(ctx) {
        if (shape)
            fz_drop_device(ctx, &shape->super);
    }
    fz_catch(ctx) {
        dev(d)->page->LeaveOut(kGlyphNotDrawn);
    }
}

void fillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
              const float* colour, float alpha, fz_color_params params) {
    PageDevice* pd = dev(d);
    if (!pd->Opaque(alpha, [&] { return fz_bound_text(ctx, text, nullptr, ctm); }))
        return;
    uint32_t rgb = rgbOf(ctx, cs, colour, params);
    for (fz_text_span* span = text->head; span; span = span->next) {
        if (drawnGlyphs(ctx, span->font)) {
            runGlyphs(ctx, d, span, ctm, cs, colour, params);
            continue;
        }
        std::shared_ptr<const DlFont> font = span->wmode ? nullptr : fontOf(ctx, pd, span->font);
        if (!font) {
            // Glyphs without a font file to hand over: their outlines.
            addItem(ctx, d, nullptr, false, ctm, cs, colour, params,
                    [&](DlPath* out) { appendSpan(ctx, span, ctm, out, pd->page); });
            continue;
        }
        DlItem item;
        item.kind = DlItem::kText;
        item.colour = rgb;
        item.font = font;
        fz_matrix m = span->trm;
        m.e = m.f = 0;
        m = fz_concat(m, ctm);
        // MuPDF's glyph space has y up; the em's y axis points down.
        item.em[0] = m.a;
        item.em[1] = m.b;
        item.em[2] = -m.c;
        item.em[3] = -m.d;
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& g = span->items[i];
            if (g.gid < 0)
                continue;
            // A glyph that stands for several characters (a ligature: the characters after
            // the first come without a glyph) has no one character of its own.
            bool several = i + 1 < span->len && span->items[i + 1].gid < 0;
            fz_point p = fz_transform_point_xy(g.x, g.y, ctm);
            item.glyphs.push_back(
                {static_cast<uint32_t>(g.gid),
                 !several && g.ucs > 0 && g.ucs <= 0xFFFF ? static_cast<uint32_t>(g.ucs) : 0, p.x,
                 p.y});
        }
        if (!item.glyphs.empty())
            pd->Add(std::move(item));
    }
}

// Outlined text; glyphs of a type 3 font show as they are drawn, in the stroke's colour, as
// MuPDF shows them.
void strokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace* cs, const float* colour, float alpha,
                fz_color_params params) {
    PageDevice* pd = dev(d);
    if (!pd->Opaque(alpha, [&] { return fz_bound_text(ctx, text, stroke, ctm); }))
        return;
    for (fz_text_span* span = text->head; span; span = span->next)
        if (drawnGlyphs(ctx, span->font))
            runGlyphs(ctx, d, span, ctm, cs, colour, params);
    addItem(ctx, d, stroke, false, ctm, cs, colour, params,
            [&](DlPath* out) { appendText(ctx, text, ctm, out, pd->page); });
}

template <class Draw>
void raster(fz_context* ctx, fz_device* d, fz_rect bounds, Draw draw, bool asClip);

// Text as a clip. Glyphs of a type 3 font have no outline: MuPDF draws the text, and what it
// covers is the clip.
void clipGlyphs(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state* stroke,
                fz_matrix ctm) {
    bool drawn = false;
    for (fz_text_span* span = text->head; span && !drawn; span = span->next)
        drawn = drawnGlyphs(ctx, span->font);
    PageDevice* pd = dev(d);
    if (drawn) {
        float black = 0;
        raster(
            ctx, d, fz_bound_text(ctx, text, stroke, ctm),
            [&](fz_device* draw) {
                fz_fill_text(ctx, draw, text, ctm, fz_device_gray(ctx), &black, 1,
                             fz_default_color_params);
            },
            true);
        return;
    }
    DlPath p;
    appendText(ctx, text, ctm, &p, pd->page);
    DlStroke s;
    if (stroke)
        s = strokeOf(stroke, ctm);
    pd->PushClip(DlRasterRegion(p, false, stroke ? &s : nullptr, pd->area),
                 fz_bound_text(ctx, text, stroke, ctm));
}

void clipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect) {
    clipGlyphs(ctx, d, text, nullptr, ctm);
}

void clipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text,
                    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect) {
    clipGlyphs(ctx, d, text, stroke, ctm);
}

void popClip(fz_context*, fz_device* d) {
    PageDevice* pd = dev(d);
    if (pd->clips.empty())
        return;
    bool mask = pd->clips.back().mask;
    pd->clips.pop_back();
    if (mask)
        pd->EndScope();
}

// A row of `width` pixels of red, green, blue (`n` bytes a pixel, the colours first) as blue,
// green, red.
void bgrRow(const unsigned char* from, int n, int width, uint8_t* to) {
    for (int x = 0; x < width; ++x, to += 3, from += n) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

// An image item of an RGB pixmap's pixels (rows of blue, green, red), placed nowhere yet.
DlItem imageItem(fz_context* ctx, fz_pixmap* pix) {
    DlItem item;
    item.kind = DlItem::kImage;
    item.width = fz_pixmap_width(ctx, pix);
    item.height = fz_pixmap_height(ctx, pix);
    size_t rowBytes = (static_cast<size_t>(item.width) * 3 + 3) & ~size_t{3};
    item.bgr.assign(rowBytes * item.height, 0);
    const unsigned char* s = fz_pixmap_samples(ctx, pix);
    ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < item.height; ++y)
        bgrRow(s + y * stride, pix->n, item.width, item.bgr.data() + y * rowBytes);
    return item;
}

// A row of pixels MuPDF drew with an alpha, `w` wide, as an item's row (blue, green, red): the
// colour of each pixel covered at least one half, white elsewhere. Each covered run goes to
// `runs` (in the page's pixels, the row's first pixel at `x0`) when it is given. `out` may be
// `s` itself: each pixel is read before it is written.
void coveredRow(const unsigned char* s, int n, int w, uint8_t* out, LONG x0,
                std::vector<std::pair<LONG, LONG>>* runs) {
    int x = 0;
    while (x < w) {
        for (; x < w && s[x * n + n - 1] < 128; ++x)
            if (out)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = 0xFF;
        int start = x;
        for (; x < w && s[x * n + n - 1] >= 128; ++x) {
            if (!out)
                continue;
            const unsigned r = s[x * n], g = s[x * n + 1], b = s[x * n + 2], a = s[x * n + n - 1];
            uint8_t* o = out + 3 * x;
            if (a == 255) {
                o[0] = static_cast<uint8_t>(b);
                o[1] = static_cast<uint8_t>(g);
                o[2] = static_cast<uint8_t>(r);
                continue;
            }
            o[0] = static_cast<uint8_t>(std::min(255u, b * 255u / a));
            o[1] = static_cast<uint8_t>(std::min(255u, g * 255u / a));
            o[2] = static_cast<uint8_t>(std::min(255u, r * 255u / a));
        }
        if (x > start && runs)
            runs->push_back({x0 + start, x0 + x});
    }
}

// The box of whole pixels of the printable area that `bounds` meets; empty where none.
fz_irect printableBox(const PageDevice* pd, fz_rect bounds) {
    fz_irect box = fz_round_rect(bounds);
    box.x0 = std::max(box.x0, static_cast<int>(pd->area.left));
    box.y0 = std::max(box.y0, static_cast<int>(pd->area.top));
    box.x1 = std::min(box.x1, static_cast<int>(pd->area.right));
    box.y1 = std::min(box.y1, static_cast<int>(pd->area.bottom));
    return box;
}

// Something MuPDF draws into a small image: the image item with its coverage (alpha at
// least one half) as its clip. `draw` draws on a device whose coordinates are the page's. It is
// drawn with its alpha into the item's own memory, whose rows then become the item's in place.
template <class Draw>
void raster(fz_context* ctx, fz_device* d, fz_rect bounds, Draw draw, bool asClip) {
    PageDevice* pd = dev(d);
    fz_irect box = printableBox(pd, bounds);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) {
        if (asClip)
            pd->PushClip(DlRegion{false, {}}, fz_empty_rect);
        return;
    }
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    const size_t stride = static_cast<size_t>(w) * 4;
    const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    DlItem item;
    fz_pixmap* pix = nullptr;
    fz_device* draw_dev = nullptr;
    volatile bool ok = true;
    fz_var(pix);
    fz_var(draw_dev);
    fz_try(ctx) {
        item.bgr.assign(stride * static_cast<size_t>(h), 0);
        pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, nullptr, 1,
                                      static_cast<int>(stride), item.bgr.data());
        pix->x = box.x0;
        pix->y = box.y0;
        draw_dev = fz_new_draw_device(ctx, fz_identity, pix);
        draw(draw_dev);
        fz_close_device(ctx, draw_dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, draw_dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        ok = false;
    }
    if (!ok) {
        pd->page->LeaveOut("images, masks and tilings that cannot be drawn");
        if (asClip)
            pd->PushClip(DlRegion{false, {}}, fz_empty_rect);
        return;
    }
    std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(h));
    uint8_t* pixels = item.bgr.data();
    for (int y = 0; y < h; ++y)
        coveredRow(pixels + y * stride, 4, w, asClip ? nullptr : pixels + y * rowBytes, box.x0,
                   &rows[static_cast<size_t>(y)]);
    pd->PushClip(DlRegionFromRows(box.y0, rows), bounds);
    if (asClip)
        return;
    item.kind = DlItem::kImage;
    item.width = w;
    item.height = h;
    item.bgr.resize(rowBytes * static_cast<size_t>(h));
    item.dest = {box.x0, box.y0, box.x0 + w, box.y0 + h};
    pd->Add(std::move(item));
    pd->clips.pop_back();
}

// The rows of a shading drawn by MuPDF in a box of the page, top first, a few at a time into
// one small picture with an alpha: a shading as large as the page is never held whole with its
// alpha. One that covers the box whole (`opaque`) needs no alpha: it is drawn straight into the
// rows asked for, in their order of blue, green, red. Where only parts of the box are shown
// (page pixels), only they are drawn. Keeps the shading while the rows are read.
class ShadeRows : public DlImageRows {
  public:
    ShadeRows(fz_context* ctx, fz_shade* shade, fz_matrix ctm, fz_color_params params, fz_irect box,
              bool opaque = false, std::vector<RECTL> shown = {})
        : ctx_(ctx), shade_(fz_keep_shade(ctx, shade)), ctm_(ctm), params_(params), box_(box),
          opaque_(opaque), shown_(std::move(shown)) {}
    ShadeRows(const ShadeRows&) = delete;
    ShadeRows& operator=(const ShadeRows&) = delete;
    ~ShadeRows() override { fz_drop_shade(ctx_, shade_); }

    bool Next(uint8_t* bgr, int count) override { return Read(bgr, count, nullptr); }

    // Reads the next `count` rows into `bgr` (null: only their coverage); the covered runs of
    // each row go to `runs` (one list a row) when it is given.
    bool Read(uint8_t* bgr, int count, std::vector<std::pair<LONG, LONG>>* runs) {
        const int w = box_.x1 - box_.x0;
        const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
        const int most = std::max(1, static_cast<int>(kStripBytes / (static_cast<size_t>(w) * 4)));
        const bool straight = opaque_ && bgr;
        bool ok = true;
        for (int done = 0; ok && done < count;) {
            const int rows = std::min({most, count - done, box_.y1 - box_.y0 - at_});
            if (rows <= 0)
                return false;
            const fz_irect strip{box_.x0, box_.y0 + at_, box_.x1, box_.y0 + at_ + rows};
            if (!straight)
                samples_.assign(static_cast<size_t>(w) * 4 * static_cast<size_t>(rows), 0);
            std::vector<fz_irect> parts;
            if (shown_.empty())
                parts.push_back(strip);
            for (const RECTL& r : shown_) {
                fz_irect part =
                    fz_intersect_irect(strip, fz_make_irect(r.left, r.top, r.right, r.bottom));
                if (!fz_is_empty_irect(part))
                    parts.push_back(part);
            }
            for (const fz_irect& part : parts) {
                const size_t x = static_cast<size_t>(part.x0 - strip.x0);
                const size_t y = static_cast<size_t>(part.y0 - strip.y0);
                ok = ok &&
                     (straight ? drawPart(part, fz_device_bgr(ctx_), 0, rowBytes,
                                          bgr + (done + y) * rowBytes + x * 3)
                               : drawPart(part, fz_device_rgb(ctx_), 1, static_cast<size_t>(w) * 4,
                                          samples_.data() + (y * w + x) * 4));
            }
            if (ok && !straight)
                for (int y = 0; y < rows; ++y)
                    coveredRow(samples_.data() + static_cast<size_t>(y) * w * 4, 4, w,
                               bgr ? bgr + (done + y) * rowBytes : nullptr, box_.x0,
                               runs ? &runs[done + y] : nullptr);
            done += rows;
            at_ += rows;
        }
        return ok;
    }

    // Rows of four bytes a pixel drawn at once: about what the page's drawing asks for at once.
    static constexpr size_t kStripBytes = size_t{1} << 20;

  private:
    // Draws the shading on the pixels of `part`, held at `data` in rows `stride` bytes apart.
    bool drawPart(fz_irect part, fz_colorspace* cs, int alpha, size_t stride, unsigned char* data) {
        fz_context* ctx = ctx_;
        fz_pixmap* pix = nullptr;
        fz_device* draw = nullptr;
        volatile bool ok = true;
        fz_var(pix);
        fz_var(draw);
        fz_try(ctx) {
            pix = fz_new_pixmap_with_data(ctx, cs, part.x1 - part.x0, part.y1 - part.y0, nullptr,
                                          alpha, static_cast<int>(stride), data);
            pix->x = part.x0;
            pix->y = part.y0;
            draw = fz_new_draw_device(ctx, fz_identity, pix);
            fz_fill_shade(ctx, draw, shade_, ctm_, 1, params_);
            fz_close_device(ctx, draw);
        }
        fz_always(ctx) {
            fz_drop_device(ctx, draw);
            fz_drop_pixmap(ctx, pix);
        }
        fz_catch(ctx) {
            ok = false;
        }
        return ok;
    }

    fz_context* ctx_;
    fz_shade* shade_;
    fz_matrix ctm_;
    fz_color_params params_;
    fz_irect box_;
    bool opaque_;
    std::vector<RECTL> shown_;
    int at_ = 0; // rows read
    std::vector<unsigned char> samples_;
};

// Opens the rows of a shading's item when it is drawn: the shading is kept with the item, and
// the parts of it shown are set once the page's pictures are placed.
struct ShadeOpener {
    fz_context* ctx;
    std::shared_ptr<fz_shade> shade;
    fz_matrix ctm;
    fz_color_params params;
    fz_irect box;
    bool opaque;
    std::vector<RECTL> shown;
    std::unique_ptr<DlImageRows> operator()() const {
        return std::make_unique<ShadeRows>(ctx, shade.get(), ctm, params, box, opaque, shown);
    }
};

// Whether a shading covers every pixel of any box it is drawn in: an axial shading extended
// both ways, or a radial one whose circles, one inside the other, are extended out from the
// larger and in from the smaller (unless that is a point), not bounded. Others cover only their
// parts.
bool coversItsBox(fz_shade* shade) {
    if (!fz_is_infinite_rect(shade->bbox) || !shade->u.l_or_r.extend[0] ||
        !shade->u.l_or_r.extend[1])
        return false;
    const float(&c)[2][3] = shade->u.l_or_r.coords;
    if (shade->type == FZ_LINEAR)
        return c[0][0] != c[1][0] || c[0][1] != c[1][1];
    if (shade->type != FZ_RADIAL)
        return false;
    const float apart = std::hypot(c[1][0] - c[0][0], c[1][1] - c[0][1]);
    return apart + std::min(c[0][2], c[1][2]) < std::max(c[0][2], c[1][2]);
}

// The bounds of a shading drawn with `ctm`. MuPDF bounds an axial or radial shading by its box
// alone, most often the whole plane: a radial one lies within the bounds of its two circles,
// the circles between being each as far along between theirs, and of the point an extension
// shrinks its circles to; extended where they grow, or stay as large, it has no bounds.
fz_rect shadeBounds(fz_context* ctx, fz_shade* shade, fz_matrix ctm) {
    const fz_rect bounds = fz_bound_shade(ctx, shade, ctm);
    if (shade->type != FZ_RADIAL)
        return bounds;
    const float(&c)[2][3] = shade->u.l_or_r.coords;
    fz_rect circles = fz_empty_rect;
    for (int end = 0; end < 2; ++end) {
        circles =
            fz_union_rect(circles, fz_make_rect(c[end][0] - c[end][2], c[end][1] - c[end][2],
                                                c[end][0] + c[end][2], c[end][1] + c[end][2]));
        if (!shade->u.l_or_r.extend[end])
            continue;
        const float* at = c[end];
        const float* other = c[1 - end];
        if (at[2] >= other[2])
            return bounds;
        const float past = at[2] / (other[2] - at[2]);
        const float x = at[0] + (at[0] - other[0]) * past, y = at[1] + (at[1] - other[1]) * past;
        circles = fz_union_rect(circles, fz_make_rect(x, y, x, y));
    }
    return fz_intersect_rect(bounds, fz_transform_rect(circles, fz_concat(shade->matrix, ctm)));
}

// Whether MuPDF reads the pixels of a JPEG (read from the stream `open()` opens) as its stream
// holds them: it mends a frame header whose height is missing or larger than the image's before
// it decodes.
template <class Open> bool jpegHeightKept(fz_context* ctx, Open open, int height) {
    volatile bool kept = true;
    fz_stream* volatile jpeg = nullptr;
    fz_try(ctx) {
        unsigned char d[7];
        jpeg = open();
        fz_skip(ctx, jpeg, 2);
        // Each marker segment's header: the marker, its length and, in a frame header, the
        // precision and the height.
        while (fz_read(ctx, jpeg, d, 4) == 4 && d[0] == 0xFF) {
            const size_t length = static_cast<size_t>(d[2] << 8 | d[3]);
            const bool frame = d[1] >= 0xC0 && (d[1] <= 0xC3 || d[1] >= 0xC9) && d[1] <= 0xCB;
            if (!frame) {
                fz_skip(ctx, jpeg, std::max<size_t>(length, 2) - 2);
                continue;
            }
            kept = fz_read(ctx, jpeg, d + 4, 3) < 3 ||
                   !((d[5] == 0 && d[6] == 0) || (d[5] << 8 | d[6]) > height);
            break;
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, jpeg);
    }
    fz_catch(ctx) {}
    return kept;
}

// An image of a PDF document read from its file each time it is drawn: one MuPDF would hold
// whole from the page's start to its end (a stream of 1 MB or more of 8 bits a component in
// device RGB or gray, no decode array, deflated, a JPEG or as it stands), or one it would refuse
// (more than 65,536 pixels a side, which reads in rows through lossless filters). Without a mask.
// Put into MuPDF's store before a page runs, it is what the page's content finds for that image.
struct FileImage {
    fz_image image;     // first: MuPDF sees an image
    pdf_document* doc;  // the document, which outlives the pages drawn from it
    int num;            // the image's stream object
    bool jpeg;          // its stream a JPEG as it stands
    int colorTransform; // the JPEG's colour transform the document gives, or -1
};

// An image stream of at least this many bytes is read from the file when it is drawn.
constexpr int kHeldStreamBytes = 1 << 20;
// MuPDF reads images of at most this many pixels a side; the file's reader, of this many.
constexpr int kReaderSide = 1 << 16;
constexpr int kFileSide = 1 << 20;

fz_pixmap* fileImagePixmap(fz_context* ctx, fz_image* image, fz_irect* subarea, int, int,
                           int* l2factor);
bool readsInRows(fz_context* ctx, fz_image* image);

size_t fileImageSize(fz_context*, fz_image*) {
    return sizeof(FileImage);
}
void fileImageDrop(fz_context*, fz_image*) {}

FileImage* fileImage(fz_image* image) {
    return image && image->get_pixmap == fileImagePixmap ? reinterpret_cast<FileImage*>(image)
                                                         : nullptr;
}

// Whether each filter of an image's stream keeps its samples as they were (no JPEG, no fax),
// by its name or its short name.
bool lossless(fz_context* ctx, pdf_obj* filters) {
    const int n = pdf_is_array(ctx, filters) ? pdf_array_len(ctx, filters) : filters ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj* f = pdf_is_array(ctx, filters) ? pdf_array_get(ctx, filters, i) : filters;
        bool kept = false;
        for (pdf_obj* name :
             {PDF_NAME(FlateDecode), PDF_NAME(Fl), PDF_NAME(LZWDecode), PDF_NAME(LZW),
              PDF_NAME(RunLengthDecode), PDF_NAME(RL), PDF_NAME(ASCIIHexDecode), PDF_NAME(AHx),
              PDF_NAME(ASCII85Decode), PDF_NAME(A85)})
            kept = kept || pdf_name_eq(ctx, f, name);
        if (!kept)
            return false;
    }
    return true;
}

// The image an image object is read as from the file when drawn (a FileImage), or null where
// MuPDF reads it itself.
fz_image* newFileImage(fz_context* ctx, pdf_document* doc, pdf_obj* x) {
    if (!pdf_is_indirect(ctx, x) || !pdf_is_stream(ctx, x) ||
        !pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Image)) ||
        pdf_dict_get_bool(ctx, x, PDF_NAME(ImageMask)) || pdf_dict_get(ctx, x, PDF_NAME(Mask)) ||
        pdf_dict_get(ctx, x, PDF_NAME(SMask)))
        return nullptr;
    const int w = pdf_dict_get_int(ctx, x, PDF_NAME(Width));
    const int h = pdf_dict_get_int(ctx, x, PDF_NAME(Height));
    const int bpc = pdf_dict_get_int(ctx, x, PDF_NAME(BitsPerComponent));
    pdf_obj* space = pdf_dict_get(ctx, x, PDF_NAME(ColorSpace));
    pdf_obj* filters = pdf_dict_get(ctx, x, PDF_NAME(Filter));
    if (w <= 0 || h <= 0 || w > kFileSide || h > kFileSide)
        return nullptr;
    pdf_obj* parameters = pdf_dict_get(ctx, x, PDF_NAME(DecodeParms));
    bool jpeg = false;
    if (w <= kReaderSide && h <= kReaderSide) {
        if (pdf_is_array(ctx, filters) && pdf_array_len(ctx, filters) == 1) {
            filters = pdf_array_get(ctx, filters, 0);
            parameters = pdf_array_get(ctx, parameters, 0);
        }
        jpeg = pdf_name_eq(ctx, filters, PDF_NAME(DCTDecode)) ||
               pdf_name_eq(ctx, filters, PDF_NAME(DCT));
        if (pdf_dict_get_int(ctx, x, PDF_NAME(Length)) < kHeldStreamBytes || bpc != 8 ||
            pdf_dict_get(ctx, x, PDF_NAME(Decode)) ||
            (filters && !jpeg && !pdf_name_eq(ctx, filters, PDF_NAME(FlateDecode))) ||
            (!pdf_name_eq(ctx, space, PDF_NAME(DeviceRGB)) &&
             !pdf_name_eq(ctx, space, PDF_NAME(DeviceGray))))
            return nullptr;
        const int num = pdf_to_num(ctx, x);
        if (jpeg && !jpegHeightKept(
                        ctx, [&] { return pdf_open_raw_stream_number(ctx, doc, num); }, h))
            return nullptr;
    } else if (!lossless(ctx, filters)) {
        return nullptr;
    }
    fz_colorspace* colours = nullptr;
    fz_image* image = nullptr;
    fz_var(colours);
    fz_var(image);
    fz_try(ctx) {
        colours = pdf_load_colorspace(ctx, space);
        float decode[FZ_MAX_COLORS * 2];
        pdf_obj* given = pdf_dict_get(ctx, x, PDF_NAME(Decode));
        const int n = pdf_array_len(ctx, given);
        const bool decodes =
            n > 0 && n == 2 * fz_colorspace_n(ctx, colours) && n <= FZ_MAX_COLORS * 2;
        for (int i = 0; decodes && i < n; ++i)
            decode[i] = pdf_array_get_real(ctx, given, i);
        image = fz_new_image_of_size(
            ctx, w, h, bpc, colours, 96, 96, pdf_dict_get_bool(ctx, x, PDF_NAME(Interpolate)), 0,
            decodes ? decode : nullptr, nullptr, nullptr, sizeof(FileImage), fileImagePixmap,
            fileImageSize, fileImageDrop);
        auto* file = reinterpret_cast<FileImage*>(image);
        file->doc = doc;
        file->num = pdf_to_num(ctx, x);
        file->jpeg = jpeg;
        pdf_obj* transform = pdf_dict_get(ctx, parameters, PDF_NAME(ColorTransform));
        file->colorTransform = transform ? pdf_to_int(ctx, transform) : -1;
    }
    fz_always(ctx) {
        fz_drop_colorspace(ctx, colours);
    }
    fz_catch(ctx) {
        fz_drop_image(ctx, image);
        return nullptr;
    }
    if (!readsInRows(ctx, image)) {
        fz_drop_image(ctx, image);
        return nullptr;
    }
    return image;
}

constexpr int kFormDepth = 16;

// The images and shadings a page may load: those its resources name, and those of their forms,
// patterns and soft masks and of its annotations' appearances. MuPDF keeps what it loads of them
// (an image with its whole stream) in its store for the pages after: they are let go once the
// page has been read, so that each page of a document takes only its own. A large image is put
// into the store first as an image read from the file when drawn.
class PageObjects {
  public:
    PageObjects() = default;
    PageObjects(const PageObjects&) = delete;
    PageObjects& operator=(const PageObjects&) = delete;

    void Find(fz_context* ctx, pdf_page* page) {
        resources(ctx, page->doc, pdf_page_resources(ctx, page), 0);
        pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
        for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
            pdf_obj* shown = pdf_dict_getp(ctx, pdf_array_get(ctx, annots, i), "AP/N");
            if (pdf_is_stream(ctx, shown)) {
                form(ctx, page->doc, shown, 0);
                continue;
            }
            for (int j = 0, states = pdf_dict_len(ctx, shown); j < states; ++j)
                form(ctx, page->doc, pdf_dict_get_val(ctx, shown, j), 0);
        }
    }

    // Takes the images and shadings found out of MuPDF's store.
    void Forget(fz_context* ctx) {
        for (auto [object, image] : found_) {
            pdf_remove_item(ctx, image ? fz_drop_image_imp : fz_drop_shade_imp, object);
            pdf_drop_obj(ctx, object);
        }
        found_.clear();
    }

  private:
    bool first(fz_context* ctx, pdf_obj* object) {
        return pdf_is_indirect(ctx, object) && seen_.insert(pdf_to_num(ctx, object)).second;
    }
    void keep(fz_context* ctx, pdf_obj* object, bool image) {
        found_.emplace_back(pdf_keep_obj(ctx, object), image);
    }
    // Forms inside forms are looked into as deep as a page's content plausibly goes.
    void form(fz_context* ctx, pdf_document* doc, pdf_obj* form, int depth) {
        if (depth < kFormDepth && first(ctx, form))
            resources(ctx, doc, pdf_dict_get(ctx, form, PDF_NAME(Resources)), depth + 1);
    }
    void shading(fz_context* ctx, pdf_obj* shading) {
        if (first(ctx, shading))
            keep(ctx, shading, false);
    }
    void resources(fz_context* ctx, pdf_document* doc, pdf_obj* resources, int depth) {
        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
            pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form))) {
                form(ctx, doc, x, depth);
            } else if (first(ctx, x)) {
                keep(ctx, x, true);
                storeFileImage(ctx, doc, x);
            }
        }
        pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
        for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
            pdf_obj* pattern = pdf_dict_get_val(ctx, patterns, i);
            if (pdf_dict_get_int(ctx, pattern, PDF_NAME(PatternType)) == 2)
                shading(ctx, pdf_dict_get(ctx, pattern, PDF_NAME(Shading)));
            else
                form(ctx, doc, pattern, depth);
        }
        pdf_obj* shadings = pdf_dict_get(ctx, resources, PDF_NAME(Shading));
        for (int i = 0, n = pdf_dict_len(ctx, shadings); i < n; ++i)
            shading(ctx, pdf_dict_get_val(ctx, shadings, i));
        pdf_obj* states = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
        for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i)
            form(ctx, doc, pdf_dict_getp(ctx, pdf_dict_get_val(ctx, states, i), "SMask/G"), depth);
    }
    // Puts an image to be read from the file into the store, where there is none yet.
    static void storeFileImage(fz_context* ctx, pdf_document* doc, pdf_obj* x) {
        if (fz_image* held = static_cast<fz_image*>(pdf_find_item(ctx, fz_drop_image_imp, x))) {
            fz_drop_image(ctx, held);
            return;
        }
        fz_image* image = newFileImage(ctx, doc, x);
        if (!image)
            return;
        fz_try(ctx) {
            pdf_store_item(ctx, x, image, sizeof(FileImage));
        }
        fz_always(ctx) {
            fz_drop_image(ctx, image);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    }

    std::set<int> seen_;
    std::vector<std::pair<pdf_obj*, bool>> found_; // each kept, and whether an image
};

// Whether a colour space's colours convert to RGB as they are read: gray, RGB, CMYK or Lab.
bool convertible(fz_context* ctx, fz_colorspace* space) {
    switch (fz_colorspace_type(ctx, space)) {
    case FZ_COLORSPACE_GRAY:
    case FZ_COLORSPACE_RGB:
    case FZ_COLORSPACE_CMYK:
    case FZ_COLORSPACE_LAB:
        return true;
    default:
        return false;
    }
}

// Whether an image's pixels can be read row by row from its stream as MuPDF decodes them: 1, 2,
// 4, 8 or 16 bits a component of colours that convert as they are read, or of a palette of such
// colours (its indexes not decoded to others), from a filter stream or the file, without a colour
// key (a mask MuPDF makes from the whole image).
bool readsInRows(fz_context* ctx, fz_image* image) {
    fz_colorspace* space = image->colorspace;
    const int bpc = image->bpc;
    if (!space || (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) || image->imagemask ||
        image->use_colorkey || image->w <= 0 || image->h <= 0 ||
        image->n != fz_colorspace_n(ctx, space))
        return false;
    if (fz_colorspace_is_indexed(ctx, space)) {
        // A palette's decode array maps its indexes to themselves unless a document gives one.
        const bool decodes = image->use_decode && (image->decode[0] != 0 ||
                                                   image->decode[1] != (1 << std::min(bpc, 8)) - 1);
        if (decodes || !convertible(ctx, space->u.indexed.base))
            return false;
    } else if (!convertible(ctx, space)) {
        return false;
    }
    if (fileImage(image))
        return true;
    fz_compressed_buffer* buffer = fz_compressed_image_buffer(ctx, image);
    if (!buffer || !buffer->buffer)
        return false;
    switch (buffer->params.type) {
    case FZ_IMAGE_RAW:
    case FZ_IMAGE_FAX:
    case FZ_IMAGE_FLATE:
    case FZ_IMAGE_LZW:
    case FZ_IMAGE_RLD:
    case FZ_IMAGE_JBIG2:
        return true;
    case FZ_IMAGE_JPEG:
        return bpc == 8 && jpegHeightKept(
                               ctx, [&] { return fz_open_buffer(ctx, buffer->buffer); }, image->h);
    default:
        return false;
    }
}

// Rows of samples of a colour space (an alpha after the colours where `alpha`), `stride` bytes
// apart, as rows of blue, green, red `rowBytes` apart: device RGB and gray as they are, others
// converted to RGB as MuPDF converts them, `decode` (where given) applied first, to the samples
// themselves. False where MuPDF cannot.
bool bgrRows(fz_context* ctx, fz_colorspace* space, bool alpha, unsigned char* samples,
             size_t stride, int width, int rows, const float* decode, fz_color_params params,
             uint8_t* bgr, size_t rowBytes) {
    fz_pixmap* strip = nullptr;
    fz_pixmap* rgb = nullptr;
    volatile bool ok = true;
    fz_var(strip);
    fz_var(rgb);
    fz_try(ctx) {
        const unsigned char* from = samples;
        size_t step = stride;
        int n = fz_colorspace_n(ctx, space) + (alpha ? 1 : 0);
        if (decode || (space != fz_device_rgb(ctx) && space != fz_device_gray(ctx)))
            strip = fz_new_pixmap_with_data(ctx, space, width, rows, nullptr, alpha,
                                            static_cast<int>(stride), samples);
        if (decode)
            fz_decode_tile(ctx, strip, decode);
        if (space != fz_device_rgb(ctx) && space != fz_device_gray(ctx)) {
            rgb =
                fz_convert_pixmap(ctx, strip, fz_device_rgb(ctx), nullptr, nullptr, params, alpha);
            from = fz_pixmap_samples(ctx, rgb);
            step = static_cast<size_t>(fz_pixmap_stride(ctx, rgb));
            n = rgb->n;
        }
        for (int r = 0; r < rows; ++r, from += step) {
            uint8_t* to = bgr + static_cast<size_t>(r) * rowBytes;
            if (n >= 3)
                bgrRow(from, n, width, to);
            else
                for (int x = 0; x < width; ++x, to += 3)
                    to[0] = to[1] = to[2] = from[x * n];
        }
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, rgb);
        fz_drop_pixmap(ctx, strip);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// A JPEG of gray or of colours (YCbCr or RGB) decoded by libjpeg straight into rows of blue,
// green, red: the pixels MuPDF's filter gives (the same library and settings, the colour
// transform chosen as it chooses it: the stream's own marker's, or else the document's, or else
// YCbCr for three components), without the filter's copies of every row, byte by byte, and the
// conversion of its rows of red, green, blue after. Takes the stream it reads. Where the data
// ends or breaks off, the rows left are not written, as MuPDF reads such an image as far as it
// goes.
class JpegDecoder {
  public:
    JpegDecoder(fz_context* ctx, fz_stream* stream, int colorTransform)
        : colorTransform_(colorTransform) {
        source_.ctx = ctx;
        source_.stream = stream;
        source_.mgr.init_source = [](j_decompress_ptr) {};
        source_.mgr.fill_input_buffer = fill;
        source_.mgr.skip_input_data = skip;
        source_.mgr.resync_to_restart = jpeg_resync_to_restart;
        source_.mgr.term_source = [](j_decompress_ptr) {};
        info_.err = jpeg_std_error(&error_.mgr);
        error_.mgr.error_exit = [](j_common_ptr info) {
            longjmp(reinterpret_cast<Error*>(info->err)->jump, 1);
        };
        error_.mgr.output_message = [](j_common_ptr) {};
    }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder() {
        if (created_)
            jpeg_destroy_decompress(&info_);
        fz_drop_stream(source_.ctx, source_.stream);
    }

    // Reads the header and starts decoding, halved `halved` times (at most three); false where
    // the data is not a JPEG of `width` x `height` pixels of `components` components.
    bool Start(int width, int height, int components, int halved) {
        if (setjmp(error_.jump))
            return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        info_.src = &source_.mgr;
        jpeg_read_header(&info_, TRUE);
        if (info_.num_components != components || (components != 1 && components != 3) ||
            info_.image_width != static_cast<JDIMENSION>(width) ||
            info_.image_height != static_cast<JDIMENSION>(height))
            return false;
        if (components == 3) {
            const int transform = info_.saw_Adobe_marker ? info_.Adobe_transform
                                  : colorTransform_ >= 0 ? colorTransform_
                                                         : 1;
            info_.jpeg_color_space = transform ? JCS_YCbCr : JCS_RGB;
        }
        info_.out_color_space = components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
        info_.scale_num = 8 >> std::clamp(halved, 0, 3);
        info_.scale_denom = 8;
        jpeg_start_decompress(&info_);
        if (components == 1)
            gray_.resize(info_.output_width);
        return true;
    }
    int Width() const { return static_cast<int>(info_.output_width); }
    int Height() const { return static_cast<int>(info_.output_height); }

    // Decodes the next `count` rows into rows `rowBytes` apart. Out of line, as readRow is: its
    // caller returns from MuPDF's errors into its own frame.
    [[gnu::noinline]] void Rows(uint8_t* bgr, size_t rowBytes, int count) {
        for (int y = 0; !broken_ && y < count && info_.output_scanline < info_.output_height; ++y) {
            uint8_t* to = bgr + static_cast<size_t>(y) * rowBytes;
            broken_ = !readRow(gray_.empty() ? to : gray_.data());
            if (broken_ || gray_.empty())
                continue;
            for (uint8_t v : gray_) {
                to[0] = to[1] = to[2] = v;
                to += 3;
            }
        }
    }

  private:
    // Decodes the next row into `row`; false where the data breaks off. Out of line, so that
    // the return from libjpeg's error lands in a frame that holds nothing of its callers'.
    [[gnu::noinline]] bool readRow(JSAMPROW row) {
        if (setjmp(error_.jump))
            return false;
        return jpeg_read_scanlines(&info_, &row, 1) == 1;
    }

    struct Source {
        jpeg_source_mgr mgr; // first: libjpeg sees its source
        fz_context* ctx;
        fz_stream* stream;
    };
    struct Error {
        jpeg_error_mgr mgr; // first: libjpeg sees its error handler
        jmp_buf jump;
    };

    // The stream's next bytes; past its end (or where it cannot be read), an end of image.
    static boolean fill(j_decompress_ptr info) {
        auto* source = reinterpret_cast<Source*>(info->src);
        fz_context* ctx = source->ctx;
        volatile size_t got = 0;
        fz_try(ctx) {
            // What was handed over before has been read whole.
            if (source->mgr.next_input_byte)
                source->stream->rp = source->stream->wp;
            got = fz_available(ctx, source->stream, 1);
        }
        fz_catch(ctx) {
            got = 0;
        }
        static const JOCTET end[] = {0xFF, JPEG_EOI};
        source->mgr.next_input_byte = got ? source->stream->rp : end;
        source->mgr.bytes_in_buffer = got ? got : sizeof end;
        return TRUE;
    }
    static void skip(j_decompress_ptr info, long count) {
        jpeg_source_mgr* source = info->src;
        for (; count > static_cast<long>(source->bytes_in_buffer); fill(info))
            count -= static_cast<long>(source->bytes_in_buffer);
        if (count > 0) {
            source->next_input_byte += count;
            source->bytes_in_buffer -= static_cast<size_t>(count);
        }
    }

    int colorTransform_;
    Source source_{};
    Error error_{};
    jpeg_decompress_struct info_{};
    bool created_ = false;
    bool broken_ = false;
    std::vector<uint8_t> gray_;
};

// The rows of an image that reads in rows, in order, each as blue, green, red, a few rows at a
// time as MuPDF decodes them: samples of fewer than 8 bits scaled to 8 (a palette's indexes
// kept), of 16 bits their high byte, a palette's colours looked up, the decode array applied and
// the colours converted to RGB (device RGB and gray without a decode array go as they are). A
// short stream's missing rows are read as zero bytes, as MuPDF pads a truncated image.
class StreamRows : public DlImageRows {
  public:
    // Keeps the image while the rows are read. A JPEG may be decoded `halved` times halved (at
    // most three): its rows are then Width() x Height().
    StreamRows(fz_context* ctx, fz_image* image, fz_color_params params, int halved = 0)
        : ctx_(ctx), image_(fz_keep_image(ctx, image)), params_(params),
          palette_(fz_colorspace_is_indexed(ctx, image->colorspace) ? image->colorspace : nullptr),
          space_(palette_ ? palette_->u.indexed.base : image->colorspace),
          n_(fz_colorspace_n(ctx, space_)), halved_(halved), width_(image->w), height_(image->h) {}
    StreamRows(const StreamRows&) = delete;
    StreamRows& operator=(const StreamRows&) = delete;
    ~StreamRows() override {
        fz_drop_stream(ctx_, stream_);
        fz_drop_image(ctx_, image_);
    }

    // Opens the image's stream (Next does where it is not open yet); false where it cannot be.
    bool Open() {
        fz_context* ctx = ctx_;
        if (openJpeg())
            return true;
        int left = halved_;
        fz_try(ctx) {
            const FileImage* file = fileImage(image_);
            stream_ = file ? pdf_open_stream_number(ctx, file->doc, file->num)
                           : fz_open_image_decomp_stream_from_buffer(
                                 ctx, fz_compressed_image_buffer(ctx, image_), &left);
        }
        fz_catch(ctx) {
            return false;
        }
        // The decoder answers the halvings it leaves undone; each done halves a side, its last
        // part pixel counting whole.
        const int done = halved_ - left;
        width_ = (image_->w + (1 << done) - 1) >> done;
        height_ = (image_->h + (1 << done) - 1) >> done;
        stride_ = (static_cast<size_t>(width_) * image_->n * image_->bpc + 7) / 8;
        rows_ = static_cast<int>(std::max<size_t>(1, (64 << 10) / stride_));
        raw_.resize(stride_ * static_cast<size_t>(rows_));
        if (image_->bpc != 8 || palette_)
            samples_.resize(static_cast<size_t>(width_) * n_ * static_cast<size_t>(rows_));
        return true;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

    bool Next(uint8_t* bgr, int count) override {
        if (!stream_ && !jpeg_ && !Open())
            return false;
        const size_t rowBytes = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
        if (jpeg_) {
            jpeg_->Rows(bgr, rowBytes, count);
            return true;
        }
        fz_context* ctx = ctx_;
        for (int y = 0; y < count;) {
            const int rows = std::min(rows_, count - y);
            const size_t want = stride_ * static_cast<size_t>(rows);
            size_t got = 0;
            fz_var(got);
            fz_try(ctx) {
                got = ended_ ? 0 : fz_read(ctx, stream_, raw_.data(), want);
            }
            fz_catch(ctx) {
                return false;
            }
            std::memset(raw_.data() + got, 0, want - got);
            ended_ = got < want;
            unsigned char* from = samples_.empty() ? raw_.data() : unpack(rows);
            if (!bgrRows(ctx, space_, false, from, static_cast<size_t>(width_) * n_, width_, rows,
                         image_->use_decode && !palette_ ? image_->decode : nullptr, params_,
                         bgr + static_cast<size_t>(y) * rowBytes, rowBytes))
                return false;
            y += rows;
        }
        return true;
    }

  private:
    // Starts a JPEG of device gray or RGB as it stands (8 bits, no decode array) on its own
    // decoder; false where the image is none or its data does not start as one.
    bool openJpeg() {
        fz_context* ctx = ctx_;
        const FileImage* file = fileImage(image_);
        const fz_compressed_buffer* buffer =
            file ? nullptr : fz_compressed_image_buffer(ctx, image_);
        const bool jpeg = file ? file->jpeg : buffer && buffer->params.type == FZ_IMAGE_JPEG;
        if (!jpeg || image_->bpc != 8 || image_->use_decode || palette_ ||
            (space_ != fz_device_rgb(ctx) && space_ != fz_device_gray(ctx)))
            return false;
        fz_stream* volatile stream = nullptr;
        fz_var(file);
        fz_var(buffer);
        fz_try(ctx) {
            stream = file ? pdf_open_raw_stream_number(ctx, file->doc, file->num)
                          : fz_open_buffer(ctx, buffer->buffer);
        }
        fz_catch(ctx) {
            return false;
        }
        jpeg_ = std::make_unique<JpegDecoder>(
            ctx, stream, file ? file->colorTransform : buffer->params.u.jpeg.color_transform);
        if (!jpeg_->Start(image_->w, image_->h, image_->n, halved_)) {
            jpeg_.reset();
            return false;
        }
        width_ = jpeg_->Width();
        height_ = jpeg_->Height();
        return true;
    }

    // The raw rows' samples as 8 bits a component of the colour space, a palette's looked up.
    unsigned char* unpack(int rows) {
        const int bpc = image_->bpc, n = image_->n, width = width_;
        const int most = (1 << std::min(bpc, 8)) - 1;
        const int high = palette_ ? palette_->u.indexed.high : 0;
        const unsigned char* lookup = palette_ ? palette_->u.indexed.lookup : nullptr;
        unsigned char* out = samples_.data();
        for (int r = 0; r < rows; ++r) {
            const unsigned char* row = raw_.data() + static_cast<size_t>(r) * stride_;
            for (size_t i = 0, count = static_cast<size_t>(width) * n; i < count; ++i) {
                int v;
                if (bpc == 16)
                    v = row[2 * i];
                else if (bpc == 8)
                    v = row[i];
                else
                    v = row[i * bpc / 8] >> (8 - bpc - static_cast<int>(i * bpc % 8)) & most;
                if (lookup) {
                    const unsigned char* colour =
                        lookup + static_cast<size_t>(std::min(v, high)) * n_;
                    for (int k = 0; k < n_; ++k)
                        *out++ = colour[k];
                } else {
                    *out++ = static_cast<unsigned char>(bpc < 8 ? v * 255 / most : v);
                }
            }
        }
        return samples_.data();
    }

    fz_context* ctx_;
    fz_image* image_;
    fz_color_params params_;
    fz_colorspace* palette_; // the image's indexed colour space, or null
    fz_colorspace* space_;   // of the samples as they are converted
    int n_;                  // the samples' components
    int halved_;             // asked of a JPEG's decoder
    int width_, height_;     // of the rows read
    size_t stride_ = 0;      // of a raw row
    int rows_ = 0;           // read at once
    std::vector<unsigned char> raw_, samples_;
    fz_stream* stream_ = nullptr;
    std::unique_ptr<JpegDecoder> jpeg_; // a JPEG's own decoder, in place of the stream
    bool ended_ = false;
};

// The rows of a source of `w` x `h` pixels, averaged down to `width` x `height` where larger.
std::unique_ptr<DlImageRows> keptRows(std::unique_ptr<DlImageRows> rows, int w, int h, int width,
                                      int height) {
    if (!rows || (w == width && h == height))
        return rows;
    return DlReduceRows(std::move(rows), w, h, width, height);
}

// The rows of an image that reads in rows, `width` x `height` of them: a JPEG decoded halved as
// often as leaves it no smaller (as its decoder does, at most to an eighth), then averaged down
// as it is read. Null where the image cannot be read.
std::unique_ptr<DlImageRows> imageRows(fz_context* ctx, fz_image* image, fz_color_params params,
                                       int width, int height) {
    int halved = 0;
    const FileImage* file = fileImage(image);
    const fz_compressed_buffer* buffer = file ? nullptr : fz_compressed_image_buffer(ctx, image);
    if (file ? file->jpeg : buffer && buffer->params.type == FZ_IMAGE_JPEG)
        while (halved < 3 && (image->w >> (halved + 1)) >= width &&
               (image->h >> (halved + 1)) >= height)
            ++halved;
    auto rows = std::make_unique<StreamRows>(ctx, image, params, halved);
    if (!rows->Open())
        return nullptr;
    const int w = rows->Width(), h = rows->Height();
    return keptRows(std::move(rows), w, h, width, height);
}

// The part of the image MuPDF's own drawing of it needs (a picture, a band, a clip), read from
// the file row by row as the driver gets it (blue, green, red): the rows and columns of
// `subarea` (the whole image where none is given), widened to whole blocks of the subsampling
// asked for, each block averaged into a pixel of an RGB pixmap.
fz_pixmap* fileImagePixmap(fz_context* ctx, fz_image* image, fz_irect* subarea, int, int,
                           int* l2factor) {
    const int halved = l2factor ? std::clamp(*l2factor, 0, 6) : 0, block = 1 << halved;
    fz_irect area = fz_intersect_irect(subarea ? *subarea : fz_irect{0, 0, image->w, image->h},
                                       fz_irect{0, 0, image->w, image->h});
    if (fz_is_empty_irect(area))
        area = {0, 0, image->w, image->h};
    area.x0 -= area.x0 % block;
    area.y0 -= area.y0 % block;
    area.x1 = std::min(image->w, (area.x1 + block - 1) / block * block);
    area.y1 = std::min(image->h, (area.y1 + block - 1) / block * block);
    const int w = (area.x1 - area.x0 + block - 1) / block;
    const int h = (area.y1 - area.y0 + block - 1) / block;
    fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0);
    bool ok = true;
    {
        StreamRows rows(ctx, image, fz_default_color_params);
        std::vector<uint8_t> row((static_cast<size_t>(image->w) * 3 + 3) & ~size_t{3});
        std::vector<uint32_t> sums(static_cast<size_t>(w) * 3);
        for (int y = 0; ok && y < area.y1; ++y) {
            ok = rows.Next(row.data(), 1);
            if (!ok || y < area.y0)
                continue;
            for (int x = area.x0; x < area.x1; ++x)
                for (int k = 0; k < 3; ++k)
                    sums[static_cast<size_t>((x - area.x0) / block) * 3 + k] +=
                        row[static_cast<size_t>(x) * 3 + 2 - k];
            if ((y - area.y0) % block != block - 1 && y != area.y1 - 1)
                continue;
            // The block's pixels: its rows so far by its columns within the area.
            const int down = (y - area.y0) / block, rowsIn = (y - area.y0) % block + 1;
            unsigned char* out = fz_pixmap_samples(ctx, pix) + down * fz_pixmap_stride(ctx, pix);
            for (int x = 0; x < w; ++x) {
                const int columns = std::min(block, area.x1 - area.x0 - x * block);
                const uint32_t count = static_cast<uint32_t>(rowsIn * columns);
                for (int k = 0; k < 3; ++k) {
                    uint32_t& sum = sums[static_cast<size_t>(x) * 3 + k];
                    out[x * 3 + k] = static_cast<unsigned char>((sum + count / 2) / count);
                    sum = 0;
                }
            }
        }
    }
    if (!ok) {
        fz_drop_pixmap(ctx, pix);
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the image from the file");
    }
    if (subarea)
        *subarea = area;
    if (l2factor)
        *l2factor -= halved;
    return pix;
}

// The rows of a decoded image as blue, green, red, a few at a time converted from its colour
// space as MuPDF converts it (its alpha kept through the conversion, then left out). Keeps the
// pixmap while the rows are read.
class PixmapRows : public DlImageRows {
  public:
    PixmapRows(fz_context* ctx, fz_pixmap* pix, fz_color_params params)
        : ctx_(ctx), pix_(fz_keep_pixmap(ctx, pix)), params_(params) {}
    PixmapRows(const PixmapRows&) = delete;
    PixmapRows& operator=(const PixmapRows&) = delete;
    ~PixmapRows() override { fz_drop_pixmap(ctx_, pix_); }

    bool Next(uint8_t* bgr, int count) override {
        if (count > fz_pixmap_height(ctx_, pix_) - at_)
            return false;
        const int width = fz_pixmap_width(ctx_, pix_);
        const size_t stride = static_cast<size_t>(fz_pixmap_stride(ctx_, pix_));
        if (!bgrRows(ctx_, pix_->colorspace, pix_->alpha,
                     fz_pixmap_samples(ctx_, pix_) + at_ * stride, stride, width, count, nullptr,
                     params_, bgr, (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}))
            return false;
        at_ += count;
        return true;
    }

  private:
    fz_context* ctx_;
    fz_pixmap* pix_;
    fz_color_params params_;
    int at_ = 0; // rows read
};

// An image's pixels as MuPDF decodes them, halved as many times as leaves at least `width` x
// `height` (where its decoder can), taken past MuPDF's store, so that they go once they are read;
// null when they cannot be read.
fz_pixmap* decodedPixmap(fz_context* ctx, fz_image* image, int width, int height) {
    int halved = 0;
    while (halved < 6 && (image->w >> (halved + 1)) >= width &&
           (image->h >> (halved + 1)) >= height)
        ++halved;
    fz_irect area{0, 0, image->w, image->h};
    fz_pixmap* pix = nullptr;
    fz_var(pix);
    fz_try(ctx) {
        pix = image->get_pixmap(ctx, image, &area, image->w >> halved, image->h >> halved, &halved);
    }
    fz_catch(ctx) {
        pix = nullptr;
    }
    return pix;
}

// Reads the `width` x `height` pixels of `rows` a strip at a time, handing each row to
// `take(y, row)`; false when they cannot be read.
template <class Take> bool eachRow(DlImageRows& rows, int width, int height, Take take) {
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const int strip = static_cast<int>(
        std::clamp<size_t>((256 << 10) / rowBytes, 1, static_cast<size_t>(height)));
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(strip));
    for (int y = 0; y < height; y += strip) {
        const int count = std::min(strip, height - y);
        std::fill(pixels.begin(), pixels.end(), 0);
        if (!rows.Next(pixels.data(), count))
            return false;
        for (int r = 0; r < count; ++r)
            take(y + r, pixels.data() + static_cast<size_t>(r) * rowBytes);
    }
    return true;
}

// The coverage of pixmap `cover` (its last component) over a grid of `w` x `h` cells laid on it:
// a cell is covered where the mean of the pixels that fall in it is at least one half, or where
// the pixels are larger than the cells, the one the cell falls in. Keeps the pixmap.
class CoverageGrid {
  public:
    CoverageGrid(fz_context* ctx, fz_pixmap* cover, int w, int h)
        : ctx_(ctx), cover_(fz_keep_pixmap(ctx, cover)), columns_(spans(cover->w, w)),
          rows_(spans(cover->h, h)) {}
    CoverageGrid(const CoverageGrid&) = delete;
    CoverageGrid& operator=(const CoverageGrid&) = delete;
    ~CoverageGrid() { fz_drop_pixmap(ctx_, cover_); }

    bool Covered(int x, int y) const {
        const auto [x0, x1] = columns_[static_cast<size_t>(x)];
        const auto [y0, y1] = rows_[static_cast<size_t>(y)];
        const unsigned char* samples = cover_->samples + cover_->n - 1;
        uint64_t sum = 0;
        for (int cy = y0; cy < y1; ++cy)
            for (int cx = x0; cx < x1; ++cx)
                sum += samples[cy * static_cast<ptrdiff_t>(cover_->stride) + cx * cover_->n];
        return sum * 2 >=
               uint64_t{255} * static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
    }

  private:
    // The pixels, of `pixels` along a side, that fall in each of `cells` cells.
    static std::vector<std::pair<int, int>> spans(int pixels, int cells) {
        std::vector<std::pair<int, int>> out(static_cast<size_t>(cells));
        for (int i = 0; i < cells; ++i) {
            const int from = static_cast<int>(int64_t{i} * pixels / cells);
            const int to = static_cast<int>(int64_t{i + 1} * pixels / cells);
            out[static_cast<size_t>(i)] = {from, std::max(to, from + 1)};
        }
        return out;
    }

    fz_context* ctx_;
    fz_pixmap* cover_;
    std::vector<std::pair<int, int>> columns_, rows_;
};

// The coverage of an image as the item's mask, a bit a pixel set where it is at least one half
// (the item's pixel (x, y) the image's, or turned its (y, x)), from its mask (a soft mask or a
// stencil, of any size: it covers the image) or else from the alpha of `pix` (a colour key), as
// CoverageGrid takes it. Nothing where the image has no coverage; false where it cannot be read.
// `empty` tells a mask that covers nothing.
bool coverageBits(fz_context* ctx, fz_image* image, fz_pixmap* pix, bool upright, DlItem* item,
                  bool* empty) {
    const int w = upright ? item->width : item->height, h = upright ? item->height : item->width;
    fz_pixmap* cover = nullptr;
    if (image->mask)
        cover = decodedPixmap(ctx, image->mask, w, h);
    else if (pix && pix->alpha)
        cover = fz_keep_pixmap(ctx, pix);
    else
        return true;
    if (!cover || cover->n < 1) {
        fz_drop_pixmap(ctx, cover);
        return false;
    }
    const CoverageGrid grid(ctx, cover, w, h);
    fz_drop_pixmap(ctx, cover);
    const size_t maskRow = (static_cast<size_t>(item->width) + 31) / 32 * 4;
    item->mask.assign(maskRow * static_cast<size_t>(item->height), 0);
    size_t shown = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!grid.Covered(x, y))
                continue;
            const int ix = upright ? x : y, iy = upright ? y : x;
            item->mask[static_cast<size_t>(iy) * maskRow + static_cast<size_t>(ix / 8)] |=
                static_cast<uint8_t>(0x80 >> (ix % 8));
            shown += 1;
        }
    if (shown == static_cast<size_t>(w) * static_cast<size_t>(h))
        item->mask.clear();
    *empty = shown == 0;
    return true;
}

// An image's pixels held in the item, `width` x `height` of them (turned, the image's rows are
// its columns), read from the stream in rows where the image reads in rows, else as MuPDF
// decodes it, averaged down where the image is larger, with its coverage (coverageBits); false
// when they cannot be read.
bool heldPixels(fz_context* ctx, fz_image* image, fz_color_params params, bool upright, int width,
                int height, DlItem* item, bool* empty) {
    const int w = upright ? width : height, h = upright ? height : width;
    fz_pixmap* pix = nullptr;
    std::unique_ptr<DlImageRows> rows;
    if (readsInRows(ctx, image)) {
        rows = imageRows(ctx, image, params, w, h);
    } else if ((pix = decodedPixmap(ctx, image, w, h))) {
        const int pw = fz_pixmap_width(ctx, pix), ph = fz_pixmap_height(ctx, pix);
        if (pw >= w && ph >= h)
            rows = keptRows(std::make_unique<PixmapRows>(ctx, pix, params), pw, ph, w, h);
    }
    item->kind = DlItem::kImage;
    item->width = width;
    item->height = height;
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    item->bgr.assign(rowBytes * static_cast<size_t>(height), 0);
    bool ok = rows && eachRow(*rows, w, h, [&](int y, const uint8_t* row) {
                  if (upright) {
                      std::memcpy(item->bgr.data() + static_cast<size_t>(y) * rowBytes, row,
                                  static_cast<size_t>(width) * 3);
                      return;
                  }
                  for (int x = 0; x < w; ++x)
                      std::memcpy(item->bgr.data() + static_cast<size_t>(x) * rowBytes + 3 * y,
                                  row + 3 * x, 3);
              });
    rows.reset();
    ok = ok && coverageBits(ctx, image, pix, upright, item, empty);
    fz_drop_pixmap(ctx, pix);
    if (!ok)
        *item = DlItem{};
    return ok;
}

// The pixels an image keeps along a side of `pixels` shown on `shown` device pixels: one with at
// least twice as many as the device shows is averaged down to them as it is read, and a masked
// one with more (the device would not shrink its mask with it).
int keptPixels(int pixels, LONG shown, bool masked) {
    return pixels / 2 >= shown || (masked && pixels > shown) ? static_cast<int>(shown) : pixels;
}

// An upright image's pixels read from its stream row by row straight into the item, where it
// reads in rows; its coverage held (coverageBits). False where the image cannot go so. The item
// is `width` x `height` pixels: an image larger is averaged down to them as it is read. With
// `whenDrawn` the item keeps the image and reads its rows when it is drawn.
bool streamedPixels(fz_context* ctx, fz_image* image, fz_color_params params, bool whenDrawn,
                    int width, int height, DlItem* item, bool* empty) {
    if (!readsInRows(ctx, image))
        return false;
    item->kind = DlItem::kImage;
    item->width = width;
    item->height = height;
    if (!coverageBits(ctx, image, nullptr, true, item, empty)) {
        *item = DlItem{};
        return false;
    }
    std::shared_ptr<fz_image> kept(fz_keep_image(ctx, image),
                                   [ctx](fz_image* i) { fz_drop_image(ctx, i); });
    auto open = [ctx, kept, params, width, height]() {
        return imageRows(ctx, kept.get(), params, width, height);
    };
    if (whenDrawn) {
        item->openRows = open;
        return true;
    }
    item->bgr.assign(((static_cast<size_t>(width) * 3 + 3) & ~size_t{3}) * height, 0);
    std::unique_ptr<DlImageRows> rows = open();
    if (!rows || !rows->Next(item->bgr.data(), height))
        *item = DlItem{};
    return item->kind == DlItem::kImage;
}

// Whether an image's placement meets the page at right angles (upright or turned by a quarter,
// either way mirrored or not), and where: the device pixels of its corner (0, 0) and of its
// opposite corner (turned, the image's rows run across the page), the image turned upright.
bool rightAngles(fz_matrix ctm, bool* upright, RECTL* dest) {
    *upright = std::fabs(ctm.b) < 1e-6 && std::fabs(ctm.c) < 1e-6;
    const bool turned = std::fabs(ctm.a) < 1e-6 && std::fabs(ctm.d) < 1e-6;
    if (!*upright && !turned)
        return false;
    auto at = [&](float u, float v) { return fz_transform_point_xy(u, v, ctm); };
    const fz_point origin = at(0, 0);
    const fz_point corner = *upright ? at(1, 1) : fz_make_point(at(0, 1).x, at(1, 0).y);
    *dest = {static_cast<LONG>(std::lround(origin.x)), static_cast<LONG>(std::lround(origin.y)),
             static_cast<LONG>(std::lround(corner.x)), static_cast<LONG>(std::lround(corner.y))};
    return true;
}

// An image whose pixels meet the page at right angles (upright or turned by a quarter, either
// way mirrored or not) as the driver takes it: with its placement, at its own resolution or
// averaged down towards the device's (keptPixels), turned upright, with its mask. False where it
// cannot go so (pixels that cannot be read, more than a bitmap holds); the image is then drawn
// as a picture.
bool placedImage(fz_context* ctx, PageDevice* pd, fz_image* image, fz_matrix ctm,
                 fz_color_params params) {
    bool upright = false;
    RECTL dest{};
    if (!rightAngles(ctm, &upright, &dest) || image->n < 1 || image->w <= 0 || image->h <= 0)
        return false;
    const LONG dw = std::labs(dest.right - dest.left), dh = std::labs(dest.bottom - dest.top);
    if (dw == 0 || dh == 0)
        return true; // nothing to draw
    const bool masked = image->mask || image->use_colorkey;
    const int width = keptPixels(upright ? image->w : image->h, dw, masked);
    const int height = keptPixels(upright ? image->h : image->w, dh, masked);
    // Pixels the engine's bitmaps cannot hold (more than 65,536 a side or 1 GB of rows) would be
    // lost at the driver.
    if (width > 0x10000 || height > 0x10000 ||
        ((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3}) * static_cast<uint64_t>(height) >
            0x40000000u)
        return false;
    DlItem item;
    bool empty = false;
    if (!(upright &&
          streamedPixels(ctx, image, params, pd->imagesWhenDrawn, width, height, &item, &empty)) &&
        !heldPixels(ctx, image, params, upright, width, height, &item, &empty))
        return false;
    item.dest = dest;
    if (!empty)
        pd->Add(std::move(item));
    return true;
}

void fillImage(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params params) {
    PageDevice* pd = dev(d);
    if (!pd->Opaque(alpha, [&] { return fz_transform_rect(fz_unit_rect, ctm); }))
        return;
    if (placedImage(ctx, pd, image, ctm, params))
        return;
    raster(
        ctx, d, fz_transform_rect(fz_unit_rect, ctm),
        [&](fz_device* draw) { fz_fill_image(ctx, draw, image, ctm, alpha, params); }, false);
}

// Where an image mask meets the page at right angles (upright or turned by a quarter, either
// way mirrored or not): `dest` as rightAngles gives it, `bounds` its placement and `box` the
// device pixels of it within the printable area. False where it does not.
struct MaskPlacement {
    bool upright = false;
    RECTL dest{};
    fz_rect bounds{};
    fz_irect box{};
};

bool maskPlacement(const PageDevice* pd, fz_image* image, fz_matrix ctm, MaskPlacement* at) {
    if (!rightAngles(ctm, &at->upright, &at->dest) || image->w <= 0 || image->h <= 0)
        return false;
    const RECTL& d = at->dest;
    at->bounds = fz_make_rect(static_cast<float>(std::min(d.left, d.right)),
                              static_cast<float>(std::min(d.top, d.bottom)),
                              static_cast<float>(std::max(d.left, d.right)),
                              static_cast<float>(std::max(d.top, d.bottom)));
    at->box = printableBox(pd, at->bounds);
    return true;
}

// The device pixels of its box an image mask placed so covers: `covered(x, y)` for each, row by
// row. Read from its pixels as MuPDF decodes them (halved towards the device's), a cell of
// CoverageGrid a device pixel. False where they cannot be read so.
template <class Covered>
bool maskCoverage(fz_context* ctx, fz_image* image, const MaskPlacement& at, Covered covered) {
    const RECTL& dest = at.dest;
    const LONG dw = std::labs(dest.right - dest.left), dh = std::labs(dest.bottom - dest.top);
    // The grid's cells are the device pixels, along the image's rows and columns.
    const int w = static_cast<int>(at.upright ? dw : dh),
              h = static_cast<int>(at.upright ? dh : dw);
    fz_pixmap* cover = w > 0 && h > 0 ? decodedPixmap(ctx, image, w, h) : nullptr;
    if (!cover || cover->n < 1) {
        fz_drop_pixmap(ctx, cover);
        return false;
    }
    const CoverageGrid grid(ctx, cover, w, h);
    fz_drop_pixmap(ctx, cover);
    // The placement's column of device column x from its corner (0, 0), mirrored or not.
    auto along = [](LONG from, LONG to, LONG p) { return from < to ? p - from : from - 1 - p; };
    for (LONG y = at.box.y0; y < at.box.y1; ++y)
        for (LONG x = at.box.x0; x < at.box.x1; ++x) {
            const LONG across = along(dest.left, dest.right, x);
            const LONG down = along(dest.top, dest.bottom, y);
            if (grid.Covered(static_cast<int>(at.upright ? across : down),
                             static_cast<int>(at.upright ? down : across)))
                covered(x, y);
        }
    return true;
}

void clipImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, fz_rect);

// An image mask paints one colour where it is set. At right angles it goes as what it is, a
// stencil of the device pixels it covers, read once for the document where its placement lies
// in the printable area whole; else its placement is filled in the colour, clipped to what the
// mask covers.
void fillImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                   const float* colour, float alpha, fz_color_params params) {
    PageDevice* pd = dev(d);
    if (!pd->Opaque(alpha, [&] { return fz_transform_rect(fz_unit_rect, ctm); }))
        return;
    MaskPlacement at;
    if (maskPlacement(pd, image, ctm, &at)) {
        const fz_irect& box = at.box;
        if (box.x1 <= box.x0 || box.y1 <= box.y0)
            return;
        DlItem item;
        item.kind = DlItem::kStencil;
        item.dest = {box.x0, box.y0, box.x1, box.y1};
        item.width = box.x1 - box.x0;
        item.height = box.y1 - box.y0;
        auto add = [&] {
            if (item.mask.empty())
                return;
            item.colour = rgbOf(ctx, cs, colour, params);
            pd->Add(std::move(item));
        };
        const RECTL& dest = at.dest;
        const fz_irect all = fz_round_rect(at.bounds);
        const bool whole =
            box.x0 == all.x0 && box.y0 == all.y0 && box.x1 == all.x1 && box.y1 == all.y1;
        DocumentStencils& stencils = *pd->stencils;
        const DocumentStencils::Key key{
            image, std::labs(dest.right - dest.left), std::labs(dest.bottom - dest.top),
            int{at.upright} | int{dest.right < dest.left} << 1 | int{dest.bottom < dest.top} << 2};
        if (whole) {
            auto kept = stencils.bits.find(key);
            if (kept != stencils.bits.end()) {
                item.mask = kept->second;
                add();
                return;
            }
        }
        const size_t row = (static_cast<size_t>(item.width) + 31) / 32 * 4;
        item.mask.assign(row * static_cast<size_t>(item.height), 0);
        bool any = false;
        auto set = [&](LONG x, LONG y) {
            const LONG ix = x - box.x0;
            item.mask[static_cast<size_t>(y - box.y0) * row + static_cast<size_t>(ix / 8)] |=
                static_cast<uint8_t>(0x80 >> (ix % 8));
            any = true;
        };
        if (maskCoverage(ctx, image, at, set)) {
            if (!any)
                item.mask.clear();
            if (whole)
                stencils.Keep(ctx, key, item.mask);
            add();
            return;
        }
    }
    clipImageMask(ctx, d, image, ctm, fz_infinite_rect);
    addItem(ctx, d, nullptr, false, ctm, cs, colour, params, [&](DlPath* out) {
        auto at = [&](float u, float v) { return fz_transform_point_xy(u, v, ctm); };
        const fz_point corners[] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
        out->MoveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i)
            out->LineTo(corners[i].x, corners[i].y);
        out->Close();
    });
    popClip(ctx, d);
}

// An image mask (a stencil, or a soft mask as MuPDF gives one) as a clip: at right angles, the
// device pixels of its placement that it covers (maskCoverage); else the coverage of MuPDF's
// drawing of it.
void clipImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, fz_rect) {
    PageDevice* pd = dev(d);
    MaskPlacement at;
    if (maskPlacement(pd, image, ctm, &at)) {
        const fz_irect& box = at.box;
        if (box.x1 <= box.x0 || box.y1 <= box.y0) {
            pd->PushClip(DlRegion{false, {}}, fz_empty_rect);
            return;
        }
        std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(box.y1 - box.y0));
        auto run = [&](LONG x, LONG y) {
            auto& runs = rows[static_cast<size_t>(y - box.y0)];
            if (!runs.empty() && runs.back().second == x)
                runs.back().second = x + 1;
            else
                runs.emplace_back(x, x + 1);
        };
        if (maskCoverage(ctx, image, at, run)) {
            pd->PushClip(DlRegionFromRows(box.y0, rows), at.bounds);
            return;
        }
    }
    const float black = 0;
    raster(
        ctx, d, fz_transform_rect(fz_unit_rect, ctm),
        [&](fz_device* draw) {
            fz_fill_image_mask(ctx, draw, image, ctm, fz_device_gray(ctx), &black, 1,
                               fz_default_color_params);
        },
        true);
}

// A shading as an image item of its box, clipped to its coverage. One larger than a strip is
// read when drawn (on a banding device, band by band): the item keeps the shading and draws it
// then, and its coverage is the box where it covers any box whole, else found by drawing it
// once beforehand. One of a strip's size or less is held whole, its pixels and its coverage
// from one drawing.
void fillShade(fz_context* ctx, fz_device* d, fz_shade* shade, fz_matrix ctm, float alpha,
               fz_color_params params) {
    PageDevice* pd = dev(d);
    fz_rect area = shadeBounds(ctx, shade, ctm);
    if (!pd->Opaque(alpha, [&] { return area; }))
        return;
    // An extended shading reaches the page's edges: its picture covers what the clip leaves.
    area = fz_intersect_rect(area, pd->Scissor());
    fz_irect box = printableBox(pd, area);
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return;
    auto rowBytesOf = [](const fz_irect& b) {
        return (static_cast<size_t>(b.x1 - b.x0) * 3 + 3) & ~size_t{3};
    };
    const size_t rowBytes = rowBytesOf(box);
    const bool whenDrawn = rowBytes * static_cast<size_t>(box.y1 - box.y0) > ShadeRows::kStripBytes;
    const bool whole = whenDrawn && coversItsBox(shade);
    std::vector<std::vector<std::pair<LONG, LONG>>> rows(whole ? 0 : box.y1 - box.y0);
    DlPixels pixels;
    if (!whenDrawn)
        pixels.assign(rowBytes * rows.size(), 0);
    if (!whole) {
        if (!ShadeRows(ctx, shade, ctm, params, box)
                 .Read(whenDrawn ? nullptr : pixels.data(), box.y1 - box.y0, rows.data())) {
            pd->page->LeaveOut("shadings that cannot be drawn");
            return;
        }
        // The item is as large as what the shading covers, where its bounds were wider.
        fz_irect covered{box.x1, box.y1, box.x0, box.y0};
        for (int y = box.y0; y < box.y1; ++y)
            for (const auto& [left, right] : rows[y - box.y0]) {
                covered = {std::min(covered.x0, static_cast<int>(left)), std::min(covered.y0, y),
                           std::max(covered.x1, static_cast<int>(right)),
                           std::max(covered.y1, y + 1)};
            }
        if (fz_is_empty_irect(covered))
            return;
        if (!whenDrawn) {
            DlPixels cut(rowBytesOf(covered) * static_cast<size_t>(covered.y1 - covered.y0), 0);
            for (int y = covered.y0; y < covered.y1; ++y)
                std::memcpy(cut.data() + static_cast<size_t>(y - covered.y0) * rowBytesOf(covered),
                            pixels.data() + static_cast<size_t>(y - box.y0) * rowBytes +
                                static_cast<size_t>(covered.x0 - box.x0) * 3,
                            static_cast<size_t>(covered.x1 - covered.x0) * 3);
            pixels = std::move(cut);
        }
        rows.erase(rows.begin() + (covered.y1 - box.y0), rows.end());
        rows.erase(rows.begin(), rows.begin() + (covered.y0 - box.y0));
        box = covered;
    }
    DlItem item;
    item.kind = DlItem::kImage;
    item.width = box.x1 - box.x0;
    item.height = box.y1 - box.y0;
    item.dest = {box.x0, box.y0, box.x1, box.y1};
    item.bgr = std::move(pixels);
    if (whenDrawn) {
        std::shared_ptr<fz_shade> kept(fz_keep_shade(ctx, shade),
                                       [ctx](fz_shade* s) { fz_drop_shade(ctx, s); });
        item.openRows = ShadeOpener{ctx, kept, ctm, params, box, whole, {}};
    }
    if (whole) {
        pd->Add(std::move(item));
        return;
    }
    pd->PushClip(DlRegionFromRows(box.y0, rows), area);
    pd->Add(std::move(item));
    pd->clips.pop_back();
}

// A soft mask: its definition and the content it masks are one transparent part.
void beginMask(fz_context*, fz_device* d, fz_rect, int, fz_colorspace*, const float*,
               fz_color_params) {
    dev(d)->BeginScope();
}

// The masked content follows, up to the clip's end.
void endMask(fz_context*, fz_device* d) {
    PageDevice* pd = dev(d);
    pd->clips.push_back({pd->Clip(), pd->Scissor(), true});
}

// A group is transparent with an alpha or a blend mode, or inside a transparent part.
void beginGroup(fz_context*, fz_device* d, fz_rect, fz_colorspace*, int, int, int blendmode,
                float alpha) {
    PageDevice* pd = dev(d);
    bool transparent = pd->hidden > 0 || alpha < 1 || blendmode != FZ_BLEND_NORMAL;
    pd->groups.push_back(transparent);
    if (transparent)
        pd->BeginScope();
}

void endGroup(fz_context*, fz_device* d) {
    PageDevice* pd = dev(d);
    if (pd->groups.empty())
        return;
    bool transparent = pd->groups.back();
    pd->groups.pop_back();
    if (transparent)
        pd->EndScope();
}

// While a tiling pattern's cell is recorded, what is drawn goes to the recording.
fz_device* recorder(fz_device* d) {
    return dev(d)->tileRecorder;
}
void recFillPath(fz_context* ctx, fz_device* d, const fz_path* path, int evenOdd, fz_matrix ctm,
                 fz_colorspace* cs, const float* colour, float alpha, fz_color_params params) {
    fz_fill_path(ctx, recorder(d), path, evenOdd, ctm, cs, colour, alpha, params);
}
void recStrokePath(fz_context* ctx, fz_device* d, const fz_path* path,
                   const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                   const float* colour, float alpha, fz_color_params params) {
    fz_stroke_path(ctx, recorder(d), path, stroke, ctm, cs, colour, alpha, params);
}
void recClipPath(fz_context* ctx, fz_device* d, const fz_path* path, int evenOdd, fz_matrix ctm,
                 fz_rect scissor) {
    fz_clip_path(ctx, recorder(d), path, evenOdd, ctm, scissor);
}
void recClipStrokePath(fz_context* ctx, fz_device* d, const fz_path* path,
                       const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_path(ctx, recorder(d), path, stroke, ctm, scissor);
}
void recFillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm,
                 fz_colorspace* cs, const float* colour, float alpha, fz_color_params params) {
    fz_fill_text(ctx, recorder(d), text, ctm, cs, colour, alpha, params);
}
void recStrokeText(fz_context* ctx, fz_device* d, const fz_text* text,
                   const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                   const float* colour, float alpha, fz_color_params params) {
    fz_stroke_text(ctx, recorder(d), text, stroke, ctm, cs, colour, alpha, params);
}
void recClipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm,
                 fz_rect scissor) {
    fz_clip_text(ctx, recorder(d), text, ctm, scissor);
}
void recClipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text,
                       const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_text(ctx, recorder(d), text, stroke, ctm, scissor);
}
void recPopClip(fz_context* ctx, fz_device* d) {
    fz_pop_clip(ctx, recorder(d));
}
void recFillImage(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, float alpha,
                  fz_color_params params) {
    fz_fill_image(ctx, recorder(d), image, ctm, alpha, params);
}
void recFillImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                      fz_colorspace* cs, const float* colour, float alpha, fz_color_params params) {
    fz_fill_image_mask(ctx, recorder(d), image, ctm, cs, colour, alpha, params);
}
void recClipImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                      fz_rect scissor) {
    fz_clip_image_mask(ctx, recorder(d), image, ctm, scissor);
}
void recFillShade(fz_context* ctx, fz_device* d, fz_shade* shade, fz_matrix ctm, float alpha,
                  fz_color_params params) {
    fz_fill_shade(ctx, recorder(d), shade, ctm, alpha, params);
}
void recBeginMask(fz_context* ctx, fz_device* d, fz_rect area, int luminosity, fz_colorspace* cs,
                  const float* colour, fz_color_params params) {
    fz_begin_mask(ctx, recorder(d), area, luminosity, cs, colour, params);
}
void recEndMask(fz_context* ctx, fz_device* d) {
    fz_end_mask(ctx, recorder(d));
}
void recBeginGroup(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                   int knockout, int blendmode, float alpha) {
    fz_begin_group(ctx, recorder(d), area, cs, isolated, knockout, blendmode, alpha);
}
void recEndGroup(fz_context* ctx, fz_device* d) {
    fz_end_group(ctx, recorder(d));
}

int beginTile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
              fz_matrix ctm, int id);
void endTile(fz_context* ctx, fz_device* d);

// The device's entries: the page's own, or those of a cell's recording.
void setEntries(fz_device& f, bool recording) {
    f.fill_path = recording ? recFillPath : fillPath;
    f.stroke_path = recording ? recStrokePath : strokePath;
    f.clip_path = recording ? recClipPath : clipPath;
    f.clip_stroke_path = recording ? recClipStrokePath : clipStrokePath;
    f.fill_text = recording ? recFillText : fillText;
    f.stroke_text = recording ? recStrokeText : strokeText;
    f.clip_text = recording ? recClipText : clipText;
    f.clip_stroke_text = recording ? recClipStrokeText : clipStrokeText;
    f.pop_clip = recording ? recPopClip : popClip;
    f.fill_image = recording ? recFillImage : fillImage;
    f.fill_image_mask = recording ? recFillImageMask : fillImageMask;
    f.clip_image_mask = recording ? recClipImageMask : clipImageMask;
    f.fill_shade = recording ? recFillShade : fillShade;
    f.begin_mask = recording ? recBeginMask : beginMask;
    f.end_mask = recording ? recEndMask : endMask;
    f.begin_group = recording ? recBeginGroup : beginGroup;
    f.end_group = recording ? recEndGroup : endGroup;
    f.begin_tile = beginTile;
    f.end_tile = endTile;
}

// Drops a cell's recording, if one is open.
void dropTileRecording(fz_context* ctx, PageDevice* pd) {
    if (pd->tileRecorder) {
        fz_close_device(ctx, pd->tileRecorder);
        fz_drop_device(ctx, pd->tileRecorder);
    }
    fz_drop_display_list(ctx, pd->tileList);
    pd->tileRecorder = nullptr;
    pd->tileList = nullptr;
}

// A tiling pattern: its cell is recorded, and at its end drawn again at each place the
// tiling puts it within the clip (the filled shape), itself clipped to the cell's bounds.
int beginTile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
              fz_matrix ctm, int id) {
    PageDevice* pd = dev(d);
    if (pd->tileRecorder) {
        pd->tileDepth += 1;
        return fz_begin_tile_id(ctx, pd->tileRecorder, area, view, xstep, ystep, ctm, id);
    }
    pd->tileList = fz_new_display_list(ctx, fz_infinite_rect);
    fz_try(ctx) {
        pd->tileRecorder = fz_new_list_device(ctx, pd->tileList);
    }
    fz_catch(ctx) {
        dropTileRecording(ctx, pd);
        fz_rethrow(ctx);
    }
    pd->tileDepth = 0;
    pd->tileArea = area;
    pd->tileView = view;
    pd->tileStep[0] = xstep;
    pd->tileStep[1] = ystep;
    pd->tileCtm = ctm;
    setEntries(*d, true);
    return 0;
}

// More cells than this are drawn by MuPDF into a picture of the clip's bounds.
constexpr long kMostTiles = 4096;

// A tiling whose cell is this many device pixels square, upright and opaque, is a pattern
// brush: the size of the driver's brush tile, which it keeps whole in any colours (a smaller
// brush it may stretch).
constexpr int kBrushCell = 32;

// Fills the clip with the tiling as a pattern brush, its cell drawn by MuPDF where the tiling
// puts it on the page; false (nothing added) where the tiling is not such a brush.
bool brushTiles(fz_context* ctx, fz_device* d, fz_display_list* list, fz_rect area, fz_rect view,
                float xstep, float ystep, fz_matrix ctm) {
    PageDevice* pd = dev(d);
    if (ctm.b != 0 || ctm.c != 0)
        return false;
    auto whole = [](float v) { return std::fabs(v - kBrushCell) < 1e-3f; };
    if (!whole(std::fabs(xstep * ctm.a)) || !whole(std::fabs(ystep * ctm.d)))
        return false;
    fz_irect box = fz_round_rect(fz_intersect_rect(fz_transform_rect(area, ctm), pd->Scissor()));
    box.x0 = std::max(box.x0, static_cast<int>(pd->area.left));
    box.y0 = std::max(box.y0, static_cast<int>(pd->area.top));
    box.x1 = std::min(box.x1, static_cast<int>(pd->area.right));
    box.y1 = std::min(box.y1, static_cast<int>(pd->area.bottom));
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return true; // nothing of it shows
    // The cell drawn where the page's pixels are whole cells from its corner: the brush's
    // origin is then the page's.
    auto down = [](int v) { return v - ((v % kBrushCell) + kBrushCell) % kBrushCell; };
    fz_irect cell{down(box.x0), down(box.y0), down(box.x0) + kBrushCell, down(box.y0) + kBrushCell};
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_var(pix);
    fz_var(draw);
    fz_try(ctx) {
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), cell, nullptr, 1);
        fz_clear_pixmap(ctx, pix);
        draw = fz_new_draw_device(ctx, fz_identity, pix);
        fz_rect at = fz_transform_rect(fz_rect_from_irect(cell), fz_invert_matrix(ctm));
        fz_begin_tile(ctx, draw, at, view, xstep, ystep, ctm);
        fz_run_display_list(ctx, list, draw, fz_identity, fz_infinite_rect, nullptr);
        fz_end_tile(ctx, draw);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, draw);
    }
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, pix);
        pix = nullptr;
    }
    if (!pix)
        return false;
    // A cell with gaps shows what lies under it: no brush paints that.
    const unsigned char* s = fz_pixmap_samples(ctx, pix);
    ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    int n = pix->n;
    bool opaque = true;
    for (int y = 0; y < kBrushCell && opaque; ++y)
        for (int x = 0; x < kBrushCell && opaque; ++x)
            opaque = s[y * stride + x * n + n - 1] == 255;
    if (!opaque) {
        fz_drop_pixmap(ctx, pix);
        return false;
    }
    DlItem item = imageItem(ctx, pix);
    fz_drop_pixmap(ctx, pix);
    item.kind = DlItem::kPattern;
    item.dest = {box.x0, box.y0, box.x1, box.y1};
    item.cellOrigin = {cell.x0, cell.y0};
    pd->Add(std::move(item));
    return true;
}

void drawTiles(fz_context* ctx, fz_device* d, fz_display_list* list, fz_rect area, fz_rect view,
               float xstep, float ystep, fz_matrix ctm) {
    PageDevice* pd = dev(d);
    fz_rect scissor = pd->Scissor();
    if (pd->hidden == 0 && brushTiles(ctx, d, list, area, view, xstep, ystep, ctm))
        return;
    area = fz_intersect_rect(area, fz_transform_rect(scissor, fz_invert_matrix(ctm)));
    if (fz_is_empty_rect(area) || fz_is_empty_rect(view) || !(xstep > 0) || !(ystep > 0))
        return;
    // Cells whose bounds meet the area.
    auto first = [](float from, float reach, float step) {
        return static_cast<long>(std::floor(std::max(-1e9f, (from - reach) / step)));
    };
    auto last = [](float to, float start, float step) {
        return static_cast<long>(std::ceil(std::min(1e9f, (to - start) / step)));
    };
    long x0 = first(area.x0, view.x1, xstep), x1 = last(area.x1, view.x0, xstep);
    long y0 = first(area.y0, view.y1, ystep), y1 = last(area.y1, view.y0, ystep);
    if (x1 <= x0 || y1 <= y0)
        return;
    if ((x1 - x0) > kMostTiles || (y1 - y0) > kMostTiles || (x1 - x0) * (y1 - y0) > kMostTiles) {
        raster(
            ctx, d, scissor,
            [&](fz_device* draw) {
                fz_begin_tile(ctx, draw, area, view, xstep, ystep, ctm);
                fz_run_display_list(ctx, list, draw, fz_identity, fz_infinite_rect, nullptr);
                fz_end_tile(ctx, draw);
            },
            false);
        return;
    }
    fz_path* cell = fz_new_path(ctx);
    fz_try(ctx) {
        fz_rectto(ctx, cell, view.x0, view.y0, view.x1, view.y1);
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) {
                fz_matrix at = fz_pre_translate(ctm, x * xstep, y * ystep);
                fz_point shift = fz_transform_vector(fz_make_point(x * xstep, y * ystep), ctm);
                fz_clip_path(ctx, d, cell, 0, at, scissor);
                fz_run_display_list(ctx, list, d, fz_translate(shift.x, shift.y), scissor, nullptr);
                fz_pop_clip(ctx, d);
            }
    }
    fz_always(ctx) {
        fz_drop_path(ctx, cell);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void endTile(fz_context* ctx, fz_device* d) {
    PageDevice* pd = dev(d);
    if (!pd->tileRecorder)
        return;
    if (pd->tileDepth > 0) {
        pd->tileDepth -= 1;
        fz_end_tile(ctx, pd->tileRecorder);
        return;
    }
    setEntries(*d, false);
    fz_display_list* list = pd->tileList;
    fz_close_device(ctx, pd->tileRecorder);
    fz_drop_device(ctx, pd->tileRecorder);
    pd->tileRecorder = nullptr;
    pd->tileList = nullptr;
    fz_try(ctx) {
        drawTiles(ctx, d, list, pd->tileArea, pd->tileView, pd->tileStep[0], pd->tileStep[1],
                  pd->tileCtm);
    }
    fz_always(ctx) {
        fz_drop_display_list(ctx, list);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

namespace {

// PostScript becomes PDF through Ghostscript, run without a shell.
bool postscriptToPdf(const std::string& input, std::string* pdf, std::string* error) {
    char name[] = "/tmp/qorvhost-ps-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        *error = "cannot make a temporary file";
        return false;
    }
    close(fd);
    std::string out = std::string("-sOutputFile=") + name;
    std::string in = input;
    const char* argv[] = {
        "gs",        "-q", "-dSAFER",  "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
        out.c_str(), "--", in.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(name);
        *error = "Ghostscript could not read the PostScript document";
        return false;
    }
    *pdf = name;
    return true;
}

bool isPostscript(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char head[4] = {};
    size_t n = std::fread(head, 1, 4, f);
    std::fclose(f);
    return n >= 2 && head[0] == '%' && head[1] == '!';
}

// The document's file read through a buffer of 64 KB. MuPDF's own file stream reads 4 KB at a
// time and moves the file's position before each read of an object's stream, two system calls
// every 4 KB of a large image; here a move inside what the buffer holds costs none.
struct FileStream {
    int fd = -1;
    unsigned char buffer[64 << 10];
};

int nextFileBytes(fz_context* ctx, fz_stream* stm, size_t) {
    auto* file = static_cast<FileStream*>(stm->state);
    ssize_t n;
    do
        n = pread(file->fd, file->buffer, sizeof file->buffer, stm->pos);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    stm->rp = file->buffer;
    stm->wp = file->buffer + n;
    stm->pos += n;
    return n == 0 ? EOF : *stm->rp++;
}

void seekFile(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    auto* file = static_cast<FileStream*>(stm->state);
    if (whence == SEEK_END) {
        struct stat st {};
        if (fstat(file->fd, &st) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
        offset += st.st_size;
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the file's start");
    const int64_t start = stm->pos - (stm->wp - file->buffer); // the buffer's first byte
    if (offset >= start && offset <= stm->pos) {
        stm->rp = file->buffer + (offset - start);
        return;
    }
    stm->pos = offset;
    stm->rp = stm->wp = file->buffer;
}

void closeFile(fz_context* ctx, void* state) {
    auto* file = static_cast<FileStream*>(state);
    close(file->fd);
    fz_free(ctx, file);
}

fz_stream* openFile(fz_context* ctx, const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open %s: %s", path, std::strerror(errno));
    FileStream* file = nullptr;
    fz_try(ctx) {
        file = fz_malloc_struct(ctx, FileStream);
    }
    fz_catch(ctx) {
        close(fd);
        fz_rethrow(ctx);
    }
    file->fd = fd;
    fz_stream* stm = fz_new_stream(ctx, file, nextFileBytes, closeFile);
    stm->rp = stm->wp = file->buffer;
    stm->seek = seekFile;
    return stm;
}

// Opens the document and counts its pages; a document without a page that can be read is
// refused, and so is one protected by a password that `password` does not give. *repaired
// tells whether MuPDF had to rebuild a damaged file to read it. What MuPDF says while it opens
// the document is not shown: the refusal or the word that the document was repaired says it.
fz_document* openDocument(fz_context* ctx, const char* path, DocPassword* password, int* count,
                          bool* repaired, std::string* error) {
    void* errorUser = nullptr;
    void* warningUser = nullptr;
    fz_error_cb* onError = fz_error_callback(ctx, &errorUser);
    fz_warning_cb* onWarning = fz_warning_callback(ctx, &warningUser);
    auto quiet = [](void*, const char*) {};
    fz_set_error_callback(ctx, quiet, nullptr);
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_document* volatile doc = nullptr;
    fz_stream* volatile file = nullptr;
    const char* volatile refused = nullptr;
    fz_try(ctx) {
        fz_register_document_handler(ctx, &pdf_document_handler);
        fz_register_document_handler(ctx, &img_document_handler);
        // The reader is chosen by the file's name, as MuPDF chooses it opening the file itself.
        file = openFile(ctx, path);
        doc = fz_open_document_with_stream(ctx, path, file);
        pdf_document* pdf = pdf_specifics(ctx, doc);
        *repaired = pdf && pdf_was_repaired(ctx, pdf);
        // A document that only its owner's password restricts opens without one, and prints.
        if (fz_needs_password(ctx, doc) &&
            !(password->given && fz_authenticate_password(ctx, doc, password->text.c_str()))) {
            password->refused = true;
            refused = password->given ? "the password given does not open the document"
                                      : "the document is protected by a password";
        } else {
            *count = fz_count_pages(ctx, doc);
            if (*count <= 0)
                refused = *repaired ? "cannot read the document: it is damaged and no page of it "
                                      "can be read"
                                    : "cannot read the document: it has no pages";
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, file); // the document keeps its own reference
    }
    fz_catch(ctx) {
        refused = nullptr;
        *error = std::string("cannot read the document: ") + fz_caught_message(ctx);
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    if (refused) {
        *error = refused;
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    fz_flush_warnings(ctx);
    fz_set_error_callback(ctx, onError, errorUser);
    fz_set_warning_callback(ctx, onWarning, warningUser);
    return doc;
}

// Reads a page through a page device into `page`, with what `transparency` knows.
void readPage(fz_context* ctx, fz_page* p, fz_matrix ctm, const DocPlacement& placement,
              DocumentFonts* fonts, DocumentStencils* stencils, Transparency* transparency,
              DlPage* page) {
    PageDevice* volatile d = nullptr;
    fz_try(ctx) {
        PageDevice* made = fz_new_derived_device(ctx, PageDevice);
        made->page = page;
        new (&made->clips) std::vector<PageDevice::ClipEntry>();
        new (&made->groups) std::vector<bool>();
        d = made;
        made->area = {0, 0, placement.size.cx, placement.size.cy};
        made->imagesWhenDrawn = placement.imagesWhenDrawn;
        made->hidden = 0;
        made->transparency = transparency;
        made->fonts = fonts;
        made->stencils = stencils;
        made->tileList = nullptr;
        made->tileRecorder = nullptr;
        made->tileDepth = 0;
        fz_device& f = made->super;
        setEntries(f, false);
        fz_run_page(ctx, p, &f, ctm, nullptr);
        fz_close_device(ctx, &f);
    }
    fz_always(ctx) {
        if (PageDevice* made = d) {
            dropTileRecording(ctx, made);
            made->clips.~vector();
            made->groups.~vector();
            fz_drop_device(ctx, &made->super);
        }
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// The areas of the page that the transparent parts cover, whole pixels inside the printable
// area: parts that overlap share one area. Each part's area (-1 for a part that covers
// nothing) and each area's last part.
std::vector<fz_irect> transparentAreas(Transparency* t, const RECTL& printable) {
    std::vector<fz_irect> areas;
    std::vector<bool> merged; // an area taken into a later one
    t->areaOf.assign(t->parts.size(), -1);
    for (size_t i = 0; i < t->parts.size(); ++i) {
        fz_irect box = fz_round_rect(t->parts[i]);
        box = fz_intersect_irect(
            box, fz_make_irect(printable.left, printable.top, printable.right, printable.bottom));
        if (fz_is_empty_irect(box))
            continue;
        // The box takes in every area it meets, again as it grows.
        std::vector<int> into;
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t a = 0; a < areas.size(); ++a)
                if (!merged[a] && !fz_is_empty_irect(fz_intersect_irect(box, areas[a]))) {
                    box =
                        fz_make_irect(std::min(box.x0, areas[a].x0), std::min(box.y0, areas[a].y0),
                                      std::max(box.x1, areas[a].x1), std::max(box.y1, areas[a].y1));
                    merged[a] = true;
                    into.push_back(static_cast<int>(a));
                    grew = true;
                }
        }
        int index = static_cast<int>(areas.size());
        areas.push_back(box);
        merged.push_back(false);
        for (int& a : t->areaOf)
            if (std::find(into.begin(), into.end(), a) != into.end())
                a = index;
        t->areaOf[i] = index;
    }
    // Areas renumbered without the merged ones.
    std::vector<int> number(areas.size(), -1);
    std::vector<fz_irect> kept;
    for (size_t a = 0; a < areas.size(); ++a)
        if (!merged[a]) {
            number[a] = static_cast<int>(kept.size());
            kept.push_back(areas[a]);
        }
    t->lastPart.assign(kept.size(), 0);
    for (size_t i = 0; i < t->areaOf.size(); ++i)
        if (t->areaOf[i] >= 0) {
            t->areaOf[i] = number[t->areaOf[i]];
            t->lastPart[t->areaOf[i]] = i;
        }
    return kept;
}

// The page as MuPDF draws it inside an area, on white and without anti-aliasing, read when it is
// drawn: each strip of rows drawn from a recording of the page, which it keeps, so that no
// area's picture is held whole.
class PictureRows : public DlImageRows {
  public:
    PictureRows(fz_context* ctx, std::shared_ptr<fz_display_list> page, fz_irect area)
        : ctx_(ctx), page_(std::move(page)), area_(area) {}

    bool Next(uint8_t* bgr, int count) override {
        const int w = area_.x1 - area_.x0;
        const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
        if (count <= 0 || count > area_.y1 - area_.y0 - at_)
            return false;
        fz_context* ctx = ctx_;
        fz_pixmap* pix = nullptr;
        fz_device* draw = nullptr;
        const int aa = fz_aa_level(ctx);
        volatile bool ok = true;
        fz_var(pix);
        fz_var(draw);
        samples_.resize(static_cast<size_t>(w) * 3 * static_cast<size_t>(count));
        fz_irect part{area_.x0, area_.y0 + at_, area_.x1, area_.y0 + at_ + count};
        fz_try(ctx) {
            pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), part, nullptr, 0,
                                                   samples_.data());
            fz_clear_pixmap_with_value(ctx, pix, 0xFF);
            fz_set_aa_level(ctx, 0);
            draw = fz_new_draw_device(ctx, fz_identity, pix);
            fz_run_display_list(ctx, page_.get(), draw, fz_identity, fz_rect_from_irect(part),
                                nullptr);
            fz_close_device(ctx, draw);
        }
        fz_always(ctx) {
            fz_set_aa_level(ctx, aa);
            fz_drop_device(ctx, draw);
        }
        fz_catch(ctx) {
            ok = false;
        }
        if (ok) {
            const unsigned char* s = fz_pixmap_samples(ctx, pix);
            const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
            for (int y = 0; y < count; ++y)
                bgrRow(s + y * stride, 3, w, bgr + static_cast<size_t>(y) * rowBytes);
            at_ += count;
        }
        fz_drop_pixmap(ctx, pix);
        return ok;
    }

  private:
    fz_context* ctx_;
    std::shared_ptr<fz_display_list> page_;
    fz_irect area_;
    int at_ = 0; // rows read
    std::vector<unsigned char> samples_;
};

// A device that hands what it is given on to another, `next`.
struct Relay {
    fz_device super;
    fz_device* next;
};

// A device entry that calls the same entry of the relay's next device.
template <auto Call> struct Relayed;
template <class R, class... A, R (*Call)(fz_context*, fz_device*, A...)> struct Relayed<Call> {
    static R Entry(fz_context* ctx, fz_device* d, A... a) {
        return Call(ctx, reinterpret_cast<Relay*>(d)->next, a...);
    }
};

// Sets every drawing entry of a relay.
void relayAll(fz_device& d) {
    d.fill_path = Relayed<fz_fill_path>::Entry;
    d.stroke_path = Relayed<fz_stroke_path>::Entry;
    d.clip_path = Relayed<fz_clip_path>::Entry;
    d.clip_stroke_path = Relayed<fz_clip_stroke_path>::Entry;
    d.fill_text = Relayed<fz_fill_text>::Entry;
    d.stroke_text = Relayed<fz_stroke_text>::Entry;
    d.clip_text = Relayed<fz_clip_text>::Entry;
    d.clip_stroke_text = Relayed<fz_clip_stroke_text>::Entry;
    d.ignore_text = Relayed<fz_ignore_text>::Entry;
    d.fill_shade = Relayed<fz_fill_shade>::Entry;
    d.fill_image = Relayed<fz_fill_image>::Entry;
    d.fill_image_mask = Relayed<fz_fill_image_mask>::Entry;
    d.clip_image_mask = Relayed<fz_clip_image_mask>::Entry;
    d.pop_clip = Relayed<fz_pop_clip>::Entry;
    d.begin_mask = Relayed<fz_begin_mask>::Entry;
    d.end_mask = Relayed<fz_end_mask>::Entry;
    d.begin_group = Relayed<fz_begin_group>::Entry;
    d.end_group = Relayed<fz_end_group>::Entry;
    d.begin_tile = Relayed<fz_begin_tile_id>::Entry;
    d.end_tile = Relayed<fz_end_tile>::Entry;
    d.render_flags = Relayed<fz_render_flags>::Entry;
    d.set_default_colorspaces = Relayed<fz_set_default_colorspaces>::Entry;
    d.begin_layer = Relayed<fz_begin_layer>::Entry;
    d.end_layer = Relayed<fz_end_layer>::Entry;
}

// The page's recording for the pictures, made through a relay that gives each group to MuPDF's
// draw device in a form it composes rightly. The device composes a group that is not isolated
// as though what it holds were opaque wherever nothing opaque lies under the group on its page:
// red at alpha 0.5 inside a form's plain transparency group came out (254, 0, 0), a fill with
// Multiply at 0.3 at full strength. It composes isolated groups rightly. A plain group (not
// isolated, not knockout, normal and opaque) draws as what it holds drawn without it, which
// also lets a blend mode inside it blend with what lies beneath: it is left out. Any other is
// begun isolated: the same where what it holds is drawn normally, which a blend mode's own group
// (the reader's for an object drawn with one) always holds, and for a knockout group too where
// each object's shape is whole pixels, as the pictures are drawn without anti-aliasing.
//
// Each strip of a picture is drawn from the recording, and an image in it was read again for
// every strip (a JPEG photo under a caption nine to fifteen times a page): it is read once.
struct PictureRecorder {
    Relay relay;
    std::vector<bool> leftOut; // per open group: whether it was left out
    const std::vector<fz_irect>* areas;
    int tiles; // tiling cells open: an image in one is drawn at each of its places
};

void recordGroup(fz_context* ctx, fz_device* d, fz_rect area, fz_colorspace* cs, int isolated,
                 int knockout, int blendmode, float alpha) {
    auto* r = reinterpret_cast<PictureRecorder*>(d);
    const bool plain = !isolated && !knockout && blendmode == FZ_BLEND_NORMAL && alpha >= 1;
    r->leftOut.push_back(plain);
    if (!plain)
        fz_begin_group(ctx, r->relay.next, area, cs, 1, knockout, blendmode, alpha);
}

void recordGroupEnd(fz_context* ctx, fz_device* d) {
    auto* r = reinterpret_cast<PictureRecorder*>(d);
    if (r->leftOut.empty())
        return;
    const bool plain = r->leftOut.back();
    r->leftOut.pop_back();
    if (!plain)
        fz_end_group(ctx, r->relay.next);
}

int recordTile(fz_context* ctx, fz_device* d, fz_rect area, fz_rect view, float xstep, float ystep,
               fz_matrix ctm, int id) {
    auto* r = reinterpret_cast<PictureRecorder*>(d);
    r->tiles += 1;
    return fz_begin_tile_id(ctx, r->relay.next, area, view, xstep, ystep, ctm, id);
}

void recordTileEnd(fz_context* ctx, fz_device* d) {
    auto* r = reinterpret_cast<PictureRecorder*>(d);
    r->tiles -= 1;
    fz_end_tile(ctx, r->relay.next);
}

// The part of an image drawn with `ctm` that the areas show, in its pixels, with a few pixels
// around for smoothing; empty where they show none of it.
fz_irect shownPart(fz_image* image, fz_matrix ctm, const std::vector<fz_irect>& areas) {
    const fz_rect placed = fz_transform_rect(fz_unit_rect, ctm);
    fz_rect shown = fz_empty_rect;
    for (const fz_irect& a : areas)
        shown = fz_union_rect(shown, fz_intersect_rect(placed, fz_rect_from_irect(a)));
    if (fz_is_empty_rect(shown))
        return fz_empty_irect;
    const fz_rect unit = fz_transform_rect(shown, fz_invert_matrix(ctm));
    constexpr int kAround = 16;
    auto edge = [](double v, int size) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size)));
    };
    return fz_make_irect(edge(std::floor(unit.x0 * image->w) - kAround, image->w),
                         edge(std::floor(unit.y0 * image->h) - kAround, image->h),
                         edge(std::ceil(unit.x1 * image->w) + kAround, image->w),
                         edge(std::ceil(unit.y1 * image->h) + kAround, image->h));
}

// An image of the recording that hands MuPDF's draw device the pixels it asks for from one
// reading of the original: the part the pictures show, read at the first strip that asks and
// kept. The device sees the original (its size, placement and colours), so it draws each strip
// as it would draw it from the original.
struct HeldImage {
    fz_image super;
    fz_image* original;
    fz_irect shown; // the part the pictures show
    fz_pixmap* tile;
    fz_irect area; // the part of the image the tile holds
};

// The part asked for of a held image: the device's reading for a picture's strip. The reader's
// store keeps each answer by the part asked for, so each is a view of the held pixels of just
// that part. One asked for subsampled, or whole, is read as asked.
fz_pixmap* heldPixmap(fz_context* ctx, fz_image* image, fz_irect* subarea, int w, int h,
                      int* l2factor) {
    auto* held = reinterpret_cast<HeldImage*>(image);
    fz_image* original = held->original;
    if (*l2factor != 0 || !subarea)
        return original->get_pixmap(ctx, original, subarea, w, h, l2factor);
    const fz_irect want = *subarea;
    const fz_irect& area = held->area;
    if (!held->tile || want.x0 < area.x0 || want.y0 < area.y0 || want.x1 > area.x1 ||
        want.y1 > area.y1) {
        const fz_irect& shown = held->shown;
        fz_irect read = fz_make_irect(std::min(shown.x0, want.x0), std::min(shown.y0, want.y0),
                                      std::max(shown.x1, want.x1), std::max(shown.y1, want.y1));
        int left = 0;
        fz_pixmap* tile = original->get_pixmap(ctx, original, &read, w, h, &left);
        fz_drop_pixmap(ctx, held->tile);
        held->tile = tile;
        held->area = read;
    }
    const fz_pixmap* tile = held->tile;
    fz_irect view = fz_make_irect(tile->x + want.x0 - area.x0, tile->y + want.y0 - area.y0,
                                  tile->x + want.x1 - area.x0, tile->y + want.y1 - area.y0);
    view = fz_intersect_irect(view, fz_pixmap_bbox(ctx, tile));
    return fz_new_pixmap_from_pixmap(ctx, held->tile, &view);
}

size_t heldSize(fz_context* ctx, fz_image* image) {
    auto* held = reinterpret_cast<HeldImage*>(image);
    return sizeof(HeldImage) + (held->tile
                                    ? static_cast<size_t>(fz_pixmap_stride(ctx, held->tile)) *
                                          static_cast<size_t>(fz_pixmap_height(ctx, held->tile))
                                    : 0);
}

void heldDrop(fz_context* ctx, fz_image* image) {
    auto* held = reinterpret_cast<HeldImage*>(image);
    fz_drop_pixmap(ctx, held->tile);
    fz_drop_image(ctx, held->original);
}

// The image the recording draws in place of `image` drawn with `ctm` (a new reference): one that
// reads it once where the areas show it, or the image itself where that gains nothing (an image
// of pixels, one outside the areas, one in a tiling's cell, drawn at each of its places, one
// turned as its file says) or the reader's store serves it as well (a subsampled one, kept in it
// at each subsampling read).
fz_image* heldImage(fz_context* ctx, PictureRecorder* r, fz_image* image, fz_matrix ctm) {
    const fz_irect shown = r->tiles == 0 ? shownPart(image, ctm, *r->areas) : fz_empty_irect;
    // Drawn at less than half its size either way, it is read subsampled.
    const bool subsampled =
        image->w >= 2 * std::hypot(ctm.a, ctm.b) && image->h >= 2 * std::hypot(ctm.c, ctm.d);
    if (fz_is_empty_irect(shown) || subsampled ||
        fz_pixmap_image_tile(ctx, reinterpret_cast<fz_pixmap_image*>(image)) ||
        fz_image_orientation(ctx, image) > 1)
        return fz_keep_image(ctx, image);
    HeldImage* held = fz_new_derived_image(
        ctx, image->w, image->h, image->bpc, image->colorspace, image->xres, image->yres,
        image->interpolate, image->imagemask, image->use_decode ? image->decode : nullptr,
        image->use_colorkey ? image->colorkey : nullptr, image->mask, HeldImage, heldPixmap,
        heldSize, heldDrop);
    held->super.invert_cmyk_jpeg = image->invert_cmyk_jpeg;
    held->super.decoded = image->decoded;
    held->super.scalable = image->scalable;
    held->super.orientation = image->orientation;
    held->original = fz_keep_image(ctx, image);
    held->shown = shown;
    return &held->super;
}

// Draws on the next device with the image the recording holds in place of `image`.
template <class Draw>
void withHeldImage(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, Draw draw) {
    auto* r = reinterpret_cast<PictureRecorder*>(d);
    fz_image* held = heldImage(ctx, r, image, ctm);
    fz_try(ctx) {
        draw(r->relay.next, held);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, held);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void recordImage(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, float alpha,
                 fz_color_params params) {
    withHeldImage(ctx, d, image, ctm, [&](fz_device* next, fz_image* held) {
        fz_fill_image(ctx, next, held, ctm, alpha, params);
    });
}

void recordImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                     fz_colorspace* cs, const float* colour, float alpha, fz_color_params params) {
    withHeldImage(ctx, d, image, ctm, [&](fz_device* next, fz_image* held) {
        fz_fill_image_mask(ctx, next, held, ctm, cs, colour, alpha, params);
    });
}

void recordClipImageMask(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm,
                         fz_rect scissor) {
    withHeldImage(ctx, d, image, ctm, [&](fz_device* next, fz_image* held) {
        fz_clip_image_mask(ctx, next, held, ctm, scissor);
    });
}

// The page recorded as MuPDF runs it with `ctm`, for the pictures of `areas` drawn later.
std::shared_ptr<fz_display_list> recordPage(fz_context* ctx, fz_page* p, fz_matrix ctm,
                                            const std::vector<fz_irect>& areas) {
    fz_display_list* list = fz_new_display_list(ctx, fz_infinite_rect);
    fz_device* recorder = nullptr;
    PictureRecorder* volatile relay = nullptr;
    fz_var(recorder);
    fz_try(ctx) {
        recorder = fz_new_list_device(ctx, list);
        PictureRecorder* made = fz_new_derived_device(ctx, PictureRecorder);
        new (&made->leftOut) std::vector<bool>();
        relay = made;
        made->relay.next = recorder;
        made->areas = &areas;
        made->tiles = 0;
        fz_device& f = made->relay.super;
        relayAll(f);
        f.begin_group = recordGroup;
        f.end_group = recordGroupEnd;
        f.begin_tile = recordTile;
        f.end_tile = recordTileEnd;
        f.fill_image = recordImage;
        f.fill_image_mask = recordImageMask;
        f.clip_image_mask = recordClipImageMask;
        fz_run_page(ctx, p, &f, ctm, nullptr);
        fz_close_device(ctx, &f);
        fz_close_device(ctx, recorder);
    }
    fz_always(ctx) {
        if (PictureRecorder* made = relay) {
            made->leftOut.~vector();
            fz_drop_device(ctx, &made->relay.super);
        }
        fz_drop_device(ctx, recorder);
    }
    fz_catch(ctx) {
        fz_drop_display_list(ctx, list);
        fz_rethrow(ctx);
    }
    return std::shared_ptr<fz_display_list>(
        list, [ctx](fz_display_list* l) { fz_drop_display_list(ctx, l); });
}

// What of the page's images the pictures of the areas will cover whole is left out: each
// picture covers its area with the page as drawn there, so an image drawn before it (an item
// before its place in `places`) need not be drawn there too. An image inside an area goes; an
// unmasked image at its own size keeps only its parts outside the areas over it, each drawn as a
// window of its pixels, so that a flattened area's pixels are sent once. `places` follow the
// items left.
void hideUnderPictures(const std::vector<fz_irect>& areas, std::vector<size_t>* places,
                       DlPage* page) {
    std::vector<size_t> gone;
    for (size_t j = 0; j < page->items.size(); ++j) {
        DlItem& item = page->items[j];
        if (item.kind != DlItem::kImage)
            continue;
        std::vector<RECTL> over;
        for (size_t i = 0; i < areas.size(); ++i)
            if ((*places)[i] > j)
                over.push_back({areas[i].x0, areas[i].y0, areas[i].x1, areas[i].y1});
        if (over.empty())
            continue;
        const RECTL& d = item.dest;
        RECTL box{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
                  std::max(d.top, d.bottom)};
        std::vector<RECTL> left = DlSubtract(box, over);
        bool ownSize =
            item.mask.empty() && d.right - d.left == item.width && d.bottom - d.top == item.height;
        if (left.empty())
            gone.push_back(j);
        else if (ownSize &&
                 !(left.size() == 1 && left[0].left == box.left && left[0].top == box.top &&
                   left[0].right == box.right && left[0].bottom == box.bottom))
            item.shown = std::move(left);
    }
    if (gone.empty())
        return;
    for (size_t& place : *places)
        place -=
            static_cast<size_t>(std::lower_bound(gone.begin(), gone.end(), place) - gone.begin());
    size_t kept = 0;
    for (size_t j = 0, g = 0; j < page->items.size(); ++j) {
        if (g < gone.size() && gone[g] == j) {
            ++g;
            continue;
        }
        if (kept != j)
            page->items[kept] = std::move(page->items[j]);
        ++kept;
    }
    page->items.erase(page->items.begin() + static_cast<ptrdiff_t>(kept), page->items.end());
}

// Runs page `index` into `page`, its transparency flattened; false with the reason.
bool runPage(fz_context* ctx, fz_document* doc, int index, const DocPlacement& placement,
             DocumentFonts* fonts, DocumentStencils* stencils, DlPage* page, std::string* error) {
    fz_page* volatile p = nullptr;
    volatile bool ok = true;
    Transparency transparency;
    std::vector<fz_irect> areas;
    PageObjects objects;
    fz_try(ctx) {
        p = fz_load_page(ctx, doc, index);
        if (pdf_page* pdfPage = pdf_page_from_fz_page(ctx, p)) {
            // Resources that cannot be read are left to MuPDF, which reads what it can of them.
            fz_try(ctx) {
                objects.Find(ctx, pdfPage);
            }
            fz_catch(ctx) {}
        }
        fz_rect bounds = fz_bound_page(ctx, p);
        double scale = placement.dpi / 72.0;
        const double width = (bounds.x1 - bounds.x0) * scale;
        const double height = (bounds.y1 - bounds.y0) * scale;
        const DocPageFit fit = DocPlacePage(placement, width, height);
        // The page in device pixels from its top-left corner, shrunk; turned a quarter
        // anticlockwise (its top along the paper's left edge), as a landscape page is printed.
        fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                  fz_scale(scale * fit.scale, scale * fit.scale));
        if (fit.turned)
            ctm = fz_concat(ctm, fz_make_matrix(0, -1, 1, 0, 0, float(width * fit.scale)));
        const double placedWidth = (fit.turned ? height : width) * fit.scale;
        const double placedHeight = (fit.turned ? width : height) * fit.scale;
        ctm = fz_concat(ctm,
                        fit.centred
                            ? fz_translate(float((placement.size.cx - placedWidth) / 2),
                                           float((placement.size.cy - placedHeight) / 2))
                            : fz_translate(float(-placement.offset.x), float(-placement.offset.y)));
        readPage(ctx, p, ctm, placement, fonts, stencils, &transparency, page);
        page->size = {static_cast<LONG>(std::lround(width)),
                      static_cast<LONG>(std::lround(height))};
        page->turned = fit.turned;
        page->scale = fit.scale;
        if (!transparency.parts.empty()) {
            areas = transparentAreas(&transparency, {0, 0, placement.size.cx, placement.size.cy});
            // Each area's picture (unclipped: the page as drawn) where its last part ended, in
            // the order of those parts; the latest first, so that the earlier places stay
            // where they were.
            std::vector<size_t> order(areas.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return transparency.lastPart[a] > transparency.lastPart[b];
            });
            std::vector<size_t> places(areas.size());
            for (size_t i = 0; i < areas.size(); ++i)
                places[i] = transparency.itemsAt[transparency.lastPart[i]];
            hideUnderPictures(areas, &places, page);
            // A shading drawn when its item is drawn draws only what is shown of it.
            for (DlItem& item : page->items)
                if (ShadeOpener* shade = item.openRows.target<ShadeOpener>())
                    shade->shown = item.shown;
            // The pictures are read when drawn (on a banding device, band by band) from one
            // recording of the page.
            std::shared_ptr<fz_display_list> recorded = recordPage(ctx, p, ctm, areas);
            for (size_t i : order) {
                DlItem picture;
                const fz_irect a = areas[i];
                picture.kind = DlItem::kImage;
                picture.width = a.x1 - a.x0;
                picture.height = a.y1 - a.y0;
                picture.dest = {a.x0, a.y0, a.x1, a.y1};
                picture.openRows = [ctx, recorded, a]() -> std::unique_ptr<DlImageRows> {
                    return std::make_unique<PictureRows>(ctx, recorded, a);
                };
                size_t at = places[i];
                page->items.insert(page->items.begin() + static_cast<ptrdiff_t>(at),
                                   std::move(picture));
            }
        }
    }
    fz_always(ctx) {
        objects.Forget(ctx);
        fz_drop_page(ctx, p);
    }
    fz_catch(ctx) {
        *error = "page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx);
        ok = false;
    }
    return ok;
}

constexpr size_t kItemsReserved = 16384;

bool forEachPage(const std::string& path, const DocPlacement& placement,
                 const std::function<bool(const DlPage&)>& onPage, std::string* error,
                 DocPassword* password) {
    std::string input = path;
    std::string temporary;
    if (isPostscript(path)) {
        if (!postscriptToPdf(path, &temporary, error))
            return false;
        input = temporary;
    }
    // The pixmaps MuPDF draws a picture's strip in (of its groups, its masks) are made and let
    // go strip after strip, megabytes each: the allocator keeps what is let go for the next strip
    // instead of handing it back to the system, where each strip's fresh memory cost a page
    // fault every 4 KB (two thirds of the time of a page of forms in transparency groups).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) {
        *error = "no memory for the document reader";
        return false;
    }
    int count = 0;
    bool repaired = false;
    fz_document* doc = openDocument(ctx, input.c_str(), password, &count, &repaired, error);
    bool ok = doc != nullptr;
    DocumentFonts fonts;
    DocumentStencils stencils;
    // The pages share one list of items, reserved at once for many: reserved memory costs
    // nothing until an item is stored in it, where a list that doubles as it grows writes
    // twice the memory it keeps, and on a virtual machine every new 4 KB written costs a fault
    // of tens of microseconds.
    DlPage page;
    page.items.reserve(kItemsReserved);
    for (int i = 0; ok && i < count; ++i) {
        page.Clear();
        ok = runPage(ctx, doc, i, placement, &fonts, &stencils, &page, error);
        page.repaired = repaired;
        if (ok && !onPage(page))
            ok = false;
    }
    // Images kept to be read when drawn are let go while their reader lives.
    page.Clear();
    for (auto& [font, data] : fonts.byFont)
        fz_drop_font(ctx, font);
    stencils.Clear(ctx);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (!temporary.empty())
        unlink(temporary.c_str());
    return ok;
}

} // namespace

extern "C" __attribute__((visibility("default"))) DocPageLoop QorvDocumentPageLoop() {
    return &forEachPage;
}
