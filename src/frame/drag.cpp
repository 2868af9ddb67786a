// The drag cycle of frame-edit mode: a press takes the zone under the pointer, captures the
// mouse and confines the pointer; every move shifts the rubber band and tells the host; the
// release commits the band to the frame within the image and at least the minimum size.
#include "accessibility/accessibility.h"
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "image_window/image_window.h"
#include "interface/notify.h"
#include "state/preview_state.h"

const UINT ANTS_AFTER_DRAG_MS = 100;
// 0.9 held in single precision and widened: 0.8999999761581421.
const double MIN_SIZE_ROUNDING = (double)0.9f;

// A clip outlives the windows of the process that set it, so the component keeps track of the
// one it set and gives it up whenever its press goes, however it goes. The clip does not hold
// everywhere (mouse messages posted by another program, a clip the system drops when another
// window is activated), so the press also keeps it, in client coordinates, for every move to
// be held to.
static void ConfinePointer(HWND window, const RECT *clip)
{
    ClipCursor(clip);
    gPreview.pointerClipped = true;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    gPreview.pointerBounds = *clip;
    OffsetRect(&gPreview.pointerBounds, -origin.x, -origin.y);
    gPreview.pointerBounded = true;
}

static int HeldWithin(int v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

// Where the pointer would be had the clip held: within the bounds, whose right and bottom are
// exclusive.
static void HoldToPointerBounds(int *x, int *y)
{
    if (!gPreview.pointerBounded)
        return;
    const RECT &b = gPreview.pointerBounds;
    *x = HeldWithin(*x, b.left, b.right - 1);
    *y = HeldWithin(*y, b.top, b.bottom - 1);
}

void ReleasePointerClip()
{
    if (!gPreview.pointerClipped)
        return;
    ClipCursor(NULL);
    gPreview.pointerClipped = false;
}

static RECT ImageScreenRect(HWND window)
{
    POINT topLeft = {0, 0};
    POINT bottomRight = {ImageExtentWidth(), ImageExtentHeight()};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    RECT r = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return r;
}

// The window's screen rectangle without the scroll bars that are shown, and a pixel more.
static RECT VisibleWindowRect(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return WithoutShownBars(r);
}

static bool GrabsLeft(DragHandle h)
{
    return h == HANDLE_LEFT || h == HANDLE_TOP_LEFT || h == HANDLE_BOTTOM_LEFT;
}
static bool GrabsRight(DragHandle h)
{
    return h == HANDLE_RIGHT || h == HANDLE_BOTTOM_RIGHT || h == HANDLE_TOP_RIGHT;
}
static bool GrabsTop(DragHandle h)
{
    return h == HANDLE_TOP || h == HANDLE_TOP_LEFT || h == HANDLE_TOP_RIGHT;
}
static bool GrabsBottom(DragHandle h)
{
    return h == HANDLE_BOTTOM || h == HANDLE_BOTTOM_RIGHT || h == HANDLE_BOTTOM_LEFT;
}

// The vertical and the horizontal edge of r that a handle holds; null for an axis it leaves.
static LONG *GrabbedEdgeX(RECT *r, DragHandle h)
{
    return GrabsLeft(h) ? &r->left : GrabsRight(h) ? &r->right : NULL;
}
static LONG *GrabbedEdgeY(RECT *r, DragHandle h)
{
    return GrabsTop(h) ? &r->top : GrabsBottom(h) ? &r->bottom : NULL;
}

static void MoveGrabbedEdges(RECT *r, DragHandle handle, int x, int y)
{
    if (LONG *edge = GrabbedEdgeX(r, handle))
        *edge = x;
    if (LONG *edge = GrabbedEdgeY(r, handle))
        *edge = y;
}

static void ShiftGrabbedEdges(RECT *r, DragHandle handle, int dx, int dy)
{
    if (LONG *edge = GrabbedEdgeX(r, handle))
        *edge += dx;
    if (LONG *edge = GrabbedEdgeY(r, handle))
        *edge += dy;
}

// Only a frame-edit press captures the mouse; an armed zoom click does not. The capture is
// followed through WM_CAPTURECHANGED rather than asked for at every move.
static bool FrameEditPressHeld()
{
    return gPreview.buttonDown && gPreview.pressCaptured && gPreview.imageWnd;
}

bool BandShown() { return FrameEditPressHeld() && gPreview.dragKind != DRAG_NONE; }

static void TakeDragCursor(HCURSOR cursor)
{
    gPreview.dragCursor = cursor;
    gPreview.savedCursor = SetCursor(cursor);
}

// The pointer may move only so far that the moved frame stays within the image, whose left
// edge lies at client x = -ox and right edge at W - ox; likewise vertically. The clip's right
// and bottom are exclusive, so each gets one pixel more for the frame to reach the image's far
// edges (a frame exactly as wide as the image then moves only vertically).
static void ConfineMove(HWND window, POINT p, const RECT *visible)
{
    int ox = ScrollOffsetPixels(SB_HORZ);
    int oy = ScrollOffsetPixels(SB_VERT);
    const RECT &f = gPreview.frameWndRect;
    RECT m;
    m.left = p.x - f.left - ox;
    m.top = p.y - f.top - oy;
    m.right = p.x + (ImageExtentWidth() - ox - f.right) + 1;
    m.bottom = p.y + (ImageExtentHeight() - oy - f.bottom) + 1;
    SetCursorPos(p.x, p.y);
    RECT clip;
    if (IntersectRect(&clip, visible, &m))
        ConfinePointer(window, &clip);
}

void BeginDrag(HWND window, int x, int y)
{
    // Only a held frame-edit press blocks the next one; a zoom click armed in another mode
    // would swallow the user's drag, and goes.
    if (FrameEditPressHeld())
        return;
    gPreview.buttonDown = false;
    gPreview.dragKind = DRAG_NONE;
    gPreview.pointerBounded = false;
    gPreview.lastMouseX = x;
    gPreview.lastMouseY = y;
    if (!PointInImage(x, y))
        return;
    SetCapture(window);
    gPreview.pressCaptured = true;

    POINT p = {x, y};
    ClientToScreen(window, &p);
    RECT imageScreen = ImageScreenRect(window);
    gPreview.buttonDown = true;
    RECT visible = VisibleWindowRect(window);
    RECT clipBase;
    IntersectRect(&clipBase, &imageScreen, &visible);
    RECT edgeClip = clipBase;
    edgeClip.right++;
    edgeClip.bottom++;

    KillTimer(window, ANTS_TIMER_ID);
    gPreview.bandRect = gPreview.frameWndRect;
    InflateRect(&gPreview.bandRect, 3, 3);
    InvalidateRect(window, &gPreview.bandRect, FALSE);
    UpdateWindow(window);
    // The paint calls the host's image service, which may have destroyed the component or ended
    // the press (disabling it, or flags that stop the mouse): no clip may outlive either.
    if (gPreview.imageWnd != window || !FrameEditPressHeld())
        return;
    gPreview.bandRect = gPreview.frameWndRect;

    FrameZone zone = HitTestFrame(x, y);
    switch (zone.dragKind) {
    case DRAG_EDGE_X:
    case DRAG_EDGE_Y:
    case DRAG_CORNER:
        gPreview.dragKind = zone.dragKind;
        gPreview.dragHandle = zone.dragHandle;
        MoveGrabbedEdges(&gPreview.frameWndRect, zone.dragHandle, x, y);
        gPreview.bandRect = gPreview.frameWndRect;
        TakeDragCursor(LoadCursorA(NULL, zone.systemCursor));
        ConfinePointer(window, &edgeClip);
        DrawBand(window, &gPreview.bandRect);
        break;
    case DRAG_MOVE:
        gPreview.dragKind = DRAG_MOVE;
        gPreview.moveStartBand = gPreview.bandRect;
        gPreview.moveStartFrame = gPreview.setup.frame;
        TakeDragCursor(zone.cursor);
        ConfineMove(window, p, &visible);
        DrawBand(window, &gPreview.bandRect);
        break;
    default:
        // Outside the visible image (beside a scroll bar) the press is held but starts nothing.
        if (!PtInRect(&clipBase, p))
            break;
        gPreview.dragKind = DRAG_NEW;
        TakeDragCursor(zone.cursor);
        SetRect(&gPreview.bandRect, x, y, x, y);
        ConfinePointer(window, &edgeClip);
        DrawBand(window, &gPreview.bandRect);
        break;
    }
}

static void HoverCursor(int x, int y)
{
    if (!PointInFrame(x, y))
        SetCursor(LoadCursorA(NULL, IDC_ARROW));
    else
        SetCursor(HitTestFrame(x, y).cursor);
}

// A window rectangle of the frame in document units. An edge that lies on the pixel where the
// held frame shows it keeps the held frame's document position, so that a frame the user did
// not move comes back unchanged whatever the scale; every other edge is converted. The result
// is normalised and inside the document, whatever frame the host gave.
static void FrameToDoc(const RECT *wnd, RECT *out)
{
    WindowToDoc(wnd, out);
    // An empty layout shows no document position on any pixel.
    if (!(gPreview.pixelsPerInch > 0.0))
        return;
    RECT held = gPreview.setup.frame;
    RECT shown;
    DocToWindow(&held, &shown);
    LONG w = gPreview.setup.docWidth, h = gPreview.setup.docHeight;
    RECT kept = *out;
    if (wnd->left == shown.left && 0 <= held.left && held.left <= w)
        kept.left = held.left;
    if (wnd->right == shown.right && 0 <= held.right && held.right <= w)
        kept.right = held.right;
    if (wnd->top == shown.top && 0 <= held.top && held.top <= h)
        kept.top = held.top;
    if (wnd->bottom == shown.bottom && 0 <= held.bottom && held.bottom <= h)
        kept.bottom = held.bottom;
    if (kept.left <= kept.right) {
        out->left = kept.left;
        out->right = kept.right;
    }
    if (kept.top <= kept.bottom) {
        out->top = kept.top;
        out->bottom = kept.bottom;
    }
}

// Document units a pixel of the magnified image stands for; 0 for an empty layout.
static double UnitsPerImagePixel()
{
    double scale = ViewZoom() * gPreview.pixelsPerInch;
    return scale > 0.0 ? UNITS_PER_INCH / scale : 0.0;
}

// One axis of a moved frame: shifted by the band's motion converted to document units, its size
// kept; where the band reaches the image's border the frame lies on the document's. An axis the
// band did not move on keeps the frame's edges, pulled inside the document.
static void MoveAxis(LONG *nearEdge, LONG *farEdge, int shiftPx, long long bandNearPx,
                     long long bandFarPx, int extentPx, LONG docExtent)
{
    long long size = (long long)*farEdge - *nearEdge;
    long long nearDoc = *nearEdge;
    if (shiftPx != 0) {
        nearDoc += RoundHalfUpToInt(shiftPx * UnitsPerImagePixel());
        if (bandNearPx <= 0)
            nearDoc = 0;
        else if (bandFarPx >= extentPx)
            nearDoc = docExtent - size;
    }
    if (nearDoc + size > docExtent)
        nearDoc = docExtent - size;
    if (nearDoc < 0)
        nearDoc = 0;
    long long farDoc = nearDoc + size;
    *nearEdge = (LONG)nearDoc;
    *farEdge = (LONG)(farDoc > docExtent ? docExtent : farDoc);
}

// The document frame a move's band stands for: the frame at the press moved by how far the band
// has gone. Mapping both edges back from rounded pixels would change its size.
static RECT MovedFrame(const RECT &band)
{
    RECT frame = gPreview.moveStartFrame;
    const RECT &start = gPreview.moveStartBand;
    long long sx = gPreview.hScrollPos, sy = gPreview.vScrollPos;
    MoveAxis(&frame.left, &frame.right, band.left - start.left, band.left + sx, band.right + sx,
             ImageExtentWidth(), gPreview.setup.docWidth);
    MoveAxis(&frame.top, &frame.bottom, band.top - start.top, band.top + sy, band.bottom + sy,
             ImageExtentHeight(), gPreview.setup.docHeight);
    return frame;
}

// A moved band stays inside the image, whose edges lie at -scrollPos and extent - scrollPos,
// keeping its size; one larger than the image lies on its near edge. The pointer bounds keep it
// there already wherever the move has them.
static void KeepAxisInImage(LONG *nearEdge, LONG *farEdge, int scrollPos, int extent)
{
    long long imageNear = -(long long)scrollPos;
    long long imageFar = (long long)extent - scrollPos;
    long long shift = 0;
    if (*farEdge > imageFar)
        shift = imageFar - *farEdge;
    if (*nearEdge + shift < imageNear)
        shift = imageNear - *nearEdge;
    *nearEdge = (LONG)(*nearEdge + shift);
    *farEdge = (LONG)(*farEdge + shift);
}

static void MoveBand(RECT *band, int dx, int dy)
{
    OffsetRect(band, dx, dy);
    KeepAxisInImage(&band->left, &band->right, gPreview.hScrollPos, ImageExtentWidth());
    KeepAxisInImage(&band->top, &band->bottom, gPreview.vScrollPos, ImageExtentHeight());
}

void TrackDrag(HWND window, int x, int y)
{
    if (!FrameEditPressHeld()) {
        HoverCursor(x, y);
        return;
    }
    // A press that started no drag keeps the pointer shape it found.
    if (gPreview.dragKind != DRAG_NONE)
        SetCursor(gPreview.dragCursor);
    HoldToPointerBounds(&x, &y);
    int dx = x - gPreview.lastMouseX;
    int dy = y - gPreview.lastMouseY;
    gPreview.lastMouseX = x;
    gPreview.lastMouseY = y;
    if (gPreview.dragKind == DRAG_NONE)
        return;

    DrawBand(window, &gPreview.bandRect);
    RECT &band = gPreview.bandRect;
    switch (gPreview.dragKind) {
    case DRAG_MOVE: MoveBand(&band, dx, dy); break;
    case DRAG_NEW:
        band.right += dx;
        band.bottom += dy;
        break;
    default: ShiftGrabbedEdges(&band, gPreview.dragHandle, dx, dy); break;
    }
    DrawBand(window, &gPreview.bandRect);

    RECT normal = NormalisedRect(gPreview.bandRect);
    RECT doc;
    if (gPreview.dragKind == DRAG_MOVE) {
        doc = MovedFrame(normal);
        NotifyHost(PN_FRAME_MOVING, &doc);
    } else {
        FrameToDoc(&normal, &doc);
        NotifyHost(PN_FRAME_SIZING, &doc);
    }
}

// The smallest frame extent in pixels: (minimum in cm x pixelsPerCm) x zoom, then the
// single-precision 0.9 added before truncation, in this order.
static int MinimumFramePixels(double minimumCm)
{
    return TruncToInt(minimumCm * gPreview.pixelsPerCm * gPreview.setup.zoom + MIN_SIZE_ROUNDING);
}

// Keeps one axis of the committed frame within the image, whose edges lie at -scrollPos and
// extent - scrollPos in client coordinates, and at least minimum pixels long; a frame grows
// from its near edge and is shifted back when it would pass the far edge. The pointer clip
// normally keeps the near edge inside; where the minimum exceeds the image or the clip did not
// hold, the near edge stops at the image's near edge and the frame regrows from there.
static void CommitAxis(LONG *nearEdge, LONG *farEdge, int scrollPos, int extent, int minimum)
{
    long long imageNear = -(long long)scrollPos;
    long long imageFar = (long long)extent - scrollPos;
    long long nearPx = *nearEdge;
    long long farPx = *farEdge;
    if (farPx > imageFar)
        farPx = imageFar;
    if (farPx - nearPx < minimum) {
        farPx = nearPx + minimum;
        if (farPx > imageFar) {
            nearPx += imageFar - farPx;
            farPx = imageFar;
        }
    }
    if (nearPx < imageNear) {
        nearPx = imageNear;
        if (farPx < nearPx + minimum)
            farPx = nearPx + minimum < imageFar ? nearPx + minimum : imageFar;
    }
    *nearEdge = (LONG)nearPx;
    *farEdge = (LONG)farPx;
}

// The whole band becomes the frame, for an edge drag too: its other edges are those of the
// frame at the press, while frameWndRect holds whatever a host call set during the drag.
static void CommitBand()
{
    DrawBand(gPreview.imageWnd, &gPreview.bandRect);
    gPreview.bandRect = NormalisedRect(gPreview.bandRect);
    RECT &frame = gPreview.frameWndRect;
    frame = gPreview.bandRect;
    CommitAxis(&frame.left, &frame.right, gPreview.hScrollPos, ImageExtentWidth(),
               MinimumFramePixels(gPreview.minFrameWidthCm));
    CommitAxis(&frame.top, &frame.bottom, gPreview.vScrollPos, ImageExtentHeight(),
               MinimumFramePixels(gPreview.minFrameHeightCm));
}

// The frame the user's action leaves becomes the host's frame, and the window rectangle is
// mapped back from it, so the overlay and the ants outline the same pixels.
static void TakeFrameFromWindow()
{
    RECT doc;
    FrameToDoc(&gPreview.frameWndRect, &doc);
    gPreview.setup.frame = doc;
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
}

// A move keeps the frame's size in document units; only an axis that the minimum size had to
// grow takes the grown frame's edges from the window.
static void CommitMove()
{
    RECT band = NormalisedRect(gPreview.bandRect);
    CommitBand();
    RECT grown;
    FrameToDoc(&gPreview.frameWndRect, &grown);
    RECT moved = MovedFrame(band);
    const RECT &f = gPreview.frameWndRect;
    if (f.right - f.left != band.right - band.left) {
        moved.left = grown.left;
        moved.right = grown.right;
    }
    if (f.bottom - f.top != band.bottom - band.top) {
        moved.top = grown.top;
        moved.bottom = grown.bottom;
    }
    gPreview.setup.frame = moved;
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
}

// The press ends before the capture goes: releasing it sends WM_CAPTURECHANGED, which ends a
// held press. A capture another window has taken is left to it.
static void ReleasePress(HWND window)
{
    gPreview.buttonDown = false;
    gPreview.pointerBounded = false;
    if (gPreview.pressCaptured && GetCapture() == window)
        ReleaseCapture();
    gPreview.pressCaptured = false;
    if (gPreview.dragKind != DRAG_NONE)
        SetCursor(gPreview.savedCursor);
    // Unconditional, unlike ReleasePointerClip (a window going away frees only a clip of its
    // own): every end of a press makes the same calls whatever the press did, so hosts see the
    // pointer freed also after a press that confined nothing, outside the visible image or with
    // no room to move the frame.
    ClipCursor(NULL);
    gPreview.pointerClipped = false;
}

static void EndPress(HWND window)
{
    ReleasePress(window);
    if (gPreview.dragKind == DRAG_MOVE) {
        CommitMove();
    } else {
        if (gPreview.dragKind != DRAG_NONE)
            CommitBand();
        else
            gPreview.frameWndRect = NormalisedRect(gPreview.frameWndRect);
        TakeFrameFromWindow();
    }
    // The press is over before the host hears of it: a press the host sends from inside the
    // notification is a new one, with its own drag kind and clip.
    int code = gPreview.dragKind == DRAG_MOVE ? PN_FRAME_MOVED : PN_FRAME_SET;
    gPreview.dragKind = DRAG_NONE;
    AccessibleFrameChanged();
    NotifyHost(code, &gPreview.setup.frame);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
    SetTimer(window, ANTS_TIMER_ID, ANTS_AFTER_DRAG_MS, NULL);
}

// A release without a frame-edit press (a zoom click armed in another mode) sets no frame.
void EndDrag(HWND window)
{
    if (FrameEditPressHeld())
        EndPress(window);
}

// The capture has already gone to another window: a press still held was a frame-edit press,
// the only kind that captures the mouse.
void EndDragWithoutCapture(HWND window)
{
    if (gPreview.buttonDown && gPreview.pressCaptured)
        EndPress(window);
}

// The visible image: the client area within the image as it lies scrolled in the window.
void SelectVisible(HWND window)
{
    gPreview.frameWndRect = VisibleImageRect();
    TakeFrameFromWindow();
    AccessibleFrameChanged();
    NotifyHost(PN_FRAME_SET, &gPreview.setup.frame);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

// The press ends without a commit: the band goes, the frame stays as it was, and the host
// hears that it stays.
static void DropPress(HWND window)
{
    if (gPreview.dragKind != DRAG_NONE)
        DrawBand(window, &gPreview.bandRect);
    ReleasePress(window);
    gPreview.dragKind = DRAG_NONE;
    PlaceFrameInWindow();
    if ((gPreview.setup.flags & PF_DISABLED) == 0)
        SetTimer(window, ANTS_TIMER_ID, ANTS_PERIOD_MS, NULL);
    NotifyHost(PN_FRAME_SET, &gPreview.setup.frame);
}

// A press held while the flags change would not see its release once they stop the mouse.
// Disabling ends it as WM_CANCELMODE does, committing the band; frame editing switched off,
// PF_FROZEN or PF_INPUT_LOCKED end it without a commit, and the host hears that the frame it
// holds stays, so a host that followed the drag's reports always learns how the press ended.
void AbandonDragIfCutOff()
{
    DWORD flags = gPreview.setup.flags;
    // Disabling a window sends it WM_CANCELMODE, which an armed zoom click would take for its
    // release: disabling the component would zoom it.
    if ((flags & PF_DISABLED) && !FrameEditPressHeld())
        gPreview.buttonDown = false;
    if (!FrameEditPressHeld())
        return;
    HWND window = gPreview.imageWnd;
    bool mouseGoesOn = (flags & PF_FRAME_EDIT) && (flags & PF_MOUSE_IGNORE_MASK) == 0;
    if (mouseGoesOn) {
        if (flags & PF_DISABLED)
            EndDrag(window);
        return;
    }
    DropPress(window);
}

void CancelDrag(HWND window)
{
    if (!FrameEditPressHeld())
        return;
    DropPress(window);
    // A repaint during the press showed the overlay where the grabbed edge had gone.
    RepaintImageWindow();
}

// The image window goes while a press is held (Destroy, or the host closing its dialog, also
// from inside a notification of the press): the capture goes with the window, but the pointer
// clip and the press would outlive it.
void ForgetDrag()
{
    ReleasePointerClip();
    gPreview.pointerBounded = false;
    if (!gPreview.pressCaptured && gPreview.dragKind == DRAG_NONE)
        return;
    gPreview.pressCaptured = false;
    gPreview.buttonDown = false;
    gPreview.dragKind = DRAG_NONE;
}
