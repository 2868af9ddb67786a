// The tour's steps, in the order they are taken: what each does to the dialog, as a user would,
// the notifications it must cause and what it checks beyond its screenshot.
#include <cstdlib>
#include <utility>

#include "tour.h"

#include <oleauto.h>

// How far the moves and resizes after the new frame go, from the new frame's size.
static int gStride;

static void Scroll(UINT message, int request, int position = 0)
{
    SendMessageA(gDemo.imageWnd, message, MAKEWPARAM(request, position), 0);
}

// Wheel notches over the middle of the preview, as the system sends them to the window under
// the pointer; the image window's default procedure hands them on to the dialog.
static void Wheel(int notches, WPARAM keys)
{
    RECT r;
    GetClientRect(gDemo.imageWnd, &r);
    POINT p = {r.right / 2, r.bottom / 2};
    ClientToScreen(gDemo.imageWnd, &p);
    for (int i = 0; i < (notches < 0 ? -notches : notches); i++)
        SendMessageA(gDemo.imageWnd, WM_MOUSEWHEEL,
                     MAKEWPARAM(keys, notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA),
                     MAKELPARAM(p.x, p.y));
}

// A key as the dialog's message loop hands it on: through IsDialogMessage, with Ctrl and Shift
// in the thread's key state.
static void Key(WPARAM key, bool ctrl, bool shift, int presses = 1)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    for (int i = 0; i < presses; i++) {
        UINT message = key == '+' || key == '-' ? WM_CHAR : WM_KEYDOWN;
        MSG msg = {GetFocus(), message, key, 1, 0, {0, 0}};
        if (!IsDialogMessageA(gDemo.dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    state[VK_CONTROL] = state[VK_SHIFT] = 0;
    SetKeyboardState(state);
}

// Tab as the dialog manager takes it from the message loop: from the focused control to the next
// group's, Shift with it back.
static HWND TabFrom(HWND focus, bool back)
{
    SetFocus(focus);
    Key(VK_TAB, false, back);
    return GetFocus();
}

static void CheckTabOrder()
{
    HWND frame = GetDlgItem(gDemo.dialog, ID_MODE_FRAME);
    SetFocus(frame);
    HWND next = TabFrom(frame, false), back = TabFrom(next, true);
    Expect(next == GetDlgItem(gDemo.dialog, ID_UNIT_INCH) && back == frame,
           "start: Tab moves from the checked tool to the checked ruler unit (id %d), Shift+Tab "
           "back (id %d)",
           GetDlgCtrlID(next), GetDlgCtrlID(back));
}

static bool Opened()
{
    if (!FinishStep(true))
        return false;
    if (gTour.check) {
        CheckNothingClipped();
        CheckTabOrder();
    }
    return true;
}

static bool ZoomIn()
{
    Click(ID_MODE_ZOOM);
    for (int zoom = 2; zoom <= 3; zoom++) {
        Want(ZoomTo(zoom));
        Mouse(WM_MOUSEMOVE, 170, 150, 0);
        Mouse(WM_LBUTTONDOWN, 170, 150, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 170, 150, 0);
    }
    if (!FinishStep(true))
        return false;
    if (gTour.check)
        StatusMentions("Zoom 3x");
    return true;
}

// The dialog as it was before a change of resolution: every control's rectangle, the window's,
// and what of the view the change must keep.
struct DpiBefore {
    int dpi;
    RECT window;
    std::vector<std::pair<HWND, RECT>> controls;
    int zoom;
    RECT frame;
    POINT scroll;
    SIZE image;
};
static DpiBefore gDpiBefore;

static RECT RectInDialog(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(NULL, gDemo.dialog, (POINT *)&r, 2);
    return r;
}

// The placeholder under the component's image window: the frame static of the image's id.
static HWND ImagePlaceholder()
{
    for (HWND c = GetWindow(gDemo.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == IMAGE_ID && c != gDemo.imageWnd)
            return c;
    return NULL;
}

// A move to a monitor of another resolution, as the system reports it: the new DPI and the
// window's rectangle scaled to it, its top-left corner kept.
static void ChangeDpi(int dpi, const RECT *suggested)
{
    SendMessageA(gDemo.dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)suggested);
}

static int FontHeight(HWND control)
{
    LOGFONTA lf;
    GetObjectA((HFONT)SendMessageA(control, WM_GETFONT, 0, 0), sizeof lf, &lf);
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

// Every control shown lies inside the dialog's client area.
static void ExpectControlsInside(const char *step)
{
    RECT client;
    GetClientRect(gDemo.dialog, &client);
    int outside = 0, shown = 0;
    char first[80] = "";
    for (HWND c = GetWindow(gDemo.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        shown++;
        RECT r = RectInDialog(c), in;
        IntersectRect(&in, &r, &client);
        if (!EqualRect(&in, &r) && outside++ == 0)
            snprintf(first, sizeof first, "; control %d reaches (%ld, %ld)", GetDlgCtrlID(c),
                     r.right, r.bottom);
    }
    Expect(outside == 0, "%s: all %d controls shown lie inside the %ld x %ld client area%s", step,
           shown, client.right, client.bottom, first);
}

// The component's image window lies over its placeholder, inset by the 2 pixels it leaves.
static void ExpectComponentOverPlaceholder(const char *step)
{
    RECT place = RectInDialog(ImagePlaceholder()), image = RectInDialog(gDemo.imageWnd);
    InflateRect(&place, -2, -2);
    Expect(EqualRect(&place, &image) != 0,
           "%s: the image window (%ld, %ld, %ld, %ld) lies over its placeholder inset by 2 "
           "(%ld, %ld, %ld, %ld)",
           step, image.left, image.top, image.right, image.bottom, place.left, place.top,
           place.right, place.bottom);
}

static bool DpiChange()
{
    // Away from the page's corner, so that the part in view has something to keep.
    Scroll(WM_HSCROLL, SB_PAGERIGHT);
    Scroll(WM_VSCROLL, SB_PAGEDOWN);
    DpiBefore &b = gDpiBefore;
    b.dpi = LayoutDpi();
    GetWindowRect(gDemo.dialog, &b.window);
    b.controls.clear();
    for (HWND c = GetWindow(gDemo.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != gDemo.imageWnd && c != gDemo.rulerXWnd && c != gDemo.rulerYWnd)
            b.controls.push_back(std::make_pair(c, RectInDialog(c)));
    b.zoom = CurrentZoom();
    b.frame = gDemo.frame;
    b.scroll = ScrollPosition();
    gDemo.table->GetImageSize(&b.image);
    HWND button = GetDlgItem(gDemo.dialog, ID_MODE_FRAME);
    int fontBefore = FontHeight(button);
    // The base units a layout at another resolution takes follow the dialog manager's rule.
    RECT manager = {0, 0, 4, 8};
    MapDialogRect(gDemo.dialog, &manager);
    SIZE rule = FontBaseUnits(gDemo.dialog, (HFONT)SendMessageA(button, WM_GETFONT, 0, 0));
    int dpi = b.dpi * 2 / 3;
    RECT suggested = {b.window.left, b.window.top,
                      b.window.left + MulDiv(b.window.right - b.window.left, 2, 3),
                      b.window.top + MulDiv(b.window.bottom - b.window.top, 2, 3)};
    ChangeDpi(dpi, &suggested);
    if (!FinishStep(true))
        return false;
    if (!gTour.check)
        return true;
    RECT window;
    GetWindowRect(gDemo.dialog, &window);
    bool atSuggested = window.left == suggested.left && window.top == suggested.top &&
                       window.right >= suggested.right && window.bottom >= suggested.bottom;
    Expect(atSuggested,
           "dpi-change: the dialog lies at the suggested (%ld, %ld, %ld, %ld), grown "
           "where its font needs it: (%ld, %ld, %ld, %ld)",
           suggested.left, suggested.top, suggested.right, suggested.bottom, window.left,
           window.top, window.right, window.bottom);
    ExpectControlsInside("dpi-change");
    Expect(rule.cx == manager.right && rule.cy == manager.bottom,
           "dpi-change: the template's font gives the dialog manager's base units %ld x %ld by "
           "the letters' width and the font's height: %ld x %ld",
           manager.right, manager.bottom, rule.cx, rule.cy);
    int fontAfter = FontHeight(button);
    Expect(LayoutDpi() == dpi && abs(fontAfter * 3 - fontBefore * 2) <= 3,
           "dpi-change: laid out at %d dpi (from %d) in a font %d px high (from %d)", LayoutDpi(),
           b.dpi, fontAfter, fontBefore);
    ExpectComponentOverPlaceholder("dpi-change");
    SIZE image;
    gDemo.table->GetImageSize(&image);
    POINT s = ScrollPosition();
    Expect(CurrentZoom() == b.zoom && EqualRect(&gDemo.frame, &b.frame) && image.cx < b.image.cx &&
               image.cy < b.image.cy && abs(s.x - MulDiv(b.scroll.x, image.cx, b.image.cx)) <= 1 &&
               abs(s.y - MulDiv(b.scroll.y, image.cy, b.image.cy)) <= 1,
           "dpi-change: zoom %d, the frame and the part in view kept: image %ld x %ld (from %ld x "
           "%ld), scrolled to %ld, %ld (from %ld, %ld)",
           CurrentZoom(), image.cx, image.cy, b.image.cx, b.image.cy, s.x, s.y, b.scroll.x,
           b.scroll.y);
    CheckNothingClipped();
    return true;
}

// Back at the resolution of the template every control lies where the dialog manager put it.
static void CheckBackAtFirstDpi()
{
    const DpiBefore &b = gDpiBefore;
    int moved = 0;
    for (const std::pair<HWND, RECT> &c : b.controls) {
        RECT now = RectInDialog(c.first);
        moved += !EqualRect(&now, &c.second);
    }
    RECT window;
    GetWindowRect(gDemo.dialog, &window);
    Expect(moved == 0 && EqualRect(&window, &b.window),
           "dpi-back: at %d dpi again the dialog and all %u controls lie where they were (%d "
           "moved)",
           b.dpi, (unsigned)b.controls.size(), moved);
    ExpectComponentOverPlaceholder("dpi-back");
    ExpectControlsInside("dpi-back");
    POINT s = ScrollPosition();
    Expect(CurrentZoom() == b.zoom && EqualRect(&gDemo.frame, &b.frame) && s.x == b.scroll.x &&
               s.y == b.scroll.y,
           "dpi-back: zoom %d, the frame and the scroll position %ld, %ld as before", CurrentZoom(),
           s.x, s.y);
}

static bool DpiBack()
{
    const DpiBefore &b = gDpiBefore;
    ChangeDpi(b.dpi, &b.window);
    if (!FinishStep(true))
        return false;
    if (gTour.check)
        CheckBackAtFirstDpi();
    // The page's corner again, where the later steps expect the view.
    Scroll(WM_HSCROLL, SB_LEFT);
    Scroll(WM_VSCROLL, SB_TOP);
    return true;
}

static bool ScrollBars()
{
    int hMax = ScrollMax(SB_HORZ), vMax = ScrollMax(SB_VERT);
    int page = hMax / 10 < 5 ? 5 : hMax / 10;
    for (int i = 0; i < 3; i++)
        Scroll(WM_HSCROLL, SB_PAGERIGHT);
    Scroll(WM_HSCROLL, SB_LINELEFT);
    int afterPages = ScrollPosition().x;
    Scroll(WM_HSCROLL, SB_THUMBTRACK, hMax - 40);
    Scroll(WM_HSCROLL, SB_THUMBPOSITION, hMax - 40);
    Scroll(WM_HSCROLL, SB_ENDSCROLL);
    for (int i = 0; i < 3; i++)
        Scroll(WM_VSCROLL, SB_PAGEDOWN);
    Scroll(WM_VSCROLL, SB_BOTTOM);
    if (!FinishStep(false))
        return false;
    if (gTour.check) {
        POINT s = ScrollPosition();
        Expect(afterPages == 3 * page - 1 && s.x == hMax - 40 && s.y == vMax,
               "scroll: three pages right and a line back reach %d (page %d), the thumb %ld of "
               "%d, the bottom %ld of %d",
               afterPages, page, s.x, hMax, s.y, vMax);
    }
    return true;
}

static bool WheelNotches()
{
    POINT beforeWheel = ScrollPosition();
    Wheel(2, 0);
    Wheel(1, MK_SHIFT);
    if (!FinishStep(false))
        return false;
    if (gTour.check) {
        POINT w = ScrollPosition();
        int down = ClientHeight() / 10, across = ClientWidth() / 10;
        Expect(w.y == beforeWheel.y - 2 * down && w.x == beforeWheel.x - across,
               "wheel: two notches move up by 2 x %d to %ld, Shift and a notch left by %d to %ld",
               down, w.y, across, w.x);
        CheckNothingClipped();
    }
    // And back, where the later steps expect the view.
    Wheel(-2, 0);
    Wheel(-1, MK_SHIFT);
    if (gTour.check) {
        POINT back = ScrollPosition();
        Expect(back.x == beforeWheel.x && back.y == beforeWheel.y,
               "wheel: notches the other way come back to %ld, %ld (at %ld, %ld)", beforeWheel.x,
               beforeWheel.y, back.x, back.y);
    }
    return true;
}

static bool NewFrame()
{
    Click(ID_MODE_FRAME);
    // On the test page the target's centre lies at (W - 1.85 in, H - 1.95 in); a bitmap gets
    // its frame in the middle of the view, where the first frame, in its top-left part, is not.
    SIZE image;
    gDemo.table->GetImageSize(&image);
    POINT s = ScrollPosition();
    int viewW = image.cx - s.x < ClientWidth() ? image.cx - s.x : ClientWidth();
    int viewH = image.cy - s.y < ClientHeight() ? image.cy - s.y : ClientHeight();
    POINT centre = {viewW / 2, viewH / 2};
    int half = (int)(0.3 * (viewW < viewH ? viewW : viewH));
    if (gDemo.page != PAGE_BITMAP) {
        centre = PagePoint(gDemo.docWidth / 9600.0 - 1.85, gDemo.docHeight / 9600.0 - 1.95);
        half = (int)(1.1 * FitPixelsPerInch() * CurrentZoom());
    }
    // The later moves and resizes keep to the view: their distances follow the frame's size.
    gStride = half * 5 / 22;
    POINT a = {centre.x - half, centre.y - half}, b = {centre.x + half, centre.y + half};
    RECT drawn = {a.x, a.y, b.x, b.y};
    Want(FrameFromClient(PN_FRAME_SIZING, true, drawn));
    Want(FrameFromClient(PN_FRAME_SET, false, drawn));
    Drag(a, b, 6);
    return FinishStep(true);
}

static bool MoveFrame()
{
    RECT f = ClientFrame();
    POINT p = {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    POINT q = {p.x - 2 * gStride, p.y + gStride};
    RECT moved = f;
    OffsetRect(&moved, q.x - p.x, q.y - p.y);
    Want(FrameFromClient(PN_FRAME_MOVING, true, moved));
    Want(FrameFromClient(PN_FRAME_MOVED, false, moved));
    Drag(p, q, 5);
    return FinishStep(true);
}

static bool ResizeByCorner()
{
    RECT f = ClientFrame();
    POINT p = {f.right - 1, f.bottom - 1};
    POINT q = {p.x + gStride * 4 / 3, p.y + gStride};
    RECT sized = {f.left, f.top, q.x, q.y};
    Want(FrameFromClient(PN_FRAME_SIZING, true, sized));
    Want(FrameFromClient(PN_FRAME_SET, false, sized));
    Drag(p, q, 4);
    return FinishStep(true);
}

static bool ResizeByEdge()
{
    RECT f = ClientFrame();
    POINT p = {f.left + 1, (f.top + f.bottom) / 2};
    POINT q = {p.x - gStride * 8 / 5, p.y + 7};
    RECT sized = f;
    sized.left = q.x;
    Want(FrameFromClient(PN_FRAME_SIZING, true, sized));
    Want(FrameFromClient(PN_FRAME_SET, false, sized));
    Drag(p, q, 4);
    return FinishStep(true);
}

// From the control before the preview in the dialog's order, Tab reaches the preview.
static bool TabToPreview()
{
    HWND from = GetNextDlgTabItem(gDemo.dialog, gDemo.imageWnd, TRUE);
    TabFrom(from, false);
    if (!FinishStep(true))
        return false;
    if (gTour.check)
        Expect(from != gDemo.imageWnd && GetFocus() == gDemo.imageWnd,
               "tab: Tab moves the focus from the control before the preview to the preview");
    return true;
}

// Ctrl+arrows move ten pixels at a time, arrows one; each press reports the moved frame.
static bool KeysMove()
{
    RECT moved = ClientFrame();
    OffsetRect(&moved, -30, 4);
    Want(FrameFromClient(PN_FRAME_MOVED, true, moved));
    Key(VK_LEFT, true, false, 3);
    Key(VK_DOWN, false, false, 4);
    return FinishStep(true);
}

// Shift moves the right and the bottom edge: the frame grows by 12 x 20 pixels.
static bool KeysResize()
{
    RECT sized = ClientFrame();
    sized.right += 12;
    sized.bottom += 20;
    Want(FrameFromClient(PN_FRAME_SET, true, sized));
    Key(VK_RIGHT, false, true, 12);
    Key(VK_DOWN, true, true, 2);
    return FinishStep(true);
}

// + zooms in one step onto the frame; - takes the view back to zoom 3 for the later steps.
static bool KeysZoom()
{
    int zoom = CurrentZoom();
    Want(ZoomTo(zoom + 1));
    Key('+', false, false);
    if (!FinishStep(true))
        return false;
    if (gTour.check) {
        RECT f = ClientFrame();
        POINT c = {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
        Expect(abs(c.x - ClientWidth() / 2) <= 1 && abs(c.y - ClientHeight() / 2) <= 1,
               "zoom key: the frame's centre (%ld, %ld) in the middle of the %d x %d view", c.x,
               c.y, ClientWidth(), ClientHeight());
    }
    Want(ZoomTo(zoom));
    Key('-', false, false);
    return true;
}

// What an assistive program hears of the preview through the system's UI Automation client: the
// image window's name, its type and the help the keys give, written to the log. (Wine 8's client
// reads no pattern properties, so the frame's value text is read in the component's tests.)
static std::string AutomationText(HRESULT(WINAPI *get)(void *, int, VARIANT *), void *node, int id)
{
    VARIANT v;
    VariantInit(&v);
    std::string text;
    if (get(node, id, &v) == S_OK && v.vt == VT_BSTR && v.bstrVal) {
        char narrow[512];
        WideCharToMultiByte(CP_UTF8, 0, v.bstrVal, -1, narrow, sizeof narrow, NULL, NULL);
        text = narrow;
    }
    VariantClear(&v);
    return text;
}

static bool ReadThroughAutomation()
{
    if (!FinishStep(true))
        return false;
    HMODULE core = LoadLibraryA("uiautomationcore.dll");
    typedef HRESULT(WINAPI * FromHandle)(HWND, void **);
    typedef HRESULT(WINAPI * GetProperty)(void *, int, VARIANT *);
    typedef BOOL(WINAPI * Release)(void *);
    FromHandle fromHandle =
        core ? (FromHandle)(void (*)(void))GetProcAddress(core, "UiaNodeFromHandle") : NULL;
    GetProperty get =
        core ? (GetProperty)(void (*)(void))GetProcAddress(core, "UiaGetPropertyValue") : NULL;
    Release release = core ? (Release)(void (*)(void))GetProcAddress(core, "UiaNodeRelease") : NULL;
    void *node = NULL;
    if (!fromHandle || !get || !release || fromHandle(gDemo.imageWnd, &node) != S_OK || !node) {
        Expect(false, "automation: the UI Automation client finds the preview");
        return true;
    }
    const int NAME = 30005, LOCALIZED_TYPE = 30004, HELP_TEXT = 30013;
    std::string name = AutomationText(get, node, NAME);
    std::string type = AutomationText(get, node, LOCALIZED_TYPE);
    std::string help = AutomationText(get, node, HELP_TEXT);
    release(node);
    fprintf(gDemo.log, "automation name \"%s\" type \"%s\" help \"%s\"\n", name.c_str(),
            type.c_str(), help.c_str());
    fflush(gDemo.log);
    if (gTour.check) {
        Expect(name == "Scan preview", "automation: the preview's name is \"%s\"", name.c_str());
        Expect(type == "scan preview", "automation: its type is \"%s\"", type.c_str());
        Expect(!help.empty(), "automation: it tells how the keys work");
    }
    return true;
}

static bool DoubleClickInFrame()
{
    RECT f = ClientFrame();
    POINT p = {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    RECT visible = {0, 0, ClientWidth(), ClientHeight()};
    Want(FrameFromClient(PN_FRAME_MOVED, false, f));
    Want(FrameFromClient(PN_FRAME_SET, false, visible));
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y, 0);
    Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y, 0);
    return FinishStep(true);
}

static bool UnitCentimetres()
{
    Click(ID_UNIT_CM);
    if (!FinishStep(true))
        return false;
    if (gTour.check)
        StatusMentions(" cm, ");
    return true;
}

static bool UnitScanPixels()
{
    Click(ID_UNIT_PIXEL);
    for (int i = 0; i < DPI_CHOICE_COUNT; i++)
        if (DPI_CHOICES[i] == 600)
            ChooseItem(ID_DPI, i);
    if (!FinishStep(true))
        return false;
    if (gTour.check)
        StatusMentions("px at 600 dpi");
    return true;
}

static bool ZoomOut()
{
    Click(ID_MODE_ZOOM);
    for (int zoom = 2; zoom >= 1; zoom--) {
        Want(ZoomTo(zoom));
        Mouse(WM_RBUTTONDOWN, 100, 100, MK_RBUTTON);
        Mouse(WM_RBUTTONUP, 100, 100, 0);
    }
    return FinishStep(true);
}

static bool WholeDocument()
{
    Click(ID_WHOLE_DOCUMENT);
    if (!FinishStep(true))
        return false;
    if (gTour.check) {
        RECT got;
        gDemo.table->GetFrameRect(&got);
        SIZE image;
        gDemo.table->GetImageSize(&image);
        Expect(got.left == 0 && got.top == 0 && got.right == image.cx && got.bottom == image.cy,
               "whole-document: GetFrameRect gives the whole image (%ld, %ld, %ld, %ld) of %ld x "
               "%ld",
               got.left, got.top, got.right, got.bottom, image.cx, image.cy);
    }
    return true;
}

static bool DocumentA4()
{
    SIZE a4 = PageSize(PAGE_A4);
    Expected whole = {PN_FRAME_SET, false, true, {0, 0, a4.cx, a4.cy}, 0, {0, 0}};
    Want(whole);
    ChooseItem(ID_DOCUMENT, PAGE_A4);
    return FinishStep(true);
}

static bool FrameHidden()
{
    Click(ID_HIDE_FRAME);
    return FinishStep(false);
}

static bool Frozen()
{
    Click(ID_HIDE_FRAME);
    Click(ID_MODE_FRAME);
    Settle();
    SendMessageA(gDemo.imageWnd, WM_TIMER, ANTS_TIMER_ID, 0);
    Click(ID_FREEZE);
    POINT from = {40, 40}, to = {200, 260};
    Drag(from, to, 4);
    return FinishStep(false);
}

static bool Disabled()
{
    Click(ID_FREEZE);
    Click(ID_ENABLED);
    if (!FinishStep(false))
        return false;
    if (gTour.check)
        Expect(gDemo.outstandingRegions == 0,
               "disabled: every image region the component took has been given back (%d out)",
               gDemo.outstandingRegions);
    return true;
}

// Each step: its name (its screenshot's too), what it does, its routine, and on a user's bitmap
// other words for what it does, or whether it is left out.
const TourStep TOUR_STEPS[] = {
    {"start", "the dialog as it opens: letter page at zoom 1, frame on the photo, inches", Opened,
     NULL, false},
    {"zoom-in", "zoom tool, two left clicks on the page: zoom 2, then 3", ZoomIn, NULL, false},
    {"dpi-change",
     "a move to a monitor of two thirds the resolution: the dialog laid out again in its font",
     DpiChange, NULL, false},
    {"dpi-back", "and back to the first monitor: every control where it was", DpiBack, NULL, false},
    {"scroll",
     "scroll bars: pages and lines to the right, the thumb near the right end, pages down, then "
     "to the bottom",
     ScrollBars, NULL, false},
    {"wheel", "the wheel over the preview: two notches up, one with Shift to the left",
     WheelNotches, NULL, false},
    {"new-frame", "frame tool, a new frame drawn around the target at the bottom right", NewFrame,
     "frame tool, a new frame drawn in the middle of the view", false},
    {"move", "the new frame moved left and down by its middle", MoveFrame, NULL, false},
    {"corner", "the frame resized by its bottom-right corner, outwards", ResizeByCorner, NULL,
     false},
    {"edge", "the frame resized by its left edge, outwards", ResizeByEdge, NULL, false},
    {"tab", "Tab from the control before the preview: the focus rectangle inside the frame",
     TabToPreview, NULL, false},
    {"keys-move", "the arrow keys: Ctrl+Left three times, Down four times, the frame moves",
     KeysMove, NULL, false},
    {"keys-resize", "Shift+Right twelve times, Shift+Ctrl+Down twice: the frame grows", KeysResize,
     NULL, false},
    {"keys-zoom", "the + key: zoom 4, the view centred on the frame", KeysZoom, NULL, false},
    {"automation", "UI Automation reads the preview's name, type and help", ReadThroughAutomation,
     NULL, false},
    {"double-click", "a double click in the frame: the frame becomes the visible part",
     DoubleClickInFrame, NULL, false},
    {"unit-cm", "ruler unit centimetres", UnitCentimetres, NULL, false},
    {"unit-pixels", "ruler unit scan pixels, at 600 dpi", UnitScanPixels, NULL, false},
    {"zoom-out", "zoom tool, two right clicks: zoom 2, then 1, the whole page", ZoomOut, NULL,
     false},
    {"whole-document", "the Whole document button: the frame covers the page", WholeDocument, NULL,
     false},
    {"a4", "document A4: SetDocument selects the whole new page", DocumentA4, NULL, true},
    {"hide-frame", "Hide the frame: no overlay, no outline", FrameHidden, NULL, false},
    {"frozen", "frame shown again, frame tool, Freeze: a drag across the page does nothing", Frozen,
     NULL, false},
    {"disabled", "Freeze off, Enabled off: the component is disabled", Disabled, NULL, false},
};
const int TOUR_STEP_COUNT = sizeof TOUR_STEPS / sizeof TOUR_STEPS[0];
