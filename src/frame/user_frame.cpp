// A frame the user chose without the mouse (the keys, an assistive program) is committed with
// every rule of a released drag, but in document units: normalised, inside the document, at
// least the minimum size, and a move keeps the size exactly.
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "image_window/image_window.h"
#include "interface/notify.h"
#include "state/preview_state.h"

bool FrameEditableByUser()
{
    DWORD flags = gPreview.setup.flags;
    return gPreview.imageWnd && (flags & PF_FRAME_EDIT) &&
           (flags & (PF_FROZEN | PF_INPUT_LOCKED | PF_DISABLED)) == 0;
}

// The minimum frame extent of the mouse's release, held in centimetres, in document units.
static long long MinimumFrameUnits(double minimumCm)
{
    return RoundToInt(minimumCm / CM_PER_INCH_F * UNITS_PER_INCH);
}

// One axis of a normalised frame brought inside 0 .. extent. A moved frame stops at the
// document's border at its full size; otherwise each edge stops there. A frame below the
// minimum grows from its near edge, and from its far edge where the near one has no room.
static void KeepAxis(LONG *nearEdge, LONG *farEdge, LONG extent, long long minimum, bool moved)
{
    long long lo = *nearEdge, hi = *farEdge, end = extent > 0 ? extent : 0;
    if (moved) {
        long long size = hi - lo < end ? hi - lo : end;
        lo = lo < 0 ? 0 : lo + size > end ? end - size : lo;
        hi = lo + size;
    } else {
        lo = lo < 0 ? 0 : lo > end ? end : lo;
        hi = hi < 0 ? 0 : hi > end ? end : hi;
    }
    if (minimum > end)
        minimum = end;
    if (hi - lo < minimum) {
        hi = lo + minimum;
        if (hi > end) {
            lo = end - minimum;
            hi = end;
        }
    }
    *nearEdge = (LONG)lo;
    *farEdge = (LONG)hi;
}

void CommitUserFrame(const RECT *docFrame, bool moved)
{
    // A held drag owns the frame until its release.
    if (!FrameEditableByUser() || BandShown())
        return;
    RECT frame = NormalisedRect(*docFrame);
    KeepAxis(&frame.left, &frame.right, gPreview.setup.docWidth,
             MinimumFrameUnits(gPreview.minFrameWidthCm), moved);
    KeepAxis(&frame.top, &frame.bottom, gPreview.setup.docHeight,
             MinimumFrameUnits(gPreview.minFrameHeightCm), moved);
    gPreview.setup.frame = frame;
    PlaceFrameInWindow();
    NotifyHost(moved ? PN_FRAME_MOVED : PN_FRAME_SET, &gPreview.setup.frame);
    // The host may have destroyed the component from inside the notification.
    RepaintImageWindow();
}
