// The view geometry as the host sees it: the fit of the document into the image window, the
// extent and scroll bars at each zoom, the scroll requests, the steps of a zoom click, and the
// conversions between document units and window pixels in the frames the host reads back.
#include <climits>

#include "fixture.h"

static bool operator==(const SIZE &a, const SIZE &b) { return a.cx == b.cx && a.cy == b.cy; }
void PrintTo(const SIZE &s, std::ostream *os) { *os << s.cx << " x " << s.cy; }

static SIZE Size(LONG cx, LONG cy)
{
    SIZE s = {cx, cy};
    return s;
}

const LONG INCH = 9600;

// Index of the first recorded call at or after from with this name (and window, unless null);
// -1 when there is none.
static int FindCall(const char *name, HWND window, size_t from = 0)
{
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = from; i < calls.size(); i++)
        if (calls[i].name == name && (!window || calls[i].window == window))
            return (int)i;
    return -1;
}
static int FindLastCall(const char *name, HWND window)
{
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = calls.size(); i-- > 0;)
        if (calls[i].name == name && (!window || calls[i].window == window))
            return (int)i;
    return -1;
}
static int FindBitmap(int width, int height, size_t from = 0)
{
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = from; i < calls.size(); i++)
        if (calls[i].name == "CreateCompatibleBitmap" && calls[i].x == width &&
            calls[i].y == height)
            return (int)i;
    return -1;
}
static size_t RepaintCalls()
{
    return ApiCallsNamed("InvalidateRect").size() + ApiCallsNamed("UpdateWindow").size();
}

class GeometryTest : public PreviewTest
{
  protected:
    // An image window of width x height at dialog (42, 42): its placeholder inset by 2 pixels.
    void UseImageWindow(int width, int height)
    {
        RECT image = {40, 40, 40 + width + 4, 40 + height + 4};
        UseDialog(600, 500, image, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    }
    void UseDocument(LONG width, LONG height)
    {
        setup.docWidth = width;
        setup.docHeight = height;
        SetRect(&setup.frame, 0, 0, width, height);
    }

    bool BarShown(int bar)
    {
        LONG style = GetWindowLongA(ImageWnd(), GWL_STYLE);
        return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    }
    void Scroll(int bar, WORD code, WORD position = 0)
    {
        SendMessageA(ImageWnd(), bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(code, position), 0);
    }

    // Zoom-tool clicks: PF_ZOOM_TOOL alone (frame editing off), then a press and a release.
    void ZoomIn()
    {
        T()->SetFlags(PF_ZOOM_TOOL);
        Mouse(WM_LBUTTONDOWN, 10, 10, 0);
        Mouse(WM_LBUTTONUP, 10, 10, 0);
    }
    void ZoomOut()
    {
        T()->SetFlags(PF_ZOOM_TOOL);
        Mouse(WM_RBUTTONDOWN, 10, 10, 0);
        Mouse(WM_RBUTTONUP, 10, 10, 0);
    }

    // What a double click in frame-edit mode reports: the visible image in document units.
    RECT VisibleImageInDocument()
    {
        T()->SetFlags(PF_FRAME_EDIT);
        Notifications().clear();
        Mouse(WM_LBUTTONDBLCLK, 10, 10, MK_LBUTTON);
        std::vector<Notification> set = NotificationsWith(PN_FRAME_SET);
        EXPECT_EQ(set.size(), 1u);
        return set.empty() ? Rect(-1, -1, -1, -1) : set.back().frame;
    }

    // The frame SetDocument stores and reports, after the component pulled it inside.
    RECT FrameReportedBySetDocument(LONG width, LONG height, const RECT *frame)
    {
        Notifications().clear();
        SIZE size = {width, height};
        T()->SetDocument(&size, frame);
        std::vector<Notification> set = NotificationsWith(PN_FRAME_SET);
        EXPECT_EQ(set.size(), 1u);
        return set.empty() ? Rect(-1, -1, -1, -1) : set.back().frame;
    }

    // The right edge of the band, in document units, after each move of a right-edge drag.
    std::vector<LONG> DragRightEdge(int edgeX, int y, const std::vector<int> &moves)
    {
        Notifications().clear();
        Mouse(WM_LBUTTONDOWN, edgeX, y, MK_LBUTTON);
        for (int x : moves)
            Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, moves.back(), y, 0);
        std::vector<LONG> rights;
        for (const Notification &n : NotificationsWith(PN_FRAME_SIZING))
            rights.push_back(n.frame.right);
        return rights;
    }
};

// 10 x 8 inches in a 400 x 320 window: the two scale candidates tie at 40 pixels per inch,
// the width's is taken and the extent fills the window.
TEST_F(GeometryTest, WholeDocumentMapsOntoTheWholeExtentAndBack)
{
    UseImageWindow(400, 320);
    UseDocument(96000, 76800);
    ASSERT_TRUE(Create());
    EXPECT_EQ(ImageSize(), Size(400, 320));
    EXPECT_EQ(FrameRect(), Rect(0, 0, 400, 320));
    EXPECT_EQ(VisibleImageInDocument(), Rect(0, 0, 96000, 76800));

    RECT inch = {INCH, 2 * INCH, 2 * INCH, 4 * INCH};
    T()->SetFrame(&inch);
    EXPECT_EQ(FrameRect(), Rect(40, 80, 80, 160));
}

TEST_F(GeometryTest, FramePassingTheFarEdgeIsPulledBackInside)
{
    UseImageWindow(400, 320);
    UseDocument(96000, 76800);
    ASSERT_TRUE(Create());
    struct {
        RECT given, stored, pixels;
    } cases[] = {
        {{90000, 0, 100000, 9600}, {86000, 0, 96000, 9600}, {358, 0, 400, 40}},
        {{-500, 0, 100000, 100}, {0, 0, 96000, 100}, {0, 0, 400, 0}},
        // Within the document on the right: the negative left edge stays, and -2.08 pixels
        // round to the nearest pixel, -2.
        {{-500, 0, 9600, 100}, {-500, 0, 9600, 100}, {-2, 0, 40, 0}},
        {{0, 70000, 9600, 80000}, {0, 66800, 9600, 76800}, {0, 278, 40, 320}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        T()->SetFrame(&c.given);
        EXPECT_EQ(FrameRect(), c.pixels);
        EXPECT_EQ(FrameReportedBySetDocument(96000, 76800, &c.given), c.stored);
        EXPECT_EQ(FrameRect(), c.pixels);
    }
}

// Letter size, 232 x 300 pixels at 300 / 11 pixels per inch.
// 0.75 inch x (500 / 6) pixels per inch is 62.5 in double precision, so the edge rounds up to
// 63; extended x87 precision would keep 62.4999... and give 62.
TEST_F(GeometryTest, HalfPixelTiesRoundInDoublePrecision)
{
    UseImageWindow(500, 440);
    UseDocument(57600, 38400);
    setup.frame = Rect(7200, 0, 57600, 38400);
    ASSERT_TRUE(Create());
    EXPECT_EQ(FrameRect().left, 63);
}

TEST_F(GeometryTest, FramesAtThe32BitLimitsMapWithoutOverflow)
{
    ASSERT_TRUE(Create());
    struct {
        RECT given, stored, pixels;
    } cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 81600, 105600}, {0, 0, 232, 300}},
        {{INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX},
         {81599, 105599, 81600, 105600},
         {232, 300, 232, 300}},
        {{INT_MAX, 0, INT_MAX, 9600}, {81600, 0, 81600, 9600}, {232, 0, 232, 27}},
        {{INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1},
         {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1},
         {-6100806, -6100806, -6100806, -6100806}},
        {{INT_MAX, INT_MAX, 0, 0}, {INT_MAX, INT_MAX, 0, 0}, {6100806, 6100806, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        T()->SetFrame(&c.given);
        EXPECT_EQ(FrameRect(), c.pixels);
        EXPECT_EQ(FrameReportedBySetDocument(81600, 105600, &c.given), c.stored);
    }
}

// A tenth of an inch square at 3000 pixels per inch and zoom 4: edges far outside the
// document lie beyond the 32-bit pixel range and are held at its ends, also once the scroll
// position is added back for GetFrameRect.
TEST_F(GeometryTest, PixelsBeyondThe32BitRangeSaturate)
{
    UseDocument(960, 960);
    setup.zoom = 4;
    ASSERT_TRUE(Create());
    ASSERT_EQ(ImageSize(), Size(1200, 1200));
    Scroll(SB_HORZ, SB_THUMBPOSITION, 100);
    Scroll(SB_VERT, SB_THUMBPOSITION, 100);
    ASSERT_EQ(ScrollPos(SB_HORZ), 100);

    RECT beyond = {INT_MAX, INT_MAX, 0, 0};
    T()->SetFrame(&beyond);
    // The near edges saturate; 0 maps to -100 and reads back as 0.
    EXPECT_EQ(FrameRect(), Rect(INT_MAX, INT_MAX, 0, 0));
    RECT before = {INT_MIN, INT_MIN, 0, 0};
    T()->SetFrame(&before);
    EXPECT_EQ(FrameRect(), Rect(INT_MIN + 100, INT_MIN + 100, 0, 0));
}

// 5 x 11 inches: the fitted width, 136.36 pixels, rounds down to 136, so only the snap gives
// the document's right edge at W.
TEST_F(GeometryTest, RightEdgeSnapsToTheDocumentOnlyAtTheExtent)
{
    UseDocument(48000, 105600);
    ASSERT_TRUE(Create());
    ASSERT_EQ(ImageSize(), Size(136, 300));
    RECT frame = {0, 0, 24000, 48000};
    T()->SetFrame(&frame);
    ASSERT_EQ(FrameRect(), Rect(0, 0, 68, 136));

    // 352 document units per pixel: 135 -> 47520, 136 = W -> 48000 (the formula would give
    // 47872), 137 -> 48224 limited to 48000.
    std::vector<LONG> rights = DragRightEdge(68, 60, {135, 136, 137});
    EXPECT_EQ(rights, (std::vector<LONG>{47520, 48000, 48000}));
}

// GetFrameRect does not depend on the scroll position, for frames inside, across and outside
// the view: an edge left of or above the view rounds as it does inside it. 11 x 2.145 inches at
// zoom 4 (ranges 1218 and 30, 145.45 pixels per inch); the edges fall between pixels.
TEST_F(GeometryTest, FrameRectIgnoresScrolling)
{
    UseDocument(105600, 20592);
    setup.zoom = 4;
    ASSERT_TRUE(Create());
    const RECT frames[] = {
        {INCH, 2000, 2 * INCH, 14000},              // inside the view at first
        {66, 1000, 98000, 20000},                   // across every edge of the view
        {50000, 7000, 60000, 12000},                // beyond the view on the right
        {-500, -300, 100, 50},                      // reaching outside the document
        {3 * INCH + 37, 5003, 7 * INCH + 11, 5077}, // odd edges
    };
    struct {
        WORD h, v;
    } positions[] = {{0, 0}, {150, 7}, {609, 15}, {1218, 30}, {1, 29}};
    for (const RECT &frame : frames) {
        SCOPED_TRACE(::testing::PrintToString(frame));
        Scroll(SB_HORZ, SB_TOP);
        Scroll(SB_VERT, SB_TOP);
        T()->SetFrame(&frame);
        RECT unscrolled = FrameRect();
        for (const auto &p : positions) {
            SCOPED_TRACE(::testing::Message() << "at " << p.h << ", " << p.v);
            Scroll(SB_HORZ, SB_THUMBPOSITION, p.h);
            Scroll(SB_VERT, SB_THUMBPOSITION, p.v);
            ASSERT_EQ(ScrollPos(SB_HORZ), p.h);
            ASSERT_EQ(ScrollPos(SB_VERT), p.v);
            EXPECT_EQ(FrameRect(), unscrolled);
        }
    }
    // 11 x 2 inches at zoom 2, scrolled by 150: the document's left edge lies at client -150.
    UseDocument(105600, 19200);
    SetRect(&setup.frame, 0, 0, INCH, INCH);
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    EXPECT_EQ(FrameRect(), Rect(0, 0, 73, 73));
    Scroll(SB_HORZ, SB_THUMBPOSITION, 150);
    ASSERT_EQ(ScrollPos(SB_HORZ), 150);
    EXPECT_EQ(FrameRect(), Rect(0, 0, 73, 73));
}

// 2 x 0.5 inches at zoom 2: 800 x 200 pixels in a 400 pixel wide client, scrolled to the end
// of the range: half of 5.08 cm, exactly 2.54 held as a float, which WindowToDoc turns into
// one inch.
TEST_F(GeometryTest, ScrollOffsetOf254CentimetresIsOneInch)
{
    UseDocument(19200, 4800);
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    ASSERT_EQ(ImageSize(), Size(800, 200));
    ASSERT_TRUE(BarShown(SB_HORZ));
    ASSERT_FALSE(BarShown(SB_VERT));
    ASSERT_EQ(ScrollMax(SB_HORZ), 400);
    Scroll(SB_HORZ, SB_RIGHT);
    ASSERT_EQ(ScrollPos(SB_HORZ), 400);
    // The client's right edge, 400, is not W (800): converted, not snapped.
    EXPECT_EQ(VisibleImageInDocument(), Rect(INCH, 0, 2 * INCH, 4800));
}

// 8.5 x 11 inches in 400 x 300: the height limits the scale to 300 / 11 pixels per inch.
TEST_F(GeometryTest, LetterDocumentAtZoomsOneToThree)
{
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    ASSERT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
    ASSERT_TRUE(Create());
    EXPECT_EQ(ImageSize(), Size(232, 300));
    EXPECT_FALSE(BarShown(SB_HORZ));
    EXPECT_FALSE(BarShown(SB_VERT));
    EXPECT_EQ(FrameRect(), Rect(27, 27, 136, 136));

    ZoomIn();
    EXPECT_EQ(ImageSize(), Size(464, 600));
    EXPECT_TRUE(BarShown(SB_HORZ));
    EXPECT_TRUE(BarShown(SB_VERT));
    EXPECT_EQ(ScrollMax(SB_HORZ), 464 - 400 + 18);
    EXPECT_EQ(ScrollMax(SB_VERT), 600 - 300 + 18);
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    EXPECT_EQ(ScrollPos(SB_VERT), 0);

    // pixelsPerCm comes from the rounded width, 232 / (8.5 x 2.54) = 10.7457: the rulers,
    // which measure with it, are 3 x 232 = 696 and 901 long, the extent 695 x 900.
    ClearApiCalls();
    ZoomIn();
    EXPECT_EQ(ImageSize(), Size(695, 900));
    EXPECT_GE(FindBitmap(696, 36), 0);
    EXPECT_GE(FindBitmap(36, 901), 0);
}

// 11 x 2 inches in 400 x 300: the width limits the scale; the bars are decided with the
// rounded zoom-1 sizes (73 x zoom), the extent with the exact ones.
TEST_F(GeometryTest, WideDocumentBarsAndExtentAtEachZoom)
{
    UseDocument(105600, 19200);
    ASSERT_TRUE(Create());
    struct {
        int zoom;
        SIZE extent;
        bool horizontal, vertical;
        int hMax, vMax;
    } steps[] = {
        {1, {400, 73}, false, false, 0, 0},
        {2, {800, 145}, true, false, 400, 0},
        {3, {1200, 218}, true, false, 800, 0},
        // 292 fits in 300, but not beside the horizontal bar.
        {4, {1600, 291}, true, true, 1600 - 400 + 18, 292 - 300 + 18},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.zoom);
        EXPECT_EQ(ImageSize(), s.extent);
        EXPECT_EQ(BarShown(SB_HORZ), s.horizontal);
        EXPECT_EQ(BarShown(SB_VERT), s.vertical);
        if (s.horizontal) {
            EXPECT_EQ(ScrollMax(SB_HORZ), s.hMax);
        }
        if (s.vertical) {
            EXPECT_EQ(ScrollMax(SB_VERT), s.vMax);
        }
        ZoomIn();
    }
}

// 11 x 2.145 inches at zoom 4: ranges 1218 and 30.
class ScrollTest : public GeometryTest
{
  protected:
    void SetUp() override
    {
        GeometryTest::SetUp();
        UseDocument(105600, 20592);
        setup.zoom = 4;
        ASSERT_TRUE(Create());
        ASSERT_EQ(ScrollMax(SB_HORZ), 1218);
        ASSERT_EQ(ScrollMax(SB_VERT), 30);
        ClearApiCalls();
    }
};

TEST_F(ScrollTest, PageIsATenthOfTheRangeButAtLeastFive)
{
    struct {
        int bar;
        WORD code;
        int position;
    } steps[] = {
        {SB_HORZ, SB_PAGEDOWN, 121},  {SB_HORZ, SB_PAGEDOWN, 242}, {SB_HORZ, SB_PAGEUP, 121},
        {SB_HORZ, SB_LINEUP, 120},    {SB_HORZ, SB_PAGEUP, 0},     {SB_HORZ, SB_THUMBTRACK, 1200},
        {SB_HORZ, SB_PAGEDOWN, 1218}, {SB_VERT, SB_PAGEDOWN, 5},   {SB_VERT, SB_LINEDOWN, 6},
        {SB_VERT, SB_PAGEDOWN, 11},   {SB_VERT, SB_BOTTOM, 30},    {SB_VERT, SB_PAGEUP, 25},
        {SB_VERT, SB_TOP, 0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(::testing::Message()
                     << (s.bar == SB_HORZ ? "horizontal " : "vertical ") << s.code);
        Scroll(s.bar, s.code, s.code == SB_THUMBTRACK ? 1200 : 0);
        EXPECT_EQ(ScrollPos(s.bar), s.position);
    }
}

TEST_F(ScrollTest, RequestsThatKeepThePositionRepaintNothing)
{
    Scroll(SB_HORZ, SB_LINEUP);
    Scroll(SB_VERT, SB_PAGEUP);
    Scroll(SB_HORZ, SB_TOP);
    Scroll(SB_HORZ, SB_THUMBPOSITION, 0);
    Scroll(SB_VERT, SB_ENDSCROLL, 7);
    EXPECT_EQ(RepaintCalls(), 0u);

    Scroll(SB_HORZ, SB_RIGHT);
    Scroll(SB_VERT, SB_BOTTOM);
    ASSERT_GT(RepaintCalls(), 0u);
    RECT frame = FrameRect();
    ClearApiCalls();
    Scroll(SB_HORZ, SB_LINERIGHT);
    Scroll(SB_VERT, SB_LINEDOWN);
    Scroll(SB_HORZ, SB_PAGERIGHT);
    Scroll(SB_VERT, SB_THUMBTRACK, 30);
    EXPECT_EQ(RepaintCalls(), 0u);
    EXPECT_EQ(ScrollPos(SB_HORZ), 1218);
    EXPECT_EQ(ScrollPos(SB_VERT), 30);
    EXPECT_EQ(FrameRect(), frame);
    EXPECT_TRUE(Notifications().empty());
}

// Only other programs send a thumb position outside the range; such requests are dropped,
// and so are codes above SB_ENDSCROLL that carry one. Inside the range they are taken.
TEST_F(ScrollTest, PositionsOutsideTheRangeAreIgnored)
{
    Scroll(SB_HORZ, SB_THUMBPOSITION, 1219);
    Scroll(SB_HORZ, SB_THUMBTRACK, 0xFFFF);
    Scroll(SB_VERT, 9, 31);
    Scroll(SB_VERT, 0xFFFF, 40);
    EXPECT_EQ(RepaintCalls(), 0u);
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    EXPECT_EQ(ScrollPos(SB_VERT), 0);

    Scroll(SB_HORZ, 9, 600);
    Scroll(SB_VERT, 0xFFFF, 30);
    EXPECT_EQ(ScrollPos(SB_HORZ), 600);
    EXPECT_EQ(ScrollPos(SB_VERT), 30);
}

// 11 x 2 inches at zoom 2 has no vertical bar; at zoom 1 neither.
TEST_F(GeometryTest, RequestsForAnAxisWithoutABarAreIgnored)
{
    UseDocument(105600, 19200);
    ASSERT_TRUE(Create());
    ClearApiCalls();
    for (int bar : {SB_HORZ, SB_VERT})
        for (WORD code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBPOSITION, 9})
            Scroll(bar, code, 0);
    EXPECT_EQ(RepaintCalls(), 0u);
    ZoomIn();
    RECT frame = FrameRect();
    ClearApiCalls();
    for (WORD code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBPOSITION, 9})
        Scroll(SB_VERT, code, 0);
    EXPECT_EQ(RepaintCalls(), 0u);
    EXPECT_EQ(FrameRect(), frame);
}

// With 80000 pixels of width at zoom 200 the thumb's 16 bits are read unsigned: 0xFFFF is
// position 65535, inside the range.
TEST_F(GeometryTest, ThumbPositionIsAnUnsigned16BitValue)
{
    UseDocument(105600, 19200);
    setup.maxZoom = 200;
    setup.zoom = 200;
    ASSERT_TRUE(Create());
    ASSERT_EQ(ScrollMax(SB_HORZ), 80000 - 400 + 18);
    Scroll(SB_HORZ, SB_THUMBTRACK, 0xFFFF);
    EXPECT_EQ(ScrollPos(SB_HORZ), 65535);
}

// The view and the ruler of the scrolled axis are repainted; the rulers are not rendered
// again (the bitmaps of 464 x 36 and 36 x 600 are made at the zoom click only).
TEST_F(GeometryTest, ScrollRepaintsTheViewAndTheRulerOfItsAxis)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    ZoomIn();
    ASSERT_GE(FindBitmap(464, 36), 0);
    ASSERT_GE(FindBitmap(36, 600), 0);
    RECT frame = FrameRect();
    Notifications().clear();

    struct {
        int bar;
        HWND ruler, other;
    } axes[] = {{SB_HORZ, RulerXWnd(), RulerYWnd()}, {SB_VERT, RulerYWnd(), RulerXWnd()}};
    for (const auto &a : axes) {
        SCOPED_TRACE(a.bar == SB_HORZ ? "horizontal" : "vertical");
        ClearApiCalls();
        Scroll(a.bar, SB_PAGEDOWN);
        int invalidateImage = FindCall("InvalidateRect", ImageWnd());
        int invalidateRuler = FindCall("InvalidateRect", a.ruler);
        int updateImage = FindCall("UpdateWindow", ImageWnd());
        int updateRuler = FindCall("UpdateWindow", a.ruler);
        EXPECT_GE(invalidateImage, 0);
        EXPECT_GT(invalidateRuler, invalidateImage);
        EXPECT_GT(updateImage, invalidateRuler);
        EXPECT_GT(updateRuler, updateImage);
        EXPECT_EQ(FindCall("InvalidateRect", a.other), -1);
        EXPECT_EQ(FindCall("UpdateWindow", a.other), -1);
        EXPECT_EQ(FindBitmap(464, 36), -1);
        EXPECT_EQ(FindBitmap(36, 600), -1);
        EXPECT_EQ(FindCall("SendMessageA", NULL), -1);
    }
    // Scrolling tells the host nothing, and the frame in image pixels stays where it was.
    EXPECT_TRUE(Notifications().empty());
    EXPECT_EQ(FrameRect(), frame);
}

TEST_F(GeometryTest, ZoomChangeShowsTheTopLeftCorner)
{
    ASSERT_TRUE(Create());
    ZoomIn();
    Scroll(SB_HORZ, SB_RIGHT);
    Scroll(SB_VERT, SB_BOTTOM);
    RECT scrolled = VisibleImageInDocument();
    ASSERT_GT(scrolled.left, 0);
    ASSERT_GT(scrolled.top, 0);

    ZoomIn();
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    EXPECT_EQ(ScrollPos(SB_VERT), 0);
    // 383 x 283 client pixels at 81.8 pixels per inch, from the document's corner.
    EXPECT_EQ(VisibleImageInDocument(), Rect(0, 0, 44939, 33205));

    Scroll(SB_HORZ, SB_PAGEDOWN);
    Scroll(SB_VERT, SB_PAGEDOWN);
    ZoomOut();
    EXPECT_EQ(ImageSize(), Size(464, 600));
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    EXPECT_EQ(ScrollPos(SB_VERT), 0);
    EXPECT_EQ(VisibleImageInDocument().left, 0);
}

static size_t gCallsAtZoomNotification;
static SIZE gSizeAtZoomNotification;
static void NoteZoomNotification(int code, const RECT *)
{
    if (code != PN_ZOOM_CHANGED)
        return;
    gCallsAtZoomNotification = ApiCalls().size();
    gKelvo.table->GetImageSize(&gSizeAtZoomNotification);
}

// Layout, then the host told (with the new extent in place), then both rulers rendered and
// repainted, then the image window repainted.
TEST_F(GeometryTest, ZoomClickLaysOutNotifiesRendersRulersAndRepaints)
{
    setup.maxZoom = 2;
    ASSERT_TRUE(Create());
    SetNotificationHook(NoteZoomNotification);
    gCallsAtZoomNotification = 0;
    T()->SetFlags(PF_ZOOM_TOOL);
    ClearApiCalls();
    Notifications().clear();
    Mouse(WM_LBUTTONDOWN, 10, 10, 0);
    Mouse(WM_LBUTTONUP, 10, 10, 0);

    std::vector<Notification> zoom = NotificationsWith(PN_ZOOM_CHANGED);
    ASSERT_EQ(zoom.size(), 1u);
    EXPECT_FALSE(zoom[0].hasFrame);
    EXPECT_EQ(zoom[0].context, TEST_CONTEXT);
    EXPECT_EQ(Notifications().size(), 1u);
    EXPECT_EQ(gSizeAtZoomNotification, Size(464, 600));

    int notified = (int)gCallsAtZoomNotification;
    int layout = FindLastCall("ShowScrollBar", ImageWnd());
    int renderX = FindBitmap(464, 36);
    int renderY = FindBitmap(36, 600);
    int rulersShown = FindLastCall("UpdateWindow", RulerYWnd());
    int invalidateImage = FindLastCall("InvalidateRect", ImageWnd());
    int updateImage = FindLastCall("UpdateWindow", ImageWnd());
    EXPECT_GE(layout, 0);
    EXPECT_LT(layout, notified);
    EXPECT_GE(renderX, notified);
    EXPECT_GT(renderY, renderX);
    EXPECT_GT(FindCall("UpdateWindow", RulerXWnd(), renderX), renderX);
    EXPECT_GT(rulersShown, renderY);
    EXPECT_GT(invalidateImage, rulersShown);
    EXPECT_GT(updateImage, invalidateImage);

    // At the limit the click changes nothing and tells nothing.
    ClearApiCalls();
    Notifications().clear();
    Mouse(WM_LBUTTONDOWN, 10, 10, 0);
    Mouse(WM_LBUTTONUP, 10, 10, 0);
    EXPECT_TRUE(Notifications().empty());
    EXPECT_EQ(FindCall("ShowScrollBar", NULL), -1);
    EXPECT_EQ(ImageSize(), Size(464, 600));
}

// The first layout runs before the image window is shown and before the rulers render with
// its scale; later only SetDocument and zoom clicks lay out again.
TEST_F(GeometryTest, LayoutRunsAtCreateSetDocumentAndZoomClicksOnly)
{
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    int layout = FindCall("ShowScrollBar", NULL);
    int shown = FindCall("ShowWindow", ImageWnd());
    ASSERT_GE(layout, 0);
    EXPECT_GT(shown, FindLastCall("ShowScrollBar", ImageWnd()));
    EXPECT_GT(FindBitmap(464, 36), shown);

    Scroll(SB_HORZ, SB_BOTTOM);
    Scroll(SB_VERT, SB_PAGEDOWN);
    ClearApiCalls();
    T()->SetFlags(PF_FRAME_EDIT | PF_UNIT_CM | PF_HIDE_FRAME);
    T()->SetFlags(PF_FRAME_EDIT);
    RECT frame = {INCH, INCH, 2 * INCH, 2 * INCH};
    T()->SetFrame(&frame);
    SetWindowPos(ImageWnd(), NULL, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(ImageWnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    PumpMessages();
    EXPECT_EQ(FindCall("ShowScrollBar", NULL), -1);
    EXPECT_EQ(ScrollPos(SB_HORZ), 82);
    EXPECT_EQ(ScrollPos(SB_VERT), 31);
    EXPECT_EQ(ImageSize(), Size(464, 600));
    SetWindowPos(ImageWnd(), NULL, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);

    // The new document at the same zoom, from its top-left corner.
    SIZE wide = {105600, 19200};
    T()->SetDocument(&wide, NULL);
    EXPECT_GE(FindCall("ShowScrollBar", ImageWnd()), 0);
    EXPECT_EQ(ImageSize(), Size(800, 145));
    EXPECT_EQ(ScrollMax(SB_HORZ), 400);
    EXPECT_EQ(ScrollPos(SB_HORZ), 0);
    EXPECT_FALSE(BarShown(SB_VERT));
    EXPECT_EQ(FrameRect(), Rect(0, 0, 800, 145));
}

// A document without extent leaves an empty view: no scale, an extent of 0 x 0, no bars, the
// frame at the origin; the frame is still pulled inside as far as an empty document allows.
TEST_F(GeometryTest, DocumentWithoutExtentLeavesAnEmptyView)
{
    ASSERT_TRUE(Create());
    ZoomIn();
    RECT frame = {INCH, INCH, 5 * INCH, 5 * INCH};
    struct {
        SIZE document;
        RECT stored;
    } cases[] = {
        {{0, 0}, {0, 0, 0, 0}},
        {{0, 105600}, {0, INCH, 0, 5 * INCH}},
        {{81600, 0}, {INCH, 0, 5 * INCH, 0}},
        {{-9600, 105600}, {0, INCH, -9600, 5 * INCH}},
        {{INT_MIN, INT_MIN}, {0, 0, INT_MIN, INT_MIN}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.document));
        EXPECT_EQ(FrameReportedBySetDocument(c.document.cx, c.document.cy, &frame), c.stored);
        EXPECT_EQ(ImageSize(), Size(0, 0));
        EXPECT_EQ(FrameRect(), Rect(0, 0, 0, 0));
        EXPECT_FALSE(BarShown(SB_HORZ));
        EXPECT_FALSE(BarShown(SB_VERT));
        Scroll(SB_HORZ, SB_PAGEDOWN);
        EXPECT_EQ(ScrollPos(SB_HORZ), 0);
        // The visible image is empty; its corners are those of a document of zero size. (What a
        // negative extent gives here is not pinned down: only that a frame is reported.)
        RECT visible = VisibleImageInDocument();
        if (c.document.cx >= 0 && c.document.cy >= 0) {
            EXPECT_EQ(visible, Rect(0, 0, c.document.cx, c.document.cy));
        }
    }
    ZoomIn();
    EXPECT_EQ(ImageSize(), Size(0, 0));

    EXPECT_EQ(FrameReportedBySetDocument(81600, 105600, NULL), Rect(0, 0, 81600, 105600));
    EXPECT_EQ(ImageSize(), Size(695, 900));
}

// A placeholder too small for a window of positive size gives the same empty view.
TEST_F(GeometryTest, EmptyWindowLeavesAnEmptyView)
{
    SIZE windows[] = {{0, 0}, {-2, -2}, {400, 0}, {0, 300}, {-2, 300}};
    for (SIZE w : windows) {
        SCOPED_TRACE(::testing::PrintToString(w));
        UseImageWindow(w.cx, w.cy);
        ASSERT_TRUE(Create());
        EXPECT_EQ(ImageSize(), Size(0, 0));
        EXPECT_EQ(FrameRect(), Rect(0, 0, 0, 0));
        ZoomIn();
        EXPECT_EQ(ImageSize(), Size(0, 0));
        EXPECT_FALSE(BarShown(SB_HORZ));
        EXPECT_FALSE(BarShown(SB_VERT));
        EXPECT_EQ(FrameRect(), Rect(0, 0, 0, 0));
        EXPECT_EQ(VisibleImageInDocument(), Rect(0, 0, 81600, 105600));
        Destroy();
    }
}

// Zoom 0 is shown as zoom 1: the extent, the frame in pixels and the conversions back agree.
TEST_F(GeometryTest, ZoomZeroIsShownAsZoomOne)
{
    setup.zoom = 0;
    ASSERT_TRUE(Create());
    EXPECT_EQ(ImageSize(), Size(232, 300));
    EXPECT_FALSE(BarShown(SB_HORZ));
    EXPECT_EQ(FrameRect(), Rect(27, 27, 136, 136));
    // 352 document units per pixel, as at zoom 1.
    EXPECT_EQ(DragRightEdge(136, 80, {100}), (std::vector<LONG>{35200}));

    ZoomOut();
    EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
    ZoomIn();
    EXPECT_EQ(NotificationsWith(PN_ZOOM_CHANGED).size(), 1u);
    EXPECT_EQ(ImageSize(), Size(232, 300));
    ZoomIn();
    EXPECT_EQ(ImageSize(), Size(464, 600));
}

// Pixels that tell where they come from: the preview's blue lies in 100..163 and the overlay's
// in 30..93, neither ever white or black like the ants.
static COLORREF PreviewAt(int x, int y, void *)
{
    return RGB(x & 0xFF, y & 0xFF, 100 + ((x >> 8) & 7) + 8 * ((y >> 8) & 7));
}
static COLORREF OverlayAt(int x, int y, void *)
{
    return RGB(x & 0xFF, y & 0xFF, 30 + ((x >> 8) & 7) + 8 * ((y >> 8) & 7));
}

// At every zoom, document and scroll position the document is placed with one offset: a click
// inside the frame and drags that come back to their start leave the host's frame exactly as it
// was, the preview, the overlay and the ants meet to the pixel, the last scroll position shows
// the image's last column and row, and a frame reaches the document's far edges there.
TEST_F(GeometryTest, OneOffsetAtEveryZoomDocumentAndScrollPosition)
{
    struct {
        const char *name;
        int winW, winH;
        LONG docW, docH;
        WORD zoom;
    } views[] = {
        {"10 x 8 in, both bars", 400, 320, 96000, 76800, 2},
        {"letter at zoom 3", 400, 300, 81600, 105600, 3},
        {"11 x 2 in, horizontal bar only", 400, 300, 105600, 19200, 2},
        {"2 x 6 in, vertical bar only", 400, 300, 19200, 57600, 2},
        {"10 x 7.41 in, extent beyond the rounded height", 400, 300, 96000, 71136, 5},
    };
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        UseImageWindow(view.winW, view.winH);
        UseDocument(view.docW, view.docH);
        setup.zoom = view.zoom;
        ASSERT_TRUE(Create());
        T()->SetMinFrameSize(0.1, 0.1); // below the frame's size at every zoom here
        HWND w = ImageWnd();
        SIZE extent = ImageSize();
        ImageHandle *preview = MakeImage24(extent.cx, extent.cy, PreviewAt, NULL);
        T()->SetImages(preview, NULL);
        std::vector<ImageHandle *> overlays; // kept until the component lets them go
        int hMax = BarShown(SB_HORZ) ? ScrollMax(SB_HORZ) : 0;
        int vMax = BarShown(SB_VERT) ? ScrollMax(SB_VERT) : 0;
        struct {
            int h, v;
        } positions[] = {{0, 0}, {hMax / 2, vMax / 2}, {hMax, vMax}, {hMax, 0}, {0, vMax}};
        for (const auto &p : positions) {
            SCOPED_TRACE(::testing::Message() << "scrolled to " << p.h << ", " << p.v);
            Scroll(SB_HORZ, SB_THUMBPOSITION, (WORD)p.h);
            Scroll(SB_VERT, SB_THUMBPOSITION, (WORD)p.v);
            ASSERT_EQ(ScrollPos(SB_HORZ), p.h);
            ASSERT_EQ(ScrollPos(SB_VERT), p.v);
            RECT client;
            GetClientRect(w, &client);

            // A frame over client (50, 40) .. (150, 120), its edges between pixels.
            double ux = view.docW / (double)extent.cx, uy = view.docH / (double)extent.cy;
            RECT frame = {(LONG)((p.h + 50) * ux) + 7, (LONG)((p.v + 40) * uy) + 5,
                          (LONG)((p.h + 150) * ux) + 3, (LONG)((p.v + 120) * uy) + 9};
            T()->SetFrame(&frame);
            RECT px = FrameRect();
            RECT c = {px.left - p.h, px.top - p.v, px.right - p.h, px.bottom - p.v};
            ImageHandle *overlay =
                MakeImage24(px.right - px.left, px.bottom - px.top, OverlayAt, NULL);
            T()->SetImages(NULL, overlay);

            Notifications().clear();
            Mouse(WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
            Mouse(WM_LBUTTONUP, 100, 80, 0);
            Mouse(WM_LBUTTONDOWN, 100, 80, MK_LBUTTON);
            Mouse(WM_MOUSEMOVE, 130, 100, MK_LBUTTON);
            Mouse(WM_MOUSEMOVE, 100, 80, MK_LBUTTON);
            Mouse(WM_LBUTTONUP, 100, 80, 0);
            int middle = (c.top + c.bottom) / 2;
            Mouse(WM_LBUTTONDOWN, c.right, middle, MK_LBUTTON);
            Mouse(WM_MOUSEMOVE, c.right + 20, middle, MK_LBUTTON);
            Mouse(WM_MOUSEMOVE, c.right, middle, MK_LBUTTON);
            Mouse(WM_LBUTTONUP, c.right, middle, 0);
            std::vector<int> codes;
            for (const Notification &n : Notifications())
                codes.push_back(n.code);
            EXPECT_EQ(codes, (std::vector<int>{PN_FRAME_MOVED, PN_FRAME_MOVING, PN_FRAME_MOVING,
                                               PN_FRAME_MOVED, PN_FRAME_SIZING, PN_FRAME_SIZING,
                                               PN_FRAME_SET}));
            const std::vector<Notification> &all = Notifications();
            for (size_t i : {0u, 2u, 3u, 5u, 6u})
                if (i < all.size()) {
                    EXPECT_EQ(all[i].frame, frame) << "notification " << i;
                }
            EXPECT_EQ(FrameRect(), px);

            Repaint(w);
            Tick();
            struct {
                int x, y;
                COLORREF expected;
            } pixels[] = {
                {c.left - 1, c.top + 5, PreviewAt(c.left - 1 + p.h, c.top + 5 + p.v, NULL)},
                {c.left + 1, c.top + 5, OverlayAt(1, 5, NULL)},
                {c.right, c.top + 5, PreviewAt(c.right + p.h, c.top + 5 + p.v, NULL)},
                {c.right - 2, c.top + 5, OverlayAt(c.right - c.left - 2, 5, NULL)},
                {c.left + 5, c.bottom, PreviewAt(c.left + 5 + p.h, c.bottom + p.v, NULL)},
                {c.left + 5, c.bottom - 2, OverlayAt(5, c.bottom - c.top - 2, NULL)},
                {2, 3, PreviewAt(2 + p.h, 3 + p.v, NULL)},
            };
            for (const auto &e : pixels)
                EXPECT_EQ(PixelNoPaint(w, e.x, e.y), e.expected) << "at " << e.x << ", " << e.y;
            // The ants lie on the frame's outline, the overlay's border.
            for (POINT a : {POINT{c.left, c.top + 5}, POINT{c.right - 1, c.top + 5},
                            POINT{c.left + 5, c.bottom - 1}}) {
                COLORREF ant = PixelNoPaint(w, a.x, a.y);
                EXPECT_TRUE(ant == RGB(255, 255, 255) || ant == RGB(0, 0, 0))
                    << "ant at " << a.x << ", " << a.y;
            }
            // At the end of a range the image's last column (row) is in view.
            if (p.h == hMax && hMax > 0) {
                int x = extent.cx - 1 - p.h;
                ASSERT_LT(x, client.right);
                EXPECT_EQ(PixelNoPaint(w, x, 3), PreviewAt(extent.cx - 1, 3 + p.v, NULL));
            }
            if (p.v == vMax && vMax > 0) {
                int y = extent.cy - 1 - p.v;
                ASSERT_LT(y, client.bottom);
                EXPECT_EQ(PixelNoPaint(w, 3, y), PreviewAt(3 + p.h, extent.cy - 1, NULL));
            }

            // There a new frame drawn to the image's far corner reaches the document's edges.
            bool rightEnd = p.h == hMax && hMax > 0, bottomEnd = p.v == vMax && vMax > 0;
            if (rightEnd || bottomEnd) {
                Notifications().clear();
                Mouse(WM_LBUTTONDOWN, 170, 130, MK_LBUTTON);
                int x = rightEnd ? extent.cx - p.h : 220, y = bottomEnd ? extent.cy - p.v : 140;
                Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON);
                Mouse(WM_LBUTTONUP, x, y, 0);
                std::vector<Notification> set = NotificationsWith(PN_FRAME_SET);
                ASSERT_EQ(set.size(), 1u);
                if (rightEnd) {
                    EXPECT_EQ(set[0].frame.right, view.docW);
                }
                if (bottomEnd) {
                    EXPECT_EQ(set[0].frame.bottom, view.docH);
                }
            }
            overlays.push_back(overlay);
        }
        Destroy();
        FreeImage(preview);
        for (ImageHandle *overlay : overlays)
            FreeImage(overlay);
    }
}

// The bar's own thumb drag at zoom 250, whose ranges (99618 and 79698) pass 16 bits: the bar
// tracks the thumb with the press, the moves and the release it finds in the queue, and its
// messages carry only the low 16 bits of the place. Dragged to the end, the view reaches the
// document's end, as the double click's visible image shows.
TEST_F(GeometryTest, ThumbDraggedToTheEndAboveSixteenBitsReachesTheEnd)
{
    UseImageWindow(400, 320);
    UseDocument(96000, 76800);
    setup.zoom = 250;
    setup.maxZoom = 250;
    ASSERT_TRUE(Create());
    ASSERT_EQ(ScrollMax(SB_HORZ), 99618);
    ASSERT_EQ(ScrollMax(SB_VERT), 79698);
    HWND w = ImageWnd();
    RECT client;
    GetClientRect(w, &client);
    int thumb = GetSystemMetrics(SM_CXHSCROLL) + 4; // just past the arrow, on the thumb
    struct {
        int bar;
        UINT hit;
        // Client coordinates of the thumb and of a place a little past the bar's end (the bar
        // gives the thumb back its start when the pointer goes far beyond).
        POINT press, end;
    } drags[] = {
        {SB_HORZ, HTHSCROLL, {thumb, client.bottom + 8}, {client.right + 20, client.bottom + 8}},
        {SB_VERT, HTVSCROLL, {client.right + 8, thumb}, {client.right + 8, client.bottom + 20}},
    };
    for (const auto &d : drags) {
        SCOPED_TRACE(d.bar == SB_HORZ ? "horizontal" : "vertical");
        PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.end.x, d.end.y));
        PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(d.end.x, d.end.y));
        POINT screen = d.press;
        ClientToScreen(w, &screen);
        SendMessageA(w, WM_NCLBUTTONDOWN, d.hit, MAKELPARAM(screen.x, screen.y));
        PumpMessages();
        EXPECT_EQ(ScrollPos(d.bar), d.bar == SB_HORZ ? 99618 : 79698);
    }
    RECT visible = VisibleImageInDocument();
    EXPECT_EQ(visible.right, 96000);
    EXPECT_EQ(visible.bottom, 76800);
}
