#pragma once
// Painting: invalidation, WM_PAINT with begin and end paint, and the small
// drawing subset the controls need. Coordinates are logical pixels in the
// window's client area; the screen's scale factor is applied underneath, so a
// control never sees device pixels. Text is UTF-8. At the end, what the
// window manager paints into: the surfaces and their contexts.
#include "platform/window/win_types.h"

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // nullptr: the whole client area
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);  // paints the window and its children now if they are invalid
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A context for measuring text (and drawing outside WM_PAINT) with the
// window's font; released with ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// ---- System colours: a quiet grey 3D scheme in the spirit of the old platform.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
COLORREF GetSysColor(int index);
// The desktop's high-contrast setting: black and white, light or dark, with
// the selection in the system's highlight. Setting it paints every window anew.
enum class Palette { Standard, HighContrast, HighContrastInverse };
void SetPalette(Palette palette);
Palette GetPalette();

// ---- Fonts. The system font is a clear sans-serif with full Latin-1 found
// through fontconfig; a dialog with DS_SETFONT asks for its face and size.
HFONT GetSystemFont();
HFONT CreateDialogFont(LPCSTR face, int points);  // falls back to the nearest installed face
// The font's dialog base units: average character width and character height,
// from which dialog units become pixels (x * base_x / 4, y * base_y / 8).
SIZE GetFontBaseUnits(HFONT font);
HFONT SelectFont(HDC hdc, HFONT font);  // returns the font selected before

struct TEXTMETRIC {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmExternalLeading = 0;
};
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size);

// ---- Drawing
void FillRect(HDC hdc, const RECT& rect, COLORREF color);
void FrameRect(HDC hdc, const RECT& rect, COLORREF color);  // one pixel inside the rect
void SetPixel(HDC hdc, int x, int y, COLORREF color);
void DrawLine(HDC hdc, POINT from, POINT to, COLORREF color);  // one pixel wide, end point excluded
void FillEllipse(HDC hdc, const RECT& rect, COLORREF fill);
void FrameEllipse(HDC hdc, const RECT& rect, COLORREF color);

enum class Edge {
  Raised,      // a button face: light top-left, two-step shadow bottom-right
  Sunken,      // an edit field or list box well
  RaisedThin,  // one step each side
  SunkenThin,
  Etched,  // a group frame or a recessed line: shadow then highlight
};
void DrawEdge(HDC hdc, const RECT& rect, Edge edge);
void DrawFocusRect(HDC hdc, const RECT& rect);  // a dotted frame

constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_WORDBREAK = 0x0010;
// With DT_WORDBREAK: a word wider than the line is broken too, after a path
// separator where one lets the line hold some of it, else between characters.
constexpr UINT DT_EDITCONTROL = 0x2000;
// On one line: what does not fit ends in "…" (DT_END_ELLIPSIS), or loses its
// middle to "…", keeping the last path component (DT_PATH_ELLIPSIS).
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
void SetTextColor(HDC hdc, COLORREF color);
// Draws text in the selected font; "&x" underlines x unless DT_NOPREFIX, "&&"
// is a literal "&". count -1: up to the terminating zero. Returns the height.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);
// Draws text with its left edge at x and its top at y, no prefix handling.
void TextOut(HDC hdc, int x, int y, LPCSTR text, int count);

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);  // transparent where the icon is
// Restricts further drawing to rect (client coordinates) until RestoreDC.
void IntersectClipRect(HDC hdc, const RECT& rect);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

// ---- Surfaces and contexts, where the window manager's bookkeeping meets the
// drawing: each top-level window owns a surface in device pixels, and every
// paint context draws into the surface of its window's top-level window,
// shifted to the window's client origin and clipped to what of it may be
// painted.
namespace screen {
struct Frame;
}

namespace paint_device {

struct Surface;

// `scale`: device pixels per logical pixel, whole or not; the image is that
// many times the logical size, rounded.
Surface* CreateSurface(int logical_width, int logical_height, double scale);
void DestroySurface(Surface* surface);
// Keeps the pixels that still fit; new pixels are undefined until painted.
void ResizeSurface(Surface* surface, int logical_width, int logical_height);
screen::Frame SurfaceFrame(Surface* surface);  // flushed, ready for the screen

// origin: the window's client origin in logical surface coordinates; clip:
// the part that may be painted, in the same coordinates.
HDC CreateContext(Surface* surface, POINT origin, const RECT& clip, HFONT font);
// A context that measures text only; drawing into it does nothing.
HDC CreateMeasuringContext(HFONT font);
void DestroyContext(HDC hdc);

}  // namespace paint_device
