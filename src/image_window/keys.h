// The image window's keyboard under PF_KEYBOARD: the tab stop, the focus and its cue, the keys,
// and the system's colour settings the window follows.
#pragma once

#include <windows.h>

// The window is a tab stop exactly while PF_KEYBOARD is set.
void ApplyKeyboardFlag();
// False when the window is no longer the component's: the focus change let the host run, and it
// may have destroyed the component.
bool TakeFocusOnPress(HWND window);
// The focus rectangle, drawn into a paint's memory context whose origin is update's top-left.
void DrawFocusCue(HDC mem, const RECT *update);

LRESULT OnGetDlgCode(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT OnKeyDown(HWND window, WPARAM key, LPARAM lParam);
LRESULT OnChar(HWND window, WPARAM character, LPARAM lParam);
LRESULT OnFocusChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnUpdateUiState(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT OnSettingChange(HWND window, WPARAM setting, LPARAM lParam);
LRESULT OnSystemColorsChanged();
