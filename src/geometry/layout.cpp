// The fit of the document into the image window, the magnified extent and the scroll bars,
// the handling of scroll requests, and the steps that follow a zoom click.
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "interface/dpi.h"
#include "interface/host_calls.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

static void ResetScrolling()
{
    ShowScrollBar(gPreview.imageWnd, SB_BOTH, FALSE);
    gPreview.hScrollMax = gPreview.hScrollPos = 0;
    gPreview.vScrollMax = gPreview.vScrollPos = 0;
    gPreview.scrollOffsetXCm = gPreview.scrollOffsetYCm = 0.0f;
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

// A needed bar takes its thickness plus one pixel from the other direction, which can make
// the other bar needed too; with both shown each range grows by the room the other one takes.
static void ShowNeededBars(int winW, int winH, int zoomedW, int zoomedH)
{
    int cx = SystemMetricAtDpi(SM_CXVSCROLL) + 1;
    int cy = SystemMetricAtDpi(SM_CYHSCROLL) + 1;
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
            // The extent is the magnified exact size; the bars go by the rounded sizes.
            gPreview.imageRight = gPreview.imageLeft + TruncToInt(inW * scale * zoom + 0.5);
            gPreview.imageBottom = gPreview.imageTop + TruncToInt(inH * scale * zoom + 0.5);
            ShowNeededBars(winW, winH, zoomedW, zoomedH);
        }
    }
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
}

// The new position for a request, or -1 when the request changes nothing. Positions outside
// 0 .. max, which only other programs could send, are ignored.
static int RequestedPosition(WPARAM request, int pos, int max)
{
    int page = max / 10 < 5 ? 5 : max / 10;
    unsigned code = LOWORD(request);
    int thumb = HIWORD(request);
    switch (code) {
    case SB_LINEUP: return pos <= 0 ? -1 : pos - 1;
    case SB_LINEDOWN: return pos >= max ? -1 : pos + 1;
    case SB_PAGEUP: return pos - page <= 0 ? 0 : pos - page;
    case SB_PAGEDOWN: return pos + page > max ? max : pos + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return max;
    case SB_ENDSCROLL: return -1;
    default: // the thumb requests and every code above SB_ENDSCROLL
        return thumb > max ? -1 : thumb;
    }
}

// ((E - C) / E) of the document's length does not fit in the window; position / max places
// the visible part within it. Multiplied in this order, kept as a 32-bit float. An extent of 0
// pixels (a window narrower than a bar can still get a range) has no part to place.
static float ScrollOffsetCm(int extent, int client, LONG docLength, int pos, int max)
{
    if (extent == 0)
        return 0.0f;
    return (float)((double)(extent - client) / extent *
                   (docLength / UNITS_PER_INCH * CM_PER_INCH_F) * ((double)pos / max));
}

void ScrollView(int bar, WPARAM request)
{
    bool horizontal = bar == SB_HORZ;
    int &pos = horizontal ? gPreview.hScrollPos : gPreview.vScrollPos;
    int max = horizontal ? gPreview.hScrollMax : gPreview.vScrollMax;
    if (max <= 0)
        return;
    int newPos = RequestedPosition(request, pos, max);
    if (newPos < 0 || newPos == pos)
        return;

    pos = newPos;
    SetScrollPos(gPreview.imageWnd, bar, pos, TRUE);
    RECT client;
    GetClientRect(gPreview.imageWnd, &client);
    if (horizontal)
        gPreview.scrollOffsetXCm = ScrollOffsetCm(ImageExtentWidth(), client.right - client.left,
                                                  gPreview.setup.docWidth, pos, max);
    else
        gPreview.scrollOffsetYCm = ScrollOffsetCm(ImageExtentHeight(), client.bottom - client.top,
                                                  gPreview.setup.docHeight, pos, max);
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);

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
