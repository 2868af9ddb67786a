// What the tour's screenshots must show, read back from their files: the image window's pixels
// (preview, overlay, background), the frame's outline, the rulers' look; and what the dialog
// must show: the status line's words and no control's text cut off.
#include <cmath>
#include <cstdlib>

#include "tour.h"

// Compares a captured picture of the dialog with what the program's own state says it should show,
// and reports the findings through Expect. CheckScreenshot takes that state once into a View,
// which the ruler, image and outline checks then share, so the dialog must not have changed
// between the capture and the call. Picture coordinates are those of the dialog's client area;
// points in the image window are therefore shifted by the corner of the View's client rectangle
// before a pixel is read. The checks of the status line and of clipped text need no picture: they
// ask the live controls.
struct View {
    RECT client; // the image window's client area, dialog coordinates
    int cw, ch;
    SIZE image;
    POINT offset;   // where the preview's pixel (0, 0) lies left of and above the client area
    RECT frame;     // client coordinates
    double ants[4]; // where the outline is drawn, client coordinates before rounding
    DWORD flags;
    RECT rulerX, rulerY; // dialog coordinates
    // Borrowed from gDemo, not copied, so a View must not outlive these images.
    const ImageHandle *preview, *overlay;
};

// A child window's client rectangle in the dialog's client coordinates.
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
    v.client = ChildInDialog(gDemo.imageWnd);
    v.cw = ClientWidth();
    v.ch = ClientHeight();
    gDemo.table->GetImageSize(&v.image);
    // The preview, the frame and the outline all lie scrolled by the bars' positions.
    POINT s = ScrollPosition();
    v.offset = s;
    v.frame = ClientFrame();
    double ppi = FitPixelsPerInch();
    int zoom = CurrentZoom();
    // Document units are 1/9600 inch: a left edge of 4800 at 50 pixels per inch and zoom 3,
    // scrolled by 20, gives 0.5 * 50 * 3 - 20 = 55. The value stays unrounded because
    // EdgeCandidates has to see whether it falls on a half.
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

// The tolerance is in place, not in colour: one of the up to nine pixels around (x, y) must have
// exactly the colour c. Neighbours outside the image are passed over, so a corner pixel has four
// to try.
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

// The end b is exclusive, so its edge lies at b - 1. With a = 10, b = 50 and margin 2, the values
// 8 to 12 and 47 to 51 are near.
static bool NearEdge(int v, int a, int b, int margin)
{
    return (v >= a - margin && v <= a + margin) || (v >= b - 1 - margin && v <= b - 1 + margin);
}

static void CheckImagePixels(const Step &step, const Picture &pic, const View &v)
{
    bool disabled = (v.flags & PF_DISABLED) != 0, hidden = (v.flags & PF_HIDE_FRAME) != 0;
    COLORREF disabledColor = GetSysColor(COLOR_BTNFACE);
    int total = 0, bad = 0;
    char first[200] = "";
    const RECT &f = v.frame;
    for (int j = 0; j < 14; j++)
        for (int i = 0; i < 18; i++) {
            // The samples are the centres of an 18 by 14 grid's cells: in a client area 360 wide,
            // x runs 10, 30 and so on up to 350.
            int x = (2 * i + 1) * v.cw / 36, y = (2 * j + 1) * v.ch / 28;
            COLORREF got = pic.At(v.client.left + x, v.client.top + y);
            COLORREF want = 0;
            bool ok;
            bool inFrameX = x > f.left && x<f.right - 1, inFrameY = y> f.top && y < f.bottom - 1;
            bool onOutline =
                (NearEdge(x, f.left, f.right, 2) && y >= f.top - 2 && y <= f.bottom + 1) ||
                (NearEdge(y, f.top, f.bottom, 2) && x >= f.left - 2 && x <= f.right + 1);
            int ix = x + v.offset.x, iy = y + v.offset.y;
            // The order of the cases matters: disabled comes first because one colour is then
            // expected everywhere, the outline next because CheckOutline judges it, and the frame
            // before the page because the overlay hides the preview there.
            if (disabled) {
                want = disabledColor;
                ok = got == want;
            } else if (onOutline) {
                continue;
            } else if (!hidden && inFrameX && inFrameY) {
                // The overlay's pixel (0, 0) lies at the frame's corner even when that is scrolled
                // out of view: with f.left = -20, client x 10 takes overlay column 30.
                want = ImagePixel(v.overlay, x - f.left, y - f.top);
                ok = got == want;
            } else if (abs(ix - v.image.cx) <= 2 || abs(iy - v.image.cy) <= 2) {
                // This close to the page's right or bottom edge, rounding could put the sample on
                // either side, so it is not counted.
                continue;
            } else if (ix < v.image.cx && iy < v.image.cy) {
                want = ImagePixel(v.preview, ix, iy);
                ok = NearPreviewPixel(v.preview, ix, iy, got);
            } else {
                want = DEMO_BACK_COLOR;
                ok = got == want;
            }
            total++;
            // Each mismatch raises bad, but only the first one finds it at 0 and is put into
            // words.
            if (!ok && bad++ == 0)
                snprintf(first, sizeof first,
                         "; first mismatch at client (%d, %d): %06lx, expected %06lx", x, y,
                         (unsigned long)got, (unsigned long)want);
        }
    const char *what = disabled ? "the disabled background only"
                       : hidden ? "the preview, no overlay, the background beside the page"
                                : "the preview, the brightened overlay inside the frame, the "
                                  "background beside the page";
    // Skipped samples are in neither count. Of the 252 taken at least 60 must remain, so a view
    // that was mostly skipped does not pass.
    Expect(bad == 0 && total >= 60, "%s: %d of %d sampled image-window pixels show %s%s",
           step.name.c_str(), total - bad, total, what, first);
}

// An edge that falls on half a pixel may round either way, depending on how many bits the
// floating-point unit keeps between two operations; both places are taken.
static void EdgeCandidates(double exact, int *low, int *high)
{
    *low = *high = (int)floor(exact + 0.5);
    // 10.5 gives high 11 and low 10, while 10.4 gives 10 for both. The small margin allows for the
    // error left in a computed half.
    if (fabs(exact - floor(exact) - 0.5) < 1e-9)
        *low = *high - 1;
}

// Each side is read at both places its edge may have been rounded to, and the better reading
// counts. The white, black and other pixels are then summed over the four sides.
static void CheckOutline(const Step &step, const Picture &pic, const View &v)
{
    int edges[4][2];
    for (int i = 0; i < 4; i++)
        EdgeCandidates(v.ants[i], &edges[i][0], &edges[i][1]);
    RECT f = {edges[0][1], edges[1][1], edges[2][1], edges[3][1]};
    int white = 0, black = 0, other = 0;
    char first[80] = "";
    // One side of the outline: a row (horizontal) or a column, from a to b, at each candidate.
    auto side = [&](bool horizontal, const int *at, int a, int b) {
        // -1 says that no candidate has been read yet; 0 would already be the best possible
        // result.
        int bestOther = -1, bestWhite = 0, bestBlack = 0, bestX = 0, bestY = 0;
        for (int c = 0; c < 2; c++) {
            int w = 0, k = 0, o = 0, ox = 0, oy = 0;
            for (int t = a; t < b; t++) {
                int x = horizontal ? t : at[c], y = horizontal ? at[c] : t;
                // Pixels scrolled out of the view are passed over, so a side that lies wholly
                // outside adds nothing to the counts.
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
            // The candidate with the fewest foreign pixels wins; on a tie the lower place, read
            // first, stays.
            if (bestOther < 0 || o < bestOther) {
                bestOther = o, bestWhite = w, bestBlack = k, bestX = ox, bestY = oy;
            }
        }
        white += bestWhite;
        black += bestBlack;
        if (bestOther > 0 && other == 0) {
            COLORREF col = pic.At(v.client.left + bestX, v.client.top + bestY);
            snprintf(first, sizeof first, "; the first at (%d, %d) is %06lx", bestX, bestY,
                     (unsigned long)col);
        }
        other += bestOther;
    };
    // The frame's right and bottom are exclusive ends, so the line itself is drawn one pixel
    // before them.
    int top[2] = {edges[1][0], edges[1][1]}, bottom[2] = {edges[3][0] - 1, edges[3][1] - 1};
    int left[2] = {edges[0][0], edges[0][1]}, right[2] = {edges[2][0] - 1, edges[2][1] - 1};
    // The ranges leave out the corners. That keeps them on the line whichever way the adjoining
    // edges were rounded.
    side(true, top, f.left + 1, f.right - 1);
    side(true, bottom, f.left + 1, f.right - 1);
    side(false, left, f.top + 1, f.bottom - 1);
    side(false, right, f.top + 1, f.bottom - 1);
    // Asking for eight of each colour fails a line of a single colour, and also an outline that is
    // not in view.
    Expect(other == 0 && white >= 8 && black >= 8,
           "%s: the frame's outline (%ld, %ld, %ld, %ld) is marching ants: %d white, %d black, "
           "%d other pixels%s",
           step.name.c_str(), f.left, f.top, f.right, f.bottom, white, black, other, first);
}

static void CheckRulers(const Step &step, const Picture &pic, const View &v)
{
    bool enabled = (v.flags & PF_DISABLED) == 0;
    COLORREF back = GetSysColor(enabled ? COLOR_BTNFACE : COLOR_GRAYTEXT);
    COLORREF tick = enabled ? RGB(60, 60, 60) : RGB(255, 255, 255);
    for (int axis = 0; axis < 2; axis++) {
        const RECT &r = axis == 0 ? v.rulerX : v.rulerY;
        int w = r.right - r.left, h = r.bottom - r.top;
        // Scrolled to the end, the vertical ruler shows plain background below the document.
        int docRows = (v.image.cy > h ? v.image.cy : h) - v.offset.y;
        // w + h is beyond any index, so the whole edge line is tested. Otherwise, with an image
        // 600 high, a ruler of 400 and a scroll of 250, 350 document rows remain and rows 0 to 348
        // are tested.
        int reach = axis == 0 || docRows >= h ? w + h : docRows - 1;
        int background = 0, total = 0, ticks = 0, edge = 0, edgeTotal = 0;
        char first[120] = "";
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                COLORREF c = pic.At(r.left + x, r.top + y);
                total++;
                background += c == back;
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
                // Ticks are counted one line inside the edge: on a disabled ruler they are white
                // like the edge line and could not be told from it there.
                if (nextToEdge)
                    ticks += c == tick;
            }
        Expect(background * 2 > total && edge == edgeTotal && ticks >= 1,
               "%s: the %s ruler shows the %s look: %d of %d pixels background, a white edge "
               "line, %d ticks%s",
               step.name.c_str(), axis == 0 ? "horizontal" : "vertical",
               enabled ? "enabled" : "disabled", background, total, ticks, first);
        // The corner pixel lies in the edge line's own column, so finding background there shows
        // that the white line ends with the document.
        if (axis == 1 && !first[0] && reach < h - 2) {
            COLORREF below = pic.At(r.left + w - 1, r.top + h - 1);
            Expect(below == back,
                   "%s: below the document the vertical ruler shows %06lx, the "
                   "background %06lx",
                   step.name.c_str(), (unsigned long)below, (unsigned long)back);
        }
    }
}

void CheckScreenshot(const Step &step, const Picture &pic, bool outline)
{
    View v = CurrentView();
    CheckRulers(step, pic, v);
    CheckImagePixels(step, pic, v);
    // On an enabled preview the image check skips the pixels around the outline, so only this call
    // tests them.
    if (outline)
        CheckOutline(step, pic, v);
}

void StatusMentions(const char *text)
{
    // The text must occur exactly, case and spaces included: " cm, " is found only with both its
    // spaces.
    std::string status = StatusText();
    Expect(status.find(text) != std::string::npos, "%s: the status line shows \"%s\"",
           CurrentStep().name.c_str(), text);
}

// The width a control's text needs in its font; for a multi-line text, its height.
static SIZE TextNeeds(HWND control, const char *text, int width)
{
    HDC dc = GetDC(control);
    // The DC does not come with the control's font; unless it is selected, the text would be
    // measured in another one.
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(control, WM_GETFONT, 0, 0));
    RECT r = {0, 0, width, 0};
    // DT_CALCRECT draws nothing and only sizes r. A width of 0 asks for a single line; a positive
    // width breaks at words and lets the height grow.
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
    if (!text[0] || !IsWindowVisible(control))
        return TRUE;
    // The low four bits of a button's style are its type; for other classes the value goes unused.
    int type = style & 0x0F;
    bool ok = true;
    SIZE need = {0, 0};
    if (!lstrcmpiA(className, "Button") && type != BS_GROUPBOX) {
        need = TextNeeds(control, text, 0);
        int room = r.right;
        // The mark takes its part of the width: a control 120 wide with a 15 pixel mark leaves 101
        // for the text.
        if (type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX)
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        ok = need.cx <= room && need.cy <= r.bottom;
    } else if (!lstrcmpiA(className, "Static") && (style & SS_TYPEMASK) == SS_LEFT) {
        // This type of static wraps its text, so it is the height that runs out; the other types
        // are measured as one line and must fit both ways.
        need = TextNeeds(control, text, r.right);
        ok = need.cy <= r.bottom;
    } else if (!lstrcmpiA(className, "Static")) {
        need = TextNeeds(control, text, 0);
        ok = need.cx <= r.right && need.cy <= r.bottom;
    }
    Expect(ok, "%s: \"%.40s\" fits its %ld x %ld control (it needs %ld x %ld)",
           (const char *)stepName, text, r.right, r.bottom, need.cx, need.cy);
    // TRUE keeps the enumeration going, so one clipped text does not hide the next.
    return TRUE;
}

void CheckNothingClipped()
{
    // The name travels as a bare pointer. EnumChildWindows returns only after the last callback,
    // so the string need not live beyond this statement.
    EnumChildWindows(gDemo.dialog, CheckControlText, (LPARAM)CurrentStep().name.c_str());
}
