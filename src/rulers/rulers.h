// The rulers: rendering of a whole-document ruler bitmap per axis, and the two ruler windows
// that show the strip of it matching the visible part of the document.
#pragma once

#include <windows.h>

struct RulerColors {
    COLORREF back;  // the background
    COLORREF edge;  // the line along the image, and a disabled ruler's marks
    COLORREF marks; // ticks and numbers
};
// The ruler's own colours, or at high contrast the system's window, window-text and grey-text.
RulerColors RulerColorsFor(BOOL enabled);

void RenderRuler(HWND rulerWnd, BOOL horizontal, BOOL enabled);

LRESULT CALLBACK RulerXWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RulerYWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintRulerX(HWND window, HDC paintDC);
void PaintRulerY(HWND window, HDC paintDC);
// The two ways both rulers render again and repaint: now, after a zoom click, or by their
// request message (WM_USER, 0, 0), which each ruler window handles itself, after a host call
// that changes what they show. Either way a ruler keeps the look of its own enabled state.
void RefreshRulers();
void RequestRulersRefresh();
