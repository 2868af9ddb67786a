// The test host: one loaded component for the whole test program, a fresh host dialog per test,
// and helpers to drive the component's windows as the system and a user would.
#pragma once

#include <ostream>

#include <gtest/gtest.h>

#include "kelvo_recording.h"

extern KelvoLibrary gKelvo;

// Rectangles compared and printed in the tests' failure messages.
bool operator==(const RECT &a, const RECT &b);
void PrintTo(const RECT &r, std::ostream *os);
RECT Rect(LONG l, LONG t, LONG r, LONG b);

// Placeholder rectangles of the default dialog (client coordinates; the dialog sits at
// screen (0, 0) and has no border). Each child is its placeholder inset by 2 pixels: the image
// window is 400 x 300 at (42, 42), the horizontal ruler 400 x 36 at (42, 2), the vertical
// ruler 36 x 300 at (2, 42).
extern const RECT IMAGE_PLACEHOLDER, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER;
extern void *const TEST_CONTEXT;

// 8.5 x 11 inches, frame-edit mode, zoom 1 of at most 8, recording service and callback.
HostSetup DefaultSetup(HWND dialog);

// The cursors the component set, in the order it set them.
std::vector<HCURSOR> CursorsSet();

// While *active holds, dialog repaints the component's image window each time another of the
// component's windows is created in it (WM_PARENTNOTIFY, inside the creation): the host's image
// service then runs inside Create.
void RepaintImageWindowAtEachCreation(HWND dialog, const bool *active);

class PreviewTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    FunctionTable *T() { return gKelvo.table; }
    // CheckVersion and Create with setup; remembers to Destroy at tear-down.
    BOOL Create();
    int Destroy();
    // Replaces the default dialog by one with these placeholders.
    void UseDialog(int width, int height, const RECT &image, const RECT &rulerX,
                   const RECT &rulerY);

    HWND ImageWnd() const;
    HWND RulerXWnd() const;
    HWND RulerYWnd() const;

    // Mouse messages to the image window at client (x, y), as the system sends them.
    LRESULT Mouse(UINT message, int x, int y, WPARAM keys = 0);
    // A press, optional moves, and a release with the left button.
    void Drag(int x0, int y0, int x1, int y1);
    void Tick(); // one ants timer tick
    // Repaints the whole window now and reads one pixel of its client area.
    COLORREF Pixel(HWND window, int x, int y);
    COLORREF PixelNoPaint(HWND window, int x, int y);
    void Repaint(HWND window);

    // The image window's client area.
    RECT ImageClient() const;
    // The frame in pixels of the magnified image, from the document's corner (GetFrameRect);
    // all -1 where the component gives none.
    RECT FrameRect();
    // The magnified image's size (GetImageSize); -1 x -1 where the component gives none.
    SIZE ImageSize();
    int ScrollPos(int bar) const;
    int ScrollMax(int bar) const;
    // The bar's thumb dragged to pos, as the user scrolls.
    void ScrollTo(int bar, int pos);

    std::vector<Notification> NotificationsWith(int code) const;

    HWND dialog = NULL;
    HostSetup setup = {};
    bool created = false;
};
