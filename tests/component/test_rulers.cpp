// The rulers: the label font, the rendered ruler bitmaps read back from the ruler windows'
// pixels and from the recorded GDI calls, the strip each window shows of its bitmap while the
// view scrolls, and the host calls and clicks that render the rulers again.
#include <algorithm>
#include <string>

#include "ruler_reading.h"

namespace
{

const double CM_PER_INCH_F = (double)2.54f;

struct Colours {
    COLORREF background, ticks;
};
Colours EnabledColours() { return {GetSysColor(COLOR_BTNFACE), MARK}; }
Colours DisabledColours() { return {GetSysColor(COLOR_GRAYTEXT), WHITE}; }

typedef WindowPixels Screen;

// The client area of a window after a repaint, as the host captures it.
Screen ReadWindow(HWND window, bool repaint = true)
{
    if (repaint) {
        InvalidateRect(window, NULL, FALSE);
        UpdateWindow(window);
    }
    return CaptureWindow(window);
}

// What a ruler should show: its length L in pixels, the tick spacing t, the units n per long
// tick and every how many long ticks a number stands. Tick k stands at trunc(k t + 0.5) for as
// long as that is at most L; every second tick is long.
struct Ruler {
    int length;
    double tick;
    int unitsPerLabel;
    int labelEvery = 1;
};

struct Tick {
    int p;
    bool longTick;
    bool labelled;
    int number;
};

std::vector<Tick> Ticks(const Ruler &r)
{
    std::vector<Tick> out;
    for (int k = 1;; k++) {
        int p = (int)(k * r.tick + 0.5);
        if (p > r.length)
            break;
        bool longTick = k % 2 == 0;
        out.push_back(
            {p, longTick, longTick && k / 2 % r.labelEvery == 0, k / 2 * r.unitsPerLabel});
    }
    return out;
}

std::vector<Tick> Labels(const Ruler &r)
{
    std::vector<Tick> out;
    for (const Tick &t : Ticks(r))
        if (t.labelled)
            out.push_back(t);
    return out;
}

// Mismatching pixels, counted, with the first few named.
struct PixelCheck {
    int bad = 0;
    std::string first;
    void Expect(const Screen &s, int x, int y, COLORREF want, const char *what)
    {
        COLORREF got = s.At(x, y);
        if (got == want)
            return;
        if (++bad <= 6) {
            char line[120];
            snprintf(line, sizeof line, "  (%d,%d) %s: got %06lx want %06lx\n", x, y, what,
                     (unsigned long)got, (unsigned long)want);
            first += line;
        }
    }
};

// Smoothed glyphs: a box holds text when one of its pixels is nearer the text colour than the
// background.
bool HasInk(const Screen &s, int x0, int y0, int x1, int y1, const Colours &c)
{
    for (int y = std::max(y0, 0); y < std::min(y1, s.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, s.width); x++)
            if (Distance(s.At(x, y), c.ticks) < Distance(s.At(x, y), c.background))
                return true;
    return false;
}

enum Kind { NONE, SHORT_TICK, LONG_TICK };

// The horizontal ruler as the window shows it when its bitmap column shift + x is at window
// column x, for the first `columns` columns. Rows from h8 down carry no text: there a long
// tick covers rows 1..H-1, a short tick rows h8+3..H-1, and every other column has the white
// edge line in its bottom row. Above h8 only the numbers and the long ticks may differ from
// the background; every number sits in its own box two columns left of its tick.
void ExpectHorizontalRuler(const Screen &s, const Ruler &r, const Colours &c, int shift = 0,
                           int columns = -1)
{
    LabelFont font;
    int h8 = font.h8();
    if (columns < 0)
        columns = s.width;
    int width = std::max(s.width, r.length) + 1;
    std::vector<Kind> kind(width, NONE);
    std::vector<bool> text(width, false);
    for (const Tick &t : Ticks(r)) {
        int x = t.p == r.length ? r.length - 1 : t.p;
        kind[x] = t.longTick ? LONG_TICK : SHORT_TICK;
        if (t.labelled) {
            int w = font.Extent(std::to_string(t.number)).cx;
            // Smoothing may shade one column on either side of the measured text.
            for (int i = t.p - w - 3; i <= t.p - 2; i++)
                if (i >= 0)
                    text[i] = true;
        }
    }
    PixelCheck check;
    for (int x = 0; x < columns; x++) {
        int b = x + shift;
        for (int y = 0; y < s.height; y++) {
            if (kind[b] == LONG_TICK)
                check.Expect(s, x, y, y >= 1 ? c.ticks : c.background, "long tick column");
            else if (y < h8 && text[b])
                continue;
            else if (kind[b] == SHORT_TICK)
                check.Expect(s, x, y, y >= h8 + 3 ? c.ticks : c.background, "short tick column");
            else
                check.Expect(s, x, y, y == s.height - 1 ? WHITE : c.background, "between ticks");
        }
    }
    EXPECT_EQ(check.bad, 0) << check.first;
    for (const Tick &t : Labels(r)) {
        int w = font.Extent(std::to_string(t.number)).cx;
        int x0 = t.p - w - 2 - shift;
        if (x0 >= 0 && x0 + w <= columns) {
            EXPECT_TRUE(HasInk(s, x0, 0, x0 + w, h8, c))
                << "no number " << t.number << " left of column " << t.p - shift;
        }
    }
}

// The vertical ruler with bitmap row shift + y at window row y for the first `rows` rows and
// only the background below them. Every tick is one row above its position; columns right of
// the widest digit carry no text: a long tick covers columns 1..W-1, a short one w8+8..W-1,
// and other rows have the white edge line in the right-hand column. The digits of a number
// stand one below the other at x = 2, the last one ending on the tick's row.
void ExpectVerticalRuler(const Screen &s, const Ruler &r, const Colours &c, int shift = 0,
                         int rows = -1)
{
    LabelFont font;
    int w8 = font.w8();
    int textRight = 2 + font.WidestDigit() + 1; // one column of smoothing
    if (rows < 0)
        rows = s.height;
    int height = std::max(s.height, r.length) + 1;
    std::vector<Kind> kind(height, NONE);
    for (const Tick &t : Ticks(r))
        kind[t.p - 1] = t.longTick ? LONG_TICK : SHORT_TICK;
    PixelCheck check;
    for (int y = 0; y < s.height; y++) {
        int b = y + shift;
        for (int x = 0; x < s.width; x++) {
            if (y >= rows)
                check.Expect(s, x, y, c.background, "below the document");
            else if (kind[b] == LONG_TICK && (x == 0 || x >= textRight))
                check.Expect(s, x, y, x >= 1 ? c.ticks : c.background, "long tick row");
            else if (x < textRight)
                continue;
            else if (kind[b] == SHORT_TICK)
                check.Expect(s, x, y, x >= w8 + 8 ? c.ticks : c.background, "short tick row");
            else
                check.Expect(s, x, y, x == s.width - 1 ? WHITE : c.background, "between ticks");
        }
    }
    EXPECT_EQ(check.bad, 0) << check.first;
    for (const Tick &t : Labels(r)) {
        std::string digits = std::to_string(t.number);
        int y = t.p - (int)digits.size() * font.h8() - shift;
        for (char d : digits) {
            SIZE e = font.Extent(std::string(1, d));
            if (y >= 0 && y + e.cy <= rows) {
                EXPECT_TRUE(HasInk(s, 2, y, 2 + e.cx, y + e.cy, c))
                    << "no digit " << d << " of " << t.number << " at row " << y;
            }
            y += e.cy;
        }
    }
}

struct Text {
    std::string text;
    int x, y;
    bool operator==(const Text &o) const { return text == o.text && x == o.x && y == o.y; }
};
std::ostream &operator<<(std::ostream &os, const Text &t)
{
    return os << '"' << t.text << "\"@(" << t.x << ',' << t.y << ')';
}

std::vector<Text> Recorded(const Render &r)
{
    std::vector<Text> out;
    for (const ApiCall &c : r.texts)
        out.push_back({c.text, c.x, c.y});
    return out;
}

std::vector<Text> HorizontalNumbers(const Ruler &r)
{
    LabelFont font;
    std::vector<Text> out;
    for (const Tick &t : Labels(r)) {
        std::string text = std::to_string(t.number);
        out.push_back({text, t.p - (int)font.Extent(text).cx - 2, 0});
    }
    return out;
}

std::vector<Text> VerticalNumbers(const Ruler &r)
{
    LabelFont font;
    std::vector<Text> out;
    for (const Tick &t : Labels(r)) {
        std::string digits = std::to_string(t.number);
        int total = 0;
        for (char d : digits)
            total += font.Extent(std::string(1, d)).cy;
        int y = t.p - total;
        for (char d : digits) {
            out.push_back({std::string(1, d), 2, y});
            y += font.Extent(std::string(1, d)).cy;
        }
    }
    return out;
}

class RulerTest : public PreviewTest
{
  protected:
    // The latest rendering of the horizontal or the vertical ruler among the recorded calls.
    Render LastRender(bool horizontal) { return LastRulerRender(RulerXWnd(), horizontal); }
};

} // namespace

TEST_F(RulerTest, LabelFontIsTheGuiFontElevenFifteenthsHighAtNormalWeight)
{
    LOGFONTA gui = GuiFont();
    ASSERT_TRUE(Create());
    std::vector<ApiCall> fonts = ApiCallsNamed("CreateFontIndirectA");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].x, gui.lfHeight * 11 / 15); // -11 becomes -8, not -9
    EXPECT_EQ(fonts[0].y, 0);
    EXPECT_EQ(fonts[0].b, 400u);
    EXPECT_EQ(fonts[0].text, gui.lfFaceName);
}

// Documents, windows and units picked so that the spacings come out round: 50 and 12 pixels per
// inch, 20 per cm, and scan pixels at 100 dpi with 50 pixels per inch. The spacing follows the fit:
// pixelsPerCm = widthPx / (inW x 2.54f), and the fitted width widthPx is rounded, so u is mostly
// only nearly the round number (cm 20: 254 px for 5 in, u = 20.0000003; pixel: 400 px for 8 in at
// 100 dpi, u = 0.5000000075 because the double 2.54 exceeds 2.54f). Every k t + 0.5 of these cases
// lies at least 0.02 from an integer, so the ticks fall where the round spacing puts them. Inches
// over a whole number of inches come out exact (inch 50: 400 px for 8 in; inch 12: 300 px for 25
// in): 300 px for 20 in gives u = 15 exactly, and the running sum of exactly 30 ends the search at
// n = 2, while 299 px for 20 in gives 14.95, whose sum of 29.9 adds another unit (n = 3).
struct Example {
    const char *name;
    LONG docWidth, docHeight; // 1/9600 in
    int imageHeight;          // of the 400-pixel-wide image window
    DWORD flags;
    DWORD unitDpi;
    double tick;
    int unitsPerLabel;
    int lengthX, lengthY;
    int firstNumber, firstAt; // the first number and its tick
    int labelEveryY = 1;      // three-digit numbers take more than 30 rows with their gap
};

const Example EXAMPLES[] = {
    {"Inch50PxPerInch", 76800, 57600, 300, PF_UNIT_INCH, 300, 25.0, 1, 400, 300, 1, 50},
    {"Inch12PxPerInch", 240000, 240000, 300, PF_UNIT_INCH, 300, 18.0, 3, 300, 300, 3, 36},
    {"Cm20PxPerCm", 48000, 56640, 300, PF_UNIT_CM, 300, 20.0, 2, 254, 300, 2, 40},
    {"Pixel50PxPerInchAt100Dpi", 76800, 57600, 300, PF_UNIT_PIXEL, 100, 15.0, 60, 400, 300, 60, 30,
     2},
    {"SumOfExactly30EndsTheSearch", 192000, 192000, 300, PF_UNIT_INCH, 300, 15.0, 2, 300, 300, 2,
     30},
    {"SumOf29_9AddsAnotherUnit", 192000, 192000, 299, PF_UNIT_INCH, 300, 22.425, 3, 299, 299, 3,
     45},
    {"Disabled", 76800, 57600, 300, PF_UNIT_PIXEL | PF_DISABLED, 100, 15.0, 60, 400, 300, 60, 30,
     2},
};

class RulerExampleTest : public RulerTest, public ::testing::WithParamInterface<Example>
{
};

TEST_P(RulerExampleTest, RendersTicksAndNumbers)
{
    const Example &e = GetParam();
    if (e.imageHeight != 300)
        UseDialog(600, 500, {40, 40, 444, 40 + e.imageHeight + 4}, RULER_X_PLACEHOLDER,
                  RULER_Y_PLACEHOLDER);
    setup.docWidth = e.docWidth;
    setup.docHeight = e.docHeight;
    setup.flags |= e.flags;
    setup.unitDpi = e.unitDpi;
    ASSERT_TRUE(Create());
    Colours colours = (e.flags & PF_DISABLED) ? DisabledColours() : EnabledColours();
    Ruler x = {e.lengthX, e.tick, e.unitsPerLabel};
    Ruler y = {e.lengthY, e.tick, e.unitsPerLabel, e.labelEveryY};
    ASSERT_FALSE(Labels(x).empty());
    EXPECT_EQ(Labels(x)[0].number, e.firstNumber);
    EXPECT_EQ(Labels(x)[0].p, e.firstAt);

    Render rx = LastRender(true);
    EXPECT_EQ(rx.w, std::max(400, e.lengthX));
    EXPECT_EQ(rx.h, 36);
    EXPECT_EQ(Recorded(rx), HorizontalNumbers(x));
    Render ry = LastRender(false);
    EXPECT_EQ(ry.w, 36);
    EXPECT_EQ(ry.h, std::max(300, e.lengthY));
    EXPECT_EQ(Recorded(ry), VerticalNumbers(y));

    // The white edge pen draws the ticks of a disabled ruler too.
    std::vector<COLORREF> pens = {WHITE};
    if (!(e.flags & PF_DISABLED))
        pens.push_back(MARK);
    EXPECT_EQ(rx.pens, pens);
    EXPECT_EQ(ry.pens, pens);

    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), x, colours);
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), y, colours);
}

INSTANTIATE_TEST_SUITE_P(Rulers, RulerExampleTest, ::testing::ValuesIn(EXAMPLES),
                         [](const ::testing::TestParamInfo<Example> &info) {
                             return std::string(info.param.name);
                         });

namespace
{

// The default document, 8.5 x 11 in, fits the 400 x 300 image window 232 pixels wide.
const int DEFAULT_FIT_WIDTH = 232;

// The ruler pixel that the window's first column or row shows: trunc(zoom x pixelsPerCm x
// offset + 0.5), the offset in cm being the one the view keeps for the scroll position.
// The strip starts at the view's scroll position: ruler and image shift by the same pixels.
int ExpectedShift(HWND image, FunctionTable *, const HostSetup &, bool horizontal)
{
    return GetScrollPos(image, horizontal ? SB_HORZ : SB_VERT);
}

// The default document at zoom z in inches: u = z x 232 / 8.5 pixels per inch.
Ruler DefaultRuler(int zoom, bool horizontal)
{
    double u = zoom * DEFAULT_FIT_WIDTH / 8.5;
    int n = u >= 30 ? 1 : 2;
    return {horizontal ? zoom * 232 : zoom * 300, u * n * 0.5, n};
}

} // namespace

TEST_F(RulerTest, ScrollingShowsTheMatchingStripWithoutRendering)
{
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    Ruler x = DefaultRuler(2, true), y = DefaultRuler(2, false);
    Colours c = EnabledColours();
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), x, c);
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), y, c);
    int live = LiveGdiObjects();
    ClearApiCalls();

    SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    int s = ExpectedShift(ImageWnd(), T(), setup, true);
    EXPECT_GT(s, 30);
    Screen middle = ReadWindow(RulerXWnd());
    ExpectHorizontalRuler(middle, x, c, s);

    // At the far end fewer columns than the window's width are left; the rest show the
    // background and the edge line, not the marks of the position before, also after scrolling
    // back and forth.
    int low = 0, vMax = 0;
    GetScrollRange(ImageWnd(), SB_VERT, &low, &vMax);
    ASSERT_GT(vMax, 0) << "the vertical bar takes room beside the image";
    for (int pass = 0; pass < 2; pass++) {
        SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
        s = ExpectedShift(ImageWnd(), T(), setup, true);
        int copied = x.length - s;
        ASSERT_LT(copied, middle.width);
        Screen end = ReadWindow(RulerXWnd());
        ExpectHorizontalRuler(end, x, c, s, copied);
        for (int col = copied; col < end.width; col++)
            for (int row = 0; row < end.height; row++)
                ASSERT_EQ(end.At(col, row), row == end.height - 1 ? WHITE : c.background)
                    << col << "," << row;
        SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
        ExpectHorizontalRuler(ReadWindow(RulerXWnd()), x, c,
                              ExpectedShift(ImageWnd(), T(), setup, true));
    }
    SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    int hShift = ExpectedShift(ImageWnd(), T(), setup, true);

    SendMessageA(ImageWnd(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    s = ExpectedShift(ImageWnd(), T(), setup, false);
    ASSERT_LT(y.length - s, 300);
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), y, c, s, y.length - s);
    EXPECT_TRUE(Renders().empty());
    EXPECT_EQ(LiveGdiObjects(), live);
    // The fill below the document follows the enabled state.
    T()->Enable(FALSE);
    PumpMessages();
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), y, DisabledColours(), s, y.length - s);
    Screen disabledEnd = ReadWindow(RulerXWnd());
    for (int col = x.length - hShift; col < disabledEnd.width; col++) {
        ASSERT_EQ(disabledEnd.At(col, 5), GetSysColor(COLOR_GRAYTEXT)) << col;
        ASSERT_EQ(disabledEnd.At(col, disabledEnd.height - 1), WHITE) << col;
    }
    T()->Enable(TRUE);
    PumpMessages();
    ClearApiCalls();

    SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    SendMessageA(ImageWnd(), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), x, c);
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), y, c);

    EXPECT_TRUE(Renders().empty());
    EXPECT_EQ(LiveGdiObjects(), live);
}

namespace
{

struct Trigger {
    const char *name;
    DWORD flags; // at Create
    void (*call)(FunctionTable *t);
    bool renders;
};

const SIZE SMALLER_DOCUMENT = {76800, 57600};

const Trigger TRIGGERS[] = {
    {"ZoomToolOnly", PF_FRAME_EDIT, [](FunctionTable *t) { t->SetFlags(PF_ZOOM_TOOL); }, false},
    {"Frozen", PF_FRAME_EDIT, [](FunctionTable *t) { t->SetFlags(PF_FRAME_EDIT | PF_FROZEN); },
     true},
    {"NoRulerMarks", PF_FRAME_EDIT,
     [](FunctionTable *t) { t->SetFlags(PF_FRAME_EDIT | PF_NO_RULER_MARKS); }, true},
    {"UnitField", PF_FRAME_EDIT, [](FunctionTable *t) { t->SetFlags(PF_FRAME_EDIT | PF_UNIT_CM); },
     true},
    {"HideFrame", PF_FRAME_EDIT,
     [](FunctionTable *t) { t->SetFlags(PF_FRAME_EDIT | PF_HIDE_FRAME); }, false},
    {"UnitDpiWithInches", PF_FRAME_EDIT, [](FunctionTable *t) { t->SetUnitDpi(150); }, false},
    {"UnitDpiWithCentimetres", PF_UNIT_CM, [](FunctionTable *t) { t->SetUnitDpi(150); }, false},
    {"UnitDpiWithPixels", PF_UNIT_PIXEL, [](FunctionTable *t) { t->SetUnitDpi(150); }, true},
    {"SetDocument", PF_FRAME_EDIT,
     [](FunctionTable *t) { t->SetDocument(&SMALLER_DOCUMENT, NULL); }, true},
    {"SetFrame", PF_FRAME_EDIT,
     [](FunctionTable *t) {
         RECT f = {0, 0, 9600, 9600};
         t->SetFrame(&f);
     },
     false},
};

class RulerTriggerTest : public RulerTest, public ::testing::WithParamInterface<Trigger>
{
};

} // namespace

// Host calls that change what the rulers show send WM_USER to the horizontal ruler and then to
// the vertical one, which render at once; the others render nothing.
TEST_P(RulerTriggerTest, RendersBothRulersOnlyWhenTheirContentChanges)
{
    const Trigger &tr = GetParam();
    setup.flags = tr.flags;
    ASSERT_TRUE(Create());
    int live = LiveGdiObjects();
    Screen before = ReadWindow(RulerXWnd());
    ClearApiCalls();
    tr.call(T());

    std::vector<Render> r = Renders();
    std::vector<ApiCall> sent;
    for (const ApiCall &c : ApiCallsNamed("SendMessageA"))
        if (c.a == WM_USER)
            sent.push_back(c);
    if (!tr.renders) {
        EXPECT_TRUE(r.empty());
        EXPECT_TRUE(sent.empty());
        Screen after = ReadWindow(RulerXWnd());
        EXPECT_TRUE(after.pixels == before.pixels);
    } else {
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].h, 36) << "the horizontal ruler first";
        EXPECT_EQ(r[1].w, 36);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].window, RulerXWnd());
        EXPECT_EQ(sent[1].window, RulerYWnd());
        EXPECT_EQ(sent[0].b, 0u);
        EXPECT_EQ(sent[0].x, 0);
    }
    EXPECT_EQ(LiveGdiObjects(), live);
}

INSTANTIATE_TEST_SUITE_P(Rulers, RulerTriggerTest, ::testing::ValuesIn(TRIGGERS),
                         [](const ::testing::TestParamInfo<Trigger> &info) {
                             return std::string(info.param.name);
                         });

// Inches ignore the resolution; switching to scan pixels later uses the stored one: the
// 8-inch document fits 400 pixels, 50 px per inch, and at 100 dpi u = 0.5 gives n = 60.
TEST_F(RulerTest, UnitDpiStoredWithInchesIsUsedBySwitchingToPixels)
{
    setup.docWidth = 76800;
    setup.docHeight = 57600;
    ASSERT_TRUE(Create());
    T()->SetUnitDpi(100);
    ClearApiCalls();
    T()->SetFlags(setup.flags | PF_UNIT_PIXEL);
    Ruler x = {400, 15.0, 60};
    EXPECT_EQ(Recorded(LastRender(true)), HorizontalNumbers(x));
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), x, EnabledColours());

    ClearApiCalls();
    T()->SetUnitDpi(200); // u = 0.25, n = 120
    Ruler finer = {400, 15.0, 120};
    EXPECT_EQ(Recorded(LastRender(true)), HorizontalNumbers(finer));
    EXPECT_EQ(Recorded(LastRender(false)), VerticalNumbers({300, 15.0, 120, 2}));
}

// WM_ENABLE only posts the request; the rulers render when it is dispatched, reading the
// enabled state then.
TEST_F(RulerTest, EnableRendersThroughThePostedRequest)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    T()->Enable(FALSE);
    EXPECT_TRUE(Renders().empty());
    std::vector<ApiCall> posted = ApiCallsNamed("PostMessageA");
    ASSERT_EQ(posted.size(), 2u);
    for (const ApiCall &p : posted) {
        EXPECT_EQ(p.a, (UINT_PTR)WM_USER);
        EXPECT_EQ(p.b, 0u);
        EXPECT_EQ(p.x, 0);
    }
    EXPECT_NE(posted[0].window, posted[1].window);

    PumpMessages();
    EXPECT_EQ(Renders().size(), 2u);
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), DefaultRuler(1, true), DisabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), DefaultRuler(1, false), DisabledColours());

    T()->Enable(TRUE);
    PumpMessages();
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), DefaultRuler(1, true), EnabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), DefaultRuler(1, false), EnabledColours());
}

// A zoom click renders both rulers and repaints them, and only then the image window.
TEST_F(RulerTest, ZoomClickRendersBothRulersBeforeTheImageRepaints)
{
    setup.flags = PF_ZOOM_TOOL;
    ASSERT_TRUE(Create());
    ClearApiCalls();
    Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 50, 50, 0);

    std::vector<Render> r = Renders();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].w, 464);
    EXPECT_EQ(r[0].h, 36);
    EXPECT_EQ(r[1].w, 36);
    EXPECT_EQ(r[1].h, 600);
    std::vector<std::pair<std::string, HWND>> order;
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = r[1].firstCall; i < calls.size(); i++)
        if (calls[i].name == "InvalidateRect" || calls[i].name == "UpdateWindow")
            order.push_back({calls[i].name, calls[i].window});
    std::vector<std::pair<std::string, HWND>> want = {
        {"InvalidateRect", RulerXWnd()}, {"UpdateWindow", RulerXWnd()},
        {"InvalidateRect", RulerYWnd()}, {"UpdateWindow", RulerYWnd()},
        {"InvalidateRect", ImageWnd()},  {"UpdateWindow", ImageWnd()}};
    ASSERT_GE(order.size(), want.size());
    order.resize(want.size());
    EXPECT_EQ(order, want);
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), DefaultRuler(2, true), EnabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), DefaultRuler(2, false), EnabledColours());
}

// A zoom click sent to the image window of a disabled component keeps the rulers' disabled look.
TEST_F(RulerTest, ZoomClickWhileDisabledKeepsTheDisabledLook)
{
    setup.flags = PF_ZOOM_TOOL | PF_DISABLED;
    ASSERT_TRUE(Create());
    ClearApiCalls();
    Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 50, 50, 0);
    ASSERT_EQ(Renders().size(), 2u);
    EXPECT_EQ(LastRender(true).pens, std::vector<COLORREF>{WHITE});
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), DefaultRuler(2, true), DisabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), DefaultRuler(2, false), DisabledColours());
}

// A resolution message without a change of the dialog's resolution remakes nothing.
TEST_F(RulerTest, UnchangedResolutionRendersNothing)
{
    ASSERT_TRUE(Create());
    int live = LiveGdiObjects();
    ClearApiCalls();
    for (HWND window : {RulerXWnd(), RulerYWnd(), ImageWnd()})
        SendMessageA(window, 0x02E3 /* WM_DPICHANGED_AFTERPARENT */, 0, 0);
    EXPECT_TRUE(Renders().empty());
    EXPECT_TRUE(ApiCallsNamed("CreateFontIndirectA").empty());
    EXPECT_EQ(LiveGdiObjects(), live);
}

TEST_F(RulerTest, SetDocumentRendersTheNewLength)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    T()->SetDocument(&SMALLER_DOCUMENT, NULL); // 8 x 6 in: 50 px per inch
    Ruler x = {400, 25.0, 1}, y = {300, 25.0, 1};
    EXPECT_EQ(Recorded(LastRender(true)), HorizontalNumbers(x));
    EXPECT_EQ(Recorded(LastRender(false)), VerticalNumbers(y));
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), x, EnabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), y, EnabledColours());
}

// Each rendering replaces the ruler's bitmap and deletes the one before; Destroy deletes the
// last ones. Beyond the font and the two bitmaps nothing outlives a rendering.
TEST_F(RulerTest, EachRulerOwnsOneBitmap)
{
    ASSERT_TRUE(Create());
    std::vector<Render> created = Renders();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(LiveGdiObjects(), 3);
    HBITMAP previous = created[0].bitmap;
    for (int i = 0; i < 2; i++) {
        ClearApiCalls();
        SendMessageA(RulerXWnd(), WM_USER, 0, 0);
        std::vector<Render> again = Renders();
        ASSERT_EQ(again.size(), 1u);
        EXPECT_TRUE(DeletedAfter(previous, 0));
        EXPECT_FALSE(DeletedAfter(again[0].bitmap, 0));
        EXPECT_EQ(LiveGdiObjects(), 3);
        previous = again[0].bitmap;
    }
    ClearApiCalls();
    Destroy();
    EXPECT_TRUE(DeletedAfter(previous, 0));
    EXPECT_TRUE(DeletedAfter(created[1].bitmap, 0));
    EXPECT_EQ(LiveGdiObjects(), 0);
}

namespace
{

struct NoMarks {
    const char *name;
    DWORD flags;
};
const NoMarks NO_MARKS[] = {{"Enabled", PF_NO_RULER_MARKS},
                            {"Disabled", PF_NO_RULER_MARKS | PF_DISABLED}};
class RulerNoMarksTest : public RulerTest, public ::testing::WithParamInterface<NoMarks>
{
};

const Ruler EMPTY_RULER = {0, 1.0, 1};

} // namespace

TEST_P(RulerNoMarksTest, ShowsBackgroundAndEdgeLineOnly)
{
    setup.flags |= GetParam().flags;
    ASSERT_TRUE(Create());
    Colours c = (GetParam().flags & PF_DISABLED) ? DisabledColours() : EnabledColours();
    EXPECT_TRUE(LastRender(true).texts.empty());
    EXPECT_TRUE(LastRender(false).texts.empty());
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), EMPTY_RULER, c);
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), EMPTY_RULER, c);
}

INSTANTIATE_TEST_SUITE_P(Rulers, RulerNoMarksTest, ::testing::ValuesIn(NO_MARKS),
                         [](const ::testing::TestParamInfo<NoMarks> &info) {
                             return std::string(info.param.name);
                         });

namespace
{

// Set-ups without a usable unit spacing: no scale from the fit, a resolution of 0 with scan
// pixels, a unit field that names no unit, or a spacing so fine that finding the label step
// would take more than 2^20 additions (0xFFFFFFFF dpi: u = 1.6e-8 px, 1.9e9 additions).
struct NoSpacing {
    const char *name;
    LONG docWidth, docHeight;
    bool emptyWindow;
    DWORD flags;
    DWORD unitDpi;
    int lengthX, lengthY;
};

const NoSpacing NO_SPACING[] = {
    {"DocumentOfZeroWidth", 0, 105600, false, 0, 300, 0, 0},
    {"DocumentOfZeroHeight", 81600, 0, false, 0, 300, 0, 0},
    {"WindowOfZeroSize", 81600, 105600, true, 0, 300, 0, 0},
    {"PixelUnitsAtZeroDpi", 81600, 105600, false, PF_UNIT_PIXEL, 0, 232, 300},
    {"SpacingTooFineToLabel", 81600, 105600, false, PF_UNIT_PIXEL, 0xFFFFFFFF, 232, 300},
    {"UnitField0x300", 81600, 105600, false, 0x300, 300, 232, 300},
    {"UnitField0x400", 81600, 105600, false, 0x400, 300, 232, 300},
    {"UnitField0x500", 81600, 105600, false, 0x500, 300, 232, 300},
    {"UnitField0x600", 81600, 105600, false, 0x600, 300, 232, 300},
    {"UnitField0x700", 81600, 105600, false, 0x700, 300, 232, 300},
};

class RulerNoSpacingTest : public RulerTest, public ::testing::WithParamInterface<NoSpacing>
{
};

} // namespace

TEST_P(RulerNoSpacingTest, ShowsBackgroundAndEdgeLineOnly)
{
    const NoSpacing &e = GetParam();
    if (e.emptyWindow)
        UseDialog(600, 500, {40, 40, 44, 44}, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    setup.docWidth = e.docWidth;
    setup.docHeight = e.docHeight;
    setup.flags |= e.flags;
    setup.unitDpi = e.unitDpi;
    ASSERT_TRUE(Create());
    Render x = LastRender(true), y = LastRender(false);
    EXPECT_EQ(x.w, std::max(400, e.lengthX));
    EXPECT_EQ(y.h, std::max(300, e.lengthY));
    EXPECT_TRUE(x.texts.empty());
    EXPECT_TRUE(y.texts.empty());
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), EMPTY_RULER, EnabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), EMPTY_RULER, EnabledColours());
    EXPECT_EQ(LiveGdiObjects(), 3);
}

INSTANTIATE_TEST_SUITE_P(Rulers, RulerNoSpacingTest, ::testing::ValuesIn(NO_SPACING),
                         [](const ::testing::TestParamInfo<NoSpacing> &info) {
                             return std::string(info.param.name);
                         });

// Just inside the limit of 2^20 additions the ruler is still numbered: at 900000 dpi the
// 8.5-inch document has u = 3.03e-5 px and about 989200 scan pixels between numbers; at
// 1000000 dpi the step would take 1099100 additions and the ruler stays blank.
TEST_F(RulerTest, FinestLabelledSpacingIsTwoToTheTwentyAdditions)
{
    setup.flags |= PF_UNIT_PIXEL;
    setup.unitDpi = 900000;
    ASSERT_TRUE(Create());
    std::vector<ApiCall> texts = LastRender(true).texts;
    ASSERT_FALSE(texts.empty());
    // Six-digit numbers need more than 30 columns with their gap: every second one is written.
    double perLabel = 30.0 * 900000 / (DEFAULT_FIT_WIDTH / 8.5 * 2.54 / CM_PER_INCH_F);
    EXPECT_NEAR(atof(texts[0].text.c_str()), 2 * perLabel, 4.0);

    ClearApiCalls();
    T()->SetUnitDpi(1000000);
    EXPECT_TRUE(LastRender(true).texts.empty());
    EXPECT_TRUE(LastRender(false).texts.empty());
}

// The view draws a zoom of 0 at the size of zoom 1, and the rulers follow it.
TEST_F(RulerTest, ZoomZeroRendersAsZoomOne)
{
    setup.zoom = 0;
    ASSERT_TRUE(Create());
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), DefaultRuler(1, true), EnabledColours());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), DefaultRuler(1, false), EnabledColours());
}

// At zoom 65534 the rulers would be 15.2 and 19.7 million pixels long: the bitmaps cannot be
// created, the rulers stay empty (the horizontal one is not painted over the window's white
// class background, the vertical one shows its background colour) and zooming on works.
TEST_F(RulerTest, RulerTooLongForABitmapStaysEmpty)
{
    setup.flags = PF_ZOOM_TOOL;
    setup.maxZoom = 65535;
    setup.zoom = 65534;
    ASSERT_TRUE(Create());
    Render x = LastRender(true), y = LastRender(false);
    EXPECT_EQ(x.w, 65534 * 232);
    EXPECT_EQ(x.bitmap, (HBITMAP)0);
    EXPECT_EQ(y.h, (int)(65534 * 232 / 8.5 * 11 + 0.5));
    EXPECT_EQ(y.bitmap, (HBITMAP)0);
    EXPECT_EQ(Pixel(RulerXWnd(), 10, 10), WHITE);
    EXPECT_EQ(Pixel(RulerYWnd(), 10, 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Pixel(RulerYWnd(), 35, 10), GetSysColor(COLOR_BTNFACE));

    ClearApiCalls();
    Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 50, 50, 0);
    ASSERT_EQ(Renders().size(), 2u);
    EXPECT_EQ(LastRender(true).w, 65535 * 232);
    EXPECT_EQ(LiveGdiObjects(), 1); // the label font
}

// 11 x 4 inches at zoom 65535: the vertical ruler is 9.5 million pixels long, 1.4 GB at 32 bits,
// which a 64-bit process is given; filling it kept the host's thread for seconds (the 64-bit
// soak's seed 1011). It is left empty, as a ruler whose bitmap cannot be created.
TEST_F(RulerTest, RulerBitmapOfGigabytesIsNotKept)
{
    setup.docWidth = 105600;
    setup.docHeight = 38400;
    setup.maxZoom = 65535;
    setup.zoom = 65535;
    ASSERT_TRUE(Create());
    EXPECT_EQ(LiveGdiObjects(), 1); // the label font only
}

// An 11 x 1.09 in document at zoom 65535 has a vertical ruler 2.6 million pixels long, a bitmap
// that can be made. At 300 dpi it has 873 digits; at 1000000 dpi its ticks would stand 15.5
// pixels apart, 168000 of them with 500000 digits, which took seconds to draw: the ruler is
// left without marks.
TEST_F(RulerTest, TooManyTicksLeaveTheRulerWithoutMarks)
{
    setup.docWidth = 105600;
    setup.docHeight = 10484;
    setup.flags |= PF_UNIT_PIXEL;
    setup.maxZoom = 65535;
    setup.zoom = 65535;
    ASSERT_TRUE(Create());
    Render y = LastRender(false);
    ASSERT_NE(y.bitmap, (HBITMAP)0);
    EXPECT_EQ(y.h, 2602534);
    EXPECT_FALSE(y.texts.empty());

    ClearApiCalls();
    T()->SetUnitDpi(1000000);
    y = LastRender(false);
    ASSERT_NE(y.bitmap, (HBITMAP)0);
    EXPECT_TRUE(y.texts.empty());
    ExpectVerticalRuler(ReadWindow(RulerYWnd()), EMPTY_RULER, EnabledColours());
    EXPECT_EQ(LiveGdiObjects(), 2); // the font and the vertical ruler
}

// Numbers past the 32-bit range: a 1 x 0.75 in document at zoom 308 is 123200 pixels wide; at
// 4294967295 dpi a label step is 1046700 scan pixels and the last of the 8213 ticks would be
// numbered 4.3e9.
TEST_F(RulerTest, NumbersBeyondTheIntegerRangeLeaveTheRulerWithoutMarks)
{
    setup.docWidth = 9600;
    setup.docHeight = 7200;
    setup.flags |= PF_UNIT_PIXEL;
    setup.unitDpi = 0xFFFFFFFF;
    setup.maxZoom = 308;
    setup.zoom = 308;
    ASSERT_TRUE(Create());
    Render x = LastRender(true), y = LastRender(false);
    EXPECT_EQ(x.w, 123200);
    ASSERT_NE(x.bitmap, (HBITMAP)0);
    ASSERT_NE(y.bitmap, (HBITMAP)0);
    EXPECT_TRUE(x.texts.empty());
    EXPECT_TRUE(y.texts.empty());
    ExpectHorizontalRuler(ReadWindow(RulerXWnd()), EMPTY_RULER, EnabledColours());

    ClearApiCalls();
    T()->SetUnitDpi(100000000); // numbers up to 1e8
    EXPECT_FALSE(LastRender(true).texts.empty());
}
