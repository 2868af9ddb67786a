// The two drawings of the frame on the image window: the marching ants, set pixel by pixel on
// every timer tick, and the XOR rubber band of a drag, which a second draw removes.
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "state/preview_state.h"

const COLORREF ANTS_WHITE = RGB(255, 255, 255);
const COLORREF ANTS_BLACK = RGB(0, 0, 0);
const COLORREF BAND_OUTER_COLOR = RGB(255, 0, 255);
const COLORREF BAND_INNER_COLOR = RGB(255, 0, 0);

void AntsTick(HWND window)
{
    HDC dc = GetDC(window);
    gPreview.antsCount = (gPreview.antsCount + 1) & 3;
    if (gPreview.antsCount == 0)
        gPreview.antsPhase ^= 1;
    DrawFrame(dc, &gPreview.setup.frame);
    ReleaseDC(window, dc);
}

struct DashState {
    int count;
    int phase;
};

static void PutAntPixel(HDC dc, int x, int y, DashState *dash)
{
    SetPixel(dc, x, y, dash->phase ? ANTS_BLACK : ANTS_WHITE);
    if (dash->count == 0) {
        dash->count = 3;
        dash->phase ^= 1;
    } else {
        dash->count--;
    }
}

// The dash state repeats every 8 pixels: the same as n calls of PutAntPixel that draw nothing.
static void AdvanceDash(DashState *dash, long long n)
{
    int index = (int)((3 - dash->count + 4 * dash->phase + n % 8) % 8);
    dash->count = 3 - index % 4;
    dash->phase = index / 4;
}

// One leg of the walk: from `from` in steps of `step` while short of `end`, at the fixed
// coordinate across it. Pixels outside the clip box only advance the dash, so that a frame far
// larger than the window costs no more than the window's edges.
static void WalkLeg(HDC dc, DashState *dash, bool horizontal, long long fixed, long long from,
                    long long end, int step, const RECT *clip)
{
    long long n = step > 0 ? end - from : from - end;
    if (n <= 0)
        return;
    long long fixedLow = horizontal ? clip->top : clip->left;
    long long fixedHigh = horizontal ? clip->bottom : clip->right;
    long long low = horizontal ? clip->left : clip->top;
    long long high = horizontal ? clip->right : clip->bottom;
    long long first = step > 0 ? low - from : from - high + 1;
    long long last = step > 0 ? high - from : from - low + 1;
    if (first < 0)
        first = 0;
    if (last > n)
        last = n;
    if (fixed < fixedLow || fixed >= fixedHigh || first >= last) {
        AdvanceDash(dash, n);
        return;
    }
    AdvanceDash(dash, first);
    for (long long i = first; i < last; i++) {
        int v = (int)(from + step * i);
        if (horizontal)
            PutAntPixel(dc, v, (int)fixed, dash);
        else
            PutAntPixel(dc, (int)fixed, v, dash);
    }
    AdvanceDash(dash, n - last);
}

// Clockwise from the top-left corner; the two right-hand corners end one leg and start the
// next, so each is set twice and advances the dash twice.
void DrawAnts(HDC dc, const RECT *r)
{
    DashState dash = {gPreview.antsCount, gPreview.antsPhase};
    long long l = r->left, t = r->top, rr = r->right, b = r->bottom;
    RECT clip;
    GetClipBox(dc, &clip);
    WalkLeg(dc, &dash, true, t, l, rr, 1, &clip);
    WalkLeg(dc, &dash, false, rr - 1, t, b, 1, &clip);
    WalkLeg(dc, &dash, true, b - 1, rr - 1, l, -1, &clip);
    WalkLeg(dc, &dash, false, l, b - 1, t, -1, &clip);
}

void DrawFrame(HDC dc, RECT *docFrame)
{
    RECT shown;
    DocToWindow(docFrame, &shown);
    DrawAnts(dc, &shown);
}

static void DrawOutline(HDC dc, COLORREF color, int l, int t, int r, int b)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, l, t, NULL);
    LineTo(dc, r, t);
    LineTo(dc, r, b);
    LineTo(dc, l, b);
    LineTo(dc, l, t);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The band's right and bottom lines move one pixel in when they would fall on the client
// area's edge, so that both outlines stay visible there.
void DrawBand(HWND window, const RECT *band)
{
    RECT normal = NormalisedRect(*band);
    int l = normal.left, t = normal.top, rr = normal.right, b = normal.bottom;
    RECT client;
    GetClientRect(window, &client);
    if (rr == client.right)
        rr--;
    if (b == client.bottom)
        b--;
    HDC dc = GetDC(window);
    int oldRop = SetROP2(dc, R2_XORPEN);
    DrawOutline(dc, BAND_OUTER_COLOR, l, t, rr, b);
    DrawOutline(dc, BAND_INNER_COLOR, l + 1, t + 1, rr - 1, b - 1);
    SetROP2(dc, oldRop);
    ReleaseDC(window, dc);
}
