// What the image window's two test programs share: images whose colours tell every position
// apart, the scene a paint should show and its check, and the fixture that creates the
// component, repaints its image window and reads it back.
#pragma once

#include <vector>

#include "fixture.h"

ImageHandle *MakePreview(int width, int height, bool eightBit);
ImageHandle *MakeOverlay(int width, int height, bool eightBit);

// The client area's pixels, read back in one copy.
typedef WindowPixels Screen;

// What a paint should show: the preview shifted by the scroll offsets and cut at its own size,
// the overlay from the frame's top-left corner cut at its own size, over the background. Both
// are drawn once the update rectangle touches the image extent, and over all of it.
struct Scene {
    SIZE extent;
    COLORREF back;
    const ImageHandle *preview;
    bool previewDrawn;
    int sx, sy;
    const ImageHandle *overlay; // null when the overlay is not drawn
    RECT frame;
};

// Inside the update rectangle the scene, outside it the sentinel the test drew before.
::testing::AssertionResult ScreenShows(const Screen &screen, const RECT &update, const Scene &s);

// A message with its wParam.
struct Step {
    UINT message;
    WPARAM keys;
};

class ImageWindowTest : public PreviewTest
{
  protected:
    void TearDown() override
    {
        if (created)
            Disarm();
        SetNotificationHook(NULL);
        PreviewTest::TearDown();
        for (ImageHandle *image : images)
            FreeImage(image);
    }

    ImageHandle *Keep(ImageHandle *image)
    {
        images.push_back(image);
        return image;
    }

    void Recreate()
    {
        if (created) {
            Disarm();
            Destroy();
        }
        ASSERT_TRUE(Create());
    }

    // The press state lives in the module, past Destroy: a zoom-tool release with Shift held
    // consumes an armed press without zooming, so no test leaves one to the next.
    void Disarm()
    {
        T()->SetFlags(PF_ZOOM_TOOL);
        Mouse(WM_LBUTTONUP, 0, 0, MK_SHIFT);
    }

    int Zoom() { return ImageSize().cy / 300; } // the default document is 300 pixels high
    // The frame in client coordinates: GetFrameRect counts from the document's corner.
    RECT FrameInWindow()
    {
        RECT r = FrameRect();
        OffsetRect(&r, -ScrollPos(SB_HORZ), -ScrollPos(SB_VERT));
        return r;
    }

    // Draws the sentinel over the client area, repaints update (null: all of it) and reads the
    // window back, checking that the paint left no GDI object or device context behind.
    Screen PaintAndCapture(const RECT *update);

    Scene BaseScene(const ImageHandle *preview)
    {
        Scene s = {};
        s.extent = ImageSize();
        s.back = setup.backColor;
        s.preview = preview;
        s.previewDrawn = true;
        s.frame = FrameInWindow();
        return s;
    }

    LRESULT SetCursorAt(int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(ImageWnd(), &p);
        SetFakeCursorPos(p.x, p.y);
        return SendMessageA(ImageWnd(), WM_SETCURSOR, (WPARAM)ImageWnd(),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }

    std::vector<ImageHandle *> images;
};
