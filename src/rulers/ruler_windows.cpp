// The horizontal and the vertical ruler window: each shows the strip of its ruler bitmap that
// matches the scrolled view, and renders again on request (WM_USER, 0, 0).
#include "accessibility/accessibility.h"
#include "geometry/geometry.h"
#include "interface/child_windows.h"
#include "interface/dpi.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

static void FillBackground(HWND window, HDC dc, const RECT *area)
{
    HBRUSH background = CreateSolidBrush(RulerColorsFor(IsWindowEnabled(window)).back);
    FillRect(dc, area, background);
    DeleteObject(background);
}

// The columns right of the copied strip, where the view is scrolled to the document's end,
// show the background and the edge line, as the ruler past a short document does: left alone
// they would keep marks from an earlier scroll position.
static void PaintPastTheDocument(HWND window, HDC dc, int left)
{
    RECT rest;
    GetClientRect(window, &rest);
    rest.left = left > 0 ? left : 0;
    if (rest.left >= rest.right)
        return;
    FillBackground(window, dc, &rest);
    rest.top = rest.bottom - 1;
    HBRUSH edge = CreateSolidBrush(RulerColorsFor(IsWindowEnabled(window)).edge);
    FillRect(dc, &rest, edge);
    DeleteObject(edge);
}

void PaintRulerX(HWND window, HDC paintDC)
{
    if (!gPreview.rulerXBitmap)
        return;
    int s = ScrollOffsetPixels(SB_HORZ);
    HDC mem = CreateCompatibleDC(paintDC);
    HGDIOBJ oldBitmap = SelectObject(mem, gPreview.rulerXBitmap);
    BITMAP bm;
    GetObjectA(gPreview.rulerXBitmap, sizeof bm, &bm);
    StretchBlt(paintDC, 0, 0, bm.bmWidth - s, bm.bmHeight, mem, s, 0, bm.bmWidth - s, bm.bmHeight,
               SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
    PaintPastTheDocument(window, paintDC, bm.bmWidth - s);
}

// Composed on the background colour first, so the rows below the document show it.
void PaintRulerY(HWND window, HDC paintDC)
{
    int s = ScrollOffsetPixels(SB_VERT);
    RECT client;
    GetClientRect(window, &client);
    HDC composition = CreateCompatibleDC(paintDC);
    HBITMAP compositionBitmap = CreateCompatibleBitmap(paintDC, client.right, client.bottom);
    HGDIOBJ oldComposition = SelectObject(composition, compositionBitmap);
    FillBackground(window, composition, &client);
    if (gPreview.rulerYBitmap) {
        HDC ruler = CreateCompatibleDC(paintDC);
        HGDIOBJ oldRuler = SelectObject(ruler, gPreview.rulerYBitmap);
        BITMAP bm;
        GetObjectA(gPreview.rulerYBitmap, sizeof bm, &bm);
        StretchBlt(composition, 0, 0, bm.bmWidth, bm.bmHeight - s, ruler, 0, s, bm.bmWidth,
                   bm.bmHeight - s, SRCCOPY);
        SelectObject(ruler, oldRuler);
        DeleteDC(ruler);
    }
    StretchBlt(paintDC, 0, 0, client.right, client.bottom, composition, 0, 0, client.right,
               client.bottom, SRCCOPY);
    SelectObject(composition, oldComposition);
    DeleteObject(compositionBitmap);
    DeleteDC(composition);
}

static void RenderAndRepaint(HWND window, BOOL horizontal, BOOL enabled)
{
    RenderRuler(window, horizontal, enabled);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

static LRESULT OnPaint(HWND window, BOOL horizontal)
{
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    if (horizontal)
        PaintRulerX(window, ps.hdc);
    else
        PaintRulerY(window, ps.hdc);
    EndPaint(window, &ps);
    return 0;
}

static LRESULT OnCreate(HWND window, BOOL horizontal)
{
    (horizontal ? gPreview.rulerXWnd : gPreview.rulerYWnd) = window;
    RenderRuler(window, horizontal, IsWindowEnabled(window));
    return 0;
}

static LRESULT RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            BOOL horizontal)
{
    switch (message) {
    case WM_CREATE: return OnCreate(window, horizontal);
    case WM_ENABLE: PostMessageA(window, WM_USER, 0, 0); return 0;
    case WM_PAINT: return OnPaint(window, horizontal);
    // Not passed on. The class goes in Destroy: it cannot while this window still exists.
    case WM_NCDESTROY: return 0;
    case WM_USER: RenderAndRepaint(window, horizontal, IsWindowEnabled(window)); return 0;
    case WM_DPICHANGED_AFTERPARENT: OnDpiChanged(); return 0;
    case WM_GETOBJECT: return AnswerGetObject(window, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK RulerXWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RulerWndProc(window, message, wParam, lParam, TRUE);
}

LRESULT CALLBACK RulerYWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RulerWndProc(window, message, wParam, lParam, FALSE);
}

// A ruler that a failed Create never made is skipped: a null handle would repaint every window
// on the screen. A ruler keeps the look of its own enabled state.
static void RefreshRuler(HWND window, BOOL horizontal)
{
    if (window)
        RenderRuler(window, horizontal, IsWindowEnabled(window));
}

static void RepaintRuler(HWND window)
{
    if (!window)
        return;
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

void RefreshRulers()
{
    RefreshRuler(gPreview.rulerXWnd, TRUE);
    RefreshRuler(gPreview.rulerYWnd, FALSE);
    RepaintRuler(gPreview.rulerXWnd);
    RepaintRuler(gPreview.rulerYWnd);
}

void RequestRulersRefresh()
{
    if (gPreview.rulerXWnd)
        SendMessageA(gPreview.rulerXWnd, WM_USER, 0, 0);
    if (gPreview.rulerYWnd)
        SendMessageA(gPreview.rulerYWnd, WM_USER, 0, 0);
}
