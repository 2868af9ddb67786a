// The three child windows laid over the host dialog's placeholder controls: registering their
// classes, placing them in the dialog's order, and enabling and showing them together.
#include "interface/child_windows.h"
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

// A placeholder that paints its interior would paint over the window laid on it: it clips its
// siblings above it from then on, and gets its own style back at Destroy.
static void ClipPlaceholderSiblings(HWND placeholder)
{
    for (int i = 0; i < gPreview.placeholderCount; i++)
        if (gPreview.placeholders[i].window == placeholder)
            return;
    if (gPreview.placeholderCount == 3)
        return;
    LONG_PTR style = GetWindowLongPtrA(placeholder, GWL_STYLE);
    PlaceholderStyle &kept = gPreview.placeholders[gPreview.placeholderCount++];
    kept.window = placeholder;
    kept.hadClipSiblings = (style & WS_CLIPSIBLINGS) != 0;
    if (!kept.hadClipSiblings)
        SetWindowLongPtrA(placeholder, GWL_STYLE, style | WS_CLIPSIBLINGS);
}

// Only a placeholder still in the host's dialog: a handle of a dialog that went may name
// another window by now.
void RestorePlaceholders()
{
    for (int i = 0; i < gPreview.placeholderCount; i++) {
        const PlaceholderStyle &kept = gPreview.placeholders[i];
        if (kept.hadClipSiblings || !IsWindow(kept.window) ||
            GetParent(kept.window) != gPreview.setup.dialog)
            continue;
        LONG_PTR style = GetWindowLongPtrA(kept.window, GWL_STYLE);
        SetWindowLongPtrA(kept.window, GWL_STYLE, style & ~(LONG_PTR)WS_CLIPSIBLINGS);
    }
    gPreview.placeholderCount = 0;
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
    ClipPlaceholderSiblings(placeholder);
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

// The three windows in the order the component acts on them; a handle is null for a window that
// a failed Create never made.
static void ChildWindows(HWND out[3])
{
    out[0] = gPreview.rulerXWnd;
    out[1] = gPreview.rulerYWnd;
    out[2] = gPreview.imageWnd;
}

void EnableChildWindows(BOOL enable)
{
    HWND windows[3];
    ChildWindows(windows);
    for (HWND window : windows)
        if (window)
            EnableWindow(window, enable);
}

void ShowChildWindows(int command)
{
    HWND windows[3];
    ChildWindows(windows);
    for (HWND window : windows)
        if (window)
            ShowWindow(window, command);
}
