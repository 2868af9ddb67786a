// The tour's geometry as the host works it out from what the component reports: the client
// area, the frame in client pixels, points on the page and the notifications a drag must give.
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

// A client rectangle in document units, through the scroll position; one and a half pixels of
// tolerance cover the rounding.
Expected FrameFromClient(int code, bool run, const RECT &r)
{
    POINT s = ScrollPosition();
    double k = UnitsPerPixel();
    Expected e = {code, run, true, {0, 0, 0, 0}, (int)(1.5 * k) + 2, {0, 0}};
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
