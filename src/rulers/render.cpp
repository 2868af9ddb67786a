// Renders one ruler for the whole length of the document at the current zoom into a bitmap
// compatible with the screen: background, edge line, short and long ticks and the numbers, in
// inches, centimetres or scan pixels.
#include <math.h>

#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "interface/contrast.h"
#include "interface/dpi.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

// The line along the side that faces the image at normal contrast, white whether enabled or not.
const COLORREF RULER_EDGE_COLOR = RGB(255, 255, 255);
const COLORREF RULER_MARK_COLOR = RGB(60, 60, 60);
// Numbered ticks stand at least this many pixels apart at 96 dpi.
const int MIN_LABEL_SPACING = 30;
// Numbers end this far left of their tick, vertical digits stand this far from the edge, and
// short ticks keep this far from the numbers' band, at 96 dpi.
const int LABEL_OFFSET = 2;
const int SHORT_TICK_ROW_GAP = 2;
const int SHORT_TICK_COLUMN_GAP = 7;
// A spacing so small that the label step would take more additions than this is no spacing.
const double MAX_LABEL_ADDITIONS = 1048576.0;
// Drawing more ticks than this, each with up to ten digits, would keep the host's thread for a
// second or more. Ticks stand at least 15 pixels apart, so only a ruler longer than 245760
// pixels, hundreds of times the fitted size, can have more; it is left without marks.
const double MAX_TICKS = 16384.0;
// A ruler bitmap of more pixels, 512 MB at 32 bits and about as much as a 32-bit process is
// given, is not kept: a 64-bit process is given up to 2 GB, and filling it keeps the host's
// thread for seconds.
const long long MAX_RULER_PIXELS = 1LL << 27;

RulerColors RulerColorsFor(BOOL enabled)
{
    RulerColors c;
    if (HighContrastOn()) {
        c.back = GetSysColor(COLOR_WINDOW);
        c.edge = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        c.marks = c.edge;
    } else {
        c.back = GetSysColor(enabled ? COLOR_BTNFACE : COLOR_GRAYTEXT);
        c.edge = RULER_EDGE_COLOR;
        c.marks = enabled ? RULER_MARK_COLOR : RULER_EDGE_COLOR;
    }
    return c;
}

// Pixels per ruler unit for the unit field of the flags; 0 for a field that names no unit.
static double UnitSpacing()
{
    double perCm = ZoomedPixelsPerCm();
    switch (gPreview.setup.flags & PF_UNIT_MASK) {
    case PF_UNIT_INCH: return perCm * CM_PER_INCH_F;
    case PF_UNIT_CM: return perCm;
    // Scan pixels use 2.54 in double precision.
    case PF_UNIT_PIXEL: return perCm * 2.54 / (double)gPreview.setup.unitDpi;
    default: return 0.0;
    }
}

static bool UsableSpacing(double u)
{
    return u > 0.0 && !std::isinf(u) && u >= ScaleByDpi(MIN_LABEL_SPACING) / MAX_LABEL_ADDITIONS;
}

// Few enough ticks to draw at once, numbered by labels that fit a 32-bit integer.
static bool DrawableTicks(int length, double tick, int unitsPerLabel)
{
    double ticks = (length + 1.0) / tick;
    return ticks <= MAX_TICKS && ticks / 2 * unitsPerLabel <= INT_MAX;
}

static void DrawLine(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, NULL);
    LineTo(dc, x1, y1);
}

// The column or row a tick at p is drawn in: a horizontal tick on the document's end stands in
// its last column, and every vertical tick one row above its position.
static int TickLine(bool horizontal, int p, int length)
{
    if (horizontal)
        return p == length ? length - 1 : p;
    return p - 1;
}

static void DrawHorizontalTick(HDC dc, int p, int length, int height, int h8, bool fullLength,
                               bool labelled, int number)
{
    int x = TickLine(true, p, length);
    DrawLine(dc, x, height, x, fullLength ? 0 : h8 + ScaleByDpi(SHORT_TICK_ROW_GAP));
    if (!labelled)
        return;
    char text[16];
    int count = wsprintfA(text, "%d", number);
    SIZE size;
    GetTextExtentPointA(dc, text, count, &size);
    TextOutA(dc, p - size.cx - ScaleByDpi(LABEL_OFFSET), 0, text, count);
}

// The digits of number, written downward one per line from row top on, each measured as a
// text of its own; with draw false only measured. Returns the rows they take.
static int VerticalDigits(HDC dc, int top, int number, bool draw)
{
    char text[16];
    int places = wsprintfA(text, "%d", number);
    int x = ScaleByDpi(LABEL_OFFSET);
    int remaining = number;
    int y = top;
    for (int place = places - 1; place >= 0; place--) {
        int power = (int)pow(10.0, place);
        int digit = remaining / power;
        remaining -= digit * power;
        char digitText[2] = {(char)('0' + digit), 0};
        SIZE size;
        GetTextExtentPointA(dc, digitText, lstrlenA(digitText), &size);
        if (draw)
            TextOutA(dc, x, y, digitText, 1);
        y += size.cy;
    }
    return y - top;
}

// The digits of number, written downward one per line, the last ending on row p - 1.
static void DrawVerticalNumber(HDC dc, int p, int number)
{
    VerticalDigits(dc, p - VerticalDigits(dc, 0, number, false), number, true);
}

static void DrawVerticalTick(HDC dc, int p, int width, int w8, bool fullLength, bool labelled,
                             int number)
{
    int y = TickLine(false, p, 0);
    DrawLine(dc, width, y, fullLength ? 0 : w8 + ScaleByDpi(SHORT_TICK_COLUMN_GAP), y);
    if (labelled)
        DrawVerticalNumber(dc, p, number);
}

// The first column (horizontal) or row (vertical) of the number of the tick at p: it ends the
// label offset left of its tick, or on the tick's row.
static int LabelStart(HDC dc, bool horizontal, int p, int number)
{
    if (!horizontal)
        return p - VerticalDigits(dc, 0, number, false);
    char text[16];
    int count = wsprintfA(text, "%d", number);
    SIZE size;
    GetTextExtentPointA(dc, text, count, &size);
    return p - size.cx - ScaleByDpi(LABEL_OFFSET);
}

static int TickPosition(int k, double tick) { return TruncToInt(k * tick + 0.5); }

// Where the first number after tick k starts, with the tick it stands on in *label; INT_MAX
// when the ruler ends before it.
static int NextLabelStart(HDC dc, bool horizontal, int length, double tick, int unitsPerLabel,
                          int every, int k, long long *label)
{
    *label = ((long long)k / 2 / every + 1) * every * 2;
    if (*label > INT_MAX)
        return INT_MAX;
    int p = TickPosition((int)*label, tick);
    if (p > length)
        return INT_MAX;
    return LabelStart(dc, horizontal, p, (int)(*label / 2) * unitsPerLabel);
}

static int Digits(int number)
{
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        digits++;
    }
    return digits;
}

// Every how many long ticks a number stands: 1, or the first of 2, 5, 10, 20, 50, ... whose
// step leaves room for the longest number and a gap of one digit. A number takes its digits
// times the widest digit along the horizontal ruler, its digits times their height along the
// vertical one. Long ticks without a number stay long, so the numbers keep to their ticks,
// unless a number reaches back to them.
static int LabelEvery(HDC dc, bool horizontal, int length, double tick, int unitsPerLabel,
                      SIZE eight)
{
    int lastTick = TruncToInt((length + 0.5) / tick);
    while (lastTick > 0 && TickPosition(lastTick, tick) > length)
        lastTick--;
    while (TickPosition(lastTick + 1, tick) <= length)
        lastTick++;
    int longTicks = lastTick / 2;
    int digitExtent = eight.cy, gap = eight.cy;
    if (horizontal) {
        digitExtent = 0;
        for (char d = '0'; d <= '9'; d++) {
            SIZE size;
            GetTextExtentPointA(dc, &d, 1, &size);
            if (size.cx > digitExtent)
                digitExtent = size.cx;
        }
        gap = eight.cx;
    }
    static const int FACTORS[] = {1, 2, 5};
    for (int scale = 1;; scale *= 10) {
        for (int factor : FACTORS) {
            long long every = (long long)factor * scale;
            // With fewer than two numbers nothing can overlap.
            if (every * 2 > longTicks)
                return (int)every;
            int largest = (int)(longTicks / every * every * unitsPerLabel);
            if (Digits(largest) * digitExtent + gap <= every * 2 * tick)
                return (int)every;
        }
    }
}

// Ticks half a label step apart from the first one on; every second one is long and numbered,
// unless the numbers need a longer step to stand apart.
static void DrawTicks(HDC dc, bool horizontal, int length, int width, int height, double u)
{
    double minLabelStep = ScaleByDpi(MIN_LABEL_SPACING);
    int n = 1;
    double labelStep = u;
    while (labelStep < minLabelStep) {
        labelStep += u;
        n++;
    }
    double tick = labelStep * 0.5;
    if (!DrawableTicks(length, tick, n))
        return;
    SIZE eight;
    GetTextExtentPointA(dc, "8", 1, &eight);
    int every = LabelEvery(dc, horizontal, length, tick, n, eight);
    long long nextLabel = 0; // the tick of the next number, and where that number starts
    int nextLabelStart = INT_MAX;
    for (int k = 1;; k++) {
        int p = TickPosition(k, tick);
        if (p > length)
            break;
        bool longTick = k % 2 == 0;
        bool labelled = longTick && (k / 2) % every == 0;
        int number = (k / 2) * n;
        if (longTick && k >= nextLabel)
            nextLabelStart = NextLabelStart(dc, horizontal, length, tick, n, every, k, &nextLabel);
        // A number taller or wider than the step reaches back past the long tick before it,
        // which then stops short of it as a short tick does.
        bool fullLength = longTick && TickLine(horizontal, p, length) < nextLabelStart;
        if (horizontal)
            DrawHorizontalTick(dc, p, length, height, eight.cy, fullLength, labelled, number);
        else
            DrawVerticalTick(dc, p, width, eight.cx, fullLength, labelled, number);
    }
}

static void ReplaceRulerBitmap(HBITMAP *field, HBITMAP bitmap)
{
    if (*field)
        DeleteObject(*field);
    *field = bitmap;
}

// The ticks and numbers with the pen selected in dc, when the flags and the spacing allow them.
static void DrawMarks(HDC dc, bool horizontal, BOOL enabled, int length, int w, int h)
{
    SetTextColor(dc, RulerColorsFor(enabled).marks);
    int oldBkMode = SetBkMode(dc, TRANSPARENT);
    double u = UnitSpacing();
    // Without a usable spacing the ruler shows its background and edge line only.
    if ((gPreview.setup.flags & PF_NO_RULER_MARKS) == 0 && UsableSpacing(u))
        DrawTicks(dc, horizontal, length, w, h, u);
    SetBkMode(dc, oldBkMode);
}

// The white line along the side that faces the image. A disabled ruler draws its marks with the
// same pen, so that they show white on the grey background.
static void DrawEdgeLine(HDC dc, bool horizontal, BOOL enabled, int length, int w, int h,
                         SIZE bitmap)
{
    HPEN edgePen = CreatePen(PS_SOLID, 1, RulerColorsFor(enabled).edge);
    HGDIOBJ oldPen = SelectObject(dc, edgePen);
    if (horizontal)
        DrawLine(dc, 0, h - 1, bitmap.cx, h - 1);
    else
        DrawLine(dc, w - 1, 0, w - 1, bitmap.cy);
    if (!enabled)
        DrawMarks(dc, horizontal, enabled, length, w, h);
    SelectObject(dc, oldPen);
    DeleteObject(edgePen);
}

static void DrawEnabledMarks(HDC dc, bool horizontal, int length, int w, int h)
{
    HPEN tickPen = CreatePen(PS_SOLID, 1, RulerColorsFor(TRUE).marks);
    HGDIOBJ oldPen = SelectObject(dc, tickPen);
    DrawMarks(dc, horizontal, TRUE, length, w, h);
    SelectObject(dc, oldPen);
    DeleteObject(tickPen);
}

void RenderRuler(HWND rulerWnd, BOOL horizontal, BOOL enabled)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(rulerWnd, &client);
    int w = client.right - client.left;
    int h = client.bottom - client.top;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    LONG docLength = horizontal ? gPreview.setup.docWidth : gPreview.setup.docHeight;
    int length = TruncToInt(ZoomedPixelsPerCm() * CM_PER_INCH_F * docLength / UNITS_PER_INCH + 0.5);
    int bitmapW = horizontal && length > w ? length : w;
    int bitmapH = !horizontal && length > h ? length : h;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, bitmapW, bitmapH);
    // Too big a ruler is left empty, as one whose bitmap cannot be created.
    if (bitmap && (long long)bitmapW * bitmapH > MAX_RULER_PIXELS) {
        DeleteObject(bitmap);
        bitmap = NULL;
    }

    // Without a bitmap nothing can be drawn; the ruler is left empty.
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
        HGDIOBJ oldFont = SelectObject(mem, gPreview.labelFont);
        HBRUSH background = CreateSolidBrush(RulerColorsFor(enabled).back);
        RECT all = {0, 0, bitmapW, bitmapH};
        FillRect(mem, &all, background);
        DeleteObject(background);

        bool isHorizontal = horizontal != FALSE;
        SIZE extended = {bitmapW, bitmapH};
        DrawEdgeLine(mem, isHorizontal, enabled, length, w, h, extended);
        if (enabled)
            DrawEnabledMarks(mem, isHorizontal, length, w, h);

        SelectObject(mem, oldFont);
        SelectObject(mem, oldBitmap);
    }
    ReplaceRulerBitmap(horizontal ? &gPreview.rulerXBitmap : &gPreview.rulerYBitmap, bitmap);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
}
