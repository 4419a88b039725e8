// GDI drawing into the recording device contexts of windows and memory: brushes, pens and
// fonts selected into a context, rectangles, lines, polygons, text measuring, clipping and
// bitmaps copied between contexts. Every drawing call becomes an operation of the paint log
// (qorv/ui.h).
#pragma once

#include "win/winfont.h"
#include "win/wingdi.h"
#include "win/winuser.h"

#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_GUI_FONT 17
#define PS_SOLID 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COLOR_SCROLLBAR 0
#define COLOR_3DDKSHADOW 21
#define COLOR_BTNSHADOW 16
#define COLOR_BTNHIGHLIGHT 20
#define SM_CXHSCROLL 21
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define RGB(r, g, b)                                                                               \
    static_cast<COLORREF>((static_cast<BYTE>(r)) |                                                 \
                          (static_cast<WORD>(static_cast<BYTE>(g)) << 8) |                         \
                          (static_cast<DWORD>(static_cast<BYTE>(b)) << 16))

#define ERROR_CAN_NOT_COMPLETE 1003L

typedef struct _ABC {
    int abcA;
    UINT abcB;
    int abcC;
} ABC;

extern "C" {
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ WINAPI GetStockObject(int index);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI GetBkMode(HDC dc);
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL WINAPI LineTo(HDC dc, int x, int y);
BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx);
// Text extents of the stand-in's one font: 7 pixels a character (a double-byte one 14), 16
// pixels high.
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                   DWORD rop);
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                       int sWidth, int sHeight, DWORD rop);
BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                       HBRUSH flicker, UINT flags);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
BOOL WINAPI GetCursorPos(POINT* point);
BOOL WINAPI SetCursorPos(int x, int y);
HWND WINAPI WindowFromPoint(POINT point);
BOOL WINAPI WaitMessage();
BOOL WINAPI OffsetRect(RECT* rect, int dx, int dy);
BOOL WINAPI InflateRect(RECT* rect, int dx, int dy);
BOOL WINAPI PtInRect(const RECT* rect, POINT point);

// Lines through points and the arc of an ellipse (from the start radial counter-clockwise to the
// end radial; equal radials: the whole ellipse), drawn with the selected pen.
BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                int yEnd);
// A path bracket: StrokePath needs a path ended by EndPath (else ERROR_CAN_NOT_COMPLETE).
BOOL WINAPI BeginPath(HDC dc);
BOOL WINAPI EndPath(HDC dc);
BOOL WINAPI StrokePath(HDC dc);
// The A, B and C widths of the characters first..last in the selected font.
BOOL WINAPI GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
}
