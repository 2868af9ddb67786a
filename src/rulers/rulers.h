// The rulers: rendering of a whole-document ruler bitmap per axis, and the two ruler windows
// that show the strip of it matching the visible part of the document.
#pragma once

#include <windows.h>

void CreateLabelFont();
void RenderRuler(HWND rulerWnd, BOOL horizontal, BOOL enabled);

LRESULT CALLBACK RulerXWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RulerYWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintRulerX(HWND window, HDC paintDC);
void PaintRulerY(HWND window, HDC paintDC);
void RefreshRulers();
