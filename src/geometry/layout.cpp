// The fit of the document into the image window, the magnified extent and the scroll bars,
// the handling of scroll requests, and the steps that follow a zoom click.
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "interface/dpi.h"
#include "interface/notify.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

static void ResetScrolling()
{
    ShowScrollBar(gPreview.imageWnd, SB_BOTH, FALSE);
    gPreview.hScrollMax = gPreview.hScrollPos = 0;
    gPreview.vScrollMax = gPreview.vScrollPos = 0;
}

static int SaturatedProduct(int zoom, int size)
{
    long long product = (long long)zoom * size;
    return product > INT_MAX ? INT_MAX : (int)product;
}

static void ShowBar(int bar, int max)
{
    SetScrollRange(gPreview.imageWnd, bar, 0, max, FALSE);
    SetScrollPos(gPreview.imageWnd, bar, 0, FALSE);
}

// What a shown bar takes from the window across it: its thickness and one pixel more.
static int BarRoom(int bar)
{
    return SystemMetricAtDpi(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL) + 1;
}

RECT WithoutShownBars(RECT r)
{
    if (gPreview.hScrollMax != 0)
        r.bottom -= BarRoom(SB_HORZ);
    if (gPreview.vScrollMax != 0)
        r.right -= BarRoom(SB_VERT);
    return r;
}

// A needed bar takes its room from the other direction, which can make the other bar needed
// too; with both shown each range grows by the room the other one takes.
static void ShowNeededBars(int winW, int winH, int zoomedW, int zoomedH)
{
    int cx = BarRoom(SB_VERT);
    int cy = BarRoom(SB_HORZ);
    RECT outer;
    GetWindowRect(gPreview.imageWnd, &outer);
    int ow = outer.right - outer.left;
    int oh = outer.bottom - outer.top;
    if ((winW < zoomedW && winH < zoomedH + cy) || (winH < zoomedH && winW < zoomedW + cx)) {
        ShowScrollBar(gPreview.imageWnd, SB_BOTH, TRUE);
        gPreview.hScrollMax = zoomedW - ow + cx;
        gPreview.vScrollMax = zoomedH - oh + cy;
        ShowBar(SB_HORZ, gPreview.hScrollMax);
        ShowBar(SB_VERT, gPreview.vScrollMax);
    } else if (winH < zoomedH) {
        ShowScrollBar(gPreview.imageWnd, SB_VERT, TRUE);
        gPreview.vScrollMax = zoomedH - oh;
        ShowBar(SB_VERT, gPreview.vScrollMax);
    } else if (winW < zoomedW) {
        ShowScrollBar(gPreview.imageWnd, SB_HORZ, TRUE);
        gPreview.hScrollMax = zoomedW - ow;
        ShowBar(SB_HORZ, gPreview.hScrollMax);
    }
}

void LayoutView()
{
    UpdateDialogDpi();
    const RECT &win = gPreview.imageWndRect;
    int winW = win.right - win.left;
    int winH = win.bottom - win.top;
    gPreview.imageLeft = win.left;
    gPreview.imageTop = win.top;
    if (gPreview.setup.docWidth <= 0 || gPreview.setup.docHeight <= 0 || winW <= 0 || winH <= 0) {
        // Nothing to fit: no scale, an empty extent, no bars; the frame maps to the origin.
        gPreview.pixelsPerInch = gPreview.pixelsPerCm = 0.0;
        gPreview.imageRight = gPreview.imageLeft;
        gPreview.imageBottom = gPreview.imageTop;
        ResetScrolling();
        DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
        return;
    }

    double inW = gPreview.setup.docWidth / UNITS_PER_INCH;
    double inH = gPreview.setup.docHeight / UNITS_PER_INCH;
    double sx = winW / inW;
    double sy = winH / inH;
    double scale = sy < sx ? sy : sx;
    gPreview.pixelsPerInch = scale;
    int widthPx = TruncToInt(inW * scale + 0.5);
    int heightPx = TruncToInt(inH * scale + 0.5);
    gPreview.imageRight = gPreview.imageLeft + widthPx;
    gPreview.imageBottom = gPreview.imageTop + heightPx;
    gPreview.pixelsPerCm = widthPx / (inW * CM_PER_INCH_F);

    ResetScrolling();
    unsigned zoom = ViewZoom();
    if (zoom > 1) {
        int zoomedW = SaturatedProduct(zoom, widthPx);
        int zoomedH = SaturatedProduct(zoom, heightPx);
        if (zoomedW > winW || zoomedH > winH) {
            // The extent is the magnified exact size; the bars go by the rounded sizes, or by
            // the extent where it is the larger, so that the range reaches the image's end.
            gPreview.imageRight = gPreview.imageLeft + TruncToInt(inW * scale * zoom + 0.5);
            gPreview.imageBottom = gPreview.imageTop + TruncToInt(inH * scale * zoom + 0.5);
            int extentW = ImageExtentWidth(), extentH = ImageExtentHeight();
            ShowNeededBars(winW, winH, zoomedW > extentW ? zoomedW : extentW,
                           zoomedH > extentH ? zoomedH : extentH);
        }
    }
    PlaceFrameInWindow();
}

// The bar's own thumb messages carry only the low 16 bits of its place. Above a range of
// 65535 the bar's 32-bit tracking position is taken when its low word is the message's, which
// holds for the bar's messages; a request whose position the bar did not track keeps its word.
static int ThumbPosition(int bar, WPARAM request, int max)
{
    int thumb = HIWORD(request);
    if (max <= 0xFFFF)
        return thumb;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    if (GetScrollInfo(gPreview.imageWnd, bar, &info) && LOWORD(info.nTrackPos) == thumb)
        return info.nTrackPos;
    return thumb;
}

// The new position for a request, or -1 when the request changes nothing. Positions outside
// 0 .. max, which only other programs could send, are ignored.
static int RequestedPosition(int bar, WPARAM request, int pos, int max)
{
    int page = max / 10 < 5 ? 5 : max / 10;
    unsigned code = LOWORD(request);
    int thumb = HIWORD(request);
    switch (code) {
    case SB_LINEUP: return pos <= 0 ? -1 : pos - 1;
    case SB_LINEDOWN: return pos >= max ? -1 : pos + 1;
    case SB_PAGEUP: return pos - page <= 0 ? 0 : pos - page;
    case SB_PAGEDOWN: return pos + page > max ? max : pos + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: thumb = ThumbPosition(bar, request, max); break;
    case SB_TOP: return 0;
    case SB_BOTTOM: return max;
    case SB_ENDSCROLL: return -1;
    default: break; // every code above SB_ENDSCROLL is taken as a thumb position
    }
    return thumb > max ? -1 : thumb;
}

static void ScrollViewTo(int bar, int newPos)
{
    bool horizontal = bar == SB_HORZ;
    int &pos = horizontal ? gPreview.hScrollPos : gPreview.vScrollPos;
    pos = newPos;
    SetScrollPos(gPreview.imageWnd, bar, pos, TRUE);
    PlaceFrameInWindow();

    // A ruler that a failed Create never made has no window: a null handle would repaint every
    // window on the screen.
    HWND ruler = horizontal ? gPreview.rulerXWnd : gPreview.rulerYWnd;
    InvalidateRect(gPreview.imageWnd, NULL, FALSE);
    if (ruler)
        InvalidateRect(ruler, NULL, FALSE);
    UpdateWindow(gPreview.imageWnd);
    if (ruler)
        UpdateWindow(ruler);
}

void ScrollView(int bar, WPARAM request)
{
    int pos = ScrollOffsetPixels(bar);
    int max = bar == SB_HORZ ? gPreview.hScrollMax : gPreview.vScrollMax;
    if (max <= 0)
        return;
    int newPos = RequestedPosition(bar, request, pos, max);
    if (newPos >= 0 && newPos != pos)
        ScrollViewTo(bar, newPos);
}

int ViewPixels(int bar)
{
    RECT client = {0, 0, 0, 0};
    if (gPreview.imageWnd)
        GetClientRect(gPreview.imageWnd, &client);
    return bar == SB_HORZ ? client.right : client.bottom;
}

RECT VisibleImageRect()
{
    RECT client = {0, 0, 0, 0};
    if (gPreview.imageWnd)
        GetClientRect(gPreview.imageWnd, &client);
    RECT image = {0, 0, ImageExtentWidth(), ImageExtentHeight()};
    OffsetRect(&image, -ScrollOffsetPixels(SB_HORZ), -ScrollOffsetPixels(SB_VERT));
    RECT visible;
    IntersectRect(&visible, &client, &image);
    return visible;
}

void ScrollIntoView(int bar, int lead, int tail)
{
    int pos = ScrollOffsetPixels(bar);
    int max = bar == SB_HORZ ? gPreview.hScrollMax : gPreview.vScrollMax;
    if (max <= 0)
        return;
    int view = ViewPixels(bar);
    int first = lead < tail ? lead : tail;
    int last = lead < tail ? tail : lead;
    long long newPos = pos;
    if (last >= newPos + view)
        newPos = (long long)last - view + 1;
    if (first < newPos)
        newPos = first;
    if (lead == last && last >= newPos + view)
        newPos = (long long)last - view + 1;
    newPos = newPos < 0 ? 0 : newPos > max ? max : newPos;
    if (newPos != pos)
        ScrollViewTo(bar, (int)newPos);
}

void ApplyZoom()
{
    LayoutView();
    NotifyHost(PN_ZOOM_CHANGED, NULL);
    // The host may destroy the component from inside the notification: rulers rendered now
    // would be bitmaps that nothing deletes.
    if (!gPreview.imageWnd)
        return;
    RefreshRulers();
    InvalidateRect(gPreview.imageWnd, NULL, FALSE);
    UpdateWindow(gPreview.imageWnd);
}
