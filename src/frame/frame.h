// Frame editing: hit zones and cursors, the drag cycle, the marching ants and the rubber band.
#pragma once

#include "state/preview_state.h"

struct FrameZone {
    DragKind dragKind;
    DragHandle dragHandle;
    HCURSOR cursor;
    LPCSTR systemCursor; // the system cursor of an edge or corner zone, loaded again at a press
};

FrameZone HitTestFrame(int x, int y);

// The left button pressed and the mouse moved at client (x, y), and the button released.
void BeginDrag(HWND window, int x, int y);
void TrackDrag(HWND window, int x, int y);
void EndDrag(HWND window);
void EndDragWithoutCapture(HWND window);
void SelectVisible(HWND window);
void AbandonDragIfCutOff();
// A press is held with the rubber band on the screen.
bool BandShown();
void ForgetDrag();
// Esc during a press: the band goes and the frame stays as it was, reported with PN_FRAME_SET.
void CancelDrag(HWND window);
void ReleasePointerClip();

// The user may edit the frame: frame-edit mode, not frozen, locked or disabled, with a window.
bool FrameEditableByUser();
// Commits a frame the user chose without the mouse, in document units, with the rules of a
// released drag, and reports it as a move (PN_FRAME_MOVED) or a resize (PN_FRAME_SET). Does
// nothing while FrameEditableByUser() is false or a drag is held.
void CommitUserFrame(const RECT *docFrame, bool moved);
// Moves the frame by whole image pixels along an axis (SB_HORZ or SB_VERT), or with edge only
// its right or bottom edge, as a user's frame, and scrolls the moved part into view.
void NudgeFrame(int bar, int pixels, bool edge);

void AntsTick(HWND window);
void DrawAnts(HDC dc, const RECT *r);
// The ants around a document frame, mapped with DocToWindow, which pulls the frame it is given
// inside the document: drawing HostSetup.frame may change it. Every path that sets the frame
// or the document has pulled it in already, and pulling in again changes nothing.
void DrawFrame(HDC dc, RECT *docFrame);
void DrawBand(HWND window, const RECT *band);
