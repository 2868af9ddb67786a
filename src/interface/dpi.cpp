// The display resolution of the host dialog and the label font made for it, kept and deleted
// here alone, and the remaking of the font, the ruler bitmaps and the windows' pixels when it
// changes. The per-window calls are looked up at run time, so the library loads without them.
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

void CreateLabelFont()
{
    // The system's dialog font, in which the host's own controls are written, made smaller. No
    // version test picks SYSTEM_FONT instead: GetVersionExA, given its record's size, succeeds on
    // every system the component runs on, so such a test always chose this font.
    LOGFONTA lf;
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // The stock font is made for the system's resolution; the numbers follow the dialog's.
    gPreview.dpi = DialogDpi();
    HDC screen = GetDC(NULL);
    int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    if (systemDpi > 0 && (UINT)systemDpi != gPreview.dpi)
        lf.lfHeight = MulDiv(lf.lfHeight, (int)gPreview.dpi, systemDpi);
    lf.lfHeight = lf.lfHeight * 11 / 15;
    lf.lfWidth = 0;
    lf.lfWeight = FW_NORMAL;
    gPreview.labelFont = CreateFontIndirectA(&lf);
}

void DeleteLabelFont()
{
    if (!gPreview.labelFont)
        return;
    DeleteObject(gPreview.labelFont);
    gPreview.labelFont = NULL;
}

bool UpdateDialogDpi()
{
    if (!gPreview.labelFont || DialogDpi() == gPreview.dpi)
        return false;
    DeleteLabelFont();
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
