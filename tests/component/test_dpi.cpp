// The component at the display resolution of the Wine prefix it runs in (96, 144 or 192 dpi):
// the rulers' numbers read back from the rendered bitmaps stand apart and on their ticks in
// every unit, resolution and zoom, and the frame's hit zones grow with the resolution. Dialogs
// at resolutions of their own (96 to 288 dpi): no tick runs through a number, and the edge line
// runs on past the document.
#include <algorithm>
#include <cmath>
#include <string>

#include "ruler_reading.h"

namespace
{

// A size given at 96 dpi at another resolution, or at the system's, rounded half up.
int ScaledTo(int pixels, int dpi) { return (int)(pixels * dpi / 96.0 + 0.5); }
int Scaled(int pixels) { return ScaledTo(pixels, SystemDpi()); }

// A ruler bitmap's pixels, each told as ink (nearer the marks' colour than the background).
struct Ink {
    int w = 0, h = 0;
    std::vector<bool> px;
    bool at(int x, int y) const { return px[(size_t)y * w + x]; }
};

Ink ReadInk(const Render &r, COLORREF background, COLORREF marks)
{
    Ink ink;
    ink.w = r.w;
    ink.h = r.h;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = r.w;
    bi.bmiHeader.biHeight = -r.h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<DWORD> bits((size_t)r.w * r.h);
    HDC screen = GetDC(NULL);
    GetDIBits(screen, r.bitmap, 0, r.h, bits.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    ink.px.resize(bits.size());
    for (size_t i = 0; i < bits.size(); i++) {
        COLORREF c = RGB((bits[i] >> 16) & 255, (bits[i] >> 8) & 255, bits[i] & 255);
        ink.px[i] = Distance(c, marks) < Distance(c, background);
    }
    return ink;
}

// A number's box along and across the ruler, and the tick it belongs to.
struct Label {
    int value;
    int begin, end; // along the ruler, end exclusive
    int tick;       // the tick's column or row
};

std::string Describe(const std::vector<Label> &labels, size_t i)
{
    char text[120];
    snprintf(text, sizeof text, "number %d at %d..%d, tick %d", labels[i].value, labels[i].begin,
             labels[i].end, labels[i].tick);
    return text;
}

// Numbers apart by one digit at least, each a multiple of the first, evenly spaced within a
// pixel, no nearer than the smallest label step.
void ExpectApartAndInRhythm(const std::vector<Label> &labels, int gap, const char *ruler)
{
    SCOPED_TRACE(ruler);
    for (size_t i = 1; i < labels.size(); i++) {
        EXPECT_GE(labels[i].begin - labels[i - 1].end, gap)
            << Describe(labels, i - 1) << " and " << Describe(labels, i);
        EXPECT_EQ(labels[i].value, labels[0].value * (int)(i + 1)) << Describe(labels, i);
        int step = labels[i].tick - labels[i - 1].tick;
        EXPECT_LE(abs(step - (labels[1].tick - labels[0].tick)), 1) << Describe(labels, i);
        EXPECT_GE(step, Scaled(30) - 1) << Describe(labels, i);
    }
}

// The horizontal ruler: numbers in rows 0 .. h8 - 1, each ending the label offset left of its
// long tick, which runs from row 1 down; nothing else inked in those rows.
void ExpectHorizontalLabels(const Render &r, const Ink &ink, int length)
{
    LabelFont font;
    int h8 = font.h8(), gap = font.w8(), offset = Scaled(2);
    std::vector<Label> labels;
    for (const ApiCall &t : r.texts) {
        int w = font.Extent(t.text).cx;
        int p = t.x + w + offset;
        labels.push_back({atoi(t.text.c_str()), t.x, t.x + w, p == length ? length - 1 : p});
        EXPECT_EQ(t.y, 0);
        EXPECT_LE(p, length);
    }
    std::vector<bool> longTick(ink.w, false), covered(ink.w, false);
    for (int x = 0; x < ink.w; x++) {
        bool full = true;
        for (int y = 1; y < ink.h - 1 && full; y++)
            full = ink.at(x, y);
        longTick[x] = full;
    }
    for (size_t i = 0; i < labels.size(); i++) {
        const Label &l = labels[i];
        ASSERT_TRUE(l.tick >= 0 && l.tick < ink.w && longTick[l.tick])
            << "no long tick under " << Describe(labels, i);
        bool inked = false;
        for (int x = std::max(l.begin - 1, 0); x <= l.end && x < ink.w; x++) {
            covered[x] = true;
            for (int y = 0; y < h8 && x >= l.begin && x < l.end; y++)
                inked = inked || ink.at(x, y);
        }
        EXPECT_TRUE(inked) << "nothing drawn for " << Describe(labels, i);
    }
    for (int x = 0; x < ink.w; x++)
        for (int y = 0; y < h8; y++)
            if (ink.at(x, y) && !covered[x] && !longTick[x]) {
                ADD_FAILURE() << "ink outside the numbers at (" << x << ", " << y << ")";
                return;
            }
    ExpectApartAndInRhythm(labels, gap, "horizontal");
}

// The vertical ruler: digits one below the other at the label offset, the last ending on its
// long tick's row; nothing else inked left of the ticks' free part.
void ExpectVerticalLabels(const Render &r, const Ink &ink)
{
    LabelFont font;
    int h8 = font.h8(), offset = Scaled(2);
    int textRight = offset + font.WidestDigit() + 1;
    std::vector<Label> labels;
    std::string digits;
    for (size_t i = 0; i < r.texts.size(); i++) {
        const ApiCall &t = r.texts[i];
        EXPECT_EQ(t.x, offset);
        if (digits.empty())
            labels.push_back({0, t.y, t.y, 0});
        digits += t.text;
        labels.back().end = t.y + font.Extent(t.text).cy;
        bool last = i + 1 == r.texts.size() || r.texts[i + 1].y != labels.back().end;
        if (last) {
            labels.back().value = atoi(digits.c_str());
            labels.back().tick = labels.back().end - 1;
            digits.clear();
        }
    }
    std::vector<bool> longTick(ink.h, false), covered(ink.h, false);
    for (int y = 0; y < ink.h; y++) {
        bool full = true;
        for (int x = textRight; x < ink.w - 1 && full; x++)
            full = ink.at(x, y);
        longTick[y] = full;
    }
    for (size_t i = 0; i < labels.size(); i++) {
        const Label &l = labels[i];
        ASSERT_TRUE(l.tick >= 0 && l.tick < ink.h && longTick[l.tick])
            << "no long tick under " << Describe(labels, i);
        bool inked = false;
        for (int y = std::max(l.begin - 1, 0); y <= l.end && y < ink.h; y++) {
            covered[y] = true;
            for (int x = offset; x < textRight && y >= l.begin && y < l.end; x++)
                inked = inked || ink.at(x, y);
        }
        EXPECT_TRUE(inked) << "nothing drawn for " << Describe(labels, i);
    }
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < textRight; x++)
            if (ink.at(x, y) && !covered[y] && !longTick[y]) {
                ADD_FAILURE() << "ink outside the numbers at (" << x << ", " << y << ")";
                return;
            }
    ExpectApartAndInRhythm(labels, h8, "vertical");
}

struct RulerCase {
    DWORD unit;
    DWORD unitDpi;
    WORD zoom;
    bool disabled;
};

std::string CaseName(const RulerCase &c)
{
    std::string unit = c.unit == PF_UNIT_INCH ? "Inch" : c.unit == PF_UNIT_CM ? "Cm" : "Pixel";
    if (c.unit == PF_UNIT_PIXEL)
        unit += std::to_string(c.unitDpi) + "Dpi";
    return unit + "Zoom" + std::to_string(c.zoom) + (c.disabled ? "Disabled" : "");
}

std::vector<RulerCase> RulerCases()
{
    std::vector<RulerCase> out;
    const DWORD resolutions[] = {72, 100, 150, 300, 600, 1200, 2400, 4800};
    for (WORD zoom : {1, 3, 8})
        for (bool disabled : {false, true}) {
            out.push_back({PF_UNIT_INCH, 300, zoom, disabled});
            out.push_back({PF_UNIT_CM, 300, zoom, disabled});
            for (DWORD dpi : resolutions)
                out.push_back({PF_UNIT_PIXEL, dpi, zoom, disabled});
        }
    return out;
}

class DpiTest : public PreviewTest
{
  protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // The dialog's placeholders grow with the resolution, as a dialog's layout does.
        auto scaled = [](LONG l, LONG t, LONG r, LONG b) {
            RECT rect = {Scaled(l), Scaled(t), Scaled(r), Scaled(b)};
            return rect;
        };
        UseDialog(Scaled(460), Scaled(360), scaled(40, 40, 444, 344), scaled(40, 0, 444, 40),
                  scaled(0, 40, 40, 344));
    }
    Render LastRender(bool horizontal) { return LastRulerRender(RulerXWnd(), horizontal); }
};

class DpiRulerTest : public DpiTest, public ::testing::WithParamInterface<RulerCase>
{
};

} // namespace

// The prefix the test command made for this run has the resolution it was asked for.
TEST(DpiPrefixTest, RunsAtTheRequestedResolution)
{
    const char *wanted = getenv("KELVO_EXPECT_DPI");
    if (!wanted)
        GTEST_SKIP() << "KELVO_EXPECT_DPI not set";
    EXPECT_EQ(SystemDpi(), atoi(wanted));
}

TEST_P(DpiRulerTest, NumbersStandApartOnTheirTicks)
{
    const RulerCase &c = GetParam();
    setup.flags = PF_FRAME_EDIT | c.unit | (c.disabled ? PF_DISABLED : 0);
    setup.unitDpi = c.unitDpi;
    setup.zoom = c.zoom;
    ASSERT_TRUE(Create());
    COLORREF background = GetSysColor(c.disabled ? COLOR_GRAYTEXT : COLOR_BTNFACE);
    COLORREF marks = c.disabled ? WHITE : MARK;
    SIZE extent;
    T()->GetImageSize(&extent);

    Render x = LastRender(true), y = LastRender(false);
    ASSERT_NE(x.bitmap, (HBITMAP)0);
    ASSERT_NE(y.bitmap, (HBITMAP)0);
    ASSERT_GE(x.texts.size(), 2u);
    ASSERT_GE(y.texts.size(), 2u);
    // The ruler is the document's length; the window's width where the document is shorter.
    RECT client;
    GetClientRect(RulerXWnd(), &client);
    int length = x.w > client.right ? x.w : extent.cx;
    ExpectHorizontalLabels(x, ReadInk(x, background, marks), length);
    ExpectVerticalLabels(y, ReadInk(y, background, marks));
}

INSTANTIATE_TEST_SUITE_P(Dpi, DpiRulerTest, ::testing::ValuesIn(RulerCases()),
                         [](const ::testing::TestParamInfo<RulerCase> &info) {
                             return CaseName(info.param);
                         });

namespace
{

// The numbers the component wrote, drawn again by us in the same font and colour on the
// background alone: the ink a number's box may hold.
Ink NumbersAlone(const Render &r, const LabelFont &font, COLORREF background, COLORREF marks)
{
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    Render alone = r;
    alone.bitmap = CreateCompatibleBitmap(screen, r.w, r.h);
    HGDIOBJ oldBitmap = SelectObject(dc, alone.bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font.font);
    RECT all = {0, 0, r.w, r.h};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SetTextColor(dc, marks);
    SetBkMode(dc, TRANSPARENT);
    for (const ApiCall &t : r.texts)
        TextOutA(dc, t.x, t.y, t.text.c_str(), (int)t.text.size());
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    Ink ink = ReadInk(alone, background, marks);
    DeleteObject(alone.bitmap);
    return ink;
}

// Inside the box of every digit string as drawn, the ruler holds the string's own ink and no
// more: no tick runs through it. A vertical number's last digit ends on its own tick's row,
// which is left out. Long ticks run from the number's side; a tick that stops short covers
// what a short tick does.
void ExpectNoTickThroughANumber(const Render &r, bool horizontal, int dpi)
{
    SCOPED_TRACE(horizontal ? "horizontal ruler" : "vertical ruler");
    COLORREF background = GetSysColor(COLOR_BTNFACE);
    LabelFont font(dpi);
    Ink ruler = ReadInk(r, background, MARK);
    Ink alone = NumbersAlone(r, font, background, MARK);
    for (size_t i = 0; i < r.texts.size(); i++) {
        const ApiCall &t = r.texts[i];
        SIZE e = font.Extent(t.text);
        int bottom = t.y + (int)e.cy;
        if (!horizontal && (i + 1 == r.texts.size() || r.texts[i + 1].y != bottom))
            bottom--;
        for (int y = std::max(t.y, 0); y < std::min(bottom, ruler.h); y++)
            for (int x = std::max(t.x, 0); x < std::min(t.x + (int)e.cx, ruler.w); x++)
                if (ruler.at(x, y) && !alone.at(x, y)) {
                    ADD_FAILURE() << "tick ink at (" << x << ", " << y << ") inside \"" << t.text
                                  << "\" drawn at (" << t.x << ", " << t.y << ")";
                    return;
                }
    }
    // Every tick keeps at least its short part: from the far side up to the numbers' band.
    int across = horizontal ? ruler.h : ruler.w, along = horizontal ? ruler.w : ruler.h;
    int shortFrom =
        horizontal ? font.h8() + ScaledTo(2, dpi) + 1 : font.w8() + ScaledTo(7, dpi) + 1;
    for (int a = 0; a < along; a++) {
        auto inked = [&](int c) { return horizontal ? ruler.at(a, c) : ruler.at(c, a); };
        if (!inked(across - 2))
            continue;
        for (int c = shortFrom; c < across - 1; c++)
            if (!inked(c)) {
                ADD_FAILURE() << "the tick at " << a << " breaks off at " << c;
                return;
            }
    }
}

struct DialogDpiCase {
    int dpi;
    DWORD unit;
    DWORD unitDpi;
    WORD zoom;
};

std::vector<DialogDpiCase> DialogDpiCases()
{
    std::vector<DialogDpiCase> out;
    for (int dpi : {96, 120, 168, 192, 240, 288})
        for (WORD zoom : {1, 3}) {
            out.push_back({dpi, PF_UNIT_INCH, 300, zoom});
            out.push_back({dpi, PF_UNIT_CM, 300, zoom});
            for (DWORD unitDpi : {100, 300, 600})
                out.push_back({dpi, PF_UNIT_PIXEL, unitDpi, zoom});
        }
    return out;
}

std::string DialogDpiCaseName(const ::testing::TestParamInfo<DialogDpiCase> &info)
{
    const DialogDpiCase &c = info.param;
    std::string unit = c.unit == PF_UNIT_INCH ? "Inch" : c.unit == PF_UNIT_CM ? "Cm" : "Pixel";
    if (c.unit == PF_UNIT_PIXEL)
        unit += std::to_string(c.unitDpi);
    return "Dialog" + std::to_string(c.dpi) + "Dpi" + unit + "Zoom" + std::to_string(c.zoom);
}

// A dialog on a monitor of its own resolution, whatever the system's: the component takes the
// dialog's resolution from GetDpiForWindow. Its layout grows with the resolution and still
// fits the test host's window at 240 dpi, where the edge line is read from the screen.
class DialogAtDpiTest : public PreviewTest
{
  protected:
    void UseDialogAt(int dpi)
    {
        SetFakeDialogDpi((UINT)dpi);
        auto scaled = [dpi](LONG l, LONG t, LONG r, LONG b) {
            RECT rect = {ScaledTo(l, dpi), ScaledTo(t, dpi), ScaledTo(r, dpi), ScaledTo(b, dpi)};
            return rect;
        };
        UseDialog(ScaledTo(360, dpi), ScaledTo(280, dpi), scaled(40, 40, 344, 264),
                  scaled(40, 0, 344, 40), scaled(0, 40, 40, 264));
    }
};

class DialogDpiTest : public DialogAtDpiTest, public ::testing::WithParamInterface<DialogDpiCase>
{
  protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        const DialogDpiCase &c = GetParam();
        UseDialogAt(c.dpi);
        setup.flags = PF_FRAME_EDIT | c.unit;
        setup.unitDpi = c.unitDpi;
        setup.zoom = c.zoom;
    }
};

class DialogDpiEdgeLineTest : public DialogAtDpiTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(DialogDpiTest, NoTickRunsThroughANumber)
{
    ASSERT_TRUE(Create());
    Render x = LastRulerRender(RulerXWnd(), true), y = LastRulerRender(RulerXWnd(), false);
    ASSERT_NE(x.bitmap, (HBITMAP)0);
    ASSERT_NE(y.bitmap, (HBITMAP)0);
    ASSERT_GE(x.texts.size(), 2u);
    ASSERT_GE(y.texts.size(), 2u);
    ExpectNoTickThroughANumber(x, true, GetParam().dpi);
    ExpectNoTickThroughANumber(y, false, GetParam().dpi);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DialogDpiTest, ::testing::ValuesIn(DialogDpiCases()),
                         DialogDpiCaseName);

// Scrolled to the right end, the horizontal ruler's window is wider than what is left of the
// document (the image window beside the vertical scroll bar is narrower): past the document
// the ruler keeps its white edge line along the bottom row, under the background.
TEST_P(DialogDpiEdgeLineTest, EdgeLineRunsPastTheDocument)
{
    UseDialogAt(GetParam());
    setup.zoom = 3;
    ASSERT_TRUE(Create());
    SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    PumpMessages();
    Render x = LastRulerRender(RulerXWnd(), true);
    int past = x.w - ScrollPos(SB_HORZ);
    Repaint(RulerXWnd());
    WindowPixels shown = CaptureWindow(RulerXWnd());
    ASSERT_GT(shown.width, past) << "no strip past the document";
    COLORREF background = GetSysColor(COLOR_BTNFACE);
    for (int col = past; col < shown.width; col++) {
        ASSERT_EQ(shown.At(col, shown.height - 1), WHITE) << "column " << col;
        ASSERT_EQ(shown.At(col, shown.height - 2), background) << "column " << col;
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, DialogDpiEdgeLineTest, ::testing::Values(96, 120, 168, 192, 240),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Dialog" + std::to_string(info.param) + "Dpi";
                         });

namespace
{

// A 10 x 7.5 inch document in a 400 x 300 window: 240 document units a pixel at zoom 1.
const LONG UNITS_PER_PX = 240;
const RECT FRAME = {100, 100, 220, 200};

enum Zone { LEFT, RIGHT, TOP, TOP_LEFT, BOTTOM_RIGHT, MOVE, NEW };

struct ZonePoint {
    int x, y;     // in the window
    LPCSTR hover; // null: the move cursor
    Zone press;
};

// The zone table's boundary points for an edge reach r and corner squares of c pixels.
std::vector<ZonePoint> ZonePoints(int r, int c)
{
    int l = FRAME.left, t = FRAME.top, w = FRAME.right - l, h = FRAME.bottom - t;
    return {
        {l + c, t + 2, IDC_SIZENS, TOP},        {l + c - 1, t + 2, IDC_SIZENWSE, TOP_LEFT},
        {l + 2, t + c, IDC_SIZEWE, LEFT},       {l + 2, t + c - 1, IDC_SIZENWSE, TOP_LEFT},
        {l + r, t + 40, IDC_SIZEWE, LEFT},      {l + r + 1, t + 40, NULL, MOVE},
        {l + w - r, t + 40, IDC_SIZEWE, RIGHT}, {l + w - r - 1, t + 40, NULL, MOVE},
        {l - r, t + 40, IDC_ARROW, LEFT},       {l - r - 1, t + 40, IDC_ARROW, NEW},
        {l - r, t - r, IDC_ARROW, TOP_LEFT},    {l + w - c, t + h - c, IDC_SIZENWSE, BOTTOM_RIGHT},
        {l + w - c - 1, t + h - c, NULL, MOVE},
    };
}

// The band a press in zone at (x, y) and a move by (3, 2) give.
RECT BandAfter(Zone zone, int x, int y)
{
    RECT b = FRAME;
    switch (zone) {
    case LEFT: b.left = x + 3; break;
    case RIGHT: b.right = x + 3; break;
    case TOP: b.top = y + 2; break;
    case TOP_LEFT: b.left = x + 3, b.top = y + 2; break;
    case BOTTOM_RIGHT: b.right = x + 3, b.bottom = y + 2; break;
    case MOVE: OffsetRect(&b, 3, 2); break;
    case NEW: SetRect(&b, x, y, x + 3, y + 2); break;
    }
    return b;
}

RECT Doc(const RECT &px)
{
    RECT d = {px.left * UNITS_PER_PX, px.top * UNITS_PER_PX, px.right * UNITS_PER_PX,
              px.bottom * UNITS_PER_PX};
    return d;
}

std::string RectText(const RECT &r)
{
    char text[80];
    snprintf(text, sizeof text, "{%ld, %ld, %ld, %ld}", r.left, r.top, r.right, r.bottom);
    return text;
}

class DpiZoneTest : public PreviewTest
{
};

} // namespace

// Edges reach 4 pixels and corner squares are 6 at 96 dpi, scaled by dpi / 96 and rounded:
// 6 and 9 at 144, 8 and 12 at 192.
TEST_F(DpiZoneTest, HitZonesGrowWithTheResolution)
{
    setup.docWidth = 96000;
    setup.docHeight = 72000;
    setup.frame = Doc(FRAME);
    ASSERT_TRUE(Create());
    HCURSOR move = LoadCursorA(NULL, IDC_SIZEALL);
    for (const ZonePoint &z : ZonePoints(Scaled(4), Scaled(6))) {
        SCOPED_TRACE(testing::Message() << "point (" << z.x << ", " << z.y << ")");
        ClearApiCalls();
        Mouse(WM_MOUSEMOVE, z.x, z.y);
        HCURSOR hover = z.hover ? LoadCursorA(NULL, z.hover) : move;
        EXPECT_EQ(CursorsSet(), std::vector<HCURSOR>{hover});

        Notifications().clear();
        Mouse(WM_LBUTTONDOWN, z.x, z.y, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, z.x + 3, z.y + 2, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, z.x + 3, z.y + 2, 0);
        std::vector<Notification> n = Notifications();
        ASSERT_EQ(n.size(), 2u);
        EXPECT_EQ(n[0].code, z.press == MOVE ? PN_FRAME_MOVING : PN_FRAME_SIZING);
        EXPECT_EQ(RectText(n[0].frame), RectText(Doc(BandAfter(z.press, z.x, z.y))));
        RECT frame = Doc(FRAME);
        T()->SetFrame(&frame);
    }
}

// The label font is the GUI font at the dialog's resolution, 11/15 as high.
TEST_F(DpiTest, LabelFontFollowsTheResolution)
{
    LOGFONTA gui = GuiFont();
    ASSERT_TRUE(Create());
    std::vector<ApiCall> fonts = ApiCallsNamed("CreateFontIndirectA");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].x, gui.lfHeight * 11 / 15);
    EXPECT_NEAR(gui.lfHeight, -11.0 * SystemDpi() / 96, 1.0);
}

// The dialog moving to another resolution remakes the font for it and deletes the old one, and
// Destroy deletes the new one: only the font and the two ruler bitmaps live in between.
TEST_F(DpiTest, ResolutionChangeReplacesTheLabelFontAndDestroyDeletesIt)
{
    LOGFONTA gui = GuiFont();
    ASSERT_TRUE(Create());
    std::vector<ApiCall> first = ApiCallsNamed("CreateFontIndirectA");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(LiveGdiObjects(), 3);
    int dpi = SystemDpi() * 3 / 2;
    SetFakeDialogDpi((UINT)dpi);
    ClearApiCalls();
    SendMessageA(ImageWnd(), 0x02E3 /* WM_DPICHANGED_AFTERPARENT */, 0, 0);
    std::vector<ApiCall> fonts = ApiCallsNamed("CreateFontIndirectA");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].x, MulDiv(gui.lfHeight, dpi, SystemDpi()) * 11 / 15);
    EXPECT_TRUE(DeletedAfter((HGDIOBJ)first[0].a, 0));
    EXPECT_EQ(LiveGdiObjects(), 3);
    ClearApiCalls();
    Destroy();
    EXPECT_TRUE(DeletedAfter((HGDIOBJ)fonts[0].a, 0));
    EXPECT_EQ(LiveGdiObjects(), 0);
}
