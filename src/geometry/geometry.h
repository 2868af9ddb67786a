// View geometry: document units <-> image-window pixels, and the fit, zoom and scroll layout.
#pragma once

#include <windows.h>

// Maps a document rectangle to client pixels. It corrects its input first: a rectangle that
// passes the document's right or bottom edge is pulled back inside, in doc itself, so given
// &HostSetup.frame it changes the frame the host reads back.
void DocToWindow(RECT *doc, RECT *out);
// The frame on the screen follows the host's frame (DocToWindow of HostSetup.frame into
// frameWndRect), and assistive programs hear that it moved.
void PlaceFrameInWindow();
void WindowToDoc(const RECT *wnd, RECT *out);
// The pixel of the magnified image, before scrolling, on which a document edge lies, and the
// document position of a pixel edge on an axis (SB_HORZ or SB_VERT), the image's far edge
// giving the document's. One maps the other's result back to the same pixel.
int ImagePixelOfDocEdge(LONG edge);
LONG DocEdgeOfImagePixel(int bar, long long imagePixel);
BOOL PointInImage(int x, int y);
BOOL PointInFrame(int x, int y);
// r with its edges swapped where left lies right of right or top below bottom.
RECT NormalisedRect(RECT r);

void LayoutView();
// r, the image window's client area or its place on the screen, without the strip that each
// shown scroll bar takes along its side: the bar's thickness and one pixel more.
RECT WithoutShownBars(RECT r);
void ScrollView(int bar, WPARAM request);
// The image pixels the view shows across a bar: the client area's width or height.
int ViewPixels(int bar);
// The part of the image the view shows: the client area within the scrolled image, in client
// coordinates; empty without an image window.
RECT VisibleImageRect();
// Scrolls by whole pixels, as the bar does, so that image pixels lead .. tail (magnified, before
// scrolling, either way round) lie in the view as far as the range allows; lead wins where
// both do not fit.
void ScrollIntoView(int bar, int lead, int tail);
void ApplyZoom();

// The zoom the view is drawn at: HostSetup.zoom, except that a zoom of 0, which the host must
// not give, is drawn as 1, the size the fit gives it.
unsigned ViewZoom();
// Where the visible part of the document starts on an axis (SB_HORZ or SB_VERT), in pixels of
// the magnified image: the scroll position, the one offset that the mapping, the painting, the
// pointer clips and the rulers' strips place the document with.
int ScrollOffsetPixels(int bar);
// zoom x pixelsPerCm: image pixels per document centimetre at the current zoom.
double ZoomedPixelsPerCm();
