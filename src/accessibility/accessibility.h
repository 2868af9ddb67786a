// Screen readers and voice control: the image window and the rulers answer WM_GETOBJECT with
// UI Automation providers, and the changes of the frame and the focus reach them as events.
#pragma once

#include <windows.h>

// WM_GETOBJECT of a component window: its provider, or what DefWindowProcA answers where UI
// Automation is missing.
LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam);
// The frame, its place on the screen or its words changed, for whatever reason.
void AccessibleFrameChanged();
// The image window took the keyboard focus.
void AccessibleFocusChanged();
// Destroy: the providers handed out are cut off, and every later call on them fails.
void DisconnectAccessibility();
