// Double-buffered painting of the image window: the background, the preview at the scroll
// position and the overlay inside the frame, drawn unscaled from the regions the update
// rectangle needs, then copied to the window in one BitBlt.
#include <climits>

#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "image_window/image_window.h"
#include "image_window/keys.h"
#include "interface/contrast.h"
#include "interface/trace.h"
#include "state/preview_state.h"

static void FillWithColor(HDC dc, const RECT *r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, r, brush);
    DeleteObject(brush);
}

static bool IsWholeImage(const RECT *region, const DibImage *dib)
{
    return region->left == 0 && region->top == 0 && region->right == dib->width &&
           region->bottom == dib->height;
}

static LONG Clamped(LONG v, LONG high) { return v < 0 ? 0 : v > high ? high : v; }

// Cuts region into the image, 0 to width and 0 to height as the image's block gives them (a
// negative size counts as 0), and moves the drawing point (x, y) by as much as the region's
// top-left corner moved. False when nothing of the image is left to draw.
static bool ClampRegionToImage(RECT *region, int *x, int *y, const DibImage *dib)
{
    LONG width = dib->width > 0 ? dib->width : 0;
    LONG height = dib->height > 0 ? dib->height : 0;
    RECT r = {Clamped(region->left, width), Clamped(region->top, height),
              Clamped(region->right, width), Clamped(region->bottom, height)};
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    // Only a corner below 0 moves; one beyond the image leaves an empty region. A point moved
    // past the 32-bit range lies far outside the bitmap drawn into.
    long long movedX = (long long)*x + r.left - region->left;
    long long movedY = (long long)*y + r.top - region->top;
    if (movedX > INT_MAX || movedY > INT_MAX)
        return false;
    *x = (int)movedX;
    *y = (int)movedY;
    *region = r;
    return true;
}

// Draws region of image unscaled with its top-left at (x, y) of dc. The region is first cut
// into the image; what it does not cover keeps the layer below. The image itself is drawn
// when the region covers it all; otherwise the host's service extracts the region, and the
// extracted image is given back right after drawing. An empty region, a handle without a
// block, or no service to ask, draws nothing.
static void DrawImageRegion(HDC dc, int x, int y, ImageHandle *image, const RECT *wanted)
{
    if (!image->dib)
        return;
    RECT region = *wanted;
    if (!ClampRegionToImage(&region, &x, &y, image->dib))
        return;
    int w = region.right - region.left;
    int h = region.bottom - region.top;
    ImageHandle *drawn = image;
    ImageService *service = gPreview.setup.imageService;
    if (!IsWholeImage(&region, image->dib)) {
        if (!service) {
            if (Tracing())
                TraceRegionRefused(image, &region, true);
            return;
        }
        drawn = service->ExtractRegion(image, &region, 0, 0, 0);
        if (!drawn) {
            if (Tracing())
                TraceRegionRefused(image, &region, false);
            return;
        }
    }
    DibImage *dib = drawn->dib;
    if (dib)
        StretchDIBits(dc, x, y, w, h, 0, 0, w, h, dib->bits, (const BITMAPINFO *)&dib->header,
                      DIB_RGB_COLORS, SRCCOPY);
    if (drawn != image)
        service->ReleaseImage(drawn);
}

static void DrawPreview(HDC mem, const RECT *update, const RECT *imageArea)
{
    ImageHandle *preview = gPreview.setup.previewImage;
    // A handle whose image has not arrived yet shows as no image.
    if (!preview || !preview->dib) {
        RECT white = *imageArea;
        OffsetRect(&white, -update->left, -update->top);
        FillWithColor(mem, &white, RGB(255, 255, 255));
        return;
    }
    int sx = ScrollOffsetPixels(SB_HORZ);
    int sy = ScrollOffsetPixels(SB_VERT);
    const DibImage *dib = preview->dib;
    RECT g;
    g.left = sx + update->left;
    g.top = sy + update->top;
    g.right = sx + update->right < dib->width ? sx + update->right : dib->width;
    g.bottom = sy + update->bottom < dib->height ? sy + update->bottom : dib->height;
    DrawImageRegion(mem, 0, 0, preview, &g);
}

static DWORD SmallerUnsigned(DWORD a, DWORD b) { return a < b ? a : b; }

// The overlay covers the frame from its top-left corner; only the part inside the update
// rectangle is taken from it.
static void DrawOverlay(HDC mem, const RECT *update)
{
    ImageHandle *overlay = gPreview.setup.overlayImage;
    if ((gPreview.setup.flags & PF_HIDE_FRAME) || !overlay || !overlay->dib)
        return;
    RECT frame = gPreview.frameWndRect;
    RECT clipped;
    if (!IntersectRect(&clipped, &frame, update))
        return;
    DWORD dx = clipped.left - frame.left;
    DWORD dy = clipped.top - frame.top;
    DWORD cw = clipped.right - clipped.left;
    DWORD ch = clipped.bottom - clipped.top;
    RECT v;
    v.left = dx;
    v.top = dy;
    v.right = SmallerUnsigned(dx + cw, overlay->dib->width);
    v.bottom = SmallerUnsigned(dy + ch, overlay->dib->height);
    overlay->flags &= ~0x8u;
    DrawImageRegion(mem, clipped.left - update->left, clipped.top - update->top, overlay, &v);
}

// At high contrast the system's window colour, in either state: the host's colours are chosen
// for normal contrast.
static COLORREF BackgroundColor(bool disabled)
{
    if (HighContrastOn())
        return GetSysColor(COLOR_WINDOW);
    return disabled ? gPreview.setup.disabledBackColor : gPreview.setup.backColor;
}

void PaintImageWindow(HWND window)
{
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    RECT u = ps.rcPaint;
    int uw = u.right - u.left;
    int uh = u.bottom - u.top;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, uw, uh);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);

    bool disabled = (gPreview.setup.flags & PF_DISABLED) != 0;
    RECT all = {0, 0, uw, uh};
    FillWithColor(mem, &all, BackgroundColor(disabled));
    int oldMode = 0;
    if (!disabled) {
        oldMode = SetStretchBltMode(mem, HALFTONE);
        RECT extent = {0, 0, ImageExtentWidth(), ImageExtentHeight()};
        RECT imageArea;
        if (IntersectRect(&imageArea, &extent, &u)) {
            DrawPreview(mem, &u, &imageArea);
            DrawOverlay(mem, &u);
        }
    }
    DrawFocusCue(mem, &u);
    BitBlt(ps.hdc, u.left, u.top, uw, uh, mem, 0, 0, SRCCOPY);

    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    if (!disabled)
        SetStretchBltMode(mem, oldMode);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    EndPaint(window, &ps);
}
