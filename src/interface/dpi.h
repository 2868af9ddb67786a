// The display resolution of the host dialog: the component's pixel sizes follow it, scaled from
// their sizes at 96 dots per inch, and what depends on it is remade when it changes.
#pragma once

#include <windows.h>

#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

const UINT BASE_DPI = 96;

// A USER32 function that older systems lack, looked up by name; null where it is missing.
FARPROC User32Proc(const char *name);

// The dialog's resolution now: GetDpiForWindow where the system has it, otherwise the
// LOGPIXELSY of the dialog's device context.
UINT DialogDpi();
// A size given at 96 dpi, scaled to gPreview.dpi and rounded half up.
int ScaleByDpi(int pixels);
// GetSystemMetrics at gPreview.dpi where the system can say it for a resolution.
int SystemMetricAtDpi(int index);
// Takes the dialog's resolution into gPreview.dpi and makes the label font for it: the system's
// dialog font at that resolution, 11/15 as high.
void CreateLabelFont();
// Deletes the label font, if there is one, and clears its field.
void DeleteLabelFont();
// Takes the dialog's resolution and remakes the label font if it changed; true if it did.
bool UpdateDialogDpi();
// WM_DPICHANGED_AFTERPARENT: the font, the ruler bitmaps and the windows follow the new DPI.
void OnDpiChanged();
