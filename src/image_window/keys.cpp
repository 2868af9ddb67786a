// The image window's keyboard, which a host asks for with PF_KEYBOARD: the window becomes a tab
// stop and shows where the focus is; the arrows move and size the frame, the page keys, Home
// and End scroll, + and - zoom, and Esc puts a dragged band away. Without the flag every key
// goes on to DefWindowProcA, as it always did.
#include "image_window/keys.h"

#include "frame/frame.h"
#include "geometry/geometry.h"
#include "image_window/image_window.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

// Ctrl with an arrow moves this many pixels at once.
const int LARGE_STEP_PIXELS = 10;

static bool KeyboardOn() { return (gPreview.setup.flags & PF_KEYBOARD) != 0; }
static bool KeyDown(int key) { return GetKeyState(key) < 0; }

void ApplyKeyboardFlag()
{
    HWND window = gPreview.imageWnd;
    if (!window)
        return;
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    LONG_PTR wanted = KeyboardOn() ? style | WS_TABSTOP : style & ~(LONG_PTR)WS_TABSTOP;
    if (wanted == style)
        return;
    SetWindowLongPtrA(window, GWL_STYLE, wanted);
    if (GetFocus() == window)
        RepaintImageWindow();
}

bool TakeFocusOnPress(HWND window)
{
    if (KeyboardOn() && GetFocus() != window)
        SetFocus(window);
    return gPreview.imageWnd == window;
}

// The system hides focus cues until the keyboard is used, if the user wants it so.
static bool FocusCueShown()
{
    HWND window = gPreview.imageWnd;
    if (!KeyboardOn() || !window || GetFocus() != window)
        return false;
    return (SendMessageA(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

// Just inside the frame, clear of the ants on its outline; around the window's client area
// while the frame is hidden.
void DrawFocusCue(HDC mem, const RECT *update)
{
    if (!FocusCueShown())
        return;
    RECT cue;
    if (gPreview.setup.flags & PF_HIDE_FRAME) {
        GetClientRect(gPreview.imageWnd, &cue);
    } else {
        cue = gPreview.frameWndRect;
        InflateRect(&cue, -1, -1);
    }
    if (cue.right <= cue.left || cue.bottom <= cue.top)
        return;
    OffsetRect(&cue, -update->left, -update->top);
    DrawFocusRect(mem, &cue);
}

// The arrows and the characters + and - are the window's; Tab, Enter and Esc stay the dialog's,
// except Esc while a dragged band is on the screen.
LRESULT OnGetDlgCode(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (!KeyboardOn())
        return DefWindowProcA(window, WM_GETDLGCODE, wParam, lParam);
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    const MSG *msg = (const MSG *)lParam;
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && BandShown())
        code |= DLGC_WANTMESSAGE;
    return code;
}

static void ArrowKey(int bar, int direction)
{
    int pixels = direction * (KeyDown(VK_CONTROL) ? LARGE_STEP_PIXELS : 1);
    NudgeFrame(bar, pixels, KeyDown(VK_SHIFT));
}

// Page Up and Down, Home and End scroll as the vertical bar's page steps and ends do; with
// Ctrl, the horizontal bar's.
static void ScrollKey(WPARAM request)
{
    ScrollView(KeyDown(VK_CONTROL) ? SB_HORZ : SB_VERT, request);
}

LRESULT OnKeyDown(HWND window, WPARAM key, LPARAM lParam)
{
    if (!KeyboardOn())
        return DefWindowProcA(window, WM_KEYDOWN, key, lParam);
    switch (key) {
    case VK_LEFT: ArrowKey(SB_HORZ, -1); return 0;
    case VK_RIGHT: ArrowKey(SB_HORZ, 1); return 0;
    case VK_UP: ArrowKey(SB_VERT, -1); return 0;
    case VK_DOWN: ArrowKey(SB_VERT, 1); return 0;
    case VK_PRIOR: ScrollKey(SB_PAGEUP); return 0;
    case VK_NEXT: ScrollKey(SB_PAGEDOWN); return 0;
    case VK_HOME: ScrollKey(SB_TOP); return 0;
    case VK_END: ScrollKey(SB_BOTTOM); return 0;
    case VK_ESCAPE:
        if (!BandShown())
            break;
        CancelDrag(window);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, WM_KEYDOWN, key, lParam);
}

// The view is centred on the frame at the new zoom, as far as the bars reach.
static void CentreOnFrame(int bar)
{
    const RECT &f = gPreview.setup.frame;
    bool horizontal = bar == SB_HORZ;
    int first = ImagePixelOfDocEdge(horizontal ? f.left : f.top);
    int last = ImagePixelOfDocEdge(horizontal ? f.right : f.bottom);
    int view = ViewPixels(bar);
    int start = (int)(((long long)first + last - view) / 2);
    ScrollIntoView(bar, start, start + view - 1);
}

// + and - zoom as a zoom click does, where a zoom click would be taken, in either mode.
static void ZoomKey(bool inward)
{
    DWORD blocked = PF_MOUSE_IGNORE_MASK | PF_DISABLED;
    if ((gPreview.setup.flags & blocked) || BandShown() || !ZoomStep(inward))
        return;
    // The host may have destroyed the component from inside the zoom's notification.
    if (!gPreview.imageWnd)
        return;
    CentreOnFrame(SB_HORZ);
    CentreOnFrame(SB_VERT);
}

LRESULT OnChar(HWND window, WPARAM character, LPARAM lParam)
{
    if (KeyboardOn() && (character == '+' || character == '-')) {
        ZoomKey(character == '+');
        return 0;
    }
    return DefWindowProcA(window, WM_CHAR, character, lParam);
}

// The cue is painted with the next paint, not at once: the focus moves during a press, and a
// paint calls the host's image service, which may destroy the component.
LRESULT OnFocusChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (KeyboardOn())
        InvalidateRect(window, NULL, FALSE);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT OnUpdateUiState(HWND window, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = DefWindowProcA(window, WM_UPDATEUISTATE, wParam, lParam);
    if (KeyboardOn() && GetFocus() == window)
        RepaintImageWindow();
    return result;
}

// High contrast switched on or off: the rulers render again and the window repaints at once.
LRESULT OnSystemColorsChanged()
{
    RequestRulersRefresh();
    RepaintImageWindow();
    return 0;
}

LRESULT OnSettingChange(HWND window, WPARAM setting, LPARAM lParam)
{
    if (setting == SPI_SETHIGHCONTRAST)
        return OnSystemColorsChanged();
    return DefWindowProcA(window, WM_SETTINGCHANGE, setting, lParam);
}
