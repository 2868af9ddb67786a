// The frame moved by the keys: by whole pixels of the image at the current zoom, the whole frame
// or its right or bottom edge, committed as a user's frame and kept in view.
#include <climits>

#include "frame/frame.h"
#include "geometry/geometry.h"
#include "state/preview_state.h"

// The moved edge (the near edge of a moved frame) lands on the document position of its target
// pixel, which maps back to that very pixel: every press moves it on the screen by exactly the
// pixels asked for, whatever the scale, and repeated presses do not drift as a rounded step in
// document units would. Both edges of a move shift by the same document units, so the size
// stays exact; an edge stops at the opposite one, which the minimum size then pushes away.
void NudgeFrame(int bar, int pixels, bool edge)
{
    if (!FrameEditableByUser() || BandShown())
        return;
    bool horizontal = bar == SB_HORZ;
    RECT frame = NormalisedRect(gPreview.setup.frame);
    LONG &nearEdge = horizontal ? frame.left : frame.top;
    LONG &farEdge = horizontal ? frame.right : frame.bottom;
    LONG &moved = edge ? farEdge : nearEdge;
    LONG to = DocEdgeOfImagePixel(bar, (long long)ImagePixelOfDocEdge(moved) + pixels);
    if (edge) {
        farEdge = to < nearEdge ? nearEdge : to;
    } else {
        long long shifted = (long long)farEdge + to - nearEdge;
        nearEdge = to;
        farEdge = shifted > LONG_MAX ? LONG_MAX : shifted < LONG_MIN ? LONG_MIN : (LONG)shifted;
    }
    CommitUserFrame(&frame, !edge);
    if (!gPreview.imageWnd)
        return;

    // The moved edge stays in view; a moved frame as a whole, or its leading edge where it is
    // larger than the view.
    const RECT &shown = gPreview.setup.frame;
    int first = ImagePixelOfDocEdge(horizontal ? shown.left : shown.top);
    int last = ImagePixelOfDocEdge(horizontal ? shown.right : shown.bottom) - 1;
    if (edge)
        ScrollIntoView(bar, last, last);
    else if (pixels > 0)
        ScrollIntoView(bar, last, first);
    else
        ScrollIntoView(bar, first, last);
}
