// The tour's geometry as the host works it out from what the component reports: the client
// area, the frame in client pixels, points on the page and the notifications a drag must give.
#include <algorithm>
#include <cmath>

#include "tour.h"

int ScrollMax(int bar)
{
    int low = 0, high = 0;
    GetScrollRange(gDemo.imageWnd, bar, &low, &high);
    return high;
}

int ClientWidth()
{
    RECT r;
    GetClientRect(gDemo.imageWnd, &r);
    return r.right;
}

int ClientHeight()
{
    RECT r;
    GetClientRect(gDemo.imageWnd, &r);
    return r.bottom;
}

// The frame in the image window's client coordinates.
RECT ClientFrame()
{
    RECT f;
    gDemo.table->GetFrameRect(&f);
    POINT s = ScrollPosition();
    OffsetRect(&f, -s.x, -s.y);
    return f;
}

static double UnitsPerPixel() { return 9600.0 / (FitPixelsPerInch() * CurrentZoom()); }

// How far the component's view can lie from the scroll position along a bar, in pixels: it
// places the visible part at (E - C) / E of the document times pos / max, E the image extent and
// C the client size, and where E - C is not the range's max (the extent is the magnified exact
// size, the range the magnified rounded one, and the bars' room grows with the resolution) that
// is pos |1 - (E - C) / max| pixels from the position this host works with.
static double ScrollSlack(int bar)
{
    int max = ScrollMax(bar);
    if (max <= 0)
        return 0.0;
    SIZE image;
    gDemo.table->GetImageSize(&image);
    POINT s = ScrollPosition();
    int pos = bar == SB_HORZ ? s.x : s.y;
    int extent = bar == SB_HORZ ? image.cx : image.cy;
    int client = bar == SB_HORZ ? ClientWidth() : ClientHeight();
    return fabs(pos - (double)(extent - client) * pos / max);
}

// A client rectangle in document units, through the scroll position; one and a half pixels of
// tolerance cover the rounding and the scroll offset the component keeps in centimetres, and
// the slack of the scroll offset rule is added.
Expected FrameFromClient(int code, bool run, const RECT &r)
{
    POINT s = ScrollPosition();
    double k = UnitsPerPixel();
    double slack = std::max(ScrollSlack(SB_HORZ), ScrollSlack(SB_VERT));
    Expected e = {code, run, true, {0, 0, 0, 0}, (int)((1.5 + slack) * k) + 2, {0, 0}};
    e.frame.left = (LONG)floor((r.left + s.x) * k + 0.5);
    e.frame.top = (LONG)floor((r.top + s.y) * k + 0.5);
    e.frame.right = (LONG)floor((r.right + s.x) * k + 0.5);
    e.frame.bottom = (LONG)floor((r.bottom + s.y) * k + 0.5);
    return e;
}

Expected ZoomTo(int zoom)
{
    double inW = gDemo.docWidth / 9600.0, inH = gDemo.docHeight / 9600.0;
    double scale = FitPixelsPerInch();
    Expected e = {PN_ZOOM_CHANGED, false, false, {0, 0, 0, 0}, 0, {0, 0}};
    e.image.cx = (LONG)(inW * scale * zoom + 0.5);
    e.image.cy = (LONG)(inH * scale * zoom + 0.5);
    return e;
}

// A client point of the page, from inches on the page.
POINT PagePoint(double xInches, double yInches)
{
    double k = FitPixelsPerInch() * CurrentZoom();
    POINT s = ScrollPosition();
    POINT p = {(LONG)floor(xInches * k + 0.5) - s.x, (LONG)floor(yInches * k + 0.5) - s.y};
    return p;
}
