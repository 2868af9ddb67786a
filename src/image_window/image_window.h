// The preview image window: its procedure and its double-buffered painting.
#pragma once

#include <windows.h>

const UINT_PTR ANTS_TIMER_ID = 1301;
const UINT ANTS_PERIOD_MS = 200;

LRESULT CALLBACK ImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintImageWindow(HWND window);
// Repaints the whole image window now. Before Create and after Destroy there is no window, and
// InvalidateRect would take the null handle for every window on the screen.
void RepaintImageWindow();
// One zoom step inward or outward within 1 .. maxZoom, as a zoom click makes it; false when the
// zoom is at that end already.
bool ZoomStep(bool inward);
