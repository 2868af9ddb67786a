// Conversions between document units (1/9600 inch) and image-window client pixels, the frame's
// place in the window, the two point tests of the mouse handling, and the normalising of a
// rectangle.
#include "accessibility/accessibility.h"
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

int ScrollOffsetPixels(int bar)
{
    return bar == SB_HORZ ? gPreview.hScrollPos : gPreview.vScrollPos;
}

// A document edge is placed on the magnified image first and then shifted by the scroll
// position in whole pixels, so an edge keeps its image pixel at every scroll position, also
// left of or above the view.
static int DocToPixel(LONG edge, int scrollPos)
{
    int imagePixel = RoundHalfUpToInt(edge / UNITS_PER_INCH * gPreview.pixelsPerInch * ViewZoom());
    return SaturatedSum(imagePixel, -scrollPos);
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

// The way back adds the same scroll position in pixels and divides by the same scale as the
// way there. An empty layout has no scale: no pixel stands for a document position, so every
// edge maps to the document's origin; the snap to the far edge still holds.
static int PixelToDoc(long long imagePixel, double scale)
{
    if (!(scale > 0.0))
        return 0;
    return RoundToInt(imagePixel * UNITS_PER_INCH / scale);
}

// The right (bottom) edge snaps to the document's edge when it lies exactly on the image's
// far edge, wherever the view is scrolled.
static LONG FarEdgeToDoc(long long imagePixel, int extentPx, LONG docExtent, double scale)
{
    return imagePixel == extentPx ? docExtent : PixelToDoc(imagePixel, scale);
}

// Every frame handed back to the host lies within the document: a band moved without the
// pointer clip can leave the image altogether.
static LONG WithinDocument(LONG edge, LONG docExtent)
{
    if (edge > docExtent)
        edge = docExtent;
    return edge < 0 ? 0 : edge;
}

int ImagePixelOfDocEdge(LONG edge) { return DocToPixel(edge, 0); }

LONG DocEdgeOfImagePixel(int bar, long long imagePixel)
{
    bool horizontal = bar == SB_HORZ;
    return FarEdgeToDoc(imagePixel, horizontal ? ImageExtentWidth() : ImageExtentHeight(),
                        horizontal ? gPreview.setup.docWidth : gPreview.setup.docHeight,
                        ViewZoom() * gPreview.pixelsPerInch);
}

void PlaceFrameInWindow()
{
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
    AccessibleFrameChanged();
}

void WindowToDoc(const RECT *wnd, RECT *out)
{
    double scale = ViewZoom() * gPreview.pixelsPerInch;
    LONG w = gPreview.setup.docWidth, h = gPreview.setup.docHeight;
    long long sx = gPreview.hScrollPos, sy = gPreview.vScrollPos;
    out->left = WithinDocument(PixelToDoc(wnd->left + sx, scale), w);
    out->top = WithinDocument(PixelToDoc(wnd->top + sy, scale), h);
    out->right = WithinDocument(FarEdgeToDoc(wnd->right + sx, ImageExtentWidth(), w, scale), w);
    out->bottom = WithinDocument(FarEdgeToDoc(wnd->bottom + sy, ImageExtentHeight(), h, scale), h);
}

RECT NormalisedRect(RECT r)
{
    if (r.left > r.right) {
        LONG swap = r.left;
        r.left = r.right;
        r.right = swap;
    }
    if (r.top > r.bottom) {
        LONG swap = r.top;
        r.top = r.bottom;
        r.bottom = swap;
    }
    return r;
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
