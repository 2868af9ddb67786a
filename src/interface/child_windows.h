// The component's three child windows over the host dialog's placeholder controls: their
// classes, their placing, and enabling and showing them together.
#pragma once

#include <windows.h>

extern const char IMAGE_WINDOW_CLASS[];
extern const char RULER_X_CLASS[];
extern const char RULER_Y_CLASS[];

RECT PlaceholderRect(int controlId);
HWND CreateChildAtPlaceholder(int controlId, const RECT *rect, WNDPROC windowProc,
                              const char *className);
// The placeholders' styles as they were before Create.
void RestorePlaceholders();
void EnableChildWindows(BOOL enable);
void ShowChildWindows(int command);
