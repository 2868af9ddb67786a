// The image window's keyboard as a user at a host's dialog drives it: the tab stop and the
// focus, the arrow keys moving and sizing the frame at every zoom and scroll position with the
// notifications a mouse release gives, the view kept on the moved frame, the page keys, the
// zoom keys, Esc during a drag, the focus cue, and the system's colour settings.
#include <cstdlib>
#include <ostream>
#include <string>

#include "fixture.h"

namespace
{

// A 10 x 7.5 inch document fills the 400 x 300 image window at 40 pixels per inch: one pixel is
// 240 document units at zoom 1, 120 at zoom 2 and 60 at zoom 4, so every expected frame is exact.
const LONG DOC_W = 96000, DOC_H = 72000;
const LONG UNITS_AT_ZOOM_1 = 240;
// The default minimum frame size, 1.27 cm, in document units.
const LONG MIN_UNITS = 4800;
const DWORD KEYS = PF_FRAME_EDIT | PF_KEYBOARD;

enum Modifiers { PLAIN = 0, CTRL = 1, SHIFT = 2, SHIFT_CTRL = 3 };

const char *KeyName(WPARAM key)
{
    switch (key) {
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    default: return "?";
    }
}

class KeyboardTest : public PreviewTest
{
  protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        setup.docWidth = DOC_W;
        setup.docHeight = DOC_H;
        setup.flags = KEYS;
    }
    void TearDown() override
    {
        SetModifiers(PLAIN);
        PreviewTest::TearDown();
    }

    // The thread's key state, which the component reads with GetKeyState.
    static void SetModifiers(int modifiers)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_CONTROL] = (modifiers & CTRL) ? 0x80 : 0;
        state[VK_SHIFT] = (modifiers & SHIFT) ? 0x80 : 0;
        SetKeyboardState(state);
    }
    LRESULT Key(WPARAM key, int modifiers = PLAIN)
    {
        SetModifiers(modifiers);
        LRESULT result = SendMessageA(ImageWnd(), WM_KEYDOWN, key, 1);
        SetModifiers(PLAIN);
        return result;
    }
    LRESULT Char(char c) { return SendMessageA(ImageWnd(), WM_CHAR, (WPARAM)c, 1); }

    // The frame as the host last heard it.
    RECT LastReported()
    {
        EXPECT_FALSE(Notifications().empty());
        return Notifications().empty() ? Rect(0, 0, 0, 0) : Notifications().back().frame;
    }
    void SetFrame(const RECT &doc)
    {
        T()->SetFrame(&doc);
        Notifications().clear();
    }
    bool TabStop() { return (GetWindowLongA(ImageWnd(), GWL_STYLE) & WS_TABSTOP) != 0; }
};

// ---- the arrows: a table of keys x modifiers x zooms x scroll positions

enum ScrollAt { AT_START, AT_MIDDLE, AT_END };

struct ArrowCase {
    WPARAM key;
    int modifiers;
    int zoom;
    ScrollAt scroll;
};

std::ostream &operator<<(std::ostream &os, const ArrowCase &c)
{
    static const char *const MODS[] = {"", "Ctrl+", "Shift+", "Shift+Ctrl+"};
    static const char *const AT[] = {"start", "middle", "end"};
    return os << MODS[c.modifiers] << KeyName(c.key) << " at zoom " << c.zoom
              << ", scrolled to the " << AT[c.scroll];
}

std::vector<ArrowCase> ArrowCases()
{
    std::vector<ArrowCase> out;
    const WPARAM keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
    const int zooms[] = {1, 2, 4};
    for (WPARAM key : keys)
        for (int modifiers = PLAIN; modifiers <= SHIFT_CTRL; modifiers++)
            for (int zoom : zooms)
                for (int at = AT_START; at <= AT_END; at++)
                    if (zoom > 1 || at == AT_START) // zoom 1 has no scroll bars
                        out.push_back({key, modifiers, zoom, (ScrollAt)at});
    return out;
}

class ArrowKeys : public KeyboardTest, public ::testing::WithParamInterface<ArrowCase>
{
};

// Each press moves the frame (or its right or bottom edge) by exactly one or ten pixels of the
// image at the zoom, in document units exactly, and reports it as a mouse release would.
TEST_P(ArrowKeys, MoveOrSizeTheFrameByImagePixels)
{
    const ArrowCase &c = GetParam();
    setup.zoom = (WORD)c.zoom;
    ASSERT_TRUE(Create());
    int sx = 0, sy = 0;
    if (c.scroll != AT_START) {
        sx = c.scroll == AT_END ? ScrollMax(SB_HORZ) : ScrollMax(SB_HORZ) / 2;
        sy = c.scroll == AT_END ? ScrollMax(SB_VERT) : ScrollMax(SB_VERT) / 2;
        ScrollTo(SB_HORZ, sx);
        ScrollTo(SB_VERT, sy);
        ASSERT_EQ(ScrollPos(SB_HORZ), sx);
        ASSERT_EQ(ScrollPos(SB_VERT), sy);
    }
    // A 120 x 100 pixel frame well inside the view, whatever the scroll position, and above the
    // minimum size at every zoom.
    LONG u = UNITS_AT_ZOOM_1 / c.zoom;
    RECT startPx = Rect(sx + 100, sy + 80, sx + 220, sy + 180);
    RECT start = Rect(startPx.left * u, startPx.top * u, startPx.right * u, startPx.bottom * u);
    SetFrame(start);
    ASSERT_EQ(FrameRect(), startPx);

    EXPECT_EQ(Key(c.key, c.modifiers), 0);

    int step = (c.modifiers & CTRL) ? 10 : 1;
    int dx = c.key == VK_LEFT ? -step : c.key == VK_RIGHT ? step : 0;
    int dy = c.key == VK_UP ? -step : c.key == VK_DOWN ? step : 0;
    bool edge = (c.modifiers & SHIFT) != 0;
    RECT expectPx = startPx;
    expectPx.right += dx;
    expectPx.bottom += dy;
    if (!edge) {
        expectPx.left += dx;
        expectPx.top += dy;
    }
    RECT expect =
        Rect(expectPx.left * u, expectPx.top * u, expectPx.right * u, expectPx.bottom * u);
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_EQ(Notifications()[0].code, edge ? PN_FRAME_SET : PN_FRAME_MOVED);
    EXPECT_EQ(Notifications()[0].frame, expect);
    EXPECT_EQ(Notifications()[0].context, TEST_CONTEXT);
    EXPECT_EQ(FrameRect(), expectPx);
    // The frame stayed in view, so the view did not move.
    EXPECT_EQ(ScrollPos(SB_HORZ), sx);
    EXPECT_EQ(ScrollPos(SB_VERT), sy);
}

INSTANTIATE_TEST_SUITE_P(Table, ArrowKeys, ::testing::ValuesIn(ArrowCases()));

// ---- the same keys where the component does not take them

struct BlockedCase {
    const char *name;
    DWORD flags;
    bool disabled;
};

std::ostream &operator<<(std::ostream &os, const BlockedCase &c) { return os << c.name; }

class BlockedKeys : public KeyboardTest, public ::testing::WithParamInterface<BlockedCase>
{
};

// Every arrow with every modifier, the page keys and the zoom keys change nothing: no frame, no
// scroll position, no zoom, no notification. Without PF_KEYBOARD each key goes on to
// DefWindowProcA as before, and the window is no tab stop.
TEST_P(BlockedKeys, ChangeNothing)
{
    const BlockedCase &c = GetParam();
    setup.zoom = 2;
    setup.flags = c.flags;
    ASSERT_TRUE(Create());
    if (c.disabled)
        T()->Enable(FALSE);
    RECT doc = Rect(24000, 24000, 36000, 36000);
    SetFrame(doc);
    RECT before = FrameRect();
    const WPARAM arrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
    for (WPARAM key : arrows)
        for (int modifiers = PLAIN; modifiers <= SHIFT_CTRL; modifiers++)
            Key(key, modifiers);
    bool keyboard = (c.flags & PF_KEYBOARD) != 0;
    if (!keyboard) {
        const WPARAM scrolls[] = {VK_NEXT, VK_END, VK_PRIOR, VK_HOME};
        for (WPARAM key : scrolls)
            for (int modifiers = PLAIN; modifiers <= CTRL; modifiers++)
                Key(key, modifiers);
        Char('+');
        Char('-');
        EXPECT_FALSE(TabStop());
        EXPECT_EQ(ScrollPos(SB_HORZ), 0);
        EXPECT_EQ(ScrollPos(SB_VERT), 0);
        EXPECT_EQ(SendMessageA(ImageWnd(), WM_GETDLGCODE, 0, 0), 0);
    }
    if (!keyboard || c.disabled || (c.flags & (PF_FROZEN | PF_INPUT_LOCKED))) {
        Char('+');
        EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
    }
    EXPECT_TRUE(Notifications().empty());
    EXPECT_EQ(FrameRect(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockedKeys,
    ::testing::Values(BlockedCase{"NoKeyboardFlag", PF_FRAME_EDIT, false},
                      BlockedCase{"NoKeyboardFlagInZoomMode", PF_ZOOM_TOOL, false},
                      BlockedCase{"ZoomMode", PF_ZOOM_TOOL | PF_KEYBOARD, false},
                      BlockedCase{"Frozen", KEYS | PF_FROZEN, false},
                      BlockedCase{"InputLocked", KEYS | PF_INPUT_LOCKED, false},
                      BlockedCase{"Disabled", KEYS, true}),
    [](const ::testing::TestParamInfo<BlockedCase> &info) { return std::string(info.param.name); });

// ---- borders, the minimum size, exact sizes where pixels are not whole document units

// A move stops at the document's border at its full size; an edge stops at the border.
TEST_F(KeyboardTest, MovesStopAtTheBordersAtFullSize)
{
    ASSERT_TRUE(Create());
    struct {
        RECT frame;
        WPARAM key;
        int modifiers;
        RECT expect;
        int code;
    } cases[] = {
        // 3 pixels from the right border: ten pixels right stop at the border.
        {Rect(60000, 24000, 95280, 36000), VK_RIGHT, CTRL, Rect(60720, 24000, DOC_W, 36000),
         PN_FRAME_MOVED},
        {Rect(0, 24000, 12000, 36000), VK_LEFT, PLAIN, Rect(0, 24000, 12000, 36000),
         PN_FRAME_MOVED},
        {Rect(24000, 480, 36000, 12000), VK_UP, CTRL, Rect(24000, 0, 36000, 11520), PN_FRAME_MOVED},
        {Rect(24000, 60000, 36000, DOC_H), VK_DOWN, PLAIN, Rect(24000, 60000, 36000, DOC_H),
         PN_FRAME_MOVED},
        {Rect(24000, 24000, 95760, 36000), VK_RIGHT, SHIFT_CTRL, Rect(24000, 24000, DOC_W, 36000),
         PN_FRAME_SET},
        {Rect(24000, 24000, 36000, DOC_H), VK_DOWN, SHIFT, Rect(24000, 24000, 36000, DOC_H),
         PN_FRAME_SET},
        // The whole document moves nowhere.
        {Rect(0, 0, DOC_W, DOC_H), VK_RIGHT, CTRL, Rect(0, 0, DOC_W, DOC_H), PN_FRAME_MOVED},
    };
    for (const auto &k : cases) {
        SetFrame(k.frame);
        Key(k.key, k.modifiers);
        ASSERT_EQ(Notifications().size(), 1u) << KeyName(k.key);
        EXPECT_EQ(Notifications()[0].code, k.code) << KeyName(k.key);
        EXPECT_EQ(Notifications()[0].frame, k.expect) << KeyName(k.key);
    }
}

// Shrinking the right or bottom edge stops at the minimum frame size, also where the step
// would pass the opposite edge; the frame never turns over.
TEST_F(KeyboardTest, ShrinkingStopsAtTheMinimumSize)
{
    ASSERT_TRUE(Create());
    // 30 x 25 pixels at zoom 1: one Ctrl step takes 2400 units, the second would pass the minimum.
    SetFrame(Rect(24000, 24000, 31200, 30000));
    Key(VK_LEFT, SHIFT_CTRL);
    EXPECT_EQ(LastReported(), Rect(24000, 24000, 28800, 30000));
    Key(VK_LEFT, SHIFT_CTRL);
    EXPECT_EQ(LastReported(), Rect(24000, 24000, 24000 + MIN_UNITS, 30000));
    for (int i = 0; i < 5; i++)
        Key(VK_UP, SHIFT_CTRL);
    EXPECT_EQ(LastReported(), Rect(24000, 24000, 24000 + MIN_UNITS, 24000 + MIN_UNITS));
    EXPECT_EQ(NotificationsWith(PN_FRAME_SET).size(), Notifications().size());
    // A smaller minimum lets the frame shrink further, one pixel at a time.
    T()->SetMinFrameSize(0.1, 0.1);
    Key(VK_LEFT, SHIFT);
    EXPECT_EQ(LastReported(), Rect(24000, 24000, 24000 + MIN_UNITS - 240, 24000 + MIN_UNITS));
}

// Where a pixel is no whole number of document units (an 8.5 x 11 inch page at zoom 3), a move
// keeps the size exactly and every press moves the frame's edge by exactly one image pixel, so
// that 25 presses move it 25 pixels, not a rounded step 25 times.
TEST_F(KeyboardTest, MovesKeepTheSizeAndDoNotDrift)
{
    setup.docWidth = 81600;
    setup.docHeight = 105600;
    setup.zoom = 3;
    ASSERT_TRUE(Create());
    RECT start = Rect(9601, 9599, 48003, 47997);
    SetFrame(start);
    RECT startPx = FrameRect();
    for (int i = 0; i < 25; i++)
        Key(VK_RIGHT);
    for (int i = 0; i < 7; i++)
        Key(VK_DOWN, CTRL);
    RECT end = LastReported();
    EXPECT_EQ(end.right - end.left, start.right - start.left);
    EXPECT_EQ(end.bottom - end.top, start.bottom - start.top);
    EXPECT_EQ(FrameRect().left, startPx.left + 25);
    EXPECT_EQ(FrameRect().top, startPx.top + 70);
    // And back: the frame returns to its first pixels.
    for (int i = 0; i < 25; i++)
        Key(VK_LEFT);
    for (int i = 0; i < 7; i++)
        Key(VK_UP, CTRL);
    EXPECT_EQ(FrameRect().left, startPx.left);
    EXPECT_EQ(FrameRect().top, startPx.top);
    EXPECT_EQ(NotificationsWith(PN_FRAME_MOVED).size(), 64u);
}

// ---- the view follows the frame

// A move that takes the frame out of the view scrolls by whole pixels, as the bar does: the
// bars and the rulers show what they show after the same scroll by the bar.
TEST_F(KeyboardTest, TheViewFollowsTheMovedFrame)
{
    setup.zoom = 2; // 800 x 600 pixels, a client area of 383 x 283
    ASSERT_TRUE(Create());
    int viewW = ImageClient().right, viewH = ImageClient().bottom;
    // The frame's last column on the view's last one.
    SetFrame(Rect((viewW - 40) * 120, 100 * 120, viewW * 120, 140 * 120));
    Key(VK_RIGHT, CTRL);
    EXPECT_EQ(ScrollPos(SB_HORZ), 10);
    EXPECT_EQ(FrameRect().right, viewW + 10);
    EXPECT_EQ(ScrollPos(SB_VERT), 0);
    WindowPixels ruler = CaptureWindow(RulerXWnd());
    ScrollTo(SB_HORZ, 0);
    ScrollTo(SB_HORZ, 10);
    WindowPixels byBar = CaptureWindow(RulerXWnd());
    EXPECT_TRUE(ruler.pixels == byBar.pixels);

    // Back left past the view's first column.
    SetFrame(Rect(12 * 120, 100 * 120, 52 * 120, 140 * 120));
    Key(VK_LEFT, CTRL);
    EXPECT_EQ(ScrollPos(SB_HORZ), 2);
    // The bottom edge dragged down past the view, with Shift.
    SetFrame(Rect(100 * 120, (viewH - 50) * 120, 140 * 120, viewH * 120));
    Key(VK_DOWN, SHIFT);
    EXPECT_EQ(ScrollPos(SB_VERT), 1);
    // A frame wider than the view keeps its leading edge in view.
    SetFrame(Rect(50 * 120, 0, 650 * 120, 50 * 120));
    ScrollTo(SB_HORZ, 0);
    Key(VK_RIGHT);
    EXPECT_EQ(ScrollPos(SB_HORZ), 651 - viewW);
    Key(VK_LEFT, CTRL);
    EXPECT_EQ(ScrollPos(SB_HORZ), 41);
    EXPECT_EQ(FrameRect().left, 41);
    // At the document's far corner the frame stops, and its last pixels are the view's.
    SetFrame(Rect(DOC_W - 40 * 120, DOC_H - 40 * 120, DOC_W, DOC_H));
    Key(VK_RIGHT);
    Key(VK_DOWN);
    EXPECT_EQ(ScrollPos(SB_HORZ), 800 - viewW);
    EXPECT_EQ(ScrollPos(SB_VERT), 600 - viewH);
}

// Page Up and Down, Home and End scroll the vertical bar; with Ctrl the horizontal one. They do
// not depend on the mode.
TEST_F(KeyboardTest, PageKeysScrollAsTheBarsDo)
{
    setup.zoom = 2;
    setup.flags = PF_ZOOM_TOOL | PF_KEYBOARD;
    ASSERT_TRUE(Create());
    int hPage = ScrollMax(SB_HORZ) / 10, vPage = ScrollMax(SB_VERT) / 10;
    Key(VK_NEXT);
    EXPECT_EQ(ScrollPos(SB_VERT), vPage);
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    Key(VK_NEXT, CTRL);
    EXPECT_EQ(ScrollPos(SB_HORZ), hPage);
    Key(VK_END);
    EXPECT_EQ(ScrollPos(SB_VERT), ScrollMax(SB_VERT));
    Key(VK_END, CTRL);
    EXPECT_EQ(ScrollPos(SB_HORZ), ScrollMax(SB_HORZ));
    Key(VK_PRIOR);
    EXPECT_EQ(ScrollPos(SB_VERT), ScrollMax(SB_VERT) - vPage);
    Key(VK_HOME, CTRL);
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    Key(VK_HOME);
    EXPECT_EQ(ScrollPos(SB_VERT), 0);
    EXPECT_TRUE(Notifications().empty());
}

// ---- zoom keys

// + and - zoom one step as a zoom click does, within 1 .. maxZoom, and centre the view on the
// frame as far as the bars reach.
TEST_F(KeyboardTest, PlusAndMinusZoomOntoTheFrame)
{
    setup.maxZoom = 3;
    SetRect(&setup.frame, 48000, 36000, 60000, 48000); // pixels 200..250 x 150..200 at zoom 1
    ASSERT_TRUE(Create());
    Notifications().clear();
    Char('+');
    ASSERT_EQ(NotificationsWith(PN_ZOOM_CHANGED).size(), 1u);
    EXPECT_EQ(ImageSize().cx, 800);
    // The frame's centre, pixel 450 x 350 at zoom 2, in the view's middle.
    EXPECT_LE(abs(ScrollPos(SB_HORZ) + ImageClient().right / 2 - 450), 1);
    EXPECT_LE(abs(ScrollPos(SB_VERT) + ImageClient().bottom / 2 - 350), 1);
    Char('+');
    Char('+'); // at maxZoom: nothing
    EXPECT_EQ(NotificationsWith(PN_ZOOM_CHANGED).size(), 2u);
    EXPECT_EQ(ImageSize().cx, 1200);
    Char('-');
    Char('-');
    Char('-'); // at zoom 1: nothing
    EXPECT_EQ(NotificationsWith(PN_ZOOM_CHANGED).size(), 4u);
    EXPECT_EQ(ImageSize().cx, 400);
    EXPECT_TRUE(NotificationsWith(PN_FRAME_SET).empty());
    // Other characters are not the window's.
    Char('=');
    Char('x');
    EXPECT_EQ(Notifications().size(), 4u);
}

// ---- Esc during a drag

// Esc while a band is dragged puts it away and keeps the frame as it was; the release that
// follows sets nothing. Without a press Esc is the dialog's.
TEST_F(KeyboardTest, EscapePutsTheBandAwayAndKeepsTheFrame)
{
    ASSERT_TRUE(Create());
    RECT frame = Rect(24000, 24000, 36000, 36000); // pixels 100..150
    SetFrame(frame);
    MSG esc = {ImageWnd(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
    EXPECT_EQ(SendMessageA(ImageWnd(), WM_GETDLGCODE, VK_ESCAPE, (LPARAM)&esc) & DLGC_WANTMESSAGE,
              0);
    const POINT presses[] = {{120, 120}, {150, 120}, {300, 250}}; // a move, an edge, a new frame
    for (POINT p : presses) {
        Notifications().clear();
        Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, p.x + 30, p.y + 20, MK_LBUTTON);
        EXPECT_NE(
            SendMessageA(ImageWnd(), WM_GETDLGCODE, VK_ESCAPE, (LPARAM)&esc) & DLGC_WANTMESSAGE, 0);
        EXPECT_EQ(Key(VK_ESCAPE), 0);
        EXPECT_EQ(GetCapture(), (HWND)NULL);
        EXPECT_EQ(Notifications().back().code, PN_FRAME_SET);
        EXPECT_EQ(Notifications().back().frame, frame);
        size_t heard = Notifications().size();
        Mouse(WM_MOUSEMOVE, p.x + 40, p.y + 30, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, p.x + 40, p.y + 30);
        EXPECT_EQ(Notifications().size(), heard);
        EXPECT_EQ(FrameRect(), Rect(100, 100, 150, 150));
    }
    Notifications().clear();
    Key(VK_ESCAPE);
    EXPECT_TRUE(Notifications().empty());
}

// ---- the tab stop and the focus

// In a dialog driven by IsDialogMessage, Tab reaches the image window at its placeholder's place
// between the dialog's other controls, once PF_KEYBOARD is set at Create or later; without it
// Tab passes it by. The dialog keeps Tab, Enter and Esc; the arrows are the window's.
TEST_F(KeyboardTest, TabReachesTheImageWindowInTheDialogsOrder)
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    HWND before = CreateWindowExA(0, "BUTTON", "Before", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 460,
                                  10, 80, 24, dialog, (HMENU)1, instance, NULL);
    SetWindowPos(before, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND after = CreateWindowExA(0, "BUTTON", "After", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 460, 40,
                                 80, 24, dialog, (HMENU)2, instance, NULL);
    setup.flags = PF_FRAME_EDIT;
    ASSERT_TRUE(Create());
    auto tab = [&](bool back) {
        SetModifiers(back ? SHIFT : PLAIN);
        MSG msg = {GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
        IsDialogMessageA(dialog, &msg);
        SetModifiers(PLAIN);
        return GetFocus();
    };
    SetFocus(before);
    EXPECT_FALSE(TabStop());
    EXPECT_EQ(tab(false), after);

    T()->SetFlags(KEYS);
    EXPECT_TRUE(TabStop());
    SetFocus(before);
    EXPECT_EQ(tab(false), ImageWnd());
    EXPECT_EQ(tab(false), after);
    EXPECT_EQ(tab(true), ImageWnd());
    EXPECT_EQ(tab(true), before);

    // An arrow on the focused window goes to it through the dialog manager.
    SetFocus(ImageWnd());
    RECT px = FrameRect();
    MSG right = {ImageWnd(), WM_KEYDOWN, VK_RIGHT, 1, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessageA(dialog, &right));
    EXPECT_EQ(FrameRect().left, px.left + 1);
    LRESULT code = SendMessageA(ImageWnd(), WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(code & (DLGC_WANTARROWS | DLGC_WANTCHARS),
              (LRESULT)(DLGC_WANTARROWS | DLGC_WANTCHARS));
    EXPECT_EQ(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS), 0);

    T()->SetFlags(PF_FRAME_EDIT);
    EXPECT_FALSE(TabStop());
    SetFocus(before);
    EXPECT_EQ(tab(false), after);
}

// A press takes the focus with PF_KEYBOARD, and only then.
TEST_F(KeyboardTest, APressTakesTheFocus)
{
    HWND other = CreateWindowExA(0, "BUTTON", "Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 460, 10,
                                 80, 24, dialog, NULL, GetModuleHandleA(NULL), NULL);
    setup.flags = PF_FRAME_EDIT;
    ASSERT_TRUE(Create());
    SetFocus(other);
    Mouse(WM_LBUTTONDOWN, 300, 250, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 300, 250);
    EXPECT_EQ(GetFocus(), other);
    T()->SetFlags(PF_ZOOM_TOOL | PF_KEYBOARD);
    Mouse(WM_RBUTTONDOWN, 300, 250, MK_RBUTTON);
    EXPECT_EQ(GetFocus(), ImageWnd());
    Mouse(WM_RBUTTONUP, 300, 250);
    SetFocus(other);
    T()->SetFlags(KEYS);
    Mouse(WM_LBUTTONDOWN, 300, 250, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 300, 250);
    EXPECT_EQ(GetFocus(), ImageWnd());
}

// The pixels a focus cue changes: those where the focused window differs from the unfocused one.
std::vector<POINT> Changed(const WindowPixels &a, const WindowPixels &b)
{
    std::vector<POINT> out;
    for (int y = 0; y < a.height && y < b.height; y++)
        for (int x = 0; x < a.width && x < b.width; x++)
            if (a.At(x, y) != b.At(x, y))
                out.push_back({x, y});
    return out;
}

bool OnOutline(POINT p, const RECT &r)
{
    bool alongX = p.x >= r.left && p.x < r.right && (p.y == r.top || p.y == r.bottom - 1);
    bool alongY = p.y >= r.top && p.y < r.bottom && (p.x == r.left || p.x == r.right - 1);
    return alongX || alongY;
}

// The focus cue lies just inside the frame, or around the client area while the frame is
// hidden; it follows the focus and the system's keyboard-cue state, and needs PF_KEYBOARD.
TEST_F(KeyboardTest, TheFocusCueFollowsTheFocusAndTheCueState)
{
    HWND other = CreateWindowExA(0, "BUTTON", "Other", WS_CHILD | WS_VISIBLE, 460, 10, 80, 24,
                                 dialog, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(Create());
    SetFrame(Rect(24000, 24000, 36000, 36000)); // pixels 100..150
    SendMessageA(ImageWnd(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(other);
    Repaint(ImageWnd());
    WindowPixels unfocused = CaptureWindow(ImageWnd());
    SetFocus(ImageWnd());
    UpdateWindow(ImageWnd());
    WindowPixels focused = CaptureWindow(ImageWnd());
    std::vector<POINT> cue = Changed(unfocused, focused);
    EXPECT_GT(cue.size(), 40u);
    for (POINT p : cue)
        EXPECT_TRUE(OnOutline(p, Rect(101, 101, 149, 149))) << p.x << ", " << p.y;

    // The system hides the cues: the window repaints without it. Wine 8 keeps no keyboard-cue
    // state (WM_QUERYUISTATE answers 0 whatever was set), so there the cue stays.
    SendMessageA(ImageWnd(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    if (SendMessageA(ImageWnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) {
        EXPECT_TRUE(Changed(unfocused, CaptureWindow(ImageWnd())).empty());
    }
    SendMessageA(ImageWnd(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(Changed(unfocused, CaptureWindow(ImageWnd())).size(), cue.size());

    // With the frame hidden the cue goes around the client area.
    T()->SetFlags(KEYS | PF_HIDE_FRAME);
    SetFocus(other);
    Repaint(ImageWnd());
    WindowPixels hiddenUnfocused = CaptureWindow(ImageWnd());
    SetFocus(ImageWnd());
    UpdateWindow(ImageWnd());
    std::vector<POINT> around = Changed(hiddenUnfocused, CaptureWindow(ImageWnd()));
    EXPECT_GT(around.size(), 200u);
    for (POINT p : around)
        EXPECT_TRUE(OnOutline(p, ImageClient())) << p.x << ", " << p.y;

    // Without the flag a focused window shows no cue.
    T()->SetFlags(PF_FRAME_EDIT | PF_HIDE_FRAME);
    Repaint(ImageWnd());
    EXPECT_TRUE(Changed(hiddenUnfocused, CaptureWindow(ImageWnd())).empty());
}

// ---- the system's colours

// A 4 x 6 inch document is 200 x 300 pixels: the horizontal ruler shows only its background and
// edge line right of column 200, and the vertical ruler's first column is background.
const LONG NARROW_W = 38400, NARROW_H = 57600;

COLORREF RulerBackground(HWND ruler)
{
    WindowPixels p = CaptureWindow(ruler);
    return p.At(p.width - 2, 5);
}

// A change of the system's colours reaches the rulers at once: the image window renders them
// again on WM_SYSCOLORCHANGE, which the host forwards to it.
TEST_F(KeyboardTest, SystemColourChangesRenderTheRulersAgain)
{
    setup.docWidth = NARROW_W;
    setup.docHeight = NARROW_H;
    ASSERT_TRUE(Create());
    int element = COLOR_BTNFACE;
    COLORREF original = GetSysColor(COLOR_BTNFACE);
    ASSERT_EQ(RulerBackground(RulerXWnd()), original);
    COLORREF changed = RGB(10, 200, 30);
    SetSysColors(1, &element, &changed);
    SendMessageA(ImageWnd(), WM_SYSCOLORCHANGE, 0, 0);
    COLORREF seen = RulerBackground(RulerXWnd());
    WindowPixels y = CaptureWindow(RulerYWnd());
    COLORREF seenY = y.At(0, 5);
    SetSysColors(1, &element, &original);
    SendMessageA(ImageWnd(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(seen, changed);
    EXPECT_EQ(seenY, changed);
    EXPECT_EQ(RulerBackground(RulerXWnd()), original);
}

struct HighContrast {
    bool set;
    HIGHCONTRASTA before;
    HighContrast() : set(false), before()
    {
        before.cbSize = sizeof before;
        SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof before, &before, 0);
    }
    bool TurnOn()
    {
        HIGHCONTRASTA on = before;
        on.dwFlags |= HCF_HIGHCONTRASTON;
        set = SystemParametersInfoA(SPI_SETHIGHCONTRAST, sizeof on, &on, SPIF_SENDCHANGE);
        HIGHCONTRASTA now = {};
        now.cbSize = sizeof now;
        SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof now, &now, 0);
        return set && (now.dwFlags & HCF_HIGHCONTRASTON);
    }
    ~HighContrast()
    {
        if (set)
            SystemParametersInfoA(SPI_SETHIGHCONTRAST, sizeof before, &before, SPIF_SENDCHANGE);
    }
};

// At high contrast the rulers take the system's window and window-text colours and the image
// window's background the window colour; switched off, everything is as before. Wine 8 refuses
// SPI_SETHIGHCONTRAST (ERROR_INVALID_SPI_VALUE) and always reports it off, so there the test
// is skipped; SystemColourChangesRenderTheRulersAgain covers the redraw path.
TEST_F(KeyboardTest, HighContrastUsesTheSystemColours)
{
    setup.docWidth = NARROW_W;
    setup.docHeight = NARROW_H;
    ASSERT_TRUE(Create());
    COLORREF normalRuler = RulerBackground(RulerXWnd());
    COLORREF normalImage = Pixel(ImageWnd(), 300, 250);
    {
        HighContrast contrast;
        if (!contrast.TurnOn())
            GTEST_SKIP() << "SystemParametersInfo does not take SPI_SETHIGHCONTRAST here";
        SendMessageA(ImageWnd(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
        EXPECT_EQ(RulerBackground(RulerXWnd()), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(Pixel(ImageWnd(), 300, 250), GetSysColor(COLOR_WINDOW));
        WindowPixels ruler = CaptureWindow(RulerXWnd());
        EXPECT_EQ(ruler.At(10, ruler.height - 1), GetSysColor(COLOR_WINDOWTEXT)); // the edge line
    }
    SendMessageA(ImageWnd(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_EQ(RulerBackground(RulerXWnd()), normalRuler);
    EXPECT_EQ(Pixel(ImageWnd(), 300, 250), normalImage);
}

} // namespace
