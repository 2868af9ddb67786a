// The display resolution of the host dialog and the remaking of the label font, the ruler
// bitmaps and the windows' pixels when it changes. The per-window calls are looked up at run
// time, so the library still loads on systems without them.
#include "interface/dpi.h"
#include "geometry/rounding.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

typedef UINT(WINAPI *DpiForWindowProc)(HWND);
typedef int(WINAPI *MetricsForDpiProc)(int, UINT);

FARPROC User32Proc(const char *name)
{
    HMODULE user = GetModuleHandleA("user32.dll");
    return user ? GetProcAddress(user, name) : NULL;
}

UINT DialogDpi()
{
    HWND dialog = gPreview.setup.dialog;
    DpiForWindowProc forWindow = (DpiForWindowProc)(void *)User32Proc("GetDpiForWindow");
    UINT dpi = forWindow && dialog ? forWindow(dialog) : 0;
    if (dpi == 0) {
        HDC dc = GetDC(dialog);
        dpi = (UINT)GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(dialog, dc);
    }
    return dpi ? dpi : BASE_DPI;
}

int ScaleByDpi(int pixels)
{
    UINT dpi = gPreview.dpi ? gPreview.dpi : BASE_DPI;
    return RoundToInt((double)pixels * dpi / BASE_DPI);
}

int SystemMetricAtDpi(int index)
{
    MetricsForDpiProc forDpi = (MetricsForDpiProc)(void *)User32Proc("GetSystemMetricsForDpi");
    if (forDpi && gPreview.dpi)
        return forDpi(index, gPreview.dpi);
    return GetSystemMetrics(index);
}

bool UpdateDialogDpi()
{
    if (!gPreview.labelFont || DialogDpi() == gPreview.dpi)
        return false;
    DeleteObject(gPreview.labelFont);
    gPreview.labelFont = NULL;
    CreateLabelFont();
    return true;
}

void OnDpiChanged()
{
    if (!UpdateDialogDpi())
        return;
    RefreshRulers();
    if (gPreview.imageWnd)
        InvalidateRect(gPreview.imageWnd, NULL, FALSE);
}
