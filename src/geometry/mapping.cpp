// Conversions between document units (1/9600 inch) and image-window client pixels, and the
// two point tests of the mouse handling.
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "state/preview_state.h"

// A rectangle passing the document's far edge is moved back by the excess, its near edge
// stopping at 0. Done in 64 bits so that edges near the 32-bit limits cannot overflow.
static void PullInsideDocument(LONG *nearEdge, LONG *farEdge, LONG extent)
{
    if (*farEdge <= extent)
        return;
    long long shifted = (long long)*nearEdge + extent - *farEdge;
    *nearEdge = shifted < 0 ? 0 : (LONG)shifted;
    *farEdge = extent;
}

unsigned ViewZoom() { return gPreview.setup.zoom == 0 ? 1 : gPreview.setup.zoom; }

static int DocToPixel(LONG edge, int scrollPos)
{
    return RoundToInt(edge / UNITS_PER_INCH * gPreview.pixelsPerInch * ViewZoom() - scrollPos);
}

void DocToWindow(RECT *doc, RECT *out)
{
    PullInsideDocument(&doc->left, &doc->right, gPreview.setup.docWidth);
    PullInsideDocument(&doc->top, &doc->bottom, gPreview.setup.docHeight);
    out->left = DocToPixel(doc->left, gPreview.hScrollPos);
    out->top = DocToPixel(doc->top, gPreview.vScrollPos);
    out->right = DocToPixel(doc->right, gPreview.hScrollPos);
    out->bottom = DocToPixel(doc->bottom, gPreview.vScrollPos);
}

// An empty layout has no scale: no pixel stands for a document position, so every edge maps
// to the document's origin; the snap to the far edge still holds.
static int PixelToDoc(int pixel, double scale, float offsetCm)
{
    if (!(scale > 0.0))
        return 0;
    return RoundToInt(pixel * UNITS_PER_INCH / scale + offsetCm * UNITS_PER_INCH / CM_PER_INCH_F);
}

// The right (bottom) edge snaps to the document's edge when it lies exactly at the extent.
static LONG FarEdgeToDoc(int pixel, int extentPx, LONG docExtent, double scale, float offsetCm)
{
    return pixel == extentPx ? docExtent : PixelToDoc(pixel, scale, offsetCm);
}

// Every frame handed back to the host lies within the document: at the image's near edge the
// pixel scroll position and the centimetre offset disagree by a fraction of a pixel, and a band
// moved without the pointer clip can leave the image altogether.
static LONG WithinDocument(LONG edge, LONG docExtent)
{
    if (edge > docExtent)
        edge = docExtent;
    return edge < 0 ? 0 : edge;
}

void WindowToDoc(const RECT *wnd, RECT *out)
{
    double scale = ViewZoom() * gPreview.pixelsPerInch;
    LONG w = gPreview.setup.docWidth, h = gPreview.setup.docHeight;
    out->left = WithinDocument(PixelToDoc(wnd->left, scale, gPreview.scrollOffsetXCm), w);
    out->top = WithinDocument(PixelToDoc(wnd->top, scale, gPreview.scrollOffsetYCm), h);
    out->right = WithinDocument(
        FarEdgeToDoc(wnd->right, ImageExtentWidth(), w, scale, gPreview.scrollOffsetXCm), w);
    out->bottom = WithinDocument(
        FarEdgeToDoc(wnd->bottom, ImageExtentHeight(), h, scale, gPreview.scrollOffsetYCm), h);
}

BOOL PointInImage(int x, int y)
{
    return 0 <= x && x < ImageExtentWidth() && 0 <= y && y < ImageExtentHeight();
}

BOOL PointInFrame(int x, int y)
{
    const RECT &f = gPreview.frameWndRect;
    return f.left <= x && x < f.right && f.top <= y && y < f.bottom;
}

double ZoomedPixelsPerCm() { return ViewZoom() * gPreview.pixelsPerCm; }
