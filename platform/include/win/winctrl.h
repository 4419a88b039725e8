// The further standard and common controls of the stand-in's window system: scroll bars,
// trackbars, tab controls, tree views and list views, with the messages, notifications and
// records their callers exchange with them.
#pragma once

#include "win/winuser.h"

// ---- Edits: the messages and styles beyond the basic ones. ----
#define ES_MULTILINE 0x0004L
#define ES_WANTRETURN 0x1000L
#define ES_READONLY 0x0800L
// Scrolls by a number of lines relative to the current view, not to an absolute line;
// EM_GETFIRSTVISIBLELINE gives the starting point for working out the difference.
#define EM_LINESCROLL 0x00B6
#define EM_GETLINECOUNT 0x00BA
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5
#define EN_UPDATE 0x0400

// ---- Scroll bars ("ScrollBar"). ----
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_LINEUP 0
// The horizontal names share the values of the vertical ones, so a scroll code alone does not tell
// the direction; that comes from the message that carries it.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// Covers the four value fields, 0x01 + 0x02 + 0x04 + 0x10 = 0x17. SIF_DISABLENOSCROLL is left out
// because it changes behaviour and selects no field.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
// The ESB values name the arrows to disable, so they combine as bits: 1 | 2 = 3, and 0 leaves both
// arrows enabled.
#define ESB_DISABLE_BOTH 0x0003
#define SB_BOTH 3
#define HTHSCROLL 6
#define HTVSCROLL 7
#define WM_NCLBUTTONDOWN 0x00A1
#define ERROR_NO_SCROLLBARS 1447L

// ---- List boxes: scrolling and the keys that move the selection. ----
#define LBS_DISABLENOSCROLL 0x1000L
#define LB_GETTOPINDEX 0x018E
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_RIGHT 0x27

// The caller fills cbSize and fMask before either call; only the fields chosen by fMask are set or
// fetched. With a page size the highest position is nMax - nPage + 1, so a range of 0 to 99 with a
// page of 10 stops at 90.
typedef struct _SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO;
static_assert(sizeof(SCROLLINFO) == 28);

// ---- Trackbars ("msctls_trackbar32"). ----
#define TRACKBAR_CLASSW u"msctls_trackbar32"
// Numbers from WM_USER up are private to a window class, so these messages have this meaning only
// when sent to a trackbar.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TB_THUMBPOSITION 4

// ---- Tab controls ("SysTabControl32"). ----
#define WC_TABCONTROLW u"SysTabControl32"
#define TCM_GETITEMCOUNT 0x1304
#define TCM_DELETEITEM 0x1308
#define TCM_DELETEALLITEMS 0x1309
#define TCM_GETITEMRECT 0x130A
#define TCM_GETCURSEL 0x130B
#define TCM_SETCURSEL 0x130C
#define TCM_GETITEMW 0x133C
#define TCM_INSERTITEMW 0x133E
#define TCIF_TEXT 0x0001
#define TCIF_PARAM 0x0008
#define TCS_FOCUSNEVER 0x8000
// Notification codes are unsigned, so the subtraction wraps below zero: 0 - 551 gives 4294966745.
#define TCN_SELCHANGE (0U - 551U)
#define TCN_SELCHANGING (0U - 552U)

// mask tells which fields count. cchTextMax matters when text is fetched, as the size of the
// caller's buffer in characters.
typedef struct _TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW;

// ---- Tree views ("SysTreeView32"). ----
#define WC_TREEVIEWW u"SysTreeView32"
QORV_DECLARE_HANDLE(HTREEITEM);
// Sign-extended values used as markers, not as real items: with 64-bit pointers this one is
// 0xFFFFFFFFFFFF0000, and the next two end in 0001 and 0002.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVM_DELETEITEM 0x1101
#define TVM_GETCOUNT 0x1105
#define TVM_GETNEXTITEM 0x110A
#define TVM_INSERTITEMW 0x1132
#define TVM_GETITEMW 0x113E
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVIF_TEXT 0x0001
// The value differs from TCIF_PARAM (0x0008), so the mask bits of one control must not be used
// with another.
#define TVIF_PARAM 0x0004

typedef struct _TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMW;
// hInsertAfter takes a sibling under hParent, or TVI_FIRST or TVI_LAST for either end of the list.
typedef struct _TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
} TVINSERTSTRUCTW;

// ---- List views ("SysListView32"), report view. ----
#define WC_LISTVIEWW u"SysListView32"
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_OWNERDRAWFIXED 0x0400
#define ODT_LISTVIEW 102
#define LVM_GETITEMCOUNT 0x1004
#define LVM_DELETEITEM 0x1008
#define LVM_DELETEALLITEMS 0x1009
// The search begins after the given index, so -1 starts at the first item; -1 as the answer ends
// the loop.
#define LVM_GETNEXTITEM 0x100C
#define LVM_GETCOLUMNWIDTH 0x101D
#define LVM_SETITEMSTATE 0x102B
#define LVM_GETITEMW 0x104B
#define LVM_SETITEMW 0x104C
#define LVM_INSERTITEMW 0x104D
#define LVM_INSERTCOLUMNW 0x1061
#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVNI_ALL 0x0000
#define LVNI_SELECTED 0x0002
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVN_ITEMCHANGED (0U - 101U)

typedef struct _LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMW;
typedef struct _LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
} LVCOLUMNW;
// hdr comes first so that the NMHDR pointer of a notification can be cast to this record. An item
// has just become selected when LVIS_SELECTED is set in uNewState but clear in uOldState.
typedef struct _NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW;

extern "C" {
BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows);
// Answers the previous position, so 0 can be a valid result as well as a failure.
int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int WINAPI GetScrollPos(HWND window, int bar);
// A window's own scroll bars (SB_HORZ, SB_VERT) or a scroll bar control (SB_CTL).
int WINAPI SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL WINAPI GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show);
}
