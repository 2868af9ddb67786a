// The preview image window: its procedure and its double-buffered painting.
#pragma once

#include <windows.h>

const UINT_PTR ANTS_TIMER_ID = 1301;
const UINT ANTS_PERIOD_MS = 200;

LRESULT CALLBACK ImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintImageWindow(HWND window);
