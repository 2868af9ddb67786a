// The component's one state record: the host's set-up record followed by the windows,
// the view geometry and the state of a mouse press. Every routine reads and writes it directly.
#pragma once

#include "kelvo_preview.h"

enum DragKind {
    DRAG_NONE = 0,
    DRAG_EDGE_X = 1,
    DRAG_EDGE_Y = 2,
    DRAG_CORNER = 3,
    DRAG_MOVE = 4,
    DRAG_NEW = 5,
};

enum DragHandle {
    HANDLE_NONE = 0,
    HANDLE_LEFT = 1,
    HANDLE_RIGHT = 2,
    HANDLE_TOP = 3,
    HANDLE_BOTTOM = 4,
    HANDLE_TOP_LEFT = 5,
    HANDLE_BOTTOM_RIGHT = 6,
    HANDLE_BOTTOM_LEFT = 7,
    HANDLE_TOP_RIGHT = 8,
};

// The mouse is ignored while either bit is set.
const DWORD PF_MOUSE_IGNORE_MASK = PF_FROZEN | PF_INPUT_LOCKED;
// A change of any of these bits makes both rulers render again.
const DWORD PF_RULER_BITS = 0xFF00;

// A placeholder the component laid a window over, with the one style bit it changed.
struct PlaceholderStyle {
    HWND window;
    bool hadClipSiblings;
};

struct PreviewState {
    HostSetup setup;

    HINSTANCE moduleInstance;
    HWND imageWnd;
    HWND rulerXWnd;
    HWND rulerYWnd;
    HFONT labelFont;
    UINT dpi; // of the host dialog, which the label font and the pixel sizes follow
    HBITMAP rulerXBitmap;
    HBITMAP rulerYBitmap;

    RECT imageWndRect;
    int imageLeft, imageTop, imageRight, imageBottom;
    double pixelsPerInch;
    double pixelsPerCm;
    int hScrollMax, vScrollMax;
    int hScrollPos, vScrollPos;

    RECT frameWndRect;
    RECT bandRect;
    bool buttonDown;
    DragKind dragKind;
    DragHandle dragHandle;
    HCURSOR dragCursor;
    HCURSOR savedCursor;
    int lastMouseX, lastMouseY;
    bool pointerClipped; // the component's last ClipCursor call confined the pointer
    bool pressCaptured;  // a frame-edit press holds the mouse capture
    // Where the pointer clip of the press keeps the pointer, in client coordinates with
    // exclusive right and bottom; every move is held to it, whether or not the clip holds.
    bool pointerBounded;
    RECT pointerBounds;
    // The band and the document frame at the press of a move: the moved frame is the latter
    // shifted by how far the band has gone, so it keeps its size.
    RECT moveStartBand;
    RECT moveStartFrame;

    PlaceholderStyle placeholders[3];
    int placeholderCount;
    bool creating; // inside Create, where the host's callbacks may call the table again

    double minFrameWidthCm, minFrameHeightCm;
    int antsCount;
    int antsPhase;

    FunctionTable functionTable;
    bool tracing; // KELVO_PREVIEW_TRACE was 1 at load or at the latest Create

    // UI Automation, loaded when an assistive program first asks; kept for the process's life.
    HMODULE uiaCoreModule;
    HMODULE oleAutModule;
    bool providersServed; // a provider was handed out and Destroy disconnects them
};

extern PreviewState gPreview;

// Width and height of the displayed document at the current zoom, in image-window pixels.
inline int ImageExtentWidth() { return gPreview.imageRight - gPreview.imageLeft; }
inline int ImageExtentHeight() { return gPreview.imageBottom - gPreview.imageTop; }
