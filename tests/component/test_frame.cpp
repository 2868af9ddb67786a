// Frame editing driven as a host and a user would: the hit zones and their cursors, the drag
// cycle with its notifications, pointer clips and timer, and the frame's two drawings, the
// marching ants and the XOR rubber band.
#include <functional>
#include <map>
#include <ostream>

#include "fixture.h"

namespace
{

// A 10 x 7.5 inch document fills the 400 x 300 image window at 40 pixels per inch: one pixel
// is 240 document units at zoom 1, so frames map without rounding.
const LONG DOC_W = 96000, DOC_H = 72000;
const LONG UNITS_PER_PX = 240;
const RECT FRAME = {100, 100, 160, 150};
// The minimum frame size in this layout: trunc(1.27 cm x 15.748 pixels/cm + 0.9) pixels.
const int MIN_PX = 20;

RECT Doc(const RECT &px)
{
    LONG k = UNITS_PER_PX;
    return Rect(px.left * k, px.top * k, px.right * k, px.bottom * k);
}

HCURSOR Sys(LPCSTR id) { return LoadCursorA(NULL, id); }

std::vector<RECT> ClipsSet() // a NULL clip shows as the empty rectangle
{
    std::vector<RECT> out;
    for (const ApiCall &c : ApiCallsNamed("ClipCursor"))
        out.push_back(c.hasRect ? c.rect : Rect(0, 0, 0, 0));
    return out;
}

// The periods of SetTimer, or the ids of KillTimer, for the ants timer.
std::vector<UINT_PTR> AntsTimerCalls(const char *name)
{
    std::vector<UINT_PTR> out;
    for (const ApiCall &c : ApiCallsNamed(name))
        if (c.a == ANTS_TIMER_ID)
            out.push_back(std::string(name) == "SetTimer" ? c.b : c.a);
    return out;
}

std::vector<int> Codes()
{
    std::vector<int> out;
    for (const Notification &n : Notifications())
        out.push_back(n.code);
    return out;
}

// The screen pixels of a client rectangle, row by row.
std::vector<COLORREF> Block(HWND window, const RECT &r)
{
    std::vector<COLORREF> out;
    HDC dc = GetDC(window);
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            out.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return out;
}

const COLORREF BACKGROUND = RGB(0x12, 0x34, 0x56);
const COLORREF OUTER_XOR = 0xFF00FF, INNER_XOR = 0x0000FF;

class FrameTest : public PreviewTest
{
  protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        setup.docWidth = DOC_W;
        setup.docHeight = DOC_H;
        setup.frame = Doc(FRAME);
    }
    void TearDown() override
    {
        PreviewTest::TearDown();
        for (ImageHandle *image : images)
            FreeImage(image);
    }

    // Creates the component and starts every record afresh.
    void Start()
    {
        ASSERT_TRUE(Create());
        Notifications().clear();
        ClearApiCalls();
    }
    // A solid preview, so that the band's colours can be told from a known background.
    void StartWithPreview()
    {
        images.push_back(MakeSolidImage24(400, 300, BACKGROUND));
        setup.previewImage = images.back();
        Start();
        Repaint(ImageWnd());
        ClearApiCalls();
    }

    void SetFramePx(const RECT &px)
    {
        RECT d = Doc(px);
        T()->SetFrame(&d);
    }
    void Press(int x, int y) { Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
    void MoveHeld(int x, int y) { Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
    void Release(int x, int y) { Mouse(WM_LBUTTONUP, x, y, 0); }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    // The cursor a hover at (x, y) sets; null when it sets none or more than one.
    HCURSOR Hover(int x, int y)
    {
        ClearApiCalls();
        Mouse(WM_MOUSEMOVE, x, y);
        std::vector<HCURSOR> set = CursorsSet();
        EXPECT_EQ(set.size(), 1u) << "hover at " << x << ", " << y;
        if (set.size() != 1)
            return NULL;
        EXPECT_EQ(GetCursor(), set[0]);
        return set[0];
    }

    std::vector<ImageHandle *> images;
};

// ---- hit zones and cursors

enum PressZone {
    LEFT,
    RIGHT,
    TOP,
    BOTTOM,
    TOP_LEFT,
    BOTTOM_RIGHT,
    BOTTOM_LEFT,
    TOP_RIGHT,
    MOVE,
    NEW
};

// The band after a press at (x, y) in zone and a move by (dx, dy), for FRAME.
RECT BandAfter(PressZone zone, int x, int y, int dx, int dy)
{
    RECT f = FRAME;
    switch (zone) {
    case LEFT: return Rect(x + dx, f.top, f.right, f.bottom);
    case RIGHT: return Rect(f.left, f.top, x + dx, f.bottom);
    case TOP: return Rect(f.left, y + dy, f.right, f.bottom);
    case BOTTOM: return Rect(f.left, f.top, f.right, y + dy);
    case TOP_LEFT: return Rect(x + dx, y + dy, f.right, f.bottom);
    case BOTTOM_RIGHT: return Rect(f.left, f.top, x + dx, y + dy);
    case BOTTOM_LEFT: return Rect(x + dx, f.top, f.right, y + dy);
    case TOP_RIGHT: return Rect(f.left, y + dy, x + dx, f.bottom);
    case MOVE: return Rect(f.left + dx, f.top + dy, f.right + dx, f.bottom + dy);
    case NEW: return Rect(x, y, x + dx, y + dy);
    }
    return f;
}

LPCSTR PressCursor(PressZone zone)
{
    switch (zone) {
    case LEFT:
    case RIGHT: return IDC_SIZEWE;
    case TOP:
    case BOTTOM: return IDC_SIZENS;
    case TOP_LEFT:
    case BOTTOM_RIGHT: return IDC_SIZENWSE;
    case BOTTOM_LEFT:
    case TOP_RIGHT: return IDC_SIZENESW;
    default: return NULL; // the host's cursor
    }
}

struct ZoneCase {
    int dx, dy;   // offset from the frame's top-left corner
    LPCSTR hover; // null: the move cursor
    PressZone press;
};

// Frame 100, 100, 160, 150; the rows of the zone table, then the remaining handles.
const ZoneCase ZONES[] = {
    {6, 2, IDC_SIZENS, TOP},
    {5, 2, IDC_SIZENWSE, TOP_LEFT},
    {2, 6, IDC_SIZEWE, LEFT},
    {2, 5, IDC_SIZENWSE, TOP_LEFT},
    {4, 20, IDC_SIZEWE, LEFT},
    {5, 20, NULL, MOVE},
    {56, 20, IDC_SIZEWE, RIGHT},
    {55, 20, NULL, MOVE},
    {60, 20, IDC_ARROW, RIGHT},
    {-4, 20, IDC_ARROW, LEFT},
    {-5, 20, IDC_ARROW, NEW},
    {-4, -4, IDC_ARROW, TOP_LEFT},
    {54, 44, IDC_SIZENWSE, BOTTOM_RIGHT},
    {53, 44, NULL, MOVE},
    {20, 46, IDC_SIZENS, BOTTOM},
    {20, 50, IDC_ARROW, BOTTOM},
    {2, 46, IDC_SIZENESW, BOTTOM_LEFT},
    {0, 50, IDC_ARROW, BOTTOM_LEFT},
    {58, 2, IDC_SIZENESW, TOP_RIGHT},
    {64, -4, IDC_ARROW, TOP_RIGHT},
    {30, 25, NULL, MOVE},
    {200, 100, IDC_ARROW, NEW},
};

// The hover cursor and the drag a press starts, for both a null and a host move cursor: the
// press is told by the cursor it takes, the band of the first move (PN_FRAME_SIZING or
// PN_FRAME_MOVING) and the code of the release.
TEST_F(FrameTest, HoverCursorAndPressZoneFollowTheZoneTable)
{
    for (int hostCursors = 0; hostCursors < 2; hostCursors++) {
        SCOPED_TRACE(hostCursors ? "host cursors" : "null host cursors");
        if (created)
            Destroy();
        HCURSOR hostMove = Sys(IDC_HAND), hostNew = Sys(IDC_UPARROW);
        setup.moveCursor = hostCursors ? hostMove : NULL;
        setup.newFrameCursor = hostCursors ? hostNew : NULL;
        setup.arrowCursor = Sys(IDC_NO); // plays no part in frame editing
        setup.frame = Doc(FRAME);
        Start();
        ASSERT_EQ(FrameRect(), FRAME);
        HCURSOR moveCursor = hostCursors ? hostMove : Sys(IDC_SIZEALL);
        HCURSOR newCursor = hostCursors ? hostNew : Sys(IDC_CROSS);

        for (const ZoneCase &z : ZONES) {
            int x = FRAME.left + z.dx, y = FRAME.top + z.dy;
            SCOPED_TRACE(testing::Message() << "point (" << z.dx << ", " << z.dy << ")");
            EXPECT_EQ(Hover(x, y), z.hover ? Sys(z.hover) : moveCursor);

            Notifications().clear();
            ClearApiCalls();
            Press(x, y);
            HCURSOR expected = z.press == MOVE  ? moveCursor
                               : z.press == NEW ? newCursor
                                                : Sys(PressCursor(z.press));
            EXPECT_EQ(CursorsSet(), std::vector<HCURSOR>{expected});
            MoveHeld(x + 3, y + 2);
            Release(x + 3, y + 2);
            std::vector<Notification> n = Notifications();
            ASSERT_EQ(n.size(), 2u);
            EXPECT_EQ(n[0].code, z.press == MOVE ? PN_FRAME_MOVING : PN_FRAME_SIZING);
            EXPECT_EQ(n[0].frame, Doc(BandAfter(z.press, x, y, 3, 2)));
            EXPECT_EQ(n[1].code, z.press == MOVE ? PN_FRAME_MOVED : PN_FRAME_SET);
            SetFramePx(FRAME);
        }
    }
}

class SmallFrameTest : public FrameTest
{
  public:
    // How many points of a w x h frame at (100, 100) show cursor on hover.
    int Count(int w, int h, HCURSOR cursor)
    {
        SetFramePx(Rect(100, 100, 100 + w, 100 + h));
        int n = 0;
        for (int y = 100; y < 100 + h; y++)
            for (int x = 100; x < 100 + w; x++)
                n += Hover(x, y) == cursor;
        return n;
    }
};

// A frame under 12 pixels high has no left or right edge zone, one under 12 wide no top or
// bottom zone; the move zone needs 10 x 10 and 14 in one direction.
TEST_F(SmallFrameTest, SmallFramesLoseTheirEdgeAndMoveZones)
{
    Start();
    HCURSOR we = Sys(IDC_SIZEWE), ns = Sys(IDC_SIZENS), all = Sys(IDC_SIZEALL);
    EXPECT_EQ(Count(30, 12, we), 9); // row T + 6: the left band's 5 pixels, the right band's 4
    EXPECT_EQ(Count(30, 11, we), 0);
    EXPECT_EQ(Count(12, 30, ns), 9);
    EXPECT_EQ(Count(11, 30, ns), 0);
    EXPECT_EQ(Count(14, 10, all), 1);
    EXPECT_EQ(Count(10, 14, all), 1);
    EXPECT_EQ(Count(13, 10, all), 0);
    EXPECT_EQ(Count(14, 9, all), 0);
    EXPECT_EQ(Count(13, 13, all), 0);
}

// ---- the drag cycle

TEST_F(FrameTest, EdgeDragSizesTheBandAndCommitsAtRelease)
{
    Start();
    HWND w = ImageWnd();
    int gdiObjects = LiveGdiObjects();
    SetCursor(Sys(IDC_IBEAM));
    Press(160, 125);
    EXPECT_EQ(GetCapture(), w);
    EXPECT_EQ(AntsTimerCalls("KillTimer").size(), 1u);
    EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(42, 42, 443, 343)}); // the image plus a pixel
    MoveHeld(170, 125);
    Press(300, 200); // a press while one is held is ignored
    MoveHeld(180, 130);
    MoveHeld(180, 130); // no change still notifies
    EXPECT_EQ(CursorsSet(), std::vector<HCURSOR>(4, Sys(IDC_SIZEWE)));
    EXPECT_EQ(ApiCallsNamed("SetCapture").size(), 1u);
    std::vector<Notification> sizing = NotificationsWith(PN_FRAME_SIZING);
    ASSERT_EQ(sizing.size(), 3u);
    EXPECT_EQ(sizing[0].frame, Doc(Rect(100, 100, 170, 150)));
    EXPECT_EQ(sizing[1].frame, Doc(Rect(100, 100, 180, 150)));
    EXPECT_EQ(sizing[2].context, TEST_CONTEXT);
    EXPECT_EQ(FrameRect(), FRAME); // nothing changes before the release
    EXPECT_TRUE(AntsTimerCalls("SetTimer").empty());

    Release(180, 130);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_EQ(GetCursor(), Sys(IDC_IBEAM));
    EXPECT_EQ(ClipsSet().back(), Rect(0, 0, 0, 0));
    EXPECT_EQ(AntsTimerCalls("SetTimer"), std::vector<UINT_PTR>{100});
    std::vector<Notification> set = NotificationsWith(PN_FRAME_SET);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].frame, Doc(Rect(100, 100, 180, 150)));
    EXPECT_EQ(FrameRect(), Rect(100, 100, 180, 150));
    EXPECT_EQ(LiveGdiObjects(), gdiObjects);
    EXPECT_EQ(LiveDeviceContexts(), 0);
}

TEST_F(FrameTest, MoveDragConfinesThePointerAndReportsMoving)
{
    Start();
    Press(130, 125);
    std::vector<ApiCall> pos = ApiCallsNamed("SetCursorPos");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].x, 172);
    EXPECT_EQ(pos[0].y, 167);
    // From the press point, the frame may go 100 left and up, 240 right and 150 down; the clip
    // excludes its right and bottom, so they lie one beyond, where the frame meets the image's
    // far edges.
    EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(72, 67, 413, 318)});
    MoveHeld(140, 135);
    MoveHeld(150, 130);
    std::vector<Notification> moving = NotificationsWith(PN_FRAME_MOVING);
    ASSERT_EQ(moving.size(), 2u);
    EXPECT_EQ(moving[0].frame, Doc(Rect(110, 110, 170, 160)));
    EXPECT_EQ(moving[1].frame, Doc(Rect(120, 105, 180, 155)));
    Release(150, 130);
    EXPECT_EQ(Codes(), (std::vector<int>{PN_FRAME_MOVING, PN_FRAME_MOVING, PN_FRAME_MOVED}));
    EXPECT_EQ(Notifications().back().frame, Doc(Rect(120, 105, 180, 155)));
    EXPECT_EQ(FrameRect(), Rect(120, 105, 180, 155));
}

// A frame as wide as the image: the clip is one pixel wide, so it moves only vertically.
TEST_F(FrameTest, MovingAFrameAsWideAsTheImageClipsToOneColumn)
{
    setup.frame = Doc(Rect(0, 100, 400, 150));
    Start();
    Press(200, 120);
    EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(242, 62, 243, 313)});
    Release(200, 120);
}

TEST_F(FrameTest, NewFrameDragDrawsFromThePressPoint)
{
    Start();
    Press(250, 200);
    EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(42, 42, 443, 343)});
    MoveHeld(300, 260);
    MoveHeld(230, 180); // back past the press point: the band turns over
    std::vector<Notification> sizing = NotificationsWith(PN_FRAME_SIZING);
    ASSERT_EQ(sizing.size(), 2u);
    EXPECT_EQ(sizing[0].frame, Doc(Rect(250, 200, 300, 260)));
    EXPECT_EQ(sizing[1].frame, Doc(Rect(230, 180, 250, 200)));
    Release(230, 180);
    EXPECT_EQ(NotificationsWith(PN_FRAME_SET).size(), 1u);
    EXPECT_EQ(FrameRect(), Rect(230, 180, 250, 200));
}

struct ClickCase {
    const char *what;
    int x, y;
    RECT frame; // committed, pixels
    int code;
};

// Clicks without moving: a new frame of the minimum size at the click point, shifted back at
// the image's right and bottom edges; an edge grabbed 4 pixels outside moves out to the click;
// a click inside leaves the frame and reports a move.
TEST_F(FrameTest, ClicksWithoutMoving)
{
    const ClickCase cases[] = {
        {"outside", 250, 200, Rect(250, 200, 250 + MIN_PX, 200 + MIN_PX), PN_FRAME_SET},
        {"outside, at the right and bottom edges", 390, 290,
         Rect(400 - MIN_PX, 300 - MIN_PX, 400, 300), PN_FRAME_SET},
        {"4 pixels left of the left edge", 96, 125, Rect(96, 100, 160, 150), PN_FRAME_SET},
        {"4 pixels below the bottom edge", 130, 154, Rect(100, 100, 160, 154), PN_FRAME_SET},
        {"inside", 130, 125, FRAME, PN_FRAME_MOVED},
    };
    Start();
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetFramePx(FRAME);
        Notifications().clear();
        Click(c.x, c.y);
        ASSERT_EQ(Codes(), std::vector<int>{c.code});
        EXPECT_EQ(Notifications()[0].frame, Doc(c.frame));
        EXPECT_EQ(FrameRect(), c.frame);
    }
}

// The left edge dragged past the right one: the band turns over, the host sees it normalised
// and the committed frame is normalised; the band is drawn as its normalised rectangle.
TEST_F(FrameTest, EdgeDraggedPastTheOppositeOne)
{
    StartWithPreview();
    HWND w = ImageWnd();
    Press(100, 125);
    MoveHeld(200, 125);
    EXPECT_EQ(PixelNoPaint(w, 160, 125), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 200, 125), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 161, 125), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 199, 125), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 180, 125), BACKGROUND);
    Release(200, 125);
    ASSERT_EQ(Codes(), (std::vector<int>{PN_FRAME_SIZING, PN_FRAME_SET}));
    EXPECT_EQ(Notifications()[0].frame, Doc(Rect(160, 100, 200, 150)));
    EXPECT_EQ(Notifications()[1].frame, Doc(Rect(160, 100, 200, 150)));
    EXPECT_EQ(FrameRect(), Rect(160, 100, 200, 150));
}

// A frame dragged below the minimum grows from its left (top) edge.
TEST_F(FrameTest, FrameSmallerThanTheMinimumGrowsRightAndDown)
{
    Start();
    Drag(160, 125, 105, 125);
    EXPECT_EQ(FrameRect(), Rect(100, 100, 100 + MIN_PX, 150));
    Drag(110, 150, 110, 103);
    EXPECT_EQ(FrameRect(), Rect(100, 100, 100 + MIN_PX, 100 + MIN_PX));
}

// minW = trunc((1.2699999809265137 cm x pixelsPerCm) x zoom + 0.8999999761581421). A 254-pixel
// wide image of a 10 inch document gives pixelsPerCm 10.00000015 (254 / (10 x 2.54f)); exactly
// 10 is out of reach, since 2.54f makes no whole number of document units. At zoom 3 the
// minimum is 38 pixels where 0.9 in place of 0.9f would give 39; 5 inches give pixelsPerCm
// 20.0000003 and, at zoom 2, 51.
TEST_F(FrameTest, MinimumFrameSizeInPixels)
{
    struct {
        LONG docInches;
        WORD zoom;
        int minPx;
    } cases[] = {{10, 3, 38}, {5, 2, 51}};
    UseDialog(600, 500, Rect(40, 40, 298, 344), RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.docInches << " inches at zoom " << c.zoom);
        if (created)
            Destroy();
        setup.docWidth = setup.docHeight = c.docInches * 9600;
        setup.frame = Rect(9600, 9600, 48000, 48000);
        setup.zoom = c.zoom;
        Start();
        SIZE extent;
        T()->GetImageSize(&extent);
        ASSERT_EQ(extent.cx, 254 * c.zoom);
        Click(50, 50);
        EXPECT_EQ(FrameRect(), Rect(50, 50, 50 + c.minPx, 50 + c.minPx));
    }
}

// The double click after a first click: the frame becomes the visible image, reported with a
// second PN_FRAME_SET; the release that follows does nothing.
TEST_F(FrameTest, DoubleClickSelectsTheVisibleImage)
{
    for (WORD zoom = 1; zoom <= 2; zoom++) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        if (created)
            Destroy();
        setup.docWidth = 81600; // 8.5 x 11 inches: 232 x 300 pixels at zoom 1
        setup.docHeight = 105600;
        setup.frame = Rect(9600, 9600, 19200, 19200);
        setup.zoom = zoom;
        Start();
        Click(200, 250);
        Mouse(WM_LBUTTONDBLCLK, 200, 250, MK_LBUTTON);
        Release(200, 250);
        ASSERT_EQ(Codes(), (std::vector<int>{PN_FRAME_SET, PN_FRAME_SET}));
        RECT client;
        GetClientRect(ImageWnd(), &client);
        RECT visible = zoom == 1 ? Rect(0, 0, 232, 300) : client;
        EXPECT_EQ(FrameRect(), visible);
        if (zoom == 1) {
            EXPECT_EQ(Notifications()[1].frame, Rect(0, 0, 81600, 105600));
        }
    }
}

// WM_CANCELMODE ends a press as a release does: the band is committed.
TEST_F(FrameTest, CancelModeCommitsTheBand)
{
    Start();
    Press(160, 125);
    MoveHeld(190, 125);
    SendMessageA(ImageWnd(), WM_CANCELMODE, 0, 0);
    EXPECT_EQ(Codes(), (std::vector<int>{PN_FRAME_SIZING, PN_FRAME_SET}));
    EXPECT_EQ(FrameRect(), Rect(100, 100, 190, 150));
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_EQ(AntsTimerCalls("SetTimer"), std::vector<UINT_PTR>{100});
}

// The host answers the release's PN_FRAME_SET by sending a new press on the frame's edge and
// then destroys the component, from inside the notification or after it: the new press's
// pointer clip goes with the component.
HWND gPressFrom = NULL;
bool gDestroyInside = false;
void PressAgainOnFrameSet(int code, const RECT *)
{
    if (code != PN_FRAME_SET || !gPressFrom)
        return;
    HWND window = gPressFrom;
    gPressFrom = NULL;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 125));
    if (gDestroyInside)
        gKelvo.table->Destroy(0);
}

TEST_F(FrameTest, APressSentFromTheReleasesNotificationLeavesNoClipAfterDestroy)
{
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "Destroy inside the notification" : "Destroy after it");
        Start();
        gPressFrom = ImageWnd();
        gDestroyInside = inside;
        SetNotificationHook(PressAgainOnFrameSet);
        Press(160, 125);
        MoveHeld(190, 125);
        Release(190, 125);
        SetNotificationHook(NULL);
        EXPECT_EQ(gPressFrom, (HWND)NULL) << "the notification did not come";
        std::vector<RECT> clips = ClipsSet();
        ASSERT_GE(clips.size(), 3u) << "press, release, new press";
        EXPECT_FALSE(IsRectEmpty(&clips[2])) << "the new press confines the pointer";
        if (inside)
            created = false;
        else
            Destroy();
        clips = ClipsSet();
        EXPECT_TRUE(IsRectEmpty(&clips.back())) << "a clip is left after Destroy";
    }
}

// With both scroll bars shown the edge clip is the image's visible part plus a pixel; a press
// outside every zone on the last column or row beside a bar lies outside it and starts no
// drag. Such a press keeps the pointer shape it found, through its moves and its release.
TEST_F(FrameTest, PressBesideAScrollBarStartsNoDrag)
{
    setup.docWidth = 81600;
    setup.docHeight = 105600;
    setup.frame = Rect(9600, 9600, 48000, 48000);
    setup.zoom = 2;
    Start();
    RECT client;
    GetClientRect(ImageWnd(), &client);
    int cx = GetSystemMetrics(SM_CXVSCROLL) + 1, cy = GetSystemMetrics(SM_CYHSCROLL) + 1;
    ASSERT_EQ(client.right, 400 - cx + 1);
    ASSERT_EQ(client.bottom, 300 - cy + 1);

    Press(300, 200);
    EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(42, 42, 442 - cx + 1, 342 - cy + 1)});
    Release(300, 200);
    T()->SetFrame(&setup.frame);

    POINT beside[] = {{client.right - 1, 100}, {300, client.bottom - 1}};
    for (POINT p : beside) {
        SCOPED_TRACE(testing::Message() << "press at " << p.x << ", " << p.y);
        RECT before = FrameRect();
        SetCursor(Sys(IDC_IBEAM));
        ClearApiCalls();
        Notifications().clear();
        Press(p.x, p.y);
        EXPECT_EQ(GetCapture(), ImageWnd());
        EXPECT_EQ(AntsTimerCalls("KillTimer").size(), 1u);
        MoveHeld(p.x - 20, p.y - 20);
        EXPECT_TRUE(Notifications().empty());
        Release(p.x - 20, p.y - 20);
        EXPECT_TRUE(CursorsSet().empty());
        EXPECT_EQ(GetCursor(), Sys(IDC_IBEAM));
        EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(0, 0, 0, 0)});
        EXPECT_TRUE(ApiCallsNamed("CreatePen").empty()); // no band
        EXPECT_EQ(Codes(), std::vector<int>{PN_FRAME_SET});
        EXPECT_EQ(FrameRect(), before);
        EXPECT_EQ(AntsTimerCalls("SetTimer"), std::vector<UINT_PTR>{100});
    }
}

// A press outside the image extent (here right of a 232 pixel wide image) does nothing.
TEST_F(FrameTest, PressOutsideTheImageDoesNothing)
{
    setup.docWidth = 81600;
    setup.docHeight = 105600;
    Start();
    Press(300, 100);
    MoveHeld(310, 110);
    Release(310, 110);
    EXPECT_TRUE(Notifications().empty());
    EXPECT_TRUE(ApiCallsNamed("SetCapture").empty());
    EXPECT_TRUE(ApiCallsNamed("KillTimer").empty());
    EXPECT_TRUE(ApiCallsNamed("ClipCursor").empty());
    Drag(300, 100, 310, 110); // the next press starts no drag either: none is held
    EXPECT_TRUE(Notifications().empty());
}

// A press left over from another mode (a left click with neither mode set, a zoom-tool press
// whose release went elsewhere) does not swallow the first frame-edit press: it starts its
// drag, and its release reports the frame it drew.
TEST_F(FrameTest, APressFromAnotherModeDoesNotSwallowTheNextDrag)
{
    struct {
        const char *what;
        DWORD flags;
        bool released;
    } cases[] = {
        {"a click with neither mode", 0, true},
        {"a zoom-tool press without its release", PF_ZOOM_TOOL, false},
    };
    Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        T()->SetFlags(c.flags);
        Press(130, 125);
        if (c.released)
            Release(130, 125);
        T()->SetFlags(PF_FRAME_EDIT);
        Notifications().clear();
        ClearApiCalls();
        Press(300, 230);
        EXPECT_EQ(GetCapture(), ImageWnd());
        MoveHeld(350, 280);
        Release(350, 280);
        ASSERT_EQ(Codes(), (std::vector<int>{PN_FRAME_SIZING, PN_FRAME_SET}));
        EXPECT_EQ(Notifications()[1].frame, Doc(Rect(300, 230, 350, 280)));
        EXPECT_EQ(FrameRect(), Rect(300, 230, 350, 280));
        SetFramePx(FRAME);
    }
    // A frame-edit release with no press of its own reports nothing.
    Notifications().clear();
    Release(200, 200);
    EXPECT_TRUE(Notifications().empty());
}

// Sent mouse messages are not held by the pointer clip: wherever they put the band, the
// committed frame stays inside the image and keeps its minimum size where the image allows.
TEST_F(FrameTest, CommittedFrameNeverLeavesTheImage)
{
    Start();
    Drag(250, 200, -100, -80); // a new frame drawn up and left past the image
    EXPECT_EQ(FrameRect(), Rect(0, 0, 250, 200));
    SetFramePx(FRAME);
    Drag(130, 125, -470, 125); // moved 600 pixels left: stops at the edge, its size kept
    EXPECT_EQ(FrameRect(), Rect(0, 100, 60, 150));
    SetFramePx(FRAME);
    Drag(130, 125, 130, 625); // moved 500 pixels down
    EXPECT_EQ(FrameRect(), Rect(100, 250, 160, 300));
    SetFramePx(FRAME);
    Drag(100, 125, -300, 125); // the left edge dragged far out
    EXPECT_EQ(FrameRect(), Rect(0, 100, 160, 150));

    T()->SetMinFrameSize(20.0, 1.0); // wider than the 10 inch document
    Notifications().clear();
    Click(250, 200);
    EXPECT_EQ(FrameRect(), Rect(0, 200, 400, 240));
    ASSERT_EQ(Codes(), std::vector<int>{PN_FRAME_SET});
    EXPECT_EQ(Notifications()[0].frame, Rect(0, 48000, DOC_W, 57600));
}

// Where the pointer clip of a press stops a point, in client coordinates: the clip is the
// component's last ClipCursor rectangle (screen, exclusive right and bottom), the image window at
// screen (42, 42).
POINT HeldByClip(POINT p)
{
    std::vector<RECT> clips = ClipsSet();
    if (clips.empty() || IsRectEmpty(&clips.back()))
        return p;
    RECT c = clips.back();
    OffsetRect(&c, -42, -42);
    p.x = p.x < c.left ? c.left : p.x >= c.right ? c.right - 1 : p.x;
    p.y = p.y < c.top ? c.top : p.y >= c.bottom ? c.bottom - 1 : p.y;
    return p;
}

// Mouse messages posted, as another program posts them, past every edge and corner of the
// image: the pointer clip does not hold for them. Each press and each direction gives the frame
// that a drag to where the clip stops the pointer gives.
TEST_F(FrameTest, DragsPastTheImageGiveTheFramesTheClipWould)
{
    const struct {
        const char *what;
        POINT press;
    } presses[] = {
        {"move", {130, 125}},         {"left edge", {100, 125}},   {"right edge", {160, 125}},
        {"top edge", {130, 100}},     {"bottom edge", {130, 150}}, {"top-left", {100, 100}},
        {"bottom-right", {160, 150}}, {"bottom-left", {100, 150}}, {"top-right", {160, 100}},
        {"new frame", {250, 200}},
    };
    const POINT directions[] = {{-1, 0},  {1, 0}, {0, -1}, {0, 1},
                                {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    Start();
    HWND w = ImageWnd();
    for (const auto &press : presses)
        for (POINT d : directions) {
            SCOPED_TRACE(::testing::Message() << press.what << " towards " << d.x << ", " << d.y);
            POINT beyond = {press.press.x + 700 * d.x, press.press.y + 700 * d.y};
            SetFramePx(FRAME);
            ClearApiCalls();
            PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.press.x, press.press.y));
            PumpMessages();
            POINT held = HeldByClip(beyond);
            PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(beyond.x, beyond.y));
            PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(beyond.x, beyond.y));
            PumpMessages();
            RECT unclipped = FrameRect();
            RECT doc = Notifications().back().frame;

            SetFramePx(FRAME);
            Drag(press.press.x, press.press.y, held.x, held.y);
            EXPECT_EQ(unclipped, FrameRect());
            EXPECT_EQ(doc, Notifications().back().frame);
            EXPECT_GE(unclipped.left, 0);
            EXPECT_GE(unclipped.top, 0);
            EXPECT_LE(unclipped.right, 400);
            EXPECT_LE(unclipped.bottom, 300);
            if (std::string(press.what) == "move") {
                EXPECT_EQ(doc.right - doc.left, Doc(FRAME).right - Doc(FRAME).left);
                EXPECT_EQ(doc.bottom - doc.top, Doc(FRAME).bottom - Doc(FRAME).top);
            }
        }
}

// The system holds the pointer to the clip while a press lasts, on both builds, and lets it go
// at the release.
TEST_F(FrameTest, APressConfinesTheRealPointerUntilItsRelease)
{
    Start();
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (POINT p : {POINT{130, 125}, POINT{160, 125}, POINT{250, 200}}) {
        SCOPED_TRACE(::testing::Message() << "press at " << p.x << ", " << p.y);
        ClearApiCalls();
        Press(p.x, p.y);
        RECT held;
        GetClipCursor(&held);
        ASSERT_EQ(ClipsSet().size(), 1u);
        EXPECT_EQ(held, ClipsSet()[0]);
        Release(p.x, p.y);
        GetClipCursor(&held);
        EXPECT_EQ(held, screen);
        SetFramePx(FRAME);
    }
}

// A 3 x 2 inch frame on the letter page, whose pixels do not fall on whole document units, moved
// by 1, 7 and 100 pixels at zoom 1 to 3, at the top-left, the middle and the far end of the
// scroll range: every report of the move keeps its size in document units exactly, and the
// frame goes as far as the pointer.
TEST_F(FrameTest, MovesKeepTheFramesSizeExactly)
{
    const LONG W = 28800, H = 19200;
    for (WORD zoom : {1, 2, 3})
        for (int scroll : {SB_TOP, SB_THUMBPOSITION, SB_BOTTOM}) {
            setup = DefaultSetup(dialog);
            setup.zoom = zoom;
            ASSERT_TRUE(Create());
            HWND w = ImageWnd();
            WPARAM request = scroll == SB_THUMBPOSITION ? MAKEWPARAM(SB_THUMBPOSITION, 40) : scroll;
            SendMessageA(w, WM_HSCROLL, request, 0);
            SendMessageA(w, WM_VSCROLL, request, 0);
            double unitsPerPixel = 9600.0 / (300.0 / 11.0 * zoom);
            // The visible part, from a double click; the frame near its top-left corner, or its
            // bottom-right corner at the far end, moved towards the room there is.
            Mouse(WM_LBUTTONDBLCLK, 5, 5, MK_LBUTTON);
            RECT visible = Notifications().back().frame;
            bool atEnd = scroll == SB_BOTTOM;
            LONG left = atEnd ? visible.right - 2400 - W : visible.left + 2400;
            LONG top = atEnd ? visible.bottom - 2400 - H : visible.top + 2400;
            for (int distance : {1, 7, 100}) {
                int by = atEnd ? -distance : distance;
                SCOPED_TRACE(::testing::Message()
                             << "zoom " << zoom << ", scroll " << scroll << ", by " << by);
                RECT start = {left, top, left + W, top + H};
                T()->SetFrame(&start);
                RECT px;
                T()->GetFrameRect(&px);
                int x = px.left - GetScrollPos(w, SB_HORZ) + 10;
                int y = px.top - GetScrollPos(w, SB_VERT) + 10;
                Notifications().clear();
                Press(x, y);
                MoveHeld(x + by, y);
                MoveHeld(x + by, y + by);
                Release(x + by, y + by);
                ASSERT_EQ(Codes(),
                          (std::vector<int>{PN_FRAME_MOVING, PN_FRAME_MOVING, PN_FRAME_MOVED}));
                for (const Notification &n : Notifications()) {
                    EXPECT_EQ(n.frame.right - n.frame.left, W) << "code " << n.code;
                    EXPECT_EQ(n.frame.bottom - n.frame.top, H) << "code " << n.code;
                }
                RECT moved = Notifications().back().frame;
                EXPECT_NEAR(moved.left - start.left, by * unitsPerPixel, 1.0);
                EXPECT_NEAR(moved.top - start.top, by * unitsPerPixel, 1.0);
            }
            Destroy();
        }
}

// Found by the soak. In the default set-up's letter document at zoom 2, 464 x 600 pixels in a
// 383 pixel wide client, scrolled to the right end (82 pixels), the image's left edge lies at
// client x -82. A frame moved to it as far as the pointer clip reaches, or past it as a
// synthetic move can, came back with a left edge of -10 or far below.
TEST_F(FrameTest, FrameMovedToTheScrolledImagesLeftEdgeStaysInTheDocument)
{
    setup = DefaultSetup(dialog);
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    SendMessageA(ImageWnd(), WM_HSCROLL, SB_RIGHT, 0);
    RECT f;
    T()->GetFrameRect(&f);
    ASSERT_EQ(f.left - 82, -27); // the frame's left edge in client pixels
    for (int dx : {-82 + 27, -1000}) {
        SCOPED_TRACE(dx);
        Notifications().clear();
        Mouse(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 100 + dx, 100 + dx, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 100 + dx, 100 + dx, 0);
        ASSERT_EQ(NotificationsWith(PN_FRAME_MOVING).size(), 1u);
        ASSERT_EQ(NotificationsWith(PN_FRAME_MOVED).size(), 1u);
        for (const Notification &n : Notifications()) {
            EXPECT_EQ(n.frame.left, 0) << "code " << n.code;
            EXPECT_EQ(n.frame.top, 0) << "code " << n.code;
        }
        SetRect(&f, 9600, 9600, 48000, 48000);
        T()->SetFrame(&f);
    }
}

struct CutOff {
    const char *what;
    std::function<void(FunctionTable *)> change, restore;
    bool disabled;
};

// Flags that take the mouse away from a held press end it at once: band erased, capture and
// clip released, cursor back, the frame as it was and reported so with PN_FRAME_SET, the ants
// timer running again. Disabling ends it as WM_CANCELMODE does: the band is committed and
// reported, and the ants wait for the window to be enabled. A later press works as usual.
TEST_F(FrameTest, FlagsThatCutOffAHeldPressEndItAndReportTheFrame)
{
    auto flags = [](DWORD f) { return [f](FunctionTable *t) { t->SetFlags(f); }; };
    const CutOff cases[] = {
        {"frame edit off", flags(0), flags(PF_FRAME_EDIT), false},
        {"zoom tool instead", flags(PF_ZOOM_TOOL), flags(PF_FRAME_EDIT), false},
        {"frozen", flags(PF_FRAME_EDIT | PF_FROZEN), flags(PF_FRAME_EDIT), false},
        {"input locked", flags(PF_FRAME_EDIT | PF_INPUT_LOCKED), flags(PF_FRAME_EDIT), false},
        {"disabled by the flags", flags(PF_FRAME_EDIT | PF_DISABLED), flags(PF_FRAME_EDIT), true},
        {"Enable(FALSE)", [](FunctionTable *t) { t->Enable(FALSE); },
         [](FunctionTable *t) { t->Enable(TRUE); }, true},
        {"the host disabling the window",
         [this](FunctionTable *) { EnableWindow(ImageWnd(), FALSE); },
         [this](FunctionTable *) { EnableWindow(ImageWnd(), TRUE); }, true},
    };
    StartWithPreview();
    HWND w = ImageWnd();
    const RECT bandArea = Rect(170, 105, 190, 145);
    std::vector<COLORREF> before = Block(w, bandArea);
    for (const CutOff &c : cases) {
        SCOPED_TRACE(c.what);
        SetCursor(Sys(IDC_IBEAM));
        Press(164, 125); // 4 pixels outside: the right edge jumps to the press
        MoveHeld(180, 125);
        ASSERT_NE(Block(w, bandArea), before);
        Notifications().clear();
        ClearApiCalls();
        c.change(T());
        RECT held = c.disabled ? Rect(100, 100, 180, 150) : FRAME;
        ASSERT_EQ(Codes(), std::vector<int>{PN_FRAME_SET});
        EXPECT_EQ(Notifications()[0].frame, Doc(held));
        EXPECT_EQ(GetCapture(), (HWND)NULL);
        EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(0, 0, 0, 0)});
        EXPECT_EQ(GetCursor(), Sys(IDC_IBEAM));
        EXPECT_EQ(FrameRect(), held);
        if (!c.disabled) {
            EXPECT_EQ(Block(w, bandArea), before);
            EXPECT_EQ(AntsTimerCalls("SetTimer"), std::vector<UINT_PTR>{200});
        }
        Notifications().clear();
        c.restore(T());
        SetFramePx(FRAME);
        Repaint(w);
        EXPECT_EQ(Block(w, bandArea), before);
        Release(180, 125); // no press is held any more
        EXPECT_TRUE(Notifications().empty());
        Mouse(WM_MOUSEMOVE, 130, 125);
        EXPECT_TRUE(Notifications().empty());
        Drag(160, 125, 170, 125);
        EXPECT_EQ(Codes(), (std::vector<int>{PN_FRAME_SIZING, PN_FRAME_SET}));
        EXPECT_EQ(FrameRect(), Rect(100, 100, 170, 150));
        SetFramePx(FRAME);
    }
}

// Another window taking the capture during a press (a pop-up, a message box) ends the press as
// WM_CANCELMODE does: the band is committed and reported, the clip released, the ants started;
// the capture stays with the other window, and the release that goes there is not missed.
TEST_F(FrameTest, ACaptureTakenByAnotherWindowEndsThePress)
{
    StartWithPreview();
    HWND w = ImageWnd();
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 500, 400, 10, 10, dialog,
                                 NULL, NULL, NULL);
    struct {
        const char *what;
        POINT press, move;
        int code;
        RECT frame;
    } cases[] = {
        {"edge", {164, 125}, {180, 125}, PN_FRAME_SET, {100, 100, 180, 150}},
        {"move", {130, 125}, {140, 135}, PN_FRAME_MOVED, {110, 110, 170, 160}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetFramePx(FRAME);
        Press(c.press.x, c.press.y);
        MoveHeld(c.move.x, c.move.y);
        Notifications().clear();
        ClearApiCalls();
        SetCapture(other);
        ASSERT_EQ(Codes(), std::vector<int>{c.code});
        EXPECT_EQ(Notifications()[0].frame, Doc(c.frame));
        EXPECT_EQ(FrameRect(), c.frame);
        EXPECT_EQ(GetCapture(), other);
        EXPECT_EQ(ClipsSet(), std::vector<RECT>{Rect(0, 0, 0, 0)});
        EXPECT_EQ(AntsTimerCalls("SetTimer"), std::vector<UINT_PTR>{100});
        EXPECT_EQ(PixelNoPaint(w, 250, 250), BACKGROUND);
        ReleaseCapture();
        Notifications().clear();
        Release(c.move.x, c.move.y); // no press is held any more
        EXPECT_TRUE(Notifications().empty());
    }
    SetFramePx(FRAME);
    Drag(160, 125, 170, 125);
    EXPECT_EQ(Codes(), (std::vector<int>{PN_FRAME_SIZING, PN_FRAME_SET}));
    // The capture a destroyed window loses ends no press with a report.
    Press(164, 125);
    MoveHeld(180, 125);
    Notifications().clear();
    Destroy();
    EXPECT_TRUE(Notifications().empty());
    DestroyWindow(other);
}

enum HostCall { CALL_SET_FRAME, CALL_SET_DOCUMENT, CALL_SET_IMAGES };
HostCall gHostCall;
bool gHostCalled;
ImageHandle *gOverlay;
void CallTheComponentDuringSizing(int code, const RECT *)
{
    if (code != PN_FRAME_SIZING || gHostCalled)
        return;
    gHostCalled = true;
    FunctionTable *t = gKelvo.table;
    RECT elsewhere = Doc(Rect(100, 20, 250, 60));
    SIZE document = {DOC_W, DOC_H};
    switch (gHostCall) {
    case CALL_SET_FRAME: t->SetFrame(&elsewhere); break;
    case CALL_SET_DOCUMENT: t->SetDocument(&document, &elsewhere); break;
    case CALL_SET_IMAGES: t->SetImages(NULL, gOverlay); break;
    }
}

// A host call from inside a drag's notification repaints under the band: the band is drawn
// again on the repainted window, so the next erase leaves no XOR lines, and the release commits
// the band the user sees, not a mix of it and the host's frame.
TEST_F(FrameTest, HostCallsInsideADragsNotificationLeaveNoBandDebris)
{
    images.push_back(MakeSolidImage24(60, 50, RGB(10, 200, 30)));
    gOverlay = images.back();
    const struct {
        const char *what;
        HostCall call;
    } cases[] = {
        {"SetFrame", CALL_SET_FRAME},
        {"SetDocument", CALL_SET_DOCUMENT},
        {"SetImages", CALL_SET_IMAGES},
    };
    StartWithPreview();
    HWND w = ImageWnd();
    SetNotificationHook(CallTheComponentDuringSizing);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetFramePx(FRAME);
        Repaint(w);
        gHostCall = c.call;
        gHostCalled = false;
        Press(164, 125); // the right edge
        MoveHeld(180, 125);
        ASSERT_TRUE(gHostCalled);
        COLORREF painted = PixelNoPaint(w, 250, 250); // what the repaint left there
        EXPECT_EQ(PixelNoPaint(w, 180, 130), painted ^ OUTER_XOR) << "the band is shown";
        MoveHeld(200, 125);
        EXPECT_EQ(PixelNoPaint(w, 180, 130), painted) << "the old band is gone";
        EXPECT_EQ(PixelNoPaint(w, 181, 130), painted);
        EXPECT_EQ(PixelNoPaint(w, 200, 130), painted ^ OUTER_XOR);
        Notifications().clear();
        Release(200, 125);
        ASSERT_EQ(Codes(), std::vector<int>{PN_FRAME_SET});
        EXPECT_EQ(Notifications()[0].frame, Doc(Rect(100, 100, 200, 150)));
        EXPECT_EQ(PixelNoPaint(w, 200, 130), painted);
        T()->SetImages(images[0], NULL);
    }
    SetNotificationHook(NULL);
}

// Whatever frame the host gave, one that is inverted, outside the document or beyond the
// 32-bit pixel range, the frame a click makes is normalised and inside the document. At zoom 2
// the last column beside the vertical bar starts no drag and keeps the frame it finds.
TEST_F(FrameTest, AClickAfterABadHostFrameReportsAFrameInsideTheDocument)
{
    const RECT frames[] = {
        {620720912, 1, -32768, 0},
        {-5000, -5000, -100, -100},
        {50000, 40000, 20000, 10000},
        {-3 * DOC_W, 5, 3 * DOC_W, 1},
    };
    const POINT clicks[] = {{130, 125}, {5, 5}, {395, 295}, {200, 2}, {382, 150}};
    for (WORD zoom : {1, 2}) {
        setup.zoom = zoom;
        Start();
        LONG unitsPerPx = UNITS_PER_PX / zoom;
        for (const RECT &f : frames) {
            for (POINT p : clicks) {
                SCOPED_TRACE(::testing::Message() << "zoom " << zoom << ", {" << f.left << ", "
                                                  << f.top << ", " << f.right << ", " << f.bottom
                                                  << "} clicked at " << p.x << ", " << p.y);
                T()->SetFrame(&f);
                Notifications().clear();
                Click(p.x, p.y);
                ASSERT_EQ(Notifications().size(), 1u);
                RECT r = Notifications()[0].frame;
                EXPECT_TRUE(0 <= r.left && r.left <= r.right && r.right <= DOC_W)
                    << r.left << " " << r.right;
                EXPECT_TRUE(0 <= r.top && r.top <= r.bottom && r.bottom <= DOC_H)
                    << r.top << " " << r.bottom;
                EXPECT_EQ(FrameRect(), Rect(r.left / unitsPerPx, r.top / unitsPerPx,
                                            r.right / unitsPerPx, r.bottom / unitsPerPx));
            }
        }
    }
}

// Flags that leave frame editing on let the press go on to its release.
TEST_F(FrameTest, FlagsThatKeepFrameEditingLeaveAHeldPressAlone)
{
    Start();
    Press(160, 125);
    MoveHeld(180, 125);
    T()->SetFlags(PF_FRAME_EDIT | PF_HIDE_FRAME | PF_UNIT_CM);
    EXPECT_EQ(GetCapture(), ImageWnd());
    Release(180, 125);
    EXPECT_EQ(Codes(), (std::vector<int>{PN_FRAME_SIZING, PN_FRAME_SET}));
    EXPECT_EQ(FrameRect(), Rect(100, 100, 180, 150));
}

// ---- the rubber band

// XOR of 0xFF00FF (outer) and 0x0000FF (inner); lines that would fall on the client area's
// right or bottom edge move one pixel in, only on equality; a second draw restores the screen.
TEST_F(FrameTest, RubberBandColoursPlacesAndRestoresTheScreen)
{
    StartWithPreview();
    HWND w = ImageWnd();
    const RECT oldRight = Rect(150, 105, 170, 145);
    std::vector<COLORREF> before = Block(w, oldRight);
    int gdiObjects = LiveGdiObjects();
    Press(160, 150); // bottom-right corner
    EXPECT_EQ(PixelNoPaint(w, 160, 125), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 159, 125), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 130, 150), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 130, 149), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 158, 125), BACKGROUND);
    EXPECT_EQ(PixelNoPaint(w, 161, 125), BACKGROUND);

    MoveHeld(400, 300); // on the client area's edges
    EXPECT_EQ(Block(w, oldRight), before);
    EXPECT_EQ(PixelNoPaint(w, 399, 200), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 398, 200), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 250, 299), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 250, 298), BACKGROUND ^ INNER_XOR);

    MoveHeld(401, 301); // one beyond: held on the edges, where the pointer clip stops it
    EXPECT_EQ(PixelNoPaint(w, 399, 200), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 398, 200), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 250, 299), BACKGROUND ^ OUTER_XOR);

    MoveHeld(399, 299); // one short: drawn unchanged
    EXPECT_EQ(PixelNoPaint(w, 399, 200), BACKGROUND ^ OUTER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 398, 200), BACKGROUND ^ INNER_XOR);
    EXPECT_EQ(PixelNoPaint(w, 397, 200), BACKGROUND);
    Release(399, 299);
    EXPECT_EQ(LiveGdiObjects(), gdiObjects);
    EXPECT_EQ(LiveDeviceContexts(), 0);
}

// A zero-size band: the outer outline draws nothing, the inner one the eight pixels around.
TEST_F(FrameTest, ZeroSizeBandSetsTheEightPixelsAround)
{
    StartWithPreview();
    Press(300, 200);
    std::vector<COLORREF> b = Block(ImageWnd(), Rect(298, 198, 303, 203));
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) {
            bool ring = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
            EXPECT_EQ(b[y * 5 + x], ring ? BACKGROUND ^ INNER_XOR : BACKGROUND)
                << "at " << 298 + x << ", " << 198 + y;
        }
    Release(300, 200);
}

// ---- the marching ants

struct AntPixel {
    int x, y;
    COLORREF colour;
    bool operator==(const AntPixel &o) const { return x == o.x && y == o.y && colour == o.colour; }
};
void PrintTo(const AntPixel &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ": " << (p.colour ? "white" : "black") << ")";
}

struct Dash {
    int count, phase;
};

Dash NextTick(Dash d)
{
    d.count = (d.count + 1) & 3;
    if (d.count == 0)
        d.phase ^= 1;
    return d;
}

// The walk pixel by pixel, clockwise from the top-left corner, kept to clip.
std::vector<AntPixel> DashWalk(const RECT &r, Dash d, const RECT &clip)
{
    std::vector<AntPixel> out;
    auto put = [&](int x, int y) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            out.push_back({x, y, d.phase ? RGB(0, 0, 0) : RGB(255, 255, 255)});
        if (d.count == 0) {
            d.count = 3;
            d.phase ^= 1;
        } else {
            d.count--;
        }
    };
    for (int x = r.left; x < r.right; x++)
        put(x, r.top);
    for (int y = r.top; y < r.bottom; y++)
        put(r.right - 1, y);
    for (int x = r.right - 1; x > r.left; x--)
        put(x, r.bottom - 1);
    for (int y = r.bottom - 1; y > r.top; y--)
        put(r.left, y);
    return out;
}

std::vector<AntPixel> PixelsSet()
{
    std::vector<AntPixel> out;
    for (const ApiCall &c : ApiCallsNamed("SetPixel"))
        out.push_back({c.x, c.y, (COLORREF)c.a});
    return out;
}

class AntsTest : public FrameTest
{
  protected:
    std::vector<AntPixel> TickPixels()
    {
        ClearApiCalls();
        Tick();
        return PixelsSet();
    }
    // One tick over FRAME's document rectangle, and the dash state it drew with: the only one
    // whose walk matches.
    Dash TickAndInfer()
    {
        SetFramePx(FRAME);
        RECT r = FrameRect();
        std::vector<AntPixel> drawn = TickPixels();
        int matches = 0;
        Dash found = {0, 0};
        for (int count = 0; count < 4; count++)
            for (int phase = 0; phase < 2; phase++)
                if (DashWalk(r, Dash{count, phase}, ImageClient()) == drawn) {
                    found = Dash{count, phase};
                    matches++;
                }
        EXPECT_EQ(matches, 1) << "the ants drawn are no dash walk";
        return found;
    }
};

// Each tick draws the dash walk of the advanced counters: the pattern moves one pixel along the
// walk per tick, comes back after 8, and is on the screen.
TEST_F(AntsTest, EachTickMovesTheDashWalkOnePixel)
{
    Start();
    Dash d = TickAndInfer();
    std::vector<AntPixel> first = TickPixels(), previous = first;
    d = NextTick(d);
    EXPECT_EQ(first, DashWalk(FRAME, d, ImageClient()));
    EXPECT_EQ(first.size(), 2u * (60 + 50) - 2);
    for (int tick = 2; tick <= 8; tick++) {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        std::vector<AntPixel> now = TickPixels();
        d = NextTick(d);
        ASSERT_EQ(now, DashWalk(FRAME, d, ImageClient()));
        for (size_t i = 1; i < now.size(); i++)
            ASSERT_EQ(now[i].colour, previous[i - 1].colour) << "walk pixel " << i;
        previous = now;
    }
    EXPECT_EQ(TickPixels(), first);
    std::map<std::pair<int, int>, COLORREF> onScreen; // the right corners are set twice
    for (const AntPixel &p : first)
        onScreen[std::make_pair(p.x, p.y)] = p.colour;
    for (const auto &p : onScreen)
        ASSERT_EQ(PixelNoPaint(ImageWnd(), p.first.first, p.first.second), p.second)
            << p.first.first << ", " << p.first.second;
}

struct AntsFrame {
    const char *what;
    WORD zoom;
    RECT doc; // HostSetup.frame
};

// Frames of every shape are walked exactly as pixel by pixel: those reaching outside the client
// area set only the pixels inside it, while those outside still advance the dash, however far
// the frame reaches.
TEST_F(AntsTest, FramesOfEveryShapeFollowTheWalk)
{
    const AntsFrame cases[] = {
        {"1 x 1", 1, Doc(Rect(200, 150, 201, 151))},
        {"1 pixel high", 1, Doc(Rect(200, 150, 230, 151))},
        {"turned over", 1, Doc(Rect(200, 120, 180, 150))},
        {"far out to the left and up", 1, Rect(-96000000, -4800, 36000, 28800)},
        {"past the right and bottom of the client area", 2, Rect(36000, 24000, 54000, 42000)},
    };
    for (const AntsFrame &c : cases) {
        SCOPED_TRACE(c.what);
        if (created)
            Destroy();
        setup.zoom = c.zoom;
        Start();
        Dash d = NextTick(TickAndInfer());
        RECT doc = c.doc;
        T()->SetFrame(&doc);
        RECT r = FrameRect(); // no scrolling: client coordinates
        std::vector<AntPixel> expected = DashWalk(r, d, ImageClient());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(TickPixels(), expected);
    }
}

// Under PF_HIDE_FRAME, PF_DISABLED or PF_FROZEN, and for another timer, ticks draw nothing
// and the counters stand still; the first tick after the flag is cleared draws again.
TEST_F(AntsTest, FlagsThatStopTheAntsFreezeTheCounters)
{
    Start();
    const DWORD stoppers[] = {PF_HIDE_FRAME, PF_DISABLED, PF_FROZEN};
    for (DWORD flag : stoppers) {
        SCOPED_TRACE(testing::Message() << "flag " << std::hex << flag);
        Dash d = TickAndInfer();
        T()->SetFlags(PF_FRAME_EDIT | flag);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(TickPixels().empty());
        T()->SetFlags(PF_FRAME_EDIT);
        EXPECT_EQ(TickPixels(), DashWalk(FRAME, NextTick(d), ImageClient()));
    }
    Dash d = TickAndInfer();
    ClearApiCalls();
    SendMessageA(ImageWnd(), WM_TIMER, 1302, 0);
    EXPECT_TRUE(PixelsSet().empty());
    EXPECT_EQ(TickPixels(), DashWalk(FRAME, NextTick(d), ImageClient()));
}

} // namespace
