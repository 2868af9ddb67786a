// Calls from the component back into the host, and the component's own windows.
#pragma once

#include "kelvo_preview.h"

// HostSetup.notify with the host's context; 0 when the host gave no callback.
int NotifyHost(int code, const RECT *frame);

RECT PlaceholderRect(int controlId);
HWND CreateChildAtPlaceholder(int controlId, const RECT *rect, WNDPROC windowProc,
                              const char *className);
void EnableChildWindows(BOOL enable);
void ShowChildWindows(int command);
BOOL CreateComponent(const HostSetup *setup);
int DestroyComponent();

extern const char IMAGE_WINDOW_CLASS[];
extern const char RULER_X_CLASS[];
extern const char RULER_Y_CLASS[];
