// The three child windows laid over the host dialog's placeholder controls: how Create builds
// them and lays out the view, and how Destroy, Enable and Show act on them.
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "image_window/image_window.h"
#include "interface/host_calls.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

const char IMAGE_WINDOW_CLASS[] = "Preview Image Window";
const char RULER_X_CLASS[] = "RulerX Window";
const char RULER_Y_CLASS[] = "RulerY Window";

// A placeholder the dialog lacks gives the empty rectangle, so no window is placed from an
// undefined one.
RECT PlaceholderRect(int controlId)
{
    RECT r = {0, 0, 0, 0};
    HWND placeholder = GetDlgItem(gPreview.setup.dialog, controlId);
    if (!placeholder)
        return r;
    GetWindowRect(placeholder, &r);
    POINT topLeft = {r.left, r.top};
    POINT bottomRight = {r.right, r.bottom};
    ScreenToClient(gPreview.setup.dialog, &topLeft);
    ScreenToClient(gPreview.setup.dialog, &bottomRight);
    r.left = topLeft.x + 2;
    r.top = topLeft.y + 2;
    r.right = bottomRight.x - 2;
    r.bottom = bottomRight.y - 2;
    return r;
}

static void RegisterChildClass(const char *className, WNDPROC windowProc, UINT style)
{
    WNDCLASSA wc = {};
    if (GetClassInfoA(gPreview.moduleInstance, className, &wc))
        return;
    wc.style = style;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = gPreview.moduleInstance;
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
}

// A new child window comes last in the sibling order, under its placeholder: a placeholder
// that paints its interior would paint over it. Placed directly above the placeholder, so the
// dialog's other controls keep their order, and shown only then.
static void ShowAbovePlaceholder(HWND window, HWND placeholder)
{
    HWND above = GetWindow(placeholder, GW_HWNDPREV);
    SetWindowPos(window, above ? above : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

HWND CreateChildAtPlaceholder(int controlId, const RECT *rect, WNDPROC windowProc,
                              const char *className)
{
    bool isImage = controlId == gPreview.setup.imageId;
    HWND placeholder = GetDlgItem(gPreview.setup.dialog, controlId);
    if (!placeholder)
        return NULL;
    RegisterChildClass(className, windowProc, isImage ? CS_DBLCLKS : 0);
    EnableWindow(placeholder, FALSE);
    DWORD style = WS_CHILD | (isImage ? WS_HSCROLL | WS_VSCROLL : 0);
    HWND window =
        CreateWindowExA(0, className, "", style, rect->left, rect->top, rect->right - rect->left,
                        rect->bottom - rect->top, gPreview.setup.dialog, (HMENU)(INT_PTR)controlId,
                        gPreview.moduleInstance, NULL);
    if (!window)
        return NULL;
    if (isImage)
        ShowScrollBar(window, SB_BOTH, FALSE);
    ShowAbovePlaceholder(window, placeholder);
    return window;
}

// A handle still names the component's window only while a window of the component's class
// from this module has it: the host may have destroyed its dialog, and the handle been reused.
static BOOL IsOwnWindow(HWND window, const char *className)
{
    char name[32];
    if (!window || !IsWindow(window))
        return FALSE;
    if (!GetClassNameA(window, name, sizeof name) || lstrcmpA(name, className) != 0)
        return FALSE;
    return (HINSTANCE)GetWindowLongPtrA(window, GWLP_HINSTANCE) == gPreview.moduleInstance;
}

void EnableChildWindows(BOOL enable)
{
    if (gPreview.rulerXWnd)
        EnableWindow(gPreview.rulerXWnd, enable);
    if (gPreview.rulerYWnd)
        EnableWindow(gPreview.rulerYWnd, enable);
    if (gPreview.imageWnd)
        EnableWindow(gPreview.imageWnd, enable);
}

void ShowChildWindows(int command)
{
    if (gPreview.rulerXWnd)
        ShowWindow(gPreview.rulerXWnd, command);
    if (gPreview.rulerYWnd)
        ShowWindow(gPreview.rulerYWnd, command);
    if (gPreview.imageWnd)
        ShowWindow(gPreview.imageWnd, command);
}

BOOL CreateComponent(const HostSetup *setup)
{
    // A Create that failed, or one that no Destroy followed, left its font and windows behind;
    // they would stay for good, the windows in a dialog the component no longer serves.
    if (gPreview.labelFont || gPreview.imageWnd || gPreview.rulerXWnd || gPreview.rulerYWnd)
        DestroyComponent();
    gPreview.setup = *setup;
    CreateLabelFont();
    gPreview.imageWndRect = PlaceholderRect(gPreview.setup.imageId);
    if (!CreateChildAtPlaceholder(gPreview.setup.imageId, &gPreview.imageWndRect, ImageWndProc,
                                  IMAGE_WINDOW_CLASS))
        return FALSE;
    // The image window keeps the size it was created with: the fit, the scroll ranges, the
    // painting and the mouse handling all expect imageWndRect.
    LayoutView();
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
    ShowWindow(gPreview.imageWnd, SW_SHOW);
    RECT rulerX = PlaceholderRect(gPreview.setup.rulerXId);
    if (!CreateChildAtPlaceholder(gPreview.setup.rulerXId, &rulerX, RulerXWndProc, RULER_X_CLASS))
        return FALSE;
    RECT rulerY = PlaceholderRect(gPreview.setup.rulerYId);
    if (!CreateChildAtPlaceholder(gPreview.setup.rulerYId, &rulerY, RulerYWndProc, RULER_Y_CLASS))
        return FALSE;
    gPreview.functionTable.SetFlags(gPreview.setup.flags);
    return TRUE;
}

static void DestroyOwnWindow(HWND *window, const char *className)
{
    if (!*window)
        return;
    if (IsOwnWindow(*window, className))
        DestroyWindow(*window);
    *window = NULL;
}

static BOOL DeleteRulerBitmap(HBITMAP *bitmap)
{
    if (!*bitmap)
        return FALSE;
    BOOL deleted = DeleteObject(*bitmap);
    *bitmap = NULL;
    return deleted;
}

int DestroyComponent()
{
    if (gPreview.labelFont) {
        DeleteObject(gPreview.labelFont);
        gPreview.labelFont = NULL;
    }
    DestroyOwnWindow(&gPreview.rulerXWnd, RULER_X_CLASS);
    DestroyOwnWindow(&gPreview.rulerYWnd, RULER_Y_CLASS);
    DestroyOwnWindow(&gPreview.imageWnd, IMAGE_WINDOW_CLASS);
    // Also when the image window was gone already, or its handle no longer named it.
    ReleasePointerClip();
    // The windows' own attempts fail, since a class cannot go while its window exists; once
    // they are gone, no class is left with a window procedure in a library the host may unload.
    UnregisterClassA(RULER_X_CLASS, gPreview.moduleInstance);
    UnregisterClassA(RULER_Y_CLASS, gPreview.moduleInstance);
    UnregisterClassA(IMAGE_WINDOW_CLASS, gPreview.moduleInstance);
    DeleteRulerBitmap(&gPreview.rulerXBitmap);
    return DeleteRulerBitmap(&gPreview.rulerYBitmap);
}
