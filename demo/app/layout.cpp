// The dialog's layout in dialog units: read back from where the dialog manager placed the
// template's controls, and placed again in a font made for another resolution when the dialog
// moves to a monitor of another DPI.
#include "demo.h"

// A control of the template and its rectangle in dialog units.
struct PlacedControl {
    HWND control;
    RECT units; // left, top, width, height
};

struct Layout {
    PlacedControl controls[64];
    int count;
    SIZE base;        // the dialog base units the controls now lie at: pixels per 4 x 8 units
    SIZE clientUnits; // the client area the controls need, in dialog units
    int dpi;          // the resolution they lie at
    int templateDpi;  // the resolution of the dialog manager's font
    HFONT font;       // the font of a layout at another resolution than the template's, or null
    LOGFONTA logFont; // the dialog manager's font
};
static Layout gLayout;

// The base units of the dialog manager's font: what a 4 x 8 rectangle maps to.
static SIZE TemplateBaseUnits(HWND dialog)
{
    RECT r = {0, 0, 4, 8};
    MapDialogRect(dialog, &r);
    SIZE base = {r.right, r.bottom};
    return base;
}

SIZE FontBaseUnits(HWND dialog, HFONT font)
{
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE letters;
    GetTextExtentPoint32A(dc, LETTERS, 52, &letters);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    SIZE base = {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
    return base;
}

static int ToUnits(int pixels, int base, int unitsPerBase)
{
    return MulDiv(pixels, unitsPerBase, base);
}

// A child's rectangle in the dialog's client coordinates; a drop-down list's with its list, as
// the template gives it.
static RECT ChildRect(HWND dialog, HWND child)
{
    RECT r;
    char className[16];
    GetClassNameA(child, className, sizeof className);
    if (!lstrcmpiA(className, "ComboBox"))
        SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&r);
    else
        GetWindowRect(child, &r);
    MapWindowPoints(NULL, dialog, (POINT *)&r, 2);
    return r;
}

// The resolution of a window's monitor where the system has it, the screen's otherwise.
static int DialogDpi(HWND window)
{
    typedef UINT(WINAPI * DpiForWindowProc)(HWND);
    HMODULE user = GetModuleHandleA("user32.dll");
    DpiForWindowProc forWindow =
        user ? (DpiForWindowProc)(void *)GetProcAddress(user, "GetDpiForWindow") : NULL;
    UINT dpi = forWindow ? forWindow(window) : 0;
    if (dpi == 0) {
        HDC screen = GetDC(NULL);
        dpi = (UINT)GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(NULL, screen);
    }
    return dpi ? (int)dpi : 96;
}

// Pixels come back to the units they were made from: the dialog manager rounds units times
// base units over 4 (across) or 8 (down) to the nearest pixel, and a base unit of more than 4
// across and 8 down keeps every step apart.
void RecordLayout(HWND dialog)
{
    gLayout = Layout();
    gLayout.base = TemplateBaseUnits(dialog);
    gLayout.dpi = gLayout.templateDpi = DialogDpi(dialog);
    GetObjectA((HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0), sizeof gLayout.logFont,
               &gLayout.logFont);
    RECT client;
    GetClientRect(dialog, &client);
    gLayout.clientUnits.cx = ToUnits(client.right, gLayout.base.cx, 4);
    gLayout.clientUnits.cy = ToUnits(client.bottom, gLayout.base.cy, 8);
    const int capacity = sizeof gLayout.controls / sizeof gLayout.controls[0];
    for (HWND child = GetWindow(dialog, GW_CHILD); child && gLayout.count < capacity;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r = ChildRect(dialog, child);
        PlacedControl &p = gLayout.controls[gLayout.count++];
        p.control = child;
        p.units.left = ToUnits(r.left, gLayout.base.cx, 4);
        p.units.top = ToUnits(r.top, gLayout.base.cy, 8);
        p.units.right = ToUnits(r.right - r.left, gLayout.base.cx, 4);
        p.units.bottom = ToUnits(r.bottom - r.top, gLayout.base.cy, 8);
    }
}

void ForgetLayout()
{
    if (gLayout.font)
        DeleteObject(gLayout.font);
    gLayout = Layout();
}

int LayoutDpi() { return gLayout.dpi; }

// Dialog units to pixels at the layout's base units, and a control's rectangle in the dialog's
// client coordinates as the layout gives it (a drop-down list's with its list).
static int UnitsToPixelsX(int units) { return MulDiv(units, gLayout.base.cx, 4); }

static int UnitsToPixelsY(int units) { return MulDiv(units, gLayout.base.cy, 8); }

static RECT LayoutRect(HWND control)
{
    RECT r = {0, 0, 0, 0};
    for (int i = 0; i < gLayout.count; i++)
        if (gLayout.controls[i].control == control) {
            const RECT &u = gLayout.controls[i].units;
            r.left = UnitsToPixelsX(u.left);
            r.top = UnitsToPixelsY(u.top);
            r.right = r.left + UnitsToPixelsX(u.right);
            r.bottom = r.top + UnitsToPixelsY(u.bottom);
        }
    return r;
}

// The template's font at a resolution: the dialog manager's own at its resolution, else one
// made from it, of the same points.
static HFONT LayoutFont(HWND dialog, int dpi)
{
    if (gLayout.font)
        DeleteObject(gLayout.font);
    gLayout.font = NULL;
    if (dpi == gLayout.templateDpi)
        return (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
    LOGFONTA lf = gLayout.logFont;
    int points = MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, gLayout.templateDpi);
    lf.lfHeight = -MulDiv(points, dpi, 72);
    gLayout.font = CreateFontIndirectA(&lf);
    return gLayout.font;
}

// The client area grown, where it is short, to hold the layout's units.
static void HoldClientUnits(HWND dialog)
{
    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    int growX = UnitsToPixelsX(gLayout.clientUnits.cx) - client.right;
    int growY = UnitsToPixelsY(gLayout.clientUnits.cy) - client.bottom;
    if (growX > 0 || growY > 0)
        SetWindowPos(dialog, NULL, 0, 0, window.right - window.left + (growX > 0 ? growX : 0),
                     window.bottom - window.top + (growY > 0 ? growY : 0),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GrowDialogTo(HWND dialog, int bottomUnits)
{
    gLayout.clientUnits.cy = bottomUnits;
    HoldClientUnits(dialog);
}

// The controls placed again from their units at the base units of the font for dpi, in that
// font, and the dialog moved to the rectangle the system suggests. The suggestion scales the
// window in proportion, a font does not: where the new font needs more room the client grows
// to the layout's units.
void LayOutAtDpi(HWND dialog, int dpi, const RECT *suggested)
{
    HFONT font = LayoutFont(dialog, dpi);
    gLayout.base =
        dpi == gLayout.templateDpi ? TemplateBaseUnits(dialog) : FontBaseUnits(dialog, font);
    gLayout.dpi = dpi;
    SetWindowPos(dialog, NULL, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    HoldClientUnits(dialog);
    for (int i = 0; i < gLayout.count; i++) {
        HWND control = gLayout.controls[i].control;
        RECT r = LayoutRect(control);
        SendMessageA(control, WM_SETFONT, (WPARAM)font, FALSE);
        SetWindowPos(control, NULL, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(dialog, NULL, TRUE);
}
