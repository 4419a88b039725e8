// The classic look of the standard controls, drawn from their state into the pixels of their
// paint context (a screenshot): buttons, check and radio boxes, group boxes, static texts,
// pictures and frames, edits, list and combo boxes, scroll bars, trackbars, tabs, tree and list
// views, dialogs and property sheets. Only the pixels see it: the recorded operations stay
// what the controls paint without pixels.
#include "plat_util.h"
#include "window_internal.h"

#include "win/windraw.h"

#include <algorithm>

namespace {

// The low five bits of a static's style are one number, not a set of flags: 0x12 is the etched
// frame, not 0x10 and 0x2 together. PaintStatic masks them out and compares the whole value; the
// bits from 0x80 up are tested one by one.
constexpr DWORD kSsTypeMask = 0x1F;
constexpr DWORD kSsCenter = 0x1, kSsRight = 0x2, kSsBlackRect = 0x4, kSsGrayRect = 0x5,
                kSsWhiteRect = 0x6, kSsBlackFrame = 0x7, kSsGrayFrame = 0x8, kSsWhiteFrame = 0x9,
                kSsSimple = 0xB, kSsLeftNoWrap = 0xC, kSsOwnerDraw = 0xD, kSsEtchedHorz = 0x10,
                kSsEtchedVert = 0x11, kSsEtchedFrame = 0x12, kSsNoPrefix = 0x80,
                kSsCenterImage = 0x200, kSsSunken = 0x1000;
constexpr DWORD kBsLeftText = 0x20, kBsMultiLine = 0x2000;
constexpr DWORD kEsCenter = 0x1, kEsRight = 0x2, kEsReadOnly = 0x800;
constexpr DWORD kWsExClientEdge = 0x200, kWsExStaticEdge = 0x20000;
constexpr DWORD kTbsVert = 0x2, kTbsNoTicks = 0x10;
constexpr DWORD kTvsHasButtons = 0x1, kTvsHasLines = 0x2, kTvsLinesAtRoot = 0x4;
constexpr DWORD kCbsSimple = 0x1;
constexpr int kBox = 13;         // check and radio boxes
// In a multi-line edit this is also the width taken by its vertical scroll bar. PaintEdit and
// EditTextRect must both subtract it, or the lines counted would wrap at another width than the
// lines drawn.
constexpr int kScrollArrow = 17; // a scroll bar's arrows

COLORREF Sys(int index) {
    return GetSysColor(index);
}

// A control counts as disabled when it or an ancestor has WS_DISABLED, so the controls of a
// disabled dialog are greyed without a style of their own. The walk ends at a window without a
// parent or whose parent is not found.
bool Disabled(const Wnd* w) {
    for (const Wnd* p = w; p; p = p->parent ? WinFind(p->parent, false) : nullptr)
        if (p->style & WS_DISABLED)
            return true;
    return false;
}

// A text of the control's font: greyed with a white shadow when the control is disabled.
void Label(const RasterTarget& t, const Wnd* w, const std::u16string& text, RECT r, UINT format) {
    if (Disabled(w)) {
        // The highlight copy goes first, one pixel right and down, so that the grey text drawn
        // next covers it and leaves only a light rim. In the other order the shadow would cut into
        // the letters.
        RECT shadow{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        RasterDrawText(t, w->font, text, &shadow, format, Sys(COLOR_BTNHIGHLIGHT));
        RasterDrawText(t, w->font, text, &r, format, Sys(COLOR_GRAYTEXT));
    } else {
        RasterDrawText(t, w->font, text, &r, format, Sys(COLOR_WINDOWTEXT));
    }
}

// The whole window with its corner moved to 0, 0. Scroll bars are not taken off, so painters of
// controls that have them narrow the result themselves, as PaintTree does and WinPaintClassic does
// for list boxes.
RECT Client(const Wnd* w) {
    return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

// The probe has a capital and a descender, so it stands for a full line. The edit code measures
// the same two letters, which keeps drawing, scrolling and line counts in one unit.
int LineHeight(const Wnd* w) {
    return RasterTextSize(w->font, u"Ag").cy;
}

bool Focused(const Wnd* w) {
    return GetFocus() == w->self;
}

// A small filled triangle: an arrow pointing down, up, left or right inside a box.
void Arrow(const RasterTarget& t, const RECT& box, char direction, COLORREF color) {
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // The half width of the arrow is a quarter of the box's shorter side, at least 2. In a 17 by
    // 17 box at 0, 0 the centre is 8, 8 and k is 4, so a down arrow has its base from 4, 6 to 12,
    // 6 and its tip at 8, 11.
    const int k = std::max<int>(2, std::min(box.right - box.left, box.bottom - box.top) / 4);
    POINT p[3];
    switch (direction) {
    case 'u':
        p[0] = {cx - k, cy + k / 2}, p[1] = {cx + k, cy + k / 2}, p[2] = {cx, cy - k / 2 - 1};
        break;
    case 'l':
        p[0] = {cx + k / 2, cy - k}, p[1] = {cx + k / 2, cy + k}, p[2] = {cx - k / 2 - 1, cy};
        break;
    case 'r':
        p[0] = {cx - k / 2, cy - k}, p[1] = {cx - k / 2, cy + k}, p[2] = {cx + k / 2 + 1, cy};
        break;
    // Down is the fallback, so a direction other than 'u', 'l' or 'r' also ends up here.
    default:
        p[0] = {cx - k, cy - k / 2}, p[1] = {cx + k, cy - k / 2}, p[2] = {cx, cy + k / 2 + 1};
        break;
    }
    RasterPolygon(t, p, 3, &color, &color);
}

// Being disabled changes only the colour of the arrow; the button keeps its raised edge.
void ArrowButton(const RasterTarget& t, const RECT& r, char direction, bool enabled) {
    RasterFill(t, r, Sys(COLOR_BTNFACE));
    RasterEdge(t, r, true);
    Arrow(t, r, direction, enabled ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_GRAYTEXT));
}

void Etched(const RasterTarget& t, const RECT& r) {
    RasterFrame(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, Sys(COLOR_BTNSHADOW));
    RasterFrame(t, RECT{r.left + 1, r.top + 1, r.right, r.bottom}, Sys(COLOR_BTNHIGHLIGHT));
    // The highlight frame, shifted by one pixel, crosses the right and bottom sides of the shadow
    // frame. Drawing the shadow again restores the pixels at the crossings, so the groove has an
    // unbroken dark line.
    RasterFrame(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, Sys(COLOR_BTNSHADOW));
    RasterFill(t, RECT{r.left + 1, r.bottom - 1, r.right, r.bottom}, Sys(COLOR_BTNHIGHLIGHT));
    RasterFill(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom}, Sys(COLOR_BTNHIGHLIGHT));
}

// A field: white (a face colour when disabled or read-only), with a sunken edge.
RECT Field(const RasterTarget& t, const RECT& r, bool grey) {
    // The fill must come before the edge, which lies on the same rectangle. The result is what
    // remains inside the two-pixel edge; callers place text and rows in it and clip to it.
    RasterFill(t, r, grey ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW));
    RasterEdge(t, r, false);
    return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

// Paints by button type, with push buttons as the default case. An owner-drawn button is left
// untouched, even its background, since its owner paints it.
void PaintButton(const RasterTarget& t, Wnd* w) {
    const RECT c = Client(w);
    const DWORD type = w->style & BS_TYPEMASK;
    switch (type) {
    case BS_GROUPBOX: {
        const SIZE text = RasterTextSize(w->font, w->text);
        // The frame starts at half the caption's height so that its top line runs behind the
        // middle of the text: with a 13-pixel caption it lies at row 6. Only lines are drawn, so
        // what is already inside the box stays.
        const int mid = text.cy / 2;
        Etched(t, RECT{c.left, c.top + mid, c.right, c.bottom});
        if (!w->text.empty()) {
            RECT caption{c.left + 8, c.top, c.left + 8 + text.cx + 4, c.top + text.cy};
            // This patch of face colour cuts the gap in the frame's top line, so it must come
            // after Etched and before the text. It is four pixels wider than the caption, and the
            // shift of two that follows leaves two on each side.
            RasterFill(t, caption, Sys(COLOR_BTNFACE));
            caption.left += 2;
            Label(t, w, w->text, caption, DT_SINGLELINE);
        }
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        RasterFill(t, c, Sys(COLOR_BTNFACE));
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        const bool leftText = (w->style & kBsLeftText) != 0;
        // Centres the box in the height of the control: at 20 pixels high the 13-pixel box covers
        // rows 3 to 15.
        const int top = (c.bottom - kBox) / 2;
        const int left = leftText ? c.right - kBox : 0;
        const RECT box{left, top, left + kBox, top + kBox};
        const bool grey = Disabled(w) || w->pressed;
        // The third state has no shape of its own: it is nonzero, so the mark is drawn as for a
        // checked box, but in grey.
        const COLORREF mark = Disabled(w) || w->check == BST_INDETERMINATE ? Sys(COLOR_GRAYTEXT)
                                                                           : Sys(COLOR_WINDOWTEXT);
        if (radio) {
            const COLORREF inside = grey ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
            const COLORREF shadow = Sys(COLOR_BTNSHADOW);
            RasterEllipse(t, RECT{box.left, box.top, box.right - 1, box.bottom - 1}, &inside,
                          &shadow);
            if (w->check) {
                RasterEllipse(t, RECT{box.left + 3, box.top + 3, box.right - 4, box.bottom - 4},
                              &mark, &mark);
            }
        } else {
            Field(t, box, grey);
            if (w->check) {
                // The tick: two strokes three pixels thick.
                for (int d = 0; d < 3; ++d) {
                    // The strokes go from 3, 5 down to 5, 7 and up to 10, 2, counted from the
                    // box's corner, and are repeated one and two pixels lower. The second starts
                    // at the end point of the first, so the tick has no gap at its bend.
                    RasterLine(t, POINT{box.left + 3, box.top + 5 + d},
                               POINT{box.left + 5, box.top + 7 + d}, mark);
                    RasterLine(t, POINT{box.left + 5, box.top + 7 + d},
                               POINT{box.left + 10, box.top + 2 + d}, mark);
                }
            }
        }
        // The text keeps four pixels from the box: it starts at 17, or with the box on the right
        // ends 17 before the right edge.
        RECT text = leftText ? RECT{0, 0, c.right - kBox - 4, c.bottom}
                             : RECT{kBox + 4, 0, c.right, c.bottom};
        const UINT format = (w->style & kBsMultiLine) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
        if (w->style & kBsMultiLine) {
            // DT_VCENTER works only on a single line, so a wrapped text is centred by hand. A draw
            // into an empty target with DT_CALCRECT only measures: a text 26 high in a control 40
            // high starts at 7. A text taller than the control starts at 0, which keeps its first
            // line in view.
            RECT need = text;
            RasterDrawText(RasterTarget{}, w->font, w->text, &need, DT_WORDBREAK | DT_CALCRECT, 0);
            text.top = std::max<LONG>(0, (c.bottom - (need.bottom - need.top)) / 2);
        }
        Label(t, w, w->text, text, format);
        if (Focused(w) && !w->text.empty()) {
            // The focus frame goes round the text and not round the control, so a box without a
            // text shows none.
            const SIZE size = RasterTextSize(w->font, w->text);
            const int y = (c.bottom - size.cy) / 2;
            RasterFocusRect(t,
                            RECT{text.left - 1, y - 1, text.left + size.cx + 2, y + size.cy + 1});
        }
        return;
    }
    case BS_OWNERDRAW:
        return;
    default: {
        RasterFill(t, c, Sys(COLOR_BTNFACE));
        RECT face = c;
        // The default button and the focused one get a dark outer frame. It takes one pixel on
        // each side, and the edge, text and focus frame are then all laid out from the smaller
        // face.
        if (type == BS_DEFPUSHBUTTON || Focused(w)) {
            RasterFrame(t, c, Sys(COLOR_WINDOWTEXT));
            face = RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
        }
        // A pressed button loses its raised edge for a flat shadow frame, and its text moves one
        // pixel right and down to look pushed in.
        if (w->pressed) {
            RasterFrame(t, face, Sys(COLOR_BTNSHADOW));
        } else {
            RasterEdge(t, face, true);
        }
        RECT text{face.left + 2, face.top + 2, face.right - 2, face.bottom - 2};
        if (w->pressed)
            OffsetRect(&text, 1, 1);
        Label(t, w, w->text, text,
              DT_CENTER | ((w->style & kBsMultiLine) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER));
        if (Focused(w))
            RasterFocusRect(t, RECT{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3});
        return;
    }
    }
}

void PaintStatic(const RasterTarget& t, Wnd* w) {
    const RECT c = Client(w);
    const DWORD type = w->style & kSsTypeMask;
    // Plain rectangles and frames in one of three colours.
    struct Plain {
        DWORD type;
        bool frame;
        int color;
    };
    // These six types need only a shape and a system colour. The table holds colour indices, not
    // colours, so each paint asks for the current ones through Sys.
    static const Plain kPlain[] = {
        {kSsBlackRect, false, COLOR_3DDKSHADOW},   {kSsGrayRect, false, COLOR_BTNSHADOW},
        {kSsWhiteRect, false, COLOR_BTNHIGHLIGHT}, {kSsBlackFrame, true, COLOR_3DDKSHADOW},
        {kSsGrayFrame, true, COLOR_BTNSHADOW},     {kSsWhiteFrame, true, COLOR_BTNHIGHLIGHT},
    };
    // The table is searched before the switch, so these types never reach the text code. The
    // conditional chooses between two functions, which requires RasterFrame and RasterFill to take
    // the same parameters.
    for (const Plain& p : kPlain)
        if (p.type == type) {
            (p.frame ? RasterFrame : RasterFill)(t, c, Sys(p.color));
            return;
        }
    switch (type) {
    // A horizontal line uses just the top two rows, dark above light. The rest of a taller control
    // is not painted, and the vertical line below treats its columns the same way.
    case kSsEtchedHorz:
        RasterFill(t, RECT{0, 0, c.right, 1}, Sys(COLOR_BTNSHADOW));
        RasterFill(t, RECT{0, 1, c.right, 2}, Sys(COLOR_BTNHIGHLIGHT));
        return;
    case kSsEtchedVert:
        RasterFill(t, RECT{0, 0, 1, c.bottom}, Sys(COLOR_BTNSHADOW));
        RasterFill(t, RECT{1, 0, 2, c.bottom}, Sys(COLOR_BTNHIGHLIGHT));
        return;
    case kSsEtchedFrame:
        Etched(t, c);
        return;
    case kSsOwnerDraw:
        return;
    case SS_ICON:
    case SS_BITMAP: {
        // The picture's own pixels are the program's to draw; the place it takes is marked.
        RasterFill(t, c, Sys(COLOR_BTNFACE));
        // Only a bitmap static with an image looks for pixels. When there are none the pointer is
        // null and control goes on to the icon mark below.
        if (const RasterImage* image =
                type == SS_BITMAP && w->image ? PlatBitmapImage(w->image) : nullptr) {
            // The bitmap its template names, at the top left or centred.
            const int iw = image->width, ih = image->height;
            const bool centre = (w->style & kSsCenterImage) != 0;
            // A centred picture larger than the control gets a negative corner, so its middle is
            // shown: 40 pixels wide in 100 gives 30, 140 wide gives -20.
            const int x = centre ? (c.right - iw) / 2 : 0, y = centre ? (c.bottom - ih) / 2 : 0;
            RasterBlit(t, RECT{x, y, x + iw, y + ih}, *image, RECT{0, 0, iw, ih}, 0xCC, 0);
            return;
        }
        // An icon static gets a mark, and so does a centred bitmap static without pixels; another
        // bitmap static stays a plain face. The mark is a square of at most 32 pixels, made
        // smaller when the control is narrower or lower.
        if (type == SS_ICON || (w->style & kSsCenterImage)) {
            const int side = std::min<int>({32, c.right, c.bottom});
            const int x = (w->style & kSsCenterImage) ? (c.right - side) / 2 : 0;
            const int y = (w->style & kSsCenterImage) ? (c.bottom - side) / 2 : 0;
            RasterIconMark(t, RECT{x, y, x + side, y + side}, w->id);
        }
        return;
    }
    default:
        break;
    }
    // Reached by the text types and by type numbers that have no case above, which are then drawn
    // as left-aligned wrapped text.
    RasterFill(t, c, Sys(COLOR_BTNFACE));
    RECT text = c;
    if (w->style & kSsSunken) {
        RasterEdge(t, c, false);
        text = RECT{2, 2, c.right - 2, c.bottom - 2};
    }
    // Without kSsNoPrefix the text keeps DrawText's reading of an ampersand as the mark of an
    // underlined letter.
    UINT format = (w->style & kSsNoPrefix) ? DT_NOPREFIX : 0;
    format |= DT_EXPANDTABS;
    if (type == kSsCenter)
        format |= DT_CENTER | DT_WORDBREAK;
    else if (type == kSsRight)
        format |= 0x2 | DT_WORDBREAK; // DT_RIGHT
    else if (type == kSsSimple || type == kSsLeftNoWrap)
        format |= DT_SINGLELINE;
    else
        format |= DT_WORDBREAK;
    // For a text this style means centring in the height. DT_VCENTER needs DT_SINGLELINE, so the
    // word break chosen above is taken out again and the text no longer wraps.
    if (w->style & kSsCenterImage)
        format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
    Label(t, w, w->text, text, format);
}

// Declared ahead because PaintEdit draws its own scroll bar with it.
void PaintScrollBar(const RasterTarget& t, Wnd* w);

void PaintEdit(const RasterTarget& t, Wnd* w) {
    RECT c = Client(w);
    // Read-only greys only the background; the text colour at the end depends on Disabled alone.
    const bool grey = Disabled(w) || (w->style & kEsReadOnly);
    RECT inner = c;
    if ((w->exStyle & (kWsExClientEdge | kWsExStaticEdge)) || (w->style & WS_BORDER))
        inner = Field(t, c, grey);
    else
        RasterFill(t, c, grey ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW));
    // A password is drawn as one mark for each UTF-16 unit, with a black circle when no character
    // is set. The marks are a separate string, so w->text is not changed.
    const std::u16string shown =
        (w->style & ES_PASSWORD)
            ? std::u16string(w->text.size(), w->passwordChar ? w->passwordChar : u'\u25CF')
            : w->text;
    const bool multi = (w->style & ES_MULTILINE) != 0;
    if (multi && (w->style & WS_VSCROLL)) {
        // The vertical scroll bar inside the frame, its thumb at the first line shown.
        const RECT bar{inner.right - kScrollArrow, inner.top, inner.right, inner.bottom};
        inner.right = bar.left;
        // A temporary Wnd carries the bar's state into PaintScrollBar. It is only a holder of
        // values on the stack and its rectangle starts at 0, 0, so the target has to be moved to
        // the bar's place.
        Wnd scroll;
        scroll.rect = RECT{0, 0, bar.right - bar.left, bar.bottom - bar.top};
        scroll.style = SBS_VERT | (w->style & WS_DISABLED);
        scroll.rangeMin = 0;
        // The range counts lines from 0 and the page is the number of lines in view. With 30 lines
        // and 10 in view the range ends at 29, and by the usual scroll bar rule the last position
        // is 29 - 10 + 1 = 20.
        scroll.rangeMax = std::max(0, WinEditLineCount(w) - 1);
        scroll.pageSize = static_cast<UINT>(WinEditVisibleLines(w));
        scroll.pos = w->firstLine;
        // The target is narrowed first, while the bar is still given in the edit's coordinates.
        // Only then is the origin moved, so that 0, 0 of the temporary bar falls on the bar's top
        // left corner.
        const RasterTarget at = RasterNarrow(t, bar);
        RasterTarget moved = at;
        moved.origin.x += bar.left;
        moved.origin.y += bar.top;
        PaintScrollBar(moved, &scroll);
    }
    RECT text{inner.left + 2, inner.top + 1, inner.right - 2, inner.bottom - 1};
    UINT format = DT_NOPREFIX;
    if (multi)
        format |= DT_WORDBREAK;
    else
        format |= DT_SINGLELINE | DT_VCENTER;
    if (w->style & kEsCenter)
        format |= DT_CENTER;
    else if (w->style & kEsRight)
        format |= 0x2;
    // A multi-line edit shows its lines from the first line scrolled to.
    const RasterTarget inside = RasterNarrow(t, text);
    // The text moves up by the lines scrolled past, 39 pixels for three lines of 13, while the
    // clip was taken before the move. In the other order the hidden lines would be drawn over the
    // frame.
    if (multi)
        text.top -= w->firstLine * RasterTextSize(w->font, u"Ag").cy;
    RasterDrawText(inside, w->font, shown, &text, format,
                   Disabled(w) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_WINDOWTEXT));
}

// The text's width and height in a multi-line edit: inside its frame, margins and scroll bar.
RECT EditTextRect(const Wnd* w) {
    RECT c{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if ((w->exStyle & (kWsExClientEdge | kWsExStaticEdge)) || (w->style & WS_BORDER))
        c = RECT{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2};
    if (w->style & WS_VSCROLL)
        c.right -= kScrollArrow;
    return RECT{c.left + 2, c.top + 1, c.right - 2, c.bottom - 1};
}

// The rows of a list box from the first in view, the selected one highlighted.
void PaintListRows(const RasterTarget& t, Wnd* w, const RECT& inner) {
    const int h = WinItemHeight(w);
    const RasterTarget rows = RasterNarrow(t, inner);
    for (size_t i = static_cast<size_t>(std::max(0, w->topIndex)); i < w->entries.size(); ++i) {
        // The row at topIndex lies at the top of the field: with topIndex 5 and rows of 16, row 7
        // starts 32 pixels down. A last row that only partly fits is still drawn, and the narrowed
        // target cuts it off.
        const int top = inner.top + (static_cast<int>(i) - w->topIndex) * h;
        if (top >= inner.bottom)
            break;
        RECT row{inner.left, top, inner.right, top + h};
        // Only cursel is highlighted. Its text keeps the highlight colour even in a disabled
        // control, since that test comes first below.
        const bool selected = static_cast<int>(i) == w->cursel;
        if (selected)
            RasterFill(rows, row, Sys(COLOR_HIGHLIGHT));
        RECT text{row.left + 2, row.top, row.right - 2, row.bottom};
        RasterDrawText(rows, w->font, w->entries[i].text, &text,
                       DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                       selected      ? Sys(COLOR_HIGHLIGHTTEXT)
                       : Disabled(w) ? Sys(COLOR_GRAYTEXT)
                                     : Sys(COLOR_WINDOWTEXT));
    }
}

void PaintCombo(const RasterTarget& t, Wnd* w, bool after) {
    const RECT c = Client(w);
    const bool ownerDraw = (w->style & CBS_OWNERDRAWFIXED) != 0;
    // The low two bits are the kind of combo box. The simple kind has a list that is always open
    // and no arrow button, so the first pass paints all of it and the second has nothing to add.
    if ((w->style & 0x3) == kCbsSimple) {
        if (after)
            return;
        const int field = WinComboFieldHeight(w);
        RECT top = Field(t, RECT{0, 0, c.right, field}, Disabled(w));
        RECT text{top.left + 2, top.top, top.right - 2, top.bottom};
        RasterDrawText(t, w->font, w->text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                       Sys(COLOR_WINDOWTEXT));
        const RECT list = Field(t, RECT{0, field, c.right, c.bottom}, Disabled(w));
        if (!ownerDraw)
            PaintListRows(t, w, list);
        return;
    }
    const int field = WinComboFieldHeight(w);
    const RECT box{0, 0, c.right, field};
    // The button lies inside the two-pixel edge of the field, and the text stops one pixel before
    // it.
    const RECT button{c.right - 2 - kComboButton, 2, c.right - 2, field - 2};
    // An owner-drawn field is painted in two passes: the first lays down the background and
    // returns, the owner draws, and the second comes back with after set to put the edge and the
    // button on top. Any other field runs through to the end in the first pass.
    if (!after) {
        const RECT inner = Field(t, box, Disabled(w));
        if (!ownerDraw) {
            RECT text{inner.left + 2, inner.top, button.left - 1, inner.bottom};
            // Only the drop-down list shows its focus as a highlighted field, since its text is a
            // choice and cannot be edited.
            const bool focused = Focused(w) && (w->style & 0x3) == CBS_DROPDOWNLIST;
            if (focused) {
                RasterFill(t, RECT{text.left - 1, text.top + 1, text.right, text.bottom - 1},
                           Sys(COLOR_HIGHLIGHT));
            }
            RasterDrawText(t, w->font, w->text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                           focused       ? Sys(COLOR_HIGHLIGHTTEXT)
                           : Disabled(w) ? Sys(COLOR_GRAYTEXT)
                                         : Sys(COLOR_WINDOWTEXT));
        }
        // A field no owner draws gets its frame and arrow now: no second pass follows.
        if (ownerDraw)
            return;
    }
    // Over what the owner drew: the frame and the arrow button.
    RasterEdge(t, box, false);
    ArrowButton(t, button, 'd', !Disabled(w));
}

// The track of a scroll bar: the classic dither of the face and highlight colours.
void Track(const RasterTarget& t, const RECT& r) {
    RasterFill(t, r, Sys(COLOR_BTNFACE));
    const COLORREF light = Sys(COLOR_BTNHIGHLIGHT);
    // The start of each row shifts by its distance from r.top, giving a chessboard: columns 0, 2,
    // 4 in the first row and 1, 3, 5 in the second. Counting from the rectangle's own corner ties
    // the pattern to the bar and not to its place in the window.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + ((y - r.top) & 1); x < r.right; x += 2)
            RasterFill(t, RECT{x, y, x + 1, y + 1}, light);
}

// A classic scroll bar in `r`: its arrow buttons at the ends (greyed when the bar is disabled),
// the track between them and the thumb, as long as the page is of the range, where the
// position puts it (none when all of the range is in view, the track has no room for it or
// the bar is disabled).
void PaintBar(const RasterTarget& t, const RECT& r, bool vertical, int min, int max, UINT page,
              int pos, bool enabled, UINT arrowsDisabled) {
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    if (length <= 0 || r.right <= r.left || r.bottom <= r.top)
        return;
    int arrow = 0, at = 0, thumb = 0;
    // Returns the length of an arrow button and the thumb's offset and length. The offset counts
    // from the end of the whole bar, arrow included, as it is added directly to r.top or r.left
    // below.
    WinBarThumb(length, min, max, page, pos, &arrow, &at, &thumb);
    Track(t, r);
    if (vertical) {
        // An arrow is live only when the bar is enabled and its own bit is clear, so one end can
        // be greyed alone.
        ArrowButton(t, RECT{r.left, r.top, r.right, r.top + arrow}, 'u',
                    enabled && !(arrowsDisabled & ESB_DISABLE_LTUP));
        ArrowButton(t, RECT{r.left, r.bottom - arrow, r.right, r.bottom}, 'd',
                    enabled && !(arrowsDisabled & ESB_DISABLE_RTDN));
    } else {
        ArrowButton(t, RECT{r.left, r.top, r.left + arrow, r.bottom}, 'l',
                    enabled && !(arrowsDisabled & ESB_DISABLE_LTUP));
        ArrowButton(t, RECT{r.right - arrow, r.top, r.right, r.bottom}, 'r',
                    enabled && !(arrowsDisabled & ESB_DISABLE_RTDN));
    }
    // The track and arrows are already drawn at this point, so a bar without a thumb still looks
    // complete.
    if (!enabled || thumb == 0)
        return;
    const RECT box = vertical ? RECT{r.left, r.top + at, r.right, r.top + at + thumb}
                              : RECT{r.left + at, r.top, r.left + at + thumb, r.bottom};
    RasterFill(t, box, Sys(COLOR_BTNFACE));
    RasterEdge(t, box, true);
}

void PaintScrollBar(const RasterTarget& t, Wnd* w) {
    PaintBar(t, Client(w), (w->style & SBS_VERT) != 0, w->rangeMin, w->rangeMax, w->pageSize,
             w->pos, !Disabled(w), w->arrowsDisabled);
}

void PaintTrackbar(const RasterTarget& t, Wnd* w) {
    const RECT c = Client(w);
    RasterFill(t, c, Sys(COLOR_BTNFACE));
    const bool vertical = (w->style & kTbsVert) != 0;
    const int length = vertical ? c.bottom : c.right;
    const int thick = vertical ? c.right : c.bottom;
    // The margin leaves room for half of the 11-pixel thumb at both ends of the travel. Across the
    // bar the thumb is at most 21 and stays four pixels short of the control's thickness.
    const int margin = 10, thumbLong = 11, thumbShort = std::min(21, thick - 4);
    const int mid = thick / 2;
    const RECT channel = vertical ? RECT{mid - 2, margin, mid + 2, length - margin}
                                  : RECT{margin, mid - 2, length - margin, mid + 2};
    RasterEdge(t, channel, false);
    // An empty range counts as one step, which keeps the divisions below from dividing by zero.
    const int span = std::max(1, w->rangeMax - w->rangeMin);
    const int travel = length - 2 * margin;
    // The position is held inside the range and the product is taken in 64 bits, since a wide
    // range could overflow an int. With a length of 220, range 0 to 10 and position 3, travel is
    // 200 and at is 10 + 60 = 70, so the thumb covers 65 to 75.
    const int at = margin + static_cast<int>(static_cast<int64_t>(travel) *
                                             std::clamp(w->pos - w->rangeMin, 0, span) / span);
    // One tick for each unit, but none at all when the range is wider than 100. They use the
    // thumb's formula and so line up with its centre.
    if (!(w->style & kTbsNoTicks))
        for (int v = 0; v <= span && span <= 100; ++v) {
            const int p = margin + static_cast<int>(static_cast<int64_t>(travel) * v / span);
            const RECT tick = vertical ? RECT{thick - 4, p, thick - 1, p + 1}
                                       : RECT{p, thick - 4, p + 1, thick - 1};
            RasterFill(t, tick, Sys(COLOR_WINDOWTEXT));
        }
    const RECT thumb = vertical ? RECT{mid - thumbShort / 2, at - thumbLong / 2,
                                       mid + thumbShort / 2 + 1, at + thumbLong / 2 + 1}
                                : RECT{at - thumbLong / 2, mid - thumbShort / 2,
                                       at + thumbLong / 2 + 1, mid + thumbShort / 2 + 1};
    RasterFill(t, thumb, Sys(COLOR_BTNFACE));
    RasterEdge(t, thumb, true);
    if (Focused(w))
        RasterFocusRect(t, c);
}

// One tab: raised on its left, top and right, its title centred.
void Tab(const RasterTarget& t, HGDIOBJ font, const RECT& tab, const std::u16string& title) {
    RasterFill(t, tab, Sys(COLOR_BTNFACE));
    // The top corners are rounded by starting the sides two pixels down and the top line two
    // pixels in, with a single pixel to join them on the left. No line is drawn at the bottom,
    // which lets the chosen tab open into the pane.
    RasterFill(t, RECT{tab.left, tab.top + 2, tab.left + 1, tab.bottom}, Sys(COLOR_BTNHIGHLIGHT));
    RasterFill(t, RECT{tab.left + 2, tab.top, tab.right - 2, tab.top + 1}, Sys(COLOR_BTNHIGHLIGHT));
    RasterFill(t, RECT{tab.left + 1, tab.top + 1, tab.left + 2, tab.top + 2},
               Sys(COLOR_BTNHIGHLIGHT));
    RasterFill(t, RECT{tab.right - 2, tab.top + 1, tab.right - 1, tab.bottom},
               Sys(COLOR_BTNSHADOW));
    RasterFill(t, RECT{tab.right - 1, tab.top + 2, tab.right, tab.bottom}, Sys(COLOR_3DDKSHADOW));
    RECT text = tab;
    RasterDrawText(t, font, title, &text, DT_CENTER | DT_SINGLELINE | DT_VCENTER,
                   Sys(COLOR_WINDOWTEXT));
}

// Tabs along the top of the control, the chosen one raised above the others and two pixels
// wider, over the top edge of the pane's raised frame below them; with the focus, framed.
void PaintTab(const RasterTarget& t, Wnd* w) {
    const RECT area = Client(w);
    const int height = RasterTextSize(w->font, u"Ag").cy + 6;
    RasterFill(t, area, Sys(COLOR_BTNFACE));
    // The pane's edge comes before the tabs because the chosen one has to cover part of its top
    // line.
    RasterEdge(t, RECT{area.left, area.top + height, area.right, area.bottom}, true);
    const int count = static_cast<int>(w->entries.size());
    // The other tabs go first: the chosen one reaches two pixels over its neighbours and would be
    // cut by them if drawn earlier.
    for (int i = 0; i < count; ++i)
        if (i != w->cursel)
            Tab(t, w->font, WinTabItemRect(w, i), w->entries[i].text);
    // A cursel of -1 or past the last entry raises no tab; the test also guards the index into
    // entries.
    if (w->cursel >= 0 && w->cursel < count) {
        const RECT r = WinTabItemRect(w, w->cursel);
        // Two pixels more at the left, top and right, and one at the bottom: 60, 2, 120, 21
        // becomes 58, 0, 122, 22. The extra row at the bottom hides the pane's edge under the tab.
        Tab(t, w->font, RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1},
            w->entries[w->cursel].text);
        if (Focused(w))
            RasterFocusRect(t, RECT{r.left + 1, r.top, r.right - 1, r.bottom - 1});
    }
}

void PaintTree(const RasterTarget& t, Wnd* w) {
    RECT inner = Field(t, Client(w), Disabled(w));
    if (w->bars[SB_VERT].shown)
        inner.right = WinBarRect(w, SB_VERT).left;
    const RasterTarget rows = RasterNarrow(t, inner);
    const int h = WinTreeRowHeight(w), indent = 19;
    const bool lines = (w->style & kTvsHasLines) != 0;
    const bool atRoot = (w->style & kTvsLinesAtRoot) != 0;
    // Parents first, each followed by its children in order.
    std::vector<std::pair<const Wnd::TreeItem*, int>> order;
    // The items are a flat list linked by parent handles, so each call scans the whole list for
    // the children of one parent. Handle 0 stands for the root; an item with that handle would
    // make the recursion endless. There is no test for collapsed items: whatever is reachable from
    // the root gets a row.
    auto walk = [&](auto& self, uintptr_t parent, int depth) -> void {
        for (const Wnd::TreeItem& item : w->tree)
            if (item.parent == parent) {
                order.push_back({&item, depth});
                self(self, item.handle, depth + 1);
            }
    };
    walk(walk, 0, 0);
    // The rows from the first in view.
    order.erase(order.begin(),
                order.begin() +
                    std::clamp<ptrdiff_t>(w->topIndex, 0, static_cast<ptrdiff_t>(order.size())));
    // This one-pixel gap above the first row is the one WinTreeRowsShown subtracts; change both
    // together.
    int y = inner.top + 1;
    for (const auto& entry : order) {
        if (y >= inner.bottom)
            break;
        const Wnd::TreeItem* item = entry.first;
        const int depth = entry.second;
        // Each level moves the text 19 pixels, and lines at the root add one more level for the
        // root's own lines. From the field's left edge a child at depth 1 starts at 3 + 2 * 19 =
        // 41 with them and at 22 without.
        const int x = inner.left + 3 + (depth + (atRoot ? 1 : 0)) * indent;
        const uintptr_t handle = item->handle;
        const bool hasChildren =
            std::any_of(w->tree.begin(), w->tree.end(),
                        [handle](const Wnd::TreeItem& c) { return c.parent == handle; });
        // Dotted lines, one pixel in two: across from the column centre towards the text, and down
        // the full height of the row. Root items have them only with lines at the root.
        if (lines && (depth > 0 || atRoot)) {
            const int cx = x - indent / 2 - 1, cy = y + h / 2;
            for (int d = cx; d < x - 2; d += 2)
                RasterFill(rows, RECT{d, cy, d + 1, cy + 1}, Sys(COLOR_BTNSHADOW));
            for (int d = y; d < y + h; d += 2)
                RasterFill(rows, RECT{cx, d, cx + 1, d + 1}, Sys(COLOR_BTNSHADOW));
        }
        if ((w->style & kTvsHasButtons) && hasChildren) {
            // The same centre as the lines, drawn after them so that the 9 by 9 box hides their
            // crossing. Without lines at the root a root item's centre lies seven pixels left of
            // the field, and the clip removes its box.
            const int cx = x - indent / 2 - 1, cy = y + h / 2;
            const RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
            RasterFill(rows, box, Sys(COLOR_WINDOW));
            RasterFrame(rows, box, Sys(COLOR_BTNSHADOW));
            // The sign is a minus, which fits a tree that shows the children of every item it
            // reaches.
            RasterFill(rows, RECT{cx - 2, cy, cx + 3, cy + 1}, Sys(COLOR_WINDOWTEXT));
        }
        RECT text{x, y, inner.right, y + h};
        RasterDrawText(rows, w->font, item->text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                       Disabled(w) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_WINDOWTEXT));
        y += h;
    }
}

void PaintListView(const RasterTarget& t, Wnd* w, bool after) {
    const RECT c = Client(w);
    if (after) {
        // The second pass only renews the edge, in case the rows drawn by an owner ran over it.
        RasterEdge(t, c, false);
        return;
    }
    const RECT inner = Field(t, c, Disabled(w));
    const RasterTarget view = RasterNarrow(t, inner);
    int top = inner.top;
    // A height of 0 means no header, and the rows then start at the top of the field. The header
    // is drawn before the owner-draw test, so a list with owner-drawn rows has it too.
    if (const int headerHeight = WinListViewHeaderHeight(w)) {
        int x = inner.left;
        for (size_t i = 0; i < w->columnWidths.size(); ++i) {
            const RECT head{x, top, x + w->columnWidths[i], top + headerHeight};
            RasterFill(view, head, Sys(COLOR_BTNFACE));
            RasterEdge(view, head, true);
            RECT text{head.left + 6, head.top, head.right - 4, head.bottom};
            RasterDrawText(view, w->font, i < w->columnTitles.size() ? w->columnTitles[i] : u"",
                           &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, Sys(COLOR_WINDOWTEXT));
            x = head.right;
        }
        top += headerHeight;
    }
    if (w->style & LVS_OWNERDRAWFIXED)
        return;
    const int h = WinItemHeight(w);
    for (size_t row = 0; row < w->entries.size(); ++row) {
        const int y = top + static_cast<int>(row) * h;
        if (y >= inner.bottom)
            break;
        // rowState may be shorter than entries; a row beyond its end counts as not selected.
        const bool selected = row < w->rowState.size() && (w->rowState[row] & LVIS_SELECTED);
        int x = inner.left;
        // A list without columns is treated as having one, as wide as the field, so its entries
        // still show.
        const size_t columns = std::max<size_t>(1, w->columnWidths.size());
        for (size_t col = 0; col < columns; ++col) {
            const int width = col < w->columnWidths.size() ? w->columnWidths[col] : inner.right - x;
            // Column 0 comes from the entry's own text, the others from cells at the same column
            // number, so cells[row][0] is not read. A missing row or cell gives an empty text.
            const std::u16string text =
                col == 0 ? w->entries[row].text
                         : (row < w->cells.size() && col < w->cells[row].size() ? w->cells[row][col]
                                                                                : u"");
            RECT cell{x, y, x + width, y + h};
            // The highlight covers only the first column's text with four pixels on each side: a
            // text 50 wide gets 58. It is filled before the text is drawn over it.
            if (selected && col == 0)
                RasterFill(view,
                           RECT{cell.left, cell.top,
                                cell.left + 4 + RasterTextSize(w->font, text).cx + 4, cell.bottom},
                           Sys(COLOR_HIGHLIGHT));
            RECT area{cell.left + 4, cell.top, cell.right - 2, cell.bottom};
            RasterDrawText(view, w->font, text, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                           selected && col == 0 ? Sys(COLOR_HIGHLIGHTTEXT) : Sys(COLOR_WINDOWTEXT));
            x += width;
        }
    }
}

// The face of a dialog or property sheet (a sheet's tabs are its tab control's).
void PaintDialog(const RasterTarget& t, Wnd* w) {
    RasterFill(t, Client(w), Sys(COLOR_BTNFACE));
}

} // namespace

int WinEditLineCount(const Wnd* w) {
    if (!(w->style & ES_MULTILINE))
        return 1;
    // The text is measured at the width and with the wrapping flags that PaintEdit draws it with,
    // so the count matches the lines seen. A height of 39 with lines of 13 gives 3; an empty text
    // still counts as one line.
    const RECT area = EditTextRect(w);
    RECT need{0, 0, std::max<int>(1, area.right - area.left), 0};
    RasterDrawText(RasterTarget{}, w->font, w->text, &need,
                   DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX, 0);
    return std::max(1, static_cast<int>(need.bottom / RasterTextSize(w->font, u"Ag").cy));
}

int WinEditVisibleLines(const Wnd* w) {
    // Only whole lines count: a text area 94 high holds 7 lines of 13. At least 1 is returned, so
    // the scroll bar's page is never 0.
    const RECT area = EditTextRect(w);
    return std::max(1,
                    static_cast<int>((area.bottom - area.top) / RasterTextSize(w->font, u"Ag").cy));
}

int WinTreeRowHeight(const Wnd* w) {
    // The floor of 16 leaves room for the 9-pixel button box even with a small font.
    return std::max(16, LineHeight(w) + 2);
}

int WinTreeRowsShown(const Wnd* w) {
    // Inside the sunken frame, one pixel above the first row.
    return std::max(1, static_cast<int>((WinClientSize(w).cy - 4 - 1) / WinTreeRowHeight(w)));
}

void WinTreeUpdateBar(Wnd* w) {
    // The bar, shown while some rows are out of view, narrows the rows but not their number.
    const int count = static_cast<int>(w->tree.size()), rows = WinTreeRowsShown(w);
    // Keeps the last page full after items go or the control grows; PaintTree itself only holds
    // topIndex within the number of rows. With 12 items and 5 rows the limit is 7, the same last
    // position the bar reaches from its range of 0 to 11 and page of 5.
    w->topIndex = std::clamp(w->topIndex, 0, std::max(0, count - rows));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(rows);
    si.nPos = w->topIndex;
    SetScrollInfo(w->self, SB_VERT, &si, TRUE);
}

void WinPaintBars(Wnd* w, HDC dc) {
    const RasterTarget t = PaintRasterOf(dc);
    if (!t || !w || (!w->bars[SB_HORZ].shown && !w->bars[SB_VERT].shown))
        return;
    for (int bar : {SB_HORZ, SB_VERT}) {
        const Wnd::Bar& b = w->bars[bar];
        // A bar shown with all of its range in view (kept by SIF_DISABLENOSCROLL) is greyed.
        const bool scrolls =
            b.max > b.min && (b.page == 0 || b.page <= static_cast<UINT>(b.max - b.min));
        if (b.shown)
            PaintBar(t, WinBarRect(w, bar), bar == SB_VERT, b.min, b.max, b.page, b.pos,
                     !Disabled(w) && scrolls, 0);
    }
    // The corner between two bars.
    if (w->bars[SB_HORZ].shown && w->bars[SB_VERT].shown) {
        // The corner takes its columns from the vertical bar and its rows from the horizontal one.
        // Neither bar paints it, so old pixels would stay there.
        const RECT h = WinBarRect(w, SB_HORZ), v = WinBarRect(w, SB_VERT);
        RasterFill(t, RECT{v.left, h.top, v.right, h.bottom}, Sys(COLOR_BTNFACE));
    }
}

// Chooses the painter by class name, ignoring case. The call with after false paints the control;
// the call with after true comes once an owner has drawn, and only list boxes, combo boxes and
// list views act on it. The result is false only when there are no pixels or no window: a class
// unknown to the chain still gives true with nothing drawn.
bool WinPaintClassic(Wnd* w, HDC dc, bool after) {
    const RasterTarget t = PaintRasterOf(dc);
    if (!t || !w)
        return false;
    const std::u16string& c = w->className;
    if (PlatEqualNoCase(c, u"Button")) {
        if (!after)
            PaintButton(t, w);
    } else if (PlatEqualNoCase(c, u"Static")) {
        if (!after)
            PaintStatic(t, w);
    } else if (PlatEqualNoCase(c, u"Edit")) {
        if (!after)
            PaintEdit(t, w);
    } else if (PlatEqualNoCase(c, u"ListBox")) {
        if (!after) {
            // The field takes the whole window; the rows its client area, beside the bars.
            RECT inner = Field(t, Client(w), Disabled(w));
            // The client size counts from the window's corner, so the smaller of the two limits
            // keeps rows off both the sunken edge and the scroll bars.
            const SIZE client = WinClientSize(w);
            inner.right = std::min<LONG>(inner.right, client.cx);
            inner.bottom = std::min<LONG>(inner.bottom, client.cy);
            if (!(w->style & LBS_OWNERDRAWFIXED))
                PaintListRows(t, w, inner);
        } else {
            // Rows drawn by the owner may have covered the edge, so it is drawn again on top
            // without a new fill.
            RasterEdge(t, Client(w), false);
        }
    } else if (PlatEqualNoCase(c, u"ComboBox")) {
        PaintCombo(t, w, after);
    } else if (PlatEqualNoCase(c, u"ScrollBar")) {
        if (!after)
            PaintScrollBar(t, w);
    } else if (PlatEqualNoCase(c, u"msctls_trackbar32")) {
        if (!after)
            PaintTrackbar(t, w);
    } else if (PlatEqualNoCase(c, u"SysTabControl32")) {
        if (!after)
            PaintTab(t, w);
    } else if (PlatEqualNoCase(c, u"SysTreeView32")) {
        if (!after)
            PaintTree(t, w);
    } else if (PlatEqualNoCase(c, u"SysListView32")) {
        // This comes after the class names, so a window with dialog or sheet data that has a
        // standard control's class is painted as that control.
        PaintListView(t, w, after);
    } else if (w->dialog || w->sheet || PlatEqualNoCase(c, u"#32770")) {
        if (!after)
            PaintDialog(t, w);
    }
    return true;
}
