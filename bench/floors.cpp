// The benchmark's floors, the bare platform work for the pixels a figure puts on the screen,
// and the platform calls the component is required to make, replayed by the host without it.
#include <algorithm>

#include "bench.h"

HDC gWindowDC; // the image window's, taken before the rounds
ImageHandle *gFloorImage;

void FloorStretch(int)
{
    DibImage *dib = gFloorImage->dib;
    StretchDIBits(gWindowDC, 0, 0, dib->width, dib->height, 0, 0, dib->width, dib->height,
                  dib->bits, (const BITMAPINFO *)&dib->header, DIB_RGB_COLORS, SRCCOPY);
}

// The preview's pixels that a full repaint shows: the client area's worth at the scroll offset.
ImageHandle *VisiblePixels(int sx, int sy)
{
    RECT client;
    GetClientRect(gImageWnd, &client);
    SIZE size;
    gTable->GetImageSize(&size);
    ImageHandle *preview = PreviewOfSize(size);
    RECT region = {sx, sy, std::min<LONG>(sx + client.right, size.cx),
                   std::min<LONG>(sy + client.bottom, size.cy)};
    ImageHandle *image = NewImage(region.right - region.left, region.bottom - region.top,
                                  (size_t)DibRowBytes(region.right - region.left, 24) *
                                      (region.bottom - region.top));
    RenderRegion(preview, &region, image->dib);
    return image;
}

RECT gBand;
HPEN gOuterPen, gInnerPen;

static void Outline(HDC dc, int l, int t, int r, int b)
{
    MoveToEx(dc, l, t, NULL);
    LineTo(dc, r, t);
    LineTo(dc, r, b);
    LineTo(dc, l, b);
    LineTo(dc, l, t);
}

void FloorBand(int)
{
    HDC dc = GetDC(gImageWnd);
    int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldPen = SelectObject(dc, gOuterPen);
    Outline(dc, gBand.left, gBand.top, gBand.right, gBand.bottom);
    SelectObject(dc, gInnerPen);
    Outline(dc, gBand.left + 1, gBand.top + 1, gBand.right - 1, gBand.bottom - 1);
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
    ReleaseDC(gImageWnd, dc);
}

static void ReplayOutline(HDC dc, COLORREF color, int l, int t, int r, int b)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Outline(dc, l, t, r, b);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

static void ReplayBand(const RECT &b)
{
    RECT client;
    GetClientRect(gImageWnd, &client);
    HDC dc = GetDC(gImageWnd);
    int oldRop = SetROP2(dc, R2_XORPEN);
    ReplayOutline(dc, RGB(255, 0, 255), b.left, b.top, b.right, b.bottom);
    ReplayOutline(dc, RGB(255, 0, 0), b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    SetROP2(dc, oldRop);
    ReleaseDC(gImageWnd, dc);
}

// The calls the component must make for one move of a drag: the drag cursor set again, the band
// erased and drawn at its new place, each time on a window DC with its two pens made for it.
HCURSOR gDragCursor;

void ReplayDragMove(int)
{
    SetCursor(gDragCursor);
    ReplayBand(gBand);
    ReplayBand(gBand);
}

RECT gAnts;
HDC gAntsMemDC;   // the floor's memory context
DWORD *gAntsBits; // its 32-bit top-down DIB section, of the frame's size
static HDC gAntsWindowDC;
static int gAntsStep; // the dash pattern's place, 0 .. 7, one further each tick

typedef void (*PutPixel)(int x, int y, COLORREF color);

// The component's walk over a w x h outline, clockwise from the top-left corner, in dashes of
// four white and four black pixels; the right-hand corners are visited twice.
static void WalkAnts(int w, int h, PutPixel put)
{
    gAntsStep = (gAntsStep + 1) & 7;
    int count = 3 - (gAntsStep & 3), phase = gAntsStep >> 2;
    int x = 0, y = 0;
    for (int leg = 0; leg < 4; leg++) {
        int n = leg == 0 ? w : leg == 1 ? h : leg == 2 ? w - 1 : h - 1;
        if (leg == 1)
            x = w - 1, y = 0;
        if (leg == 2)
            x = w - 1, y = h - 1;
        if (leg == 3)
            x = 0, y = h - 1;
        for (int i = 0; i < n; i++) {
            put(x, y, phase ? RGB(0, 0, 0) : RGB(255, 255, 255));
            if (count == 0) {
                count = 3;
                phase ^= 1;
            } else {
                count--;
            }
            x += leg == 0 ? 1 : leg == 2 ? -1 : 0;
            y += leg == 1 ? 1 : leg == 3 ? -1 : 0;
        }
    }
}

static void PutIntoBitmap(int x, int y, COLORREF color)
{
    gAntsBits[y * (gAnts.right - gAnts.left) + x] = color;
}

// The ants' pixels written into the memory bitmap along the same walk, then its four edges
// blitted to the window.
void FloorAnts(int)
{
    HDC dc = GetDC(gImageWnd);
    int w = gAnts.right - gAnts.left;
    int h = gAnts.bottom - gAnts.top;
    WalkAnts(w, h, PutIntoBitmap);
    BitBlt(dc, gAnts.left, gAnts.top, w, 1, gAntsMemDC, 0, 0, SRCCOPY);
    BitBlt(dc, gAnts.left, gAnts.bottom - 1, w, 1, gAntsMemDC, 0, h - 1, SRCCOPY);
    BitBlt(dc, gAnts.left, gAnts.top, 1, h, gAntsMemDC, 0, 0, SRCCOPY);
    BitBlt(dc, gAnts.right - 1, gAnts.top, 1, h, gAntsMemDC, w - 1, 0, SRCCOPY);
    ReleaseDC(gImageWnd, dc);
}

// The zoom click's floor: the visible pixels of the image window and of both rulers, each put
// on its window once.
HDC gRulerXDC, gRulerYDC, gRulerXMem, gRulerYMem;
SIZE gRulerXSize, gRulerYSize;

void FloorZoom(int i)
{
    FloorStretch(i);
    BitBlt(gRulerXDC, 0, 0, gRulerXSize.cx, gRulerXSize.cy, gRulerXMem, 0, 0, SRCCOPY);
    BitBlt(gRulerYDC, 0, 0, gRulerYSize.cx, gRulerYSize.cy, gRulerYMem, 0, 0, SRCCOPY);
}

// A bitmap of the ruler window's size, selected into a new memory context; returns the
// context's own bitmap, to be put back.
HGDIOBJ MakeStrip(HDC *mem, HBITMAP *bitmap, HWND window, SIZE *size)
{
    RECT client;
    GetClientRect(window, &client);
    size->cx = client.right;
    size->cy = client.bottom;
    HDC screen = GetDC(NULL);
    *bitmap = CreateCompatibleBitmap(screen, size->cx, size->cy);
    ReleaseDC(NULL, screen);
    *mem = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(*mem, *bitmap);
    RECT all = {0, 0, size->cx, size->cy};
    FillRect(*mem, &all, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    return old;
}

// The GDI calls of one repaint of the image window, for the pixels in gFloorImage: a memory
// bitmap of the update rectangle, the background, the preview unscaled, one BitBlt. It stands
// in for the component's own painting while the window is subclassed, so that BeginPaint and
// EndPaint, and the update rectangle, are the same.
static void PaintLikeTheComponent(HDC window, const RECT *u)
{
    int uw = u->right - u->left;
    int uh = u->bottom - u->top;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, uw, uh);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
    RECT all = {0, 0, uw, uh};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    int oldMode = SetStretchBltMode(mem, HALFTONE);
    DibImage *dib = gFloorImage->dib;
    StretchDIBits(mem, 0, 0, dib->width, dib->height, 0, 0, dib->width, dib->height, dib->bits,
                  (const BITMAPINFO *)&dib->header, DIB_RGB_COLORS, SRCCOPY);
    BitBlt(window, u->left, u->top, uw, uh, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    SetStretchBltMode(mem, oldMode);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
}

static WNDPROC gComponentProc;

static LRESULT CALLBACK ReplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return CallWindowProcA(gComponentProc, window, message, wParam, lParam);
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    PaintLikeTheComponent(ps.hdc, &ps.rcPaint);
    EndPaint(window, &ps);
    return 0;
}

// A full repaint with the image window's painting done by the host in its place.
void ReplayRepaint(int i)
{
    gComponentProc = (WNDPROC)SetWindowLongPtrA(gImageWnd, GWLP_WNDPROC, (LONG_PTR)ReplayWndProc);
    Repaint(i);
    SetWindowLongPtrA(gImageWnd, GWLP_WNDPROC, (LONG_PTR)gComponentProc);
}

static void PutOnWindow(int x, int y, COLORREF color)
{
    SetPixel(gAntsWindowDC, gAnts.left + x, gAnts.top + y, color);
}

// The calls the component must make for one tick: one SetPixel per pixel.
void ReplayAnts(int)
{
    gAntsWindowDC = GetDC(gImageWnd);
    WalkAnts(gAnts.right - gAnts.left, gAnts.bottom - gAnts.top, PutOnWindow);
    ReleaseDC(gImageWnd, gAntsWindowDC);
}

int gBarPosition, gBarMaxH, gBarMaxV;

// The scroll bar moved and redrawn, as every scroll step asks; away from the positions the
// component's own steps take, so that its next step, too, moves the bar.
void ReplayScrollPos(int i) { SetScrollPos(gImageWnd, SB_VERT, gBarPosition + 10 + (i & 1), TRUE); }

// The scroll bars' part of a layout above zoom 1: both hidden, both shown, ranges set.
void ReplayBars(int)
{
    ShowScrollBar(gImageWnd, SB_BOTH, FALSE);
    ShowScrollBar(gImageWnd, SB_BOTH, TRUE);
    SetScrollRange(gImageWnd, SB_HORZ, 0, gBarMaxH, FALSE);
    SetScrollPos(gImageWnd, SB_HORZ, 0, FALSE);
    SetScrollRange(gImageWnd, SB_VERT, 0, gBarMaxV, FALSE);
    SetScrollPos(gImageWnd, SB_VERT, 0, FALSE);
}
