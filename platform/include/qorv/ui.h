// Host side of the stand-in's window system (not Windows surface): the user who acts whenever
// the program waits, what the windows show, and what was painted.
//
// Everything runs on the one thread that created the windows, in order: the program waits
// (an empty message queue in a modal loop, a message box), the user's next action runs, the
// program goes on. A user with nothing more to do closes the innermost modal window as
// Cancel would, so no run ever hangs. Message boxes take the answers scripted through
// qorv/message_box.h first, then the user's, then their default button.
#pragma once

#include "win/winuser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::ui {

struct MessageBoxSeen {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};

struct MenuItemSeen {
    UINT id; // 0 for a separator or a submenu
    std::u16string text;
    bool enabled;
};

struct MenuSeen {
    HWND owner;
    POINT at;
    std::vector<MenuItemSeen> items;
};

class User {
  public:
    virtual ~User() = default;
    // The program waits; `modal` is the innermost modal window (dialog or sheet) or null.
    // False when the user has nothing more to do.
    virtual bool Idle(HWND modal) = 0;
    // A message box is shown: the button the user presses.
    virtual int MessageBox(const MessageBoxSeen& box) = 0;
    // A popup menu is shown: the id of the item the user chooses, 0 for none.
    virtual int Menu(const MenuSeen&) { return 0; }
};

// The user of the process (null: nobody; waits end as cancelled). The caller keeps the object
// alive while it is set.
void SetUser(User* user);
// Runs the user's next action for a wait of the program; the window system calls it. False
// when the user had nothing more to do, so that the wait was ended for him (a held button let
// go, the innermost modal window cancelled).
bool RunIdleUser(HWND modal);
// The answer of a box that nobody expected: Cancel, No, or OK for a box with only OK.
int CancellingAnswer(UINT type);

// Acts of the user on a control, as a pointer and keyboard would. Each refuses (false, with
// the reason) what a person could not do: a control that is hidden, disabled or of another
// class, a group box clicked, a radio button unchecked, an edit that is read-only or text longer
// than it takes, a list's entry it does not have, a position outside a trackbar's range.
bool Click(HWND control, std::string* error);
bool SetCheck(HWND control, bool on, std::string* error);
// `twice`: the entry of a list box is double-clicked.
bool SelectEntry(HWND control, const std::u16string& text, std::string* error, bool twice = false);
bool TypeText(HWND control, const std::u16string& text, std::string* error);
// Scroll bars: the arrows and pages (SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN) or a drag
// of the thumb to a position (SB_THUMBPOSITION); the bar tells its parent. A control with a
// scroll bar of its own shown is told itself.
bool Scroll(HWND bar, int code, int position, std::string* error);
// A trackbar's thumb dragged to a position; a tab of a tab control chosen; a row of a list
// view selected.
bool SlideTo(HWND trackbar, int position, std::string* error);
bool SelectTab(HWND tab, int index, std::string* error);
bool SelectRow(HWND listView, int row, std::string* error);
// A key pressed and released on the focused control (VK_SPACE, VK_UP, VK_DOWN, ...).
bool PressKey(HWND control, WPARAM key, std::string* error);
// The pointer moved onto the control (at its centre): hit testing and a mouse move.
bool PointAt(HWND control, std::string* error);
// Clicks the padlock a program shows beside a locked control: the sibling window that carries
// the control's own window data.
bool ClickPadlock(HWND control, std::string* error);
// A double-click of the right button on the control with the keys `keys` held (MK_CONTROL,
// MK_SHIFT); a control the pointer passes through (a plain static text) leaves it to its parent.
bool RightDoubleClick(HWND control, WPARAM keys, std::string* error);
// The text put on the clipboard and pasted into an edit.
bool Paste(HWND control, const std::u16string& text, std::string* error);
// The left button pressed on a control and held: each wait of the program while it is held
// lets the stand-in's clock run to the next timer; after `milliseconds` it is released.
bool Hold(HWND control, unsigned milliseconds, std::string* error);
bool Holding();
// While held: lets the clock run to the next timer or the release, whichever comes first.
void HoldIdle();
// The sheet's buttons (PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW) and page tabs (by template id).
bool PressSheetButton(HWND sheet, int button, std::string* error);
bool SelectSheetPage(HWND sheet, WORD templateId, std::string* error);
// Pages of a sheet: template ids in the sheet's order, and the window of one (null before
// the user first opened it).
std::vector<WORD> SheetPages(HWND sheet);
HWND SheetPageWindow(HWND sheet, WORD templateId);
HWND SheetCurrentPage(HWND sheet);
bool IsSheet(HWND window);
bool SheetApplyEnabled(HWND sheet);

// What a control shows: "[id] Class: text" with its state; a password edit shows "***".
std::string DescribeControl(HWND control);
// Every control of a dialog or page, one line each.
std::string DescribeDialog(HWND dialog);

// Painting recorded by the device contexts of windows and memory. Lines run from (left, top)
// to (right, bottom); a polygon's points are its text as "x,y x,y ..."; an icon names its
// resource id in the text; Rect is an outlined and filled rectangle.
//
// Every operation draws on a surface: the window, or, for a memory context, the bitmap
// selected into it (`surface`; a window's operations have none). Replayed in order, the log
// gives each bitmap's pixels:
//   Surface  a bitmap is made: `surface`, its size in `rect` (from 0, 0), its first pixels
//            in `dib` (none: black), its bits a pixel in `color`.
//   Bits     a packed device-independent bitmap (`dib`: header, colour table, bits) set at
//            `rect`, its part `sourceRect` (top-down pixel rows) taken. Bits are uncompressed,
//            of 1, 4, 8, 16 (5-5-5), 24 or 32 bits a pixel.
//   Bitmap   a block transfer to `rect` with the raster operation `rop` ("copy" or "stretch"
//            in the text): the source is the bitmap `source` or the window `sourceWindow`
//            (neither for an operation without a source), its part `sourceRect`; `color` is
//            the brush's colour for operations with a pattern.
struct PaintOp {
    enum Kind { Text, Fill, FocusRect, Icon, Rect, Line, Polygon, Bitmap, Bits, Surface } kind;
    HWND window = nullptr;
    RECT rect{};
    std::u16string text;
    // A text put at a point (ExtTextOutW, TextOutW): the cell it takes as drawn, before any clip.
    RECT extent{};
    COLORREF color = 0;
    COLORREF background = 0;
    HGDIOBJ surface = nullptr;
    DWORD rop = 0;
    HGDIOBJ source = nullptr;
    HWND sourceWindow = nullptr;
    RECT sourceRect{};
    std::shared_ptr<const std::vector<BYTE>> dib;
};
const std::vector<PaintOp>& PaintLog();
void ClearPaintLog();
// The screen: true colour (the default) or 256 colours through a palette.
void SetPaletteScreen(bool palette);
bool PaletteScreen();
// Whether visual styles are on (the default).
void SetThemeActive(bool active);

// A screenshot of a top-level window (a sheet showing its current page, a dialog) in the
// classic look: its frame and caption bar, then every shown window from the back to the front,
// each in its standard look and with what the program paints into it. Pixels 0x00RRGGBB, rows
// top first; `client` is where the window's (0, 0) lies in the picture.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    POINT client{};
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool TakeScreenshot(HWND window, Screenshot* shot);
// The same written as a PNG file, or as a PNG's bytes; false with the reason.
bool WriteScreenshot(HWND window, const std::string& path, std::string* error);
bool EncodeScreenshot(HWND window, std::string* png, std::string* error);

// Help requests (WinHelpW) in order: the window, the help file, the command and its data
// (for HELP_WM_HELP and HELP_CONTEXTMENU the control and help id pairs read from it).
struct HelpCall {
    HWND window;
    std::u16string file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> ids;
};
const std::vector<HelpCall>& HelpCalls();
void ClearHelpCalls();

// Moves the stand-in's clock on and delivers the timers that fall due.
void Wait(unsigned milliseconds);
void PostDueTimers();
void UserActed();

// Top-level windows alive now.
std::vector<HWND> TopLevelWindows();
// Destroys every window and clears the queue and the timers (tests between cases).
void ResetWindows();

// A user that runs a small script of actions, one line each:
//   page ID                  bring the sheet page of template ID to the front
//   select CTRL TEXT         choose the entry TEXT of a list or combo box
//   click CTRL               press a button
//   check CTRL on|off        set a check box
//   type CTRL TEXT           type into an edit (its text replaced)
//   ok | cancel | apply      the sheet's (or the dialog's) buttons
//   expect box ID -> ANSWER  the next message box shows string ID; ANSWER ok, cancel, yes, no,
//                            abort, retry, ignore
//   assert CTRL TEXT         the control shows TEXT (or checked, unchecked, enabled,
//                            disabled, hidden, visible)
//   wait MS                  time passes (timers run)
//   scroll CTRL up|down|pageup|pagedown|N   a scroll bar's arrow, page or thumb (to N, within
//                            the bar's range); left, right, pageleft and pageright the same; a
//                            control with a scroll bar of its own (a list whose entries do not
//                            fit) scrolls by it
//   slide CTRL N             a trackbar's thumb to N
//   tab CTRL N               the tab N (from 0) of a tab control
//   row CTRL N               the row N of a list view
//   key CTRL space|up|down|left|right|home|end|enter   a key pressed and released on it
//   point CTRL               the pointer onto the control
//   paste CTRL TEXT          TEXT on the clipboard, pasted into an edit
//   hold CTRL MS             the left button held on the control for MS milliseconds
//   rightdouble CTRL [ctrl] [shift]   a right double-click with those keys held
//   choose ID                the next popup menu: the item ID ("choose none" dismisses it)
//   dump [all]               what every control of the page or dialog (or of every page of
//                            the sheet that was opened) shows
//   shot FILE                a screenshot of the sheet (its current page) or the innermost
//                            dialog written as a PNG file
// Blank lines and lines starting with '#' are skipped. CTRL is a control of the current page
// or the innermost dialog: its id, or its name where the runner names the controls
// (NameControls). Strings of message boxes are looked up by `strings`.
// A step a person could not take fails the script (a control hidden, greyed, read-only or not
// on the window in front, an entry a list lacks, more text than a field takes, an answer a
// message box does not offer); its error names the step's line.
struct ScriptLine {
    size_t number = 0; // the line of the script; 0 for a step its runner added
    std::string text;
};
class ScriptUser : public User {
  public:
    ScriptUser(const std::string& script, std::function<std::u16string(UINT)> strings);
    ScriptUser(std::vector<ScriptLine> lines, std::function<std::u16string(UINT)> strings);
    // The steps of a script, numbered by their lines.
    static std::vector<ScriptLine> Parse(const std::string& script);
    // The names a script may give a control by: the id of a name, false for a name that
    // names no control.
    using ControlNames = std::function<bool(std::string_view name, int* id)>;
    void NameControls(ControlNames names) { names_ = std::move(names); }
    // What a `shot FILE` step does with its picture: the writer is given FILE and the PNG's bytes
    // (false with the reason fails the step); without one the picture is written to FILE.
    using ShotWriter =
        std::function<bool(const std::string& file, const std::string& png, std::string* error)>;
    void WriteShotsWith(ShotWriter writer) { shots_ = std::move(writer); }
    bool Idle(HWND modal) override;
    int MessageBox(const MessageBoxSeen& box) override;
    int Menu(const MenuSeen& menu) override;
    // The window the script plays has closed: a step left could not run, which fails the
    // script naming the first of them.
    void Closed();
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // What `dump` and `assert` steps wrote, and the boxes that were shown.
    const std::string& output() const { return output_; }
    // Lines not yet run.
    size_t remaining() const { return lines_.size() - next_; }
    // The window the script acts on now: the innermost dialog, or the current page of the
    // innermost sheet.
    static HWND Target(HWND modal);

  private:
    bool Fail(const std::string& why);
    // Fails naming the step `index` ("line N: \"STEP\": why").
    bool FailAt(size_t index, const std::string& why);
    bool Step(HWND modal, size_t index);
    std::vector<ScriptLine> lines_;
    size_t next_ = 0;
    size_t ran_ = SIZE_MAX; // the step run last; SIZE_MAX before the first
    std::function<std::u16string(UINT)> strings_;
    ControlNames names_;
    ShotWriter shots_;
    std::string error_;
    std::string output_;
};

} // namespace qorv::ui
