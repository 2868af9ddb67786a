// The scripted tour: drives the dialog as a user would (clicks on the dialog's controls, mouse
// messages to the component's image window, scroll requests), saves a PNG screenshot after every
// step and logs every notification with its frame. With --check it reads the screenshots and the
// log back and verifies what they show.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "demo.h"

// Every step follows one path: BeginStep appends a Step to gSteps and writes its line to the log,
// Want queues the notifications it must cause, messages drive the dialog, and FinishStep saves the
// screenshot and looks at it when checking. The geometry helpers read the current zoom and scroll
// position, so expectations are worked out before the messages that may change them. Steps start
// from the zoom, scroll position and frame the previous one left, so their order matters. Once the
// log is closed, CheckLog parses it and matches each step's notifications with its expectations.
static const char LOG_NAME[] = "tour.log";

// A notification a step must cause: one, or a run of one or more (the moves of a drag).
struct Expected {
    int code;
    bool run;
    // False is a condition too: MatchStep then refuses a notification that did come with a frame.
    bool hasFrame;
    RECT frame;    // document units; checked for the last of a run
    int tolerance; // document units each edge may differ
    // MatchStep lets each dimension differ by one pixel, for the rounding.
    SIZE image;    // for PN_ZOOM_CHANGED: the image size the new zoom gives (0 x 0: not checked)
};

// The name also becomes part of the screenshot's file name, so it may hold only characters a file
// name allows. The expected notifications stand in the order they must arrive.
struct Step {
    std::string name;
    std::string what;
    std::vector<Expected> expected;
};

// A notification line of the log, parsed. step is the number of the last step line above it,
// counted from 1; it is 0 for a notification logged before the first step, which then belongs to
// no step but still counts in CheckLog's total.
struct LogEntry {
    int step;
    int code;
    bool hasFrame;
    RECT frame;
    SIZE image;
};

static std::string gOutDir;
static bool gCheck;
// The current step is the last element. An element's index plus one is its number in the log and
// in its file name.
static std::vector<Step> gSteps;
// Counted by Expect alone; gFailed decides the exit code of a completed tour.
static int gPassed, gFailed;

// ---- reporting

static void Expect(bool ok, const char *format, ...)
{
    // vsnprintf cuts a longer message off at 599 characters and still ends it with a null.
    char text[600];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    printf("  %s %s\n", ok ? "ok  " : "FAIL", text);
    fflush(stdout);
    // A failed check is only counted; the tour goes on, so one run reports every failure it meets.
    if (ok)
        gPassed++;
    else
        gFailed++;
}

// ---- driving the dialog

// Dispatches what is pending (paints, the rulers' posted requests, the controls' messages). The
// real ants-timer ticks and pointer input are dropped: the tour sends both itself, so every run
// draws the same.
static void Settle()
{
    // The inner loop empties the queue; the further passes look again, without waiting, for
    // messages that arrived meanwhile. The fixed number of passes keeps this from going on for
    // ever.
    for (int pass = 0; pass < 4; pass++) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            // Only the image window's timer messages are dropped; those of other windows are still
            // dispatched.
            if (msg.message == WM_TIMER && msg.hwnd == gDemo.imageWnd)
                continue;
            // The tour's own mouse messages and ticks go through SendMessage, which bypasses the
            // queue, so this filter cannot swallow them.
            if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                msg.message == WM_NCMOUSEMOVE || msg.message == WM_MOUSELEAVE)
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Makes the dialog and its children paint what is still invalid before returning, so that a
    // capture right after this shows the finished state.
    RedrawWindow(gDemo.dialog, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

static void Mouse(UINT message, int x, int y, WPARAM keys)
{
    // The casts keep negative coordinates intact in 16 bits: x = -3 travels as 0xFFFD, which the
    // receiver sign-extends back to -3. SendMessage returns only when the message has been
    // handled, so the next line sees its effect.
    SendMessageA(gDemo.imageWnd, message, keys, MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y));
}

// A press, moves in even steps and a release, as the mouse would send them.
static void Drag(POINT from, POINT to, int moves)
{
    // The pointer first arrives with no button down, as it would before a real press.
    Mouse(WM_MOUSEMOVE, from.x, from.y, 0);
    Mouse(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    // The offset is multiplied before it is divided, so the last move lands exactly on the target:
    // 100 pixels in 6 moves give 16, 33, 50, 66, 83, 100. The release comes at the same point,
    // which is why the steps expect one frame for both the last move and the end of a drag.
    for (int i = 1; i <= moves; i++)
        Mouse(WM_MOUSEMOVE, from.x + (to.x - from.x) * i / moves,
              from.y + (to.y - from.y) * i / moves, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, to.x, to.y, 0);
}

// On an automatic check box a click toggles, so clicking the same control again undoes the first
// click.
static void Click(int id) { SendMessageA(GetDlgItem(gDemo.dialog, id), BM_CLICK, 0, 0); }

static void Choose(int id, int index)
{
    HWND combo = GetDlgItem(gDemo.dialog, id);
    // CB_SETCURSEL does not notify the parent, so the selection change is sent to the dialog by
    // hand on the next line.
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(gDemo.dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

static void Scroll(UINT message, int request, int position = 0)
{
    // The position counts only for the two thumb requests. It travels in the high word of wParam,
    // so it must fit in 16 bits.
    SendMessageA(gDemo.imageWnd, message, MAKEWPARAM(request, position), 0);
}

// The upper end of the bar's range. The scroll step expects SB_BOTTOM to end exactly at this
// value.
static int ScrollMax(int bar)
{
    int low = 0, high = 0;
    GetScrollRange(gDemo.imageWnd, bar, &low, &high);
    return high;
}

// Wheel notches over the middle of the preview, as the system sends them to the window under
// the pointer; the image window's default procedure hands them on to the dialog.
static void Wheel(int notches, WPARAM keys)
{
    RECT r;
    GetClientRect(gDemo.imageWnd, &r);
    POINT p = {r.right / 2, r.bottom / 2};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages sent here.
    ClientToScreen(gDemo.imageWnd, &p);
    // One message a notch; a positive count turns the wheel up, a negative one down. With 0
    // nothing is sent.
    for (int i = 0; i < (notches < 0 ? -notches : notches); i++)
        SendMessageA(gDemo.imageWnd, WM_MOUSEWHEEL,
                     MAKEWPARAM(keys, notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA),
                     MAKELPARAM(p.x, p.y));
}

// ---- geometry as the host works it out

static int ClientWidth()
{
    RECT r;
    GetClientRect(gDemo.imageWnd, &r);
    // A client rectangle starts at 0, so its right edge is the width.
    return r.right;
}

static int ClientHeight()
{
    RECT r;
    GetClientRect(gDemo.imageWnd, &r);
    return r.bottom;
}

// The frame in the image window's client coordinates.
static RECT ClientFrame()
{
    RECT f;
    gDemo.table->GetFrameRect(&f);
    POINT s = ScrollPosition();
    // GetFrameRect counts from the corner of the whole zoomed image, so the scroll position is
    // taken off. The result may be negative or reach past the client area when part of the frame
    // is scrolled out of view.
    OffsetRect(&f, -s.x, -s.y);
    return f;
}

// Document units that one screen pixel covers at the current zoom. With 50 pixels an inch at zoom
// 1, zoom 3 gives 9600 / 150 = 64 units.
static double UnitsPerPixel() { return 9600.0 / (FitPixelsPerInch() * CurrentZoom()); }

// A client rectangle in document units, through the scroll position; one and a half pixels of
// tolerance cover the rounding.
static Expected FrameFromClient(int code, bool run, const RECT &r)
{
    POINT s = ScrollPosition();
    double k = UnitsPerPixel();
    // At 64 units a pixel the tolerance is 96 + 2 = 98 units.
    Expected e = {code, run, true, {0, 0, 0, 0}, (int)(1.5 * k) + 2, {0, 0}};
    // Example with 64 units a pixel: client x 10 with the view scrolled by 90 is image pixel 100,
    // which is unit 6400.
    e.frame.left = (LONG)floor((r.left + s.x) * k + 0.5);
    e.frame.top = (LONG)floor((r.top + s.y) * k + 0.5);
    e.frame.right = (LONG)floor((r.right + s.x) * k + 0.5);
    e.frame.bottom = (LONG)floor((r.bottom + s.y) * k + 0.5);
    return e;
}

// Takes the zoom as a parameter instead of reading the current one, so it can be called before the
// click that changes it. A page of 81600 x 105600 units (8.5 x 11 inches) at 50 pixels an inch and
// zoom 2 gives 850 x 1100.
static Expected ZoomTo(int zoom)
{
    double inW = gDemo.docWidth / 9600.0, inH = gDemo.docHeight / 9600.0;
    double scale = FitPixelsPerInch();
    Expected e = {PN_ZOOM_CHANGED, false, false, {0, 0, 0, 0}, 0, {0, 0}};
    e.image.cx = (LONG)(inW * scale * zoom + 0.5);
    e.image.cy = (LONG)(inH * scale * zoom + 0.5);
    return e;
}

// A client point of the page, from inches on the page.
static POINT PagePoint(double xInches, double yInches)
{
    double k = FitPixelsPerInch() * CurrentZoom();
    POINT s = ScrollPosition();
    // Rounded on the page first and then shifted by the whole-pixel scroll position, so a place on
    // the page keeps its pixel however the view is scrolled. 2 inches at 150 pixels an inch,
    // scrolled by 120, is client x 180.
    POINT p = {(LONG)floor(xInches * k + 0.5) - s.x, (LONG)floor(yInches * k + 0.5) - s.y};
    return p;
}

// ---- what a screenshot must show

struct View {
    RECT client; // the image window's client area, dialog coordinates
    int cw, ch;
    SIZE image;
    POINT offset;   // where the preview's pixel (0, 0) lies left of and above the client area
    RECT frame;     // client coordinates
    double ants[4]; // where the outline is drawn, client coordinates before rounding
    DWORD flags;
    RECT rulerX, rulerY; // dialog coordinates
    // The host's own images, not copies: a View holds good only while the host keeps them, so each
    // screenshot gets a new one.
    const ImageHandle *preview, *overlay;
};

// Screenshots are taken of the dialog's client area, so a child's rectangle must be in those
// coordinates to find its pixels. The count of 2 makes MapWindowPoints convert both corners of the
// rectangle.
static RECT ChildInDialog(HWND child)
{
    RECT r;
    GetClientRect(child, &r);
    MapWindowPoints(child, gDemo.dialog, (POINT *)&r, 2);
    return r;
}

static View CurrentView()
{
    View v;
    v.client = ImageClientInDialog();
    v.cw = ClientWidth();
    v.ch = ClientHeight();
    gDemo.table->GetImageSize(&v.image);
    // The preview, the frame and the outline all lie scrolled by the bars' positions.
    POINT s = ScrollPosition();
    v.offset = s;
    v.frame = ClientFrame();
    double ppi = FitPixelsPerInch();
    int zoom = CurrentZoom();
    // The outline is worked out from the frame in document units, while v.frame comes from
    // GetFrameRect in pixels. Left edge 9600 at 50 pixels an inch, zoom 3 and scroll 20 gives 150
    // - 20 = 130. The values stay unrounded because CheckOutline must see which ones fall on half
    // a pixel.
    v.ants[0] = gDemo.frame.left / 9600.0 * ppi * zoom - s.x;
    v.ants[1] = gDemo.frame.top / 9600.0 * ppi * zoom - s.y;
    v.ants[2] = gDemo.frame.right / 9600.0 * ppi * zoom - s.x;
    v.ants[3] = gDemo.frame.bottom / 9600.0 * ppi * zoom - s.y;
    v.flags = gDemo.flags;
    v.rulerX = ChildInDialog(gDemo.rulerXWnd);
    v.rulerY = ChildInDialog(gDemo.rulerYWnd);
    v.preview = gDemo.preview;
    v.overlay = gDemo.overlay;
    return v;
}

// The colour must match exactly, but its place may be one pixel off in each direction, nine
// candidates in all. Neighbours outside the image are passed over.
static bool NearPreviewPixel(const ImageHandle *image, int x, int y, COLORREF c)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image->dib->width && py < image->dib->height &&
                ImagePixel(image, px, py) == c)
                return true;
        }
    return false;
}

// The edges are those of a half-open range, so the second edge's pixel is b - 1. With a = 10, b =
// 50 and margin 2 it accepts 8 to 12 and 47 to 51.
static bool NearEdge(int v, int a, int b, int margin)
{
    return (v >= a - margin && v <= a + margin) || (v >= b - 1 - margin && v <= b - 1 + margin);
}

// Samples a grid of 18 x 14 points and decides for each, from the frame, the page's size and the
// flags, which source its colour must come from. The order of the cases matters: disabled
// overrides everything, and the outline is sorted out before the overlay inside it.
static void CheckImagePixels(const Step &step, const Picture &pic, const View &v)
{
    bool disabled = (v.flags & PF_DISABLED) != 0, hidden = (v.flags & PF_HIDE_FRAME) != 0;
    COLORREF disabledColor = GetSysColor(COLOR_BTNFACE);
    int total = 0, bad = 0;
    char first[200] = "";
    const RECT &f = v.frame;
    for (int j = 0; j < 14; j++)
        for (int i = 0; i < 18; i++) {
            // The centres of equal cells: a client width of 360 gives x = 10, 30 and so on to 350,
            // so no sample lies on the border of the view.
            int x = (2 * i + 1) * v.cw / 36, y = (2 * j + 1) * v.ch / 28;
            COLORREF got = pic.At(v.client.left + x, v.client.top + y);
            COLORREF want = 0;
            bool ok;
            // Strictly inside: the outermost pixel on each side belongs to the outline, not to the
            // overlay.
            bool inFrameX = x > f.left && x<f.right - 1, inFrameY = y> f.top && y < f.bottom - 1;
            bool onOutline =
                (NearEdge(x, f.left, f.right, 2) && y >= f.top - 2 && y <= f.bottom + 1) ||
                (NearEdge(y, f.top, f.bottom, 2) && x >= f.left - 2 && x <= f.right + 1);
            int ix = x + v.offset.x, iy = y + v.offset.y;
            if (disabled) {
                want = disabledColor;
                ok = got == want;
            } else if (onOutline) {
                // The ants change colour as they march, so no single colour can be expected here;
                // CheckOutline looks at them instead. The band is left out with a hidden frame
                // too.
                continue;
            } else if (!hidden && inFrameX && inFrameY) {
                // The overlay's pixel (0, 0) lies at the frame's top-left corner, so it is
                // addressed relative to the frame, not to the page. It must match with no shift,
                // unlike the preview.
                want = ImagePixel(v.overlay, x - f.left, y - f.top);
                ok = got == want;
            } else if (abs(ix - v.image.cx) <= 2 || abs(iy - v.image.cy) <= 2) {
                // Rounding may move the page's border by a pixel or so, so points within two
                // pixels of it are not judged.
                continue;
            } else if (ix < v.image.cx && iy < v.image.cy) {
                want = ImagePixel(v.preview, ix, iy);
                ok = NearPreviewPixel(v.preview, ix, iy, got);
            } else {
                want = DEMO_BACK_COLOR;
                ok = got == want;
            }
            total++;
            // bad is raised only for a mismatch, and the text is written only while it was still
            // 0, so the message keeps the first one.
            if (!ok && bad++ == 0)
                snprintf(first, sizeof first,
                         "; first mismatch at client (%d, %d): %06lx, expected %06lx", x, y,
                         (unsigned long)got, (unsigned long)want);
        }
    const char *what = disabled ? "the disabled background only"
                       : hidden ? "the preview, no overlay, the background beside the page"
                                : "the preview, the brightened overlay inside the frame, the "
                                  "background beside the page";
    // At least 60 of the 252 points must have been judged; otherwise a view in which nearly all
    // points were skipped would pass without proving anything.
    Expect(bad == 0 && total >= 60, "%s: %d of %d sampled image-window pixels show %s%s",
           step.name.c_str(), total - bad, total, what, first);
}

// An edge that falls on half a pixel may round either way, depending on how many bits the
// floating-point unit keeps between two operations; both places are taken.
static void EdgeCandidates(double exact, int *low, int *high)
{
    *low = *high = (int)floor(exact + 0.5);
    // Example: 12.5 gives 12 and 13, while 12.4 gives 12 for both. The small margin takes values
    // that miss the half only by floating-point error.
    if (fabs(exact - floor(exact) - 0.5) < 1e-9)
        *low = *high - 1;
}

static void CheckOutline(const Step &step, const Picture &pic, const View &v)
{
    int edges[4][2];
    for (int i = 0; i < 4; i++)
        EdgeCandidates(v.ants[i], &edges[i][0], &edges[i][1]);
    // The upper candidates stand for the frame in the message and set how far each side is walked.
    RECT f = {edges[0][1], edges[1][1], edges[2][1], edges[3][1]};
    int white = 0, black = 0, other = 0;
    char first[80] = "";
    // One side of the outline: a row (horizontal) or a column, from a to b, at each candidate.
    auto side = [&](bool horizontal, const int *at, int a, int b) {
        int bestOther = -1, bestWhite = 0, bestBlack = 0, bestX = 0, bestY = 0;
        // Both places are counted in full and the one with fewer foreign pixels is kept; on a tie
        // the first stays. Where the candidates are equal the second pass changes nothing.
        for (int c = 0; c < 2; c++) {
            int w = 0, k = 0, o = 0, ox = 0, oy = 0;
            for (int t = a; t < b; t++) {
                int x = horizontal ? t : at[c], y = horizontal ? at[c] : t;
                // Parts of the outline outside the view are not in the screenshot of the image
                // window and count for nothing.
                if (x < 0 || y < 0 || x >= v.cw || y >= v.ch)
                    continue;
                COLORREF col = pic.At(v.client.left + x, v.client.top + y);
                if (col == RGB(255, 255, 255))
                    w++;
                else if (col == RGB(0, 0, 0))
                    k++;
                else if (o++ == 0)
                    ox = x, oy = y;
            }
            if (bestOther < 0 || o < bestOther) {
                bestOther = o, bestWhite = w, bestBlack = k, bestX = ox, bestY = oy;
            }
        }
        white += bestWhite;
        black += bestBlack;
        // Must come before other is added to, since other == 0 marks the first side with a foreign
        // pixel.
        if (bestOther > 0 && other == 0) {
            COLORREF col = pic.At(v.client.left + bestX, v.client.top + bestY);
            snprintf(first, sizeof first, "; the first at (%d, %d) is %06lx", bestX, bestY,
                     (unsigned long)col);
        }
        other += bestOther;
    };
    // Right and bottom are exclusive, so those sides are drawn one pixel before the edge.
    int top[2] = {edges[1][0], edges[1][1]}, bottom[2] = {edges[3][0] - 1, edges[3][1] - 1};
    int left[2] = {edges[0][0], edges[0][1]}, right[2] = {edges[2][0] - 1, edges[2][1] - 1};
    // Each side leaves out its corners, whose place depends on the rounding of two edges at once.
    side(true, top, f.left + 1, f.right - 1);
    side(true, bottom, f.left + 1, f.right - 1);
    side(false, left, f.top + 1, f.bottom - 1);
    side(false, right, f.top + 1, f.bottom - 1);
    // Both colours must occur, so a solid line fails. An outline wholly out of view fails as well,
    // so a step that may leave the frame there must call FinishStep with outline false.
    Expect(other == 0 && white >= 8 && black >= 8,
           "%s: the frame's outline (%ld, %ld, %ld, %ld) is marching ants: %d white, %d black, "
           "%d other pixels%s",
           step.name.c_str(), f.left, f.top, f.right, f.bottom, white, black, other, first);
}

static void CheckRulers(const Step &step, const Picture &pic, const View &v)
{
    bool enabled = (v.flags & PF_DISABLED) == 0;
    // The disabled look swaps the colours: a darker system grey behind, white ticks in front.
    COLORREF back = GetSysColor(enabled ? COLOR_BTNFACE : COLOR_GRAYTEXT);
    COLORREF tick = enabled ? RGB(60, 60, 60) : RGB(255, 255, 255);
    for (int axis = 0; axis < 2; axis++) {
        const RECT &r = axis == 0 ? v.rulerX : v.rulerY;
        int w = r.right - r.left, h = r.bottom - r.top;
        // Scrolled to the end, the vertical ruler shows plain background below the document.
        int docRows = (v.image.cy > h ? v.image.cy : h) - v.offset.y;
        // How far along the ruler the edge line must be seen. w + h is longer than either side and
        // so means the whole length. For an image 900 high scrolled by 600 and a ruler of 400, 300
        // rows remain and the line is required for 299.
        int reach = axis == 0 || docRows >= h ? w + h : docRows - 1;
        int background = 0, total = 0, ticks = 0, edge = 0, edgeTotal = 0;
        char first[120] = "";
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                COLORREF c = pic.At(r.left + x, r.top + y);
                total++;
                background += c == back;
                // The edge line lies on the ruler's last row or last column; ticks are counted on
                // the row or column just inside it.
                bool onEdge = axis == 0 ? y == h - 1 : x == w - 1;
                bool nextToEdge = axis == 0 ? y == h - 2 : x == w - 2;
                if (onEdge && (axis == 0 ? x : y) < reach) {
                    edgeTotal++;
                    // A tick may run across the edge line, so its colour is accepted there too.
                    bool ok = c == RGB(255, 255, 255) || c == tick;
                    edge += ok;
                    if (!ok && !first[0])
                        snprintf(first, sizeof first, "; edge pixel (%d, %d) is %06lx", x, y,
                                 (unsigned long)c);
                }
                if (nextToEdge)
                    ticks += c == tick;
            }
        Expect(background * 2 > total && edge == edgeTotal && ticks >= 1,
               "%s: the %s ruler shows the %s look: %d of %d pixels background, a white edge "
               "line, %d ticks%s",
               step.name.c_str(), axis == 0 ? "horizontal" : "vertical",
               enabled ? "enabled" : "disabled", background, total, ticks, first);
        // Asked only where the document ends at least a few rows above the ruler's end and the
        // edge line itself was right. The ruler's last pixel must then be background.
        if (axis == 1 && !first[0] && reach < h - 2) {
            COLORREF below = pic.At(r.left + w - 1, r.top + h - 1);
            Expect(below == back,
                   "%s: below the document the vertical ruler shows %06lx, the "
                   "background %06lx",
                   step.name.c_str(), (unsigned long)below, (unsigned long)back);
        }
    }
}

// ---- the steps

static std::string StepFile(int index)
{
    char name[80];
    // Index 0 named start gives 01-start.png; two digits keep the files in the tour's order when
    // sorted by name.
    snprintf(name, sizeof name, "%02d-%s.png", index + 1, gSteps[index].name.c_str());
    return name;
}

static void BeginStep(const char *name, const char *what)
{
    Step s;
    s.name = name;
    s.what = what;
    gSteps.push_back(s);
    // Must be written before the step drives anything: ReadLog gives a notification to the last
    // step line above it, and it recognises that line by the word step and the number.
    fprintf(gDemo.log, "step %02d %s: %s\n", (int)gSteps.size(), name, what);
    fflush(gDemo.log);
}

// Needs a step to have begun. The reference holds only until the next BeginStep, whose push_back
// may move the elements.
static Step &CurrentStep() { return gSteps.back(); }

// Call it in the order the notifications must arrive, after BeginStep; MatchStep compares them one
// by one.
static void Want(const Expected &e) { CurrentStep().expected.push_back(e); }

// The screenshot after a step: the ants made visible with one tick, the dialog captured and
// saved; with --check, read back from the file and looked at.
static bool FinishStep(bool outline)
{
    // Pending paints come first, then exactly one tick, so the ants' phase does not depend on how
    // long the step took.
    Settle();
    SendMessageA(gDemo.imageWnd, WM_TIMER, ANTS_TIMER_ID, 0);
    int index = (int)gSteps.size() - 1;
    std::string path = gOutDir + "\\" + StepFile(index);
    Picture shot;
    std::string error;
    if (!CaptureClient(gDemo.dialog, &shot) || !SavePng(shot, path, &error)) {
        fprintf(stderr, "kelvo_demo: cannot save %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    printf("%02d %-16s %s\n", index + 1, gSteps[index].name.c_str(), gSteps[index].what.c_str());
    fflush(stdout);
    if (!gCheck)
        return true;
    // Taken with no message dispatched since the capture, so it describes the state the screenshot
    // shows.
    View v = CurrentView();
    Picture back;
    bool read = LoadPng(path, &back, &error);
    // The whole image is compared, and the checks below use the picture read back, so they judge
    // the saved file and not the capture in memory.
    Expect(read && back.width == shot.width && back.height == shot.height && back.bgr == shot.bgr,
           "%s: %s reads back as the %d x %d dialog it captured%s%s", gSteps[index].name.c_str(),
           StepFile(index).c_str(), shot.width, shot.height, read ? "" : ": ", error.c_str());
    // An unreadable file is a failed check, already counted, and not a reason to stop the tour.
    if (!read)
        return true;
    CheckRulers(gSteps[index], back, v);
    CheckImagePixels(gSteps[index], back, v);
    if (outline)
        CheckOutline(gSteps[index], back, v);
    return true;
}

// Call it after FinishStep, which has let the dialog handle its pending messages.
static void StatusMentions(const char *text)
{
    std::string status = StatusText();
    Expect(status.find(text) != std::string::npos, "%s: the status line shows \"%s\"",
           CurrentStep().name.c_str(), text);
}

// The width a control's text needs in its font; for a multi-line text, its height.
static SIZE TextNeeds(HWND control, const char *text, int width)
{
    HDC dc = GetDC(control);
    // A fresh device context has the system's default font; the text must be measured in the
    // control's own.
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(control, WM_GETFONT, 0, 0));
    RECT r = {0, 0, width, 0};
    // DT_CALCRECT draws nothing and only adjusts the rectangle. Width 0 measures one line;
    // otherwise the text wraps at the width and the height grows.
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    SIZE need = {r.right, r.bottom};
    return need;
}

// No control's text is cut off: buttons hold their text beside the check mark, the status
// lines hold theirs, the help text fits its height.
static BOOL CALLBACK CheckControlText(HWND control, LPARAM stepName)
{
    char text[600], className[32];
    GetWindowTextA(control, text, sizeof text);
    GetClassNameA(control, className, sizeof className);
    RECT r;
    GetClientRect(control, &r);
    LONG style = GetWindowLongA(control, GWL_STYLE);
    // Returning TRUE goes on to the next child; FALSE would end the enumeration.
    if (!text[0] || !IsWindowVisible(control))
        return TRUE;
    // The low four bits of a button's style hold its kind.
    int type = style & 0x0F;
    bool ok = true;
    SIZE need = {0, 0};
    if (!lstrcmpiA(className, "Button") && type != BS_GROUPBOX) {
        need = TextNeeds(control, text, 0);
        int room = r.right;
        // The check mark and the gap after it take room from the text.
        if (type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX)
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        ok = need.cx <= room && need.cy <= r.bottom;
    } else if (!lstrcmpiA(className, "Static") && (style & SS_TYPEMASK) == SS_LEFT) {
        // Left-aligned static text wraps, so only its height can run out; the other static kinds
        // are measured as one line in both directions.
        need = TextNeeds(control, text, r.right);
        ok = need.cy <= r.bottom;
    } else if (!lstrcmpiA(className, "Static")) {
        need = TextNeeds(control, text, 0);
        ok = need.cx <= r.right && need.cy <= r.bottom;
    }
    Expect(ok, "%s: \"%.40s\" fits its %ld x %ld control (it needs %ld x %ld)",
           (const char *)stepName, text, r.right, r.bottom, need.cx, need.cy);
    return TRUE;
}

static void CheckNothingClipped()
{
    // EnumChildWindows returns only after the last callback, so the name's pointer stays valid
    // throughout.
    EnumChildWindows(gDemo.dialog, CheckControlText, (LPARAM)CurrentStep().name.c_str());
}

// False means a screenshot could not be saved, which ends the tour; failed checks do not.
// Notifications are matched in full, so a step without a Want also demands that none arrive.
static bool RunSteps()
{
    BeginStep("start", "the dialog as it opens: letter page at zoom 1, frame on the photo, inches");
    if (!FinishStep(true))
        return false;
    if (gCheck)
        CheckNothingClipped();

    BeginStep("zoom-in", "zoom tool, two left clicks on the page: zoom 2, then 3");
    Click(ID_MODE_ZOOM);
    for (int zoom = 2; zoom <= 3; zoom++) {
        Want(ZoomTo(zoom));
        Mouse(WM_MOUSEMOVE, 170, 150, 0);
        Mouse(WM_LBUTTONDOWN, 170, 150, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 170, 150, 0);
    }
    if (!FinishStep(true))
        return false;
    if (gCheck)
        StatusMentions("Zoom 3x");

    BeginStep("scroll", "scroll bars: pages and lines to the right, the thumb near the right "
                        "end, pages down, then to the bottom");
    // Read here because the ranges depend on the zoom the previous step left.
    int hMax = ScrollMax(SB_HORZ), vMax = ScrollMax(SB_VERT);
    // A page is a tenth of the range, but at least 5. With a range of 600 it is 60, and three
    // pages right less one line left must reach 179.
    int page = hMax / 10 < 5 ? 5 : hMax / 10;
    for (int i = 0; i < 3; i++)
        Scroll(WM_HSCROLL, SB_PAGERIGHT);
    Scroll(WM_HSCROLL, SB_LINELEFT);
    // Remembered now, because the thumb requests below overwrite the position.
    int afterPages = ScrollPosition().x;
    // 40 short of the end, so a position that merely ran to the limit would not pass for the one
    // asked for.
    Scroll(WM_HSCROLL, SB_THUMBTRACK, hMax - 40);
    Scroll(WM_HSCROLL, SB_THUMBPOSITION, hMax - 40);
    Scroll(WM_HSCROLL, SB_ENDSCROLL);
    for (int i = 0; i < 3; i++)
        Scroll(WM_VSCROLL, SB_PAGEDOWN);
    Scroll(WM_VSCROLL, SB_BOTTOM);
    if (!FinishStep(false))
        return false;
    if (gCheck) {
        POINT s = ScrollPosition();
        Expect(afterPages == 3 * page - 1 && s.x == hMax - 40 && s.y == vMax,
               "scroll: three pages right and a line back reach %d (page %d), the thumb %ld of "
               "%d, the bottom %ld of %d",
               afterPages, page, s.x, hMax, s.y, vMax);
    }

    BeginStep("wheel", "the wheel over the preview: two notches up, one with Shift to the left");
    POINT beforeWheel = ScrollPosition();
    Wheel(2, 0);
    Wheel(1, MK_SHIFT);
    if (!FinishStep(false))
        return false;
    if (gCheck) {
        POINT w = ScrollPosition();
        // A notch scrolls by a tenth of the client size, rounded down: a height of 405 gives 40,
        // so two notches give 80.
        int down = ClientHeight() / 10, across = ClientWidth() / 10;
        Expect(w.y == beforeWheel.y - 2 * down && w.x == beforeWheel.x - across,
               "wheel: two notches move up by 2 x %d to %ld, Shift and a notch left by %d to %ld",
               down, w.y, across, w.x);
        CheckNothingClipped();
    }
    // And back, where the later steps expect the view.
    Wheel(-2, 0);
    // Done without checking as well, so the later steps start from the same view in both modes. It
    // comes before the next BeginStep, so anything it caused would be logged under the wheel step.
    Wheel(-1, MK_SHIFT);
    if (gCheck) {
        POINT back = ScrollPosition();
        Expect(back.x == beforeWheel.x && back.y == beforeWheel.y,
               "wheel: notches the other way come back to %ld, %ld (at %ld, %ld)", beforeWheel.x,
               beforeWheel.y, back.x, back.y);
    }

    BeginStep("new-frame", gDemo.page == PAGE_BITMAP
                               ? "frame tool, a new frame drawn in the middle of the view"
                               : "frame tool, a new frame drawn around the target at the bottom "
                                 "right");
    Click(ID_MODE_FRAME);
    // On the test page the target's centre lies at (W - 1.85 in, H - 1.95 in); a bitmap gets
    // its frame in the middle of the view, where the first frame, in its top-left part, is not.
    SIZE image;
    gDemo.table->GetImageSize(&image);
    POINT s = ScrollPosition();
    // Only the part of the view the page covers is used: an image 900 wide scrolled by 600 in a
    // client area of 400 leaves 300.
    int viewW = image.cx - s.x < ClientWidth() ? image.cx - s.x : ClientWidth();
    int viewH = image.cy - s.y < ClientHeight() ? image.cy - s.y : ClientHeight();
    POINT centre = {viewW / 2, viewH / 2};
    // Three tenths of the shorter side each way, so the frame spans six tenths of it and stays
    // within the page.
    int half = (int)(0.3 * (viewW < viewH ? viewW : viewH));
    if (gDemo.page != PAGE_BITMAP) {
        centre = PagePoint(gDemo.docWidth / 9600.0 - 1.85, gDemo.docHeight / 9600.0 - 1.95);
        half = (int)(1.1 * FitPixelsPerInch() * CurrentZoom());
    }
    // The later moves and resizes keep to the view: their distances follow the frame's size.
    int step = half * 5 / 22;
    POINT a = {centre.x - half, centre.y - half}, b = {centre.x + half, centre.y + half};
    RECT drawn = {a.x, a.y, b.x, b.y};
    // Both expectations come from the same rectangle: the last of the sizing run and the final
    // notification must agree with the release point.
    Want(FrameFromClient(PN_FRAME_SIZING, true, drawn));
    Want(FrameFromClient(PN_FRAME_SET, false, drawn));
    Drag(a, b, 6);
    if (!FinishStep(true))
        return false;

    BeginStep("move", "the new frame moved left and down by its middle");
    // Read again from the component instead of reusing the drawn rectangle, so rounding in one
    // step does not add up over the next ones.
    RECT f = ClientFrame();
    // The press must be well inside the frame; near an edge it would resize instead of move.
    POINT p = {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    // With half at 165, step is 165 * 5 / 22 = 37, so the frame goes 74 pixels left and 37 down.
    POINT q = {p.x - 2 * step, p.y + step};
    RECT moved = f;
    OffsetRect(&moved, q.x - p.x, q.y - p.y);
    Want(FrameFromClient(PN_FRAME_MOVING, true, moved));
    Want(FrameFromClient(PN_FRAME_MOVED, false, moved));
    Drag(p, q, 5);
    if (!FinishStep(true))
        return false;

    BeginStep("corner", "the frame resized by its bottom-right corner, outwards");
    f = ClientFrame();
    // The last pixel inside the frame, as right and bottom are exclusive. The new corner may thus
    // differ from the release point by one pixel, which the tolerance of one and a half covers.
    p.x = f.right - 1, p.y = f.bottom - 1;
    q.x = p.x + step * 4 / 3, q.y = p.y + step;
    RECT sized = {f.left, f.top, q.x, q.y};
    Want(FrameFromClient(PN_FRAME_SIZING, true, sized));
    Want(FrameFromClient(PN_FRAME_SET, false, sized));
    Drag(p, q, 4);
    if (!FinishStep(true))
        return false;

    BeginStep("edge", "the frame resized by its left edge, outwards");
    f = ClientFrame();
    p.x = f.left + 1, p.y = (f.top + f.bottom) / 2;
    // The pointer also drifts 7 pixels down, yet only the left edge is expected to change:
    // resizing by a side must ignore movement along it.
    q.x = p.x - step * 8 / 5, q.y = p.y + 7;
    sized = f;
    sized.left = q.x;
    Want(FrameFromClient(PN_FRAME_SIZING, true, sized));
    Want(FrameFromClient(PN_FRAME_SET, false, sized));
    Drag(p, q, 4);
    if (!FinishStep(true))
        return false;

    BeginStep("double-click", "a double click in the frame: the frame becomes the visible part");
    f = ClientFrame();
    p.x = (f.left + f.right) / 2, p.y = (f.top + f.bottom) / 2;
    RECT visible = {0, 0, ClientWidth(), ClientHeight()};
    // The first click of the double click is a press and release without movement, which reports
    // the frame as moved to where it already was. The second press then sets the frame to the
    // view.
    Want(FrameFromClient(PN_FRAME_MOVED, false, f));
    Want(FrameFromClient(PN_FRAME_SET, false, visible));
    // The order in which the system sends a double click: press, release, double-click message in
    // place of the second press, release.
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y, 0);
    Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y, 0);
    if (!FinishStep(true))
        return false;

    BeginStep("unit-cm", "ruler unit centimetres");
    Click(ID_UNIT_CM);
    if (!FinishStep(true))
        return false;
    if (gCheck)
        StatusMentions(" cm, ");

    BeginStep("unit-pixels", "ruler unit scan pixels, at 600 dpi");
    Click(ID_UNIT_PIXEL);
    // Choose wants an index, so the resolution is looked up; the combo box must list its items in
    // the order of DPI_CHOICES.
    for (int i = 0; i < DPI_CHOICE_COUNT; i++)
        if (DPI_CHOICES[i] == 600)
            Choose(ID_DPI, i);
    if (!FinishStep(true))
        return false;
    if (gCheck)
        StatusMentions("px at 600 dpi");

    BeginStep("zoom-out", "zoom tool, two right clicks: zoom 2, then 1, the whole page");
    Click(ID_MODE_ZOOM);
    for (int zoom = 2; zoom >= 1; zoom--) {
        Want(ZoomTo(zoom));
        Mouse(WM_RBUTTONDOWN, 100, 100, MK_RBUTTON);
        Mouse(WM_RBUTTONUP, 100, 100, 0);
    }
    if (!FinishStep(true))
        return false;

    BeginStep("whole-document", "the Whole document button: the frame covers the page");
    Click(ID_WHOLE_DOCUMENT);
    if (!FinishStep(true))
        return false;
    if (gCheck) {
        RECT got;
        gDemo.table->GetFrameRect(&got);
        SIZE image;
        gDemo.table->GetImageSize(&image);
        // Right and bottom are exclusive, so for the whole page they equal the image's size.
        Expect(got.left == 0 && got.top == 0 && got.right == image.cx && got.bottom == image.cy,
               "whole-document: GetFrameRect gives the whole image (%ld, %ld, %ld, %ld) of %ld x "
               "%ld",
               got.left, got.top, got.right, got.bottom, image.cx, image.cy);
    }

    // Left out for a bitmap, so the steps after it then have numbers one lower in the log and in
    // the file names.
    if (gDemo.page != PAGE_BITMAP) {
        BeginStep("a4", "document A4: SetDocument selects the whole new page");
        SIZE a4 = PageSize(PAGE_A4);
        // Tolerance 0: the frame is the page itself in document units, with no pixels involved
        // that could round.
        Expected whole = {PN_FRAME_SET, false, true, {0, 0, a4.cx, a4.cy}, 0, {0, 0}};
        Want(whole);
        // The page constant serves as the list index, so the combo box must keep the order of
        // those constants.
        Choose(ID_DOCUMENT, PAGE_A4);
        if (!FinishStep(true))
            return false;
    }

    BeginStep("hide-frame", "Hide the frame: no overlay, no outline");
    Click(ID_HIDE_FRAME);
    if (!FinishStep(false))
        return false;

    BeginStep("frozen", "frame shown again, frame tool, Freeze: a drag across the page does "
                        "nothing");
    // The second click on the check box clears it again.
    Click(ID_HIDE_FRAME);
    Click(ID_MODE_FRAME);
    // The shown frame is painted and gets its tick before Freeze, so its picture does not hinge on
    // how a frozen component treats a tick.
    Settle();
    SendMessageA(gDemo.imageWnd, WM_TIMER, ANTS_TIMER_ID, 0);
    Click(ID_FREEZE);
    POINT from = {40, 40}, to = {200, 260};
    // No Want for this step: a single notification from the drag makes it fail in CheckLog.
    Drag(from, to, 4);
    if (!FinishStep(false))
        return false;

    BeginStep("disabled", "Freeze off, Enabled off: the component is disabled");
    Click(ID_FREEZE);
    Click(ID_ENABLED);
    if (!FinishStep(false))
        return false;
    if (gCheck)
        Expect(gDemo.outstandingRegions == 0,
               "disabled: every image region the component took has been given back (%d out)",
               gDemo.outstandingRegions);
    return true;
}

// ---- the log, read back

static bool ReadLog(std::vector<LogEntry> *entries, int *steps)
{
    std::string path = gOutDir + "\\" + LOG_NAME;
    FILE *file = fopen(path.c_str(), "r");
    if (!file)
        return false;
    char line[512];
    int step = 0;
    *steps = 0;
    while (fgets(line, sizeof line, file)) {
        // Each entry starts out with the step in force at this line.
        LogEntry e = {step, 0, false, {0, 0, 0, 0}, {0, 0}};
        // One character more than the 63 the formats below admit.
        char name[64];
        long l, t, r, b, w, h;
        int n;
        // Step lines are numbered from 1 without gaps, so the last number read is also their
        // count.
        if (sscanf(line, "step %d", &n) == 1) {
            step = n;
            *steps = n;
        } else if (sscanf(line, "notification %d %63s frame %ld %ld %ld %ld image %ld %ld", &e.code,
                          name, &l, &t, &r, &b, &w, &h) == 8) {
            // All eight values were read. A null frame stops that format after the name, and the
            // line falls through to the next one. Lines that match neither, such as the header,
            // are passed over.
            e.hasFrame = true;
            SetRect(&e.frame, l, t, r, b);
            e.image.cx = w;
            e.image.cy = h;
            entries->push_back(e);
        } else if (sscanf(line, "notification %d %63s frame null image %ld %ld", &e.code, name, &w,
                          &h) == 4) {
            e.image.cx = w;
            e.image.cy = h;
            entries->push_back(e);
        }
    }
    fclose(file);
    return true;
}

// Each edge is compared by itself, and a difference equal to the tolerance still passes.
static bool FrameClose(const RECT &got, const RECT &want, int tolerance)
{
    return abs(got.left - want.left) <= tolerance && abs(got.top - want.top) <= tolerance &&
           abs(got.right - want.right) <= tolerance && abs(got.bottom - want.bottom) <= tolerance;
}

// The notifications of a step, a drag's moves counted as one run.
static std::string Describe(const std::vector<LogEntry> &got)
{
    std::string s;
    for (size_t i = 0; i < got.size(); i++) {
        size_t j = i;
        // Only these two codes are folded into runs; any other code that repeats is listed each
        // time, so a duplicate shows.
        bool moves = got[i].code == PN_FRAME_SIZING || got[i].code == PN_FRAME_MOVING;
        while (moves && j + 1 < got.size() && got[j + 1].code == got[i].code)
            j++;
        char part[160];
        char count[16] = "";
        if (j > i)
            snprintf(count, sizeof count, " x%u", (unsigned)(j - i + 1));
        // Uses the run's last entry, the one MatchStep compares: six sizing notifications show as
        // the name, x6 and the sixth frame.
        if (got[j].hasFrame)
            snprintf(part, sizeof part, "%s%s (%ld, %ld, %ld, %ld)", NotificationName(got[i].code),
                     count, got[j].frame.left, got[j].frame.top, got[j].frame.right,
                     got[j].frame.bottom);
        else
            snprintf(part, sizeof part, "%s (image %ld x %ld)", NotificationName(got[i].code),
                     got[j].image.cx, got[j].image.cy);
        s += (s.empty() ? "" : ", ") + std::string(part);
        i = j;
    }
    return s.empty() ? "none" : s;
}

// Walks both lists once, in order, and stops at the first difference, which it describes in why.
// Positions in the messages count logged notifications from 1.
static bool MatchStep(const std::vector<LogEntry> &got, const std::vector<Expected> &want,
                      std::string *why)
{
    size_t i = 0;
    char text[256];
    for (const Expected &e : want) {
        if (i >= got.size() || got[i].code != e.code) {
            snprintf(text, sizeof text, "expected %s at #%u", NotificationName(e.code),
                     (unsigned)i + 1);
            *why = text;
            return false;
        }
        size_t last = i;
        // A run takes every following entry with the same code, so two expectations with one code
        // must not stand next to each other when the first is a run.
        if (e.run)
            while (last + 1 < got.size() && got[last + 1].code == e.code)
                last++;
        const LogEntry &g = got[last];
        if (e.hasFrame && (!g.hasFrame || !FrameClose(g.frame, e.frame, e.tolerance))) {
            snprintf(text, sizeof text,
                     "%s frame (%ld, %ld, %ld, %ld), expected (%ld, %ld, %ld, "
                     "%ld) within %d",
                     NotificationName(e.code), g.frame.left, g.frame.top, g.frame.right,
                     g.frame.bottom, e.frame.left, e.frame.top, e.frame.right, e.frame.bottom,
                     e.tolerance);
            *why = text;
            return false;
        }
        if (!e.hasFrame && g.hasFrame) {
            snprintf(text, sizeof text, "%s came with a frame", NotificationName(e.code));
            *why = text;
            return false;
        }
        // The size is the one logged with the notification, not the current one, which later steps
        // have changed.
        if (e.image.cx && (abs(g.image.cx - e.image.cx) > 1 || abs(g.image.cy - e.image.cy) > 1)) {
            snprintf(text, sizeof text, "%s with the image at %ld x %ld, expected %ld x %ld",
                     NotificationName(e.code), g.image.cx, g.image.cy, e.image.cx, e.image.cy);
            *why = text;
            return false;
        }
        i = last + 1;
    }
    // Whatever is left over was not expected, and that fails the step too.
    if (i < got.size()) {
        snprintf(text, sizeof text, "unexpected %s at #%u", NotificationName(got[i].code),
                 (unsigned)i + 1);
        *why = text;
        return false;
    }
    return true;
}

static void CheckLog()
{
    std::vector<LogEntry> entries;
    int steps = 0;
    bool read = ReadLog(&entries, &steps);
    Expect(read && steps == (int)gSteps.size(), "%s holds the %u steps of the tour", LOG_NAME,
           (unsigned)gSteps.size());
    // This total includes notifications from before the first step, which the loop below gives to
    // no step.
    Expect(entries.size() == gDemo.received.size(),
           "%s holds every notification the host received (%u of %u)", LOG_NAME,
           (unsigned)entries.size(), (unsigned)gDemo.received.size());
    for (size_t s = 0; s < gSteps.size(); s++) {
        std::vector<LogEntry> got;
        for (const LogEntry &e : entries)
            if (e.step == (int)s + 1)
                got.push_back(e);
        std::string why;
        bool ok = MatchStep(got, gSteps[s].expected, &why);
        Expect(ok, "%s: notifications %s%s%s", gSteps[s].name.c_str(), Describe(got).c_str(),
               ok ? "" : ": ", why.c_str());
    }
}

// ---- the tour

static bool MakeFolder(const std::string &path)
{
    // Creates every missing folder along the path.
    for (size_t i = 1; i <= path.size(); i++)
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            // For C:\out\tour the parts are C:, C:\out and C:\out\tour. Starting at 1 keeps a
            // leading separator from giving an empty part.
            std::string part = path.substr(0, i);
            if (part.size() == 2 && part[1] == ':')
                continue;
            // The result is not looked at, because the call also fails for a folder that exists;
            // the attributes below decide.
            CreateDirectoryA(part.c_str(), NULL);
        }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns the program's exit code: one value when the tour could not be carried through, another
// when it was but checks failed.
int RunTour(const std::string &outDir, bool check)
{
    gOutDir = outDir;
    gCheck = check;
    if (!MakeFolder(outDir)) {
        fprintf(stderr, "kelvo_demo: cannot create the folder %s\n", outDir.c_str());
        return EXIT_TOUR_FAILED;
    }
    std::string logPath = outDir + "\\" + LOG_NAME;
    // Opened before the dialog, so the log is there for notifications that come while it opens. An
    // earlier log is overwritten.
    gDemo.log = fopen(logPath.c_str(), "w");
    if (!gDemo.log) {
        fprintf(stderr, "kelvo_demo: cannot write %s\n", logPath.c_str());
        return EXIT_TOUR_FAILED;
    }
    fprintf(gDemo.log, "# Kelvo Preview demo tour: every notification the host received, with "
                       "its frame in document units\n# (1/9600 inch) and the image size "
                       "GetImageSize reported once the host had handled it.\n");
    if (!OpenDemoDialog(true)) {
        fprintf(stderr, "kelvo_demo: the component's Create failed\n");
        return EXIT_TOUR_FAILED;
    }
    // Handles what opening the dialog left pending, so that it is not logged under the first step.
    Settle();
    printf("Kelvo Preview demo tour, screenshots and log in %s\n", outDir.c_str());
    bool completed = RunSteps();
    // Closing writes out what is still buffered; CheckLog opens the same file by name and must
    // find it complete.
    fclose(gDemo.log);
    gDemo.log = NULL;
    // A tour cut short is not matched against the log; it counts as failed whatever its checks
    // said.
    if (completed && check) {
        CheckLog();
        printf("checks: %d passed, %d failed\n", gPassed, gFailed);
    }
    CloseDemoDialog();
    Settle();
    if (!completed)
        return EXIT_TOUR_FAILED;
    printf("log: %s\n", logPath.c_str());
    // Expect runs only when checking, so without it gFailed stays 0 and a completed tour succeeds.
    return gFailed ? EXIT_CHECKS_FAILED : EXIT_DEMO_OK;
}
