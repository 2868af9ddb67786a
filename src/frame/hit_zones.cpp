// Classifies a point of the image window against the frame: an edge, a corner, the interior or
// elsewhere, with the cursor that announces it and the drag a press there starts.
#include "frame/frame.h"
#include "state/preview_state.h"

// An edge reaches 4 pixels either side of its line; corner squares are 6 pixels, which is also
// the margin that keeps the edge zones away from the corners.
const int EDGE_REACH = 4;
const int CORNER_SIZE = 6;

// line - before <= v <= line + after, in 64 bits so that edges near the 32-bit limits work.
static bool Within(int v, int line, int before, int after)
{
    return (long long)line - before <= v && v <= (long long)line + after;
}

// The stretch of an edge between its two corner squares.
static bool AwayFromCorners(int v, int nearLine, int farLine)
{
    return (long long)nearLine + CORNER_SIZE <= v && v <= (long long)farLine - CORNER_SIZE;
}

static FrameZone Zone(int kind, int handle, LPCSTR systemCursor)
{
    FrameZone zone = {kind, handle, LoadCursorA(NULL, systemCursor), systemCursor};
    return zone;
}

static FrameZone HostZone(int kind, HCURSOR hostCursor, LPCSTR fallback)
{
    FrameZone zone = {kind, HANDLE_NONE, hostCursor ? hostCursor : LoadCursorA(NULL, fallback),
                      NULL};
    return zone;
}

FrameZone HitTestFrame(int x, int y)
{
    const RECT &f = gPreview.frameWndRect;
    int l = f.left, t = f.top, r = f.right, b = f.bottom;
    bool nearLeft = Within(x, l, EDGE_REACH, EDGE_REACH);
    bool nearRight = Within(x, r, EDGE_REACH, EDGE_REACH);
    bool nearTop = Within(y, t, EDGE_REACH, EDGE_REACH);
    bool nearBottom = Within(y, b, EDGE_REACH, EDGE_REACH);
    bool leftSquare = Within(x, l, EDGE_REACH, CORNER_SIZE);
    bool rightSquare = Within(x, r, CORNER_SIZE, EDGE_REACH);
    bool topSquare = Within(y, t, EDGE_REACH, CORNER_SIZE);
    bool bottomSquare = Within(y, b, CORNER_SIZE, EDGE_REACH);

    if (AwayFromCorners(y, t, b) && (nearLeft || nearRight))
        return Zone(DRAG_EDGE_X, nearLeft ? HANDLE_LEFT : HANDLE_RIGHT, IDC_SIZEWE);
    if (AwayFromCorners(x, l, r) && (nearTop || nearBottom))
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
