// The window procedure of the preview image window: the ants timer, the cursor choice, the
// scroll messages, the zoom clicks, and the mouse handed to frame editing in frame-edit mode.
#include "image_window/image_window.h"
#include "image_window/keys.h"

#include <windowsx.h>

#include "accessibility/accessibility.h"
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "interface/child_windows.h"
#include "interface/dpi.h"
#include "state/preview_state.h"

static bool MouseFree() { return (gPreview.setup.flags & PF_MOUSE_IGNORE_MASK) == 0; }
static bool FrameEdit() { return (gPreview.setup.flags & PF_FRAME_EDIT) != 0; }
static bool ZoomTool() { return (gPreview.setup.flags & PF_ZOOM_TOOL) != 0; }

void RepaintImageWindow()
{
    if (!gPreview.imageWnd)
        return;
    InvalidateRect(gPreview.imageWnd, NULL, FALSE);
    UpdateWindow(gPreview.imageWnd);
}

static LRESULT OnCreate(HWND window)
{
    gPreview.imageWnd = window;
    SetTimer(window, ANTS_TIMER_ID, ANTS_PERIOD_MS, NULL);
    return 0;
}

static LRESULT OnDestroy(HWND window)
{
    ForgetDrag();
    KillTimer(window, ANTS_TIMER_ID);
    return 0;
}

// A repaint under the rubber band (a host call from inside a drag's notification, a window
// passing over) paints over its XOR lines, and the next erase would draw them instead: the
// whole window is painted, and the band drawn on it again.
static LRESULT OnPaint(HWND window)
{
    bool band = BandShown();
    if (band)
        InvalidateRect(window, NULL, FALSE);
    PaintImageWindow(window);
    if (band)
        DrawBand(window, &gPreview.bandRect);
    return 0;
}

static LRESULT OnEnable(HWND window, BOOL enabled)
{
    if (enabled)
        SetTimer(window, ANTS_TIMER_ID, ANTS_PERIOD_MS, NULL);
    else
        KillTimer(window, ANTS_TIMER_ID);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
    return 0;
}

static void SetArrowCursor()
{
    HCURSOR arrow = gPreview.setup.arrowCursor;
    SetCursor(arrow ? arrow : LoadCursorA(NULL, IDC_ARROW));
}

// The zoom cursor over the client area in zoom-tool mode; otherwise the arrow over the strip
// beside a shown scroll bar, and no cursor elsewhere, so frame editing's shape stays.
static LRESULT OnSetCursor()
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(gPreview.imageWnd, &p);
    RECT area;
    GetClientRect(gPreview.imageWnd, &area);
    if (ZoomTool()) {
        if (PtInRect(&area, p))
            SetCursor(gPreview.setup.zoomCursor);
        else
            SetArrowCursor();
        return TRUE;
    }
    if (gPreview.hScrollMax == 0 && gPreview.vScrollMax == 0)
        return TRUE;
    area = WithoutShownBars(area);
    if (!PtInRect(&area, p))
        SetArrowCursor();
    return TRUE;
}

static LRESULT OnTimer(HWND window, WPARAM id)
{
    if (id == ANTS_TIMER_ID &&
        (gPreview.setup.flags & (PF_HIDE_FRAME | PF_DISABLED | PF_FROZEN)) == 0)
        AntsTick(window);
    return 0;
}

bool ZoomStep(bool inward)
{
    WORD zoom = gPreview.setup.zoom;
    if (inward ? zoom >= gPreview.setup.maxZoom : zoom <= 1)
        return false;
    HCURSOR previous = SetCursor(LoadCursorA(NULL, IDC_WAIT));
    gPreview.setup.zoom = inward ? zoom + 1 : zoom - 1;
    ApplyZoom();
    SetCursor(previous);
    return true;
}

// One step per click, inward or outward, dropped when a button, Shift or Ctrl was down.
static void ZoomClick(WPARAM keys, bool inward)
{
    gPreview.buttonDown = false;
    if (keys == 0)
        ZoomStep(inward);
}

static LRESULT OnMouseMove(HWND window, int x, int y)
{
    if (MouseFree() && FrameEdit())
        TrackDrag(window, x, y);
    return 0;
}

static LRESULT OnLeftDown(HWND window, int x, int y)
{
    if (!TakeFocusOnPress(window) || !MouseFree())
        return 0;
    // With neither mode a press arms nothing: it would swallow the first frame-edit press.
    if (FrameEdit())
        BeginDrag(window, x, y);
    else if (ZoomTool())
        gPreview.buttonDown = true;
    return 0;
}

static LRESULT OnLeftUp(HWND window, WPARAM keys)
{
    if (!MouseFree())
        return 0;
    if (FrameEdit())
        EndDrag(window);
    else if (ZoomTool() && gPreview.buttonDown)
        ZoomClick(keys, true);
    return 0;
}

// The system cancels modes such as a capture when it shows a dialog or message box: a held
// press ends as at its release, its band committed, and an armed zoom click zooms in. The
// message's wParam, 0 when the system sends it, stands for the keys a release would carry.
static LRESULT OnCancelMode(HWND window, WPARAM keys) { return OnLeftUp(window, keys); }

// The capture went elsewhere during a press (a pop-up, a message box took it): the release
// will not come here, so the press ends as WM_CANCELMODE ends it. A hidden window reports
// nothing: DestroyWindow hides a window before it lets the capture go, and its press goes with
// it.
static LRESULT OnCaptureChanged(HWND window, LPARAM newCapture)
{
    // A press the component is ending itself has let go of buttonDown before the capture.
    if ((HWND)newCapture == window || !gPreview.buttonDown)
        return 0;
    if (IsWindowVisible(window) && MouseFree() && FrameEdit())
        EndDragWithoutCapture(window);
    else
        ForgetDrag(); // a press that cannot end here keeps no pointer clip
    return 0;
}

// The class takes double clicks, so the second of two quick clicks arrives as a double click:
// in frame-edit mode it selects the visible image, in zoom-tool mode it is a press like the
// first, so that two quick clicks zoom two steps.
static LRESULT OnLeftDoubleClick(HWND window, int x, int y)
{
    if (MouseFree() && FrameEdit())
        SelectVisible(window);
    else
        OnLeftDown(window, x, y);
    return 0;
}

static LRESULT OnRightDown(HWND window)
{
    if (TakeFocusOnPress(window) && MouseFree() && ZoomTool())
        gPreview.buttonDown = true;
    return 0;
}

// A right release during a frame-edit press, the only press that captures the mouse, is no
// zoom click: taking buttonDown from that press would leave it without its release.
static LRESULT OnRightUp(WPARAM keys)
{
    if (MouseFree() && ZoomTool() && gPreview.buttonDown && GetCapture() != gPreview.imageWnd)
        ZoomClick(keys, false);
    return 0;
}

LRESULT CALLBACK ImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_DESTROY: return OnDestroy(window);
    case WM_NCDESTROY: return OnDestroy(window);
    case WM_ENABLE: return OnEnable(window, (BOOL)wParam);
    case WM_PAINT: return OnPaint(window);
    case WM_CANCELMODE: return OnCancelMode(window, wParam);
    case WM_SETCURSOR: return OnSetCursor();
    case WM_CAPTURECHANGED: return OnCaptureChanged(window, lParam);
    case WM_TIMER: return OnTimer(window, wParam);
    case WM_HSCROLL: ScrollView(SB_HORZ, wParam); return 0;
    case WM_VSCROLL: ScrollView(SB_VERT, wParam); return 0;
    case WM_MOUSEMOVE: return OnMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_LBUTTONDOWN: return OnLeftDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_LBUTTONUP: return OnLeftUp(window, wParam);
    case WM_LBUTTONDBLCLK:
        return OnLeftDoubleClick(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_RBUTTONDOWN: return OnRightDown(window);
    case WM_RBUTTONDBLCLK: return OnRightDown(window); // the second click of a quick pair
    case WM_RBUTTONUP: return OnRightUp(wParam);
    case WM_DPICHANGED_AFTERPARENT: OnDpiChanged(); return 0;
    case WM_GETOBJECT: return AnswerGetObject(window, wParam, lParam);
    case WM_GETDLGCODE: return OnGetDlgCode(window, wParam, lParam);
    case WM_KEYDOWN: return OnKeyDown(window, wParam, lParam);
    case WM_CHAR: return OnChar(window, wParam, lParam);
    case WM_SETFOCUS:
        AccessibleFocusChanged();
        return OnFocusChanged(window, message, wParam, lParam);
    case WM_KILLFOCUS: return OnFocusChanged(window, message, wParam, lParam);
    case WM_UPDATEUISTATE: return OnUpdateUiState(window, wParam, lParam);
    case WM_SETTINGCHANGE: return OnSettingChange(window, wParam, lParam);
    case WM_SYSCOLORCHANGE: return OnSystemColorsChanged();
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
