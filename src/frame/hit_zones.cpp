// Classifies a point of the image window against the frame: an edge, a corner, the interior or
// elsewhere, with the cursor that announces it and the drag a press there starts.
#include "frame/frame.h"
#include "interface/dpi.h"
#include "state/preview_state.h"

// At 96 dpi an edge reaches 4 pixels either side of its line; corner squares are 6 pixels, which
// is also the margin that keeps the edge zones away from the corners. Both grow with the
// dialog's resolution, so they stay as easy to aim at.
const int EDGE_REACH = 4;
const int CORNER_SIZE = 6;

// line - before <= v <= line + after, in 64 bits so that edges near the 32-bit limits work.
static bool Within(int v, int line, int before, int after)
{
    return (long long)line - before <= v && v <= (long long)line + after;
}

// The stretch of an edge between its two corner squares.
static bool AwayFromCorners(int v, int nearLine, int farLine, int corner)
{
    return (long long)nearLine + corner <= v && v <= (long long)farLine - corner;
}

static FrameZone Zone(DragKind kind, DragHandle handle, LPCSTR systemCursor)
{
    FrameZone zone = {kind, handle, LoadCursorA(NULL, systemCursor), systemCursor};
    return zone;
}

static FrameZone HostZone(DragKind kind, HCURSOR hostCursor, LPCSTR fallback)
{
    FrameZone zone = {kind, HANDLE_NONE, hostCursor ? hostCursor : LoadCursorA(NULL, fallback),
                      NULL};
    return zone;
}

FrameZone HitTestFrame(int x, int y)
{
    const RECT &f = gPreview.frameWndRect;
    int l = f.left, t = f.top, r = f.right, b = f.bottom;
    int reach = ScaleByDpi(EDGE_REACH), corner = ScaleByDpi(CORNER_SIZE);
    bool nearLeft = Within(x, l, reach, reach);
    bool nearRight = Within(x, r, reach, reach);
    bool nearTop = Within(y, t, reach, reach);
    bool nearBottom = Within(y, b, reach, reach);
    bool leftSquare = Within(x, l, reach, corner);
    bool rightSquare = Within(x, r, corner, reach);
    bool topSquare = Within(y, t, reach, corner);
    bool bottomSquare = Within(y, b, corner, reach);

    if (AwayFromCorners(y, t, b, corner) && (nearLeft || nearRight))
        return Zone(DRAG_EDGE_X, nearLeft ? HANDLE_LEFT : HANDLE_RIGHT, IDC_SIZEWE);
    if (AwayFromCorners(x, l, r, corner) && (nearTop || nearBottom))
        return Zone(DRAG_EDGE_Y, nearTop ? HANDLE_TOP : HANDLE_BOTTOM, IDC_SIZENS);
    if ((leftSquare && topSquare) || (rightSquare && bottomSquare))
        return Zone(DRAG_CORNER, leftSquare && topSquare ? HANDLE_TOP_LEFT : HANDLE_BOTTOM_RIGHT,
                    IDC_SIZENWSE);
    if ((leftSquare && bottomSquare) || (rightSquare && topSquare))
        return Zone(DRAG_CORNER, leftSquare && bottomSquare ? HANDLE_BOTTOM_LEFT : HANDLE_TOP_RIGHT,
                    IDC_SIZENESW);
    if (l <= x && x < r && t <= y && y < b)
        return HostZone(DRAG_MOVE, gPreview.setup.moveCursor, IDC_SIZEALL);
    return HostZone(DRAG_NEW, gPreview.setup.newFrameCursor, IDC_CROSS);
}
