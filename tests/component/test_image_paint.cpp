// The preview image window's double-buffered painting of the host's images through the image
// service: what each repaint asks of the service, releases and shows.
#include <climits>
#include <cstdlib>
#include <sstream>

#include "image_window_fixture.h"

namespace
{

std::string Text(const RECT &r)
{
    std::ostringstream s;
    s << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
    return s.str();
}

// Serves failure messages only: it flattens the recorded service calls into one line, in call
// order. An extraction also prints its three trailing arguments; a release prints just the handle.
std::string Describe(const std::vector<ServiceCall> &calls)
{
    std::ostringstream s;
    for (const ServiceCall &c : calls) {
        if (c.extract)
            s << "Extract(" << c.image << ", " << Text(c.region) << ", " << c.trailing[0] << ","
              << c.trailing[1] << "," << c.trailing[2] << ") ";
        else
            s << "Release(" << c.image << ") ";
    }
    return s.str();
}

// An extraction of region from image, each followed by the release of what it returned.
struct Expected {
    ImageHandle *image;
    RECT region;
};

// Checks the whole service log as strict pairs: calls 2i and 2i+1 must be the extraction for
// expected[i] and the release of its result, so order counts as well as content. An empty list
// demands that the service was not called at all. The ASSERT inside returns only from this helper;
// the calling test carries on afterwards.
void ExpectExtractedAndReleased(const std::vector<Expected> &expected)
{
    const std::vector<ServiceCall> &calls = ServiceCalls();
    // Attaches the full log to every failure below, since a single mismatched pair says little
    // without its neighbours.
    SCOPED_TRACE("service calls: " + Describe(calls));
    // Must stay fatal and come first: the loop indexes up to 2 * i + 1 and would run past the end
    // of a shorter log. Two expected regions need four calls.
    ASSERT_EQ(expected.size() * 2, calls.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const ServiceCall &e = calls[2 * i];
        const ServiceCall &r = calls[2 * i + 1];
        EXPECT_TRUE(e.extract);
        EXPECT_EQ(expected[i].image, e.image);
        EXPECT_TRUE(EqualRect(&expected[i].region, &e.region))
            << Text(e.region) << " asked, " << Text(expected[i].region) << " expected";
        EXPECT_EQ(0u, e.trailing[0]);
        EXPECT_EQ(0u, e.trailing[1]);
        EXPECT_EQ(0u, e.trailing[2]);
        EXPECT_FALSE(r.extract);
        // The release has to name the handle this extraction returned, not the source image it was
        // cut from.
        EXPECT_EQ(e.result, r.image);
    }
    EXPECT_EQ(0, OutstandingImages());
}

} // namespace

// Both a preview and an overlay are installed, so the absence of service calls and draws comes
// from PF_DISABLED and not from a lack of images.
TEST_F(ImageWindowTest, DisabledPaintsOnlyTheDisabledColour)
{
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    // The frame can be measured only once the window exists, which is why the overlay is built to
    // its size after Create and handed over through SetImages.
    RECT f = FrameInWindow();
    T()->SetImages(NULL, Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false)));
    T()->SetFlags(PF_FRAME_EDIT | PF_DISABLED);
    // Built by hand instead of through BaseScene: a zero extent and the disabled colour as
    // background leave no image area in the expected picture.
    Scene scene = {};
    scene.extent.cx = scene.extent.cy = 0;
    scene.back = setup.disabledBackColor;
    RECT across = {f.left + 5, f.top + 5, f.left + 200, f.top + 60};
    // NULL repaints the whole window, a pointer just that rectangle. The casts are needed because
    // a braced list in a range-for must have one element type, and NULL and a RECT * do not agree
    // on one.
    for (const RECT *u : {(const RECT *)NULL, (const RECT *)&across}) {
        Screen s = PaintAndCapture(u);
        EXPECT_TRUE(ScreenShows(s, u ? *u : ImageClient(), scene));
        EXPECT_TRUE(ServiceCalls().empty());
        EXPECT_TRUE(ApiCallsNamed("StretchDIBits").empty());
    }
}

TEST_F(ImageWindowTest, WithoutPreviewTheExtentIsWhite)
{
    ASSERT_TRUE(Create());
    // Pins the extent's width that the rectangle below relies on: x 100 to 300 crosses the right
    // edge at 232, so one repaint covers both the extent and the strip beside it.
    ASSERT_EQ(232, ImageSize().cx);
    RECT inside = {100, 20, 300, 120};
    for (const RECT *u : {(const RECT *)NULL, (const RECT *)&inside}) {
        Screen s = PaintAndCapture(u);
        EXPECT_TRUE(ScreenShows(s, u ? *u : ImageClient(), BaseScene(NULL)));
        EXPECT_TRUE(ServiceCalls().empty());
    }
}

TEST_F(ImageWindowTest, TheStripBesideTheImageGetsTheBackgroundOnly)
{
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    T()->SetImages(NULL, Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false)));
    // RECT right edges are exclusive, so a 232-pixel image ends at column 231 and the first strip
    // starts at the very first column beside it. The second strip lies well clear of the edge.
    for (RECT strip : {RECT{232, 0, 400, 300}, RECT{260, 40, 390, 200}}) {
        SCOPED_TRACE(Text(strip));
        Screen s = PaintAndCapture(&strip);
        EXPECT_TRUE(ScreenShows(s, strip, BaseScene(setup.previewImage)));
        EXPECT_TRUE(ServiceCalls().empty());
        EXPECT_TRUE(ApiCallsNamed("StretchDIBits").empty());
    }
}

// When the preview has exactly the extent's size and the whole window is repainted, no region
// needs cutting: the test expects one draw of the entire image and no service call, at both
// depths.
TEST_F(ImageWindowTest, AnExactlyFittingPreviewIsDrawnFromItsOwnHandle)
{
    for (bool eightBit : {false, true}) {
        SCOPED_TRACE(eightBit ? "8-bit" : "24-bit");
        Recreate();
        SIZE size = ImageSize();
        ImageHandle *preview = Keep(MakePreview(size.cx, size.cy, eightBit));
        // Set before painting so that the last check can tell whether the repaint changed any bit.
        // The overlay is treated differently: a paint that tries it clears 0x8.
        preview->flags = 0x8 | 0x2;
        T()->SetImages(preview, NULL);
        Screen s = PaintAndCapture(NULL);
        EXPECT_TRUE(ScreenShows(s, ImageClient(), BaseScene(preview)));
        EXPECT_TRUE(ServiceCalls().empty());
        std::vector<ApiCall> draws = ApiCallsNamed("StretchDIBits");
        ASSERT_EQ(1u, draws.size());
        RECT whole = {0, 0, size.cx, size.cy};
        EXPECT_TRUE(EqualRect(&whole, &draws[0].rect)) << "unscaled, from the image's corner";
        EXPECT_EQ((UINT_PTR)size.cx, draws[0].a);
        EXPECT_EQ((UINT_PTR)size.cy, draws[0].b);
        EXPECT_EQ(0x8u | 0x2u, preview->flags) << "the preview's flags are not touched";
    }
}

// Each case scrolls a zoomed window, then predicts the region from the resulting scroll positions,
// the update rectangle and the preview's size. Exactly one extraction and its release are
// expected, for the preview alone.
TEST_F(ImageWindowTest, ScrolledRepaintsAskForTheVisibleRegionAndReleaseIt)
{
    struct Case {
        const char *name;
        std::vector<Step> scrolls; // WM_HSCROLL or WM_VSCROLL with their wParam
        // At zoom 2 the extent is 464 x 600, so 30 and 50 give a preview of 434 x 550 that ends
        // before the scrollable area does.
        int shrinkW, shrinkH;      // the preview is this much smaller than the extent
        bool eightBit;
        RECT update; // empty: the whole window
    } cases[] = {
        {"one line right", {{WM_HSCROLL, SB_LINEDOWN}}, 0, 0, false, {}},
        {"one page down", {{WM_VSCROLL, SB_PAGEDOWN}}, 0, 0, true, {}},
        {"both thumbs",
         {{WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40)},
          {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100)}},
         0,
         0,
         false,
         {}},
        {"far corner, smaller image",
         {{WM_HSCROLL, SB_BOTTOM}, {WM_VSCROLL, SB_BOTTOM}},
         30,
         50,
         false,
         {}},
        {"a few lines, part of the window",
         {{WM_HSCROLL, SB_LINEDOWN},
          {WM_HSCROLL, SB_LINEDOWN},
          {WM_HSCROLL, SB_LINEDOWN},
          {WM_VSCROLL, SB_LINEDOWN},
          {WM_VSCROLL, SB_LINEDOWN}},
         0,
         0,
         false,
         {30, 40, 130, 90}},
        {"far corner, smaller 8-bit image, part of the window",
         {{WM_HSCROLL, SB_BOTTOM}, {WM_VSCROLL, SB_BOTTOM}},
         30,
         50,
         true,
         {250, 180, 380, 280}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setup.zoom = 2;
        Recreate();
        SIZE extent = ImageSize();
        // Twice the 232 x 300 extent of zoom 1. The shrunken previews are sized from these
        // numbers, so a different extent would make the cases meaningless.
        ASSERT_EQ(464, extent.cx);
        ASSERT_EQ(600, extent.cy);
        ImageHandle *preview =
            Keep(MakePreview(extent.cx - c.shrinkW, extent.cy - c.shrinkH, c.eightBit));
        T()->SetImages(preview, NULL);
        for (const Step &s : c.scrolls)
            EXPECT_EQ(0, SendMessageA(ImageWnd(), s.message, s.keys, 0));
        HWND w = ImageWnd();
        RECT client = ImageClient();
        // The positions are read back instead of computed from the messages, because line, page
        // and end scrolls depend on the window's size and range.
        int hPos = GetScrollPos(w, SB_HORZ), vPos = GetScrollPos(w, SB_VERT);
        Scene scene = BaseScene(preview);
        // The preview moves by the scroll position, the same offset that places the frame.
        scene.sx = hPos;
        scene.sy = vPos;
        // Without this a scroll that did nothing would go unnoticed, and the case would test an
        // unscrolled window.
        ASSERT_TRUE(scene.sx > 0 || scene.sy > 0);

        bool whole = IsRectEmpty(&c.update);
        RECT u = whole ? client : c.update;
        Screen s = PaintAndCapture(whole ? NULL : &c.update);
        // The update rectangle shifted into image coordinates, then cut at the image's right and
        // bottom edges. At a horizontal position of 64, an update from 250 to 380 becomes 314 to
        // 444, and a 434-pixel preview cuts it to 314 to 434. Left and top need no cut, since the
        // positions are not negative here.
        RECT g = {scene.sx + u.left, scene.sy + u.top, scene.sx + u.right, scene.sy + u.bottom};
        g.right = g.right < preview->dib->width ? g.right : preview->dib->width;
        g.bottom = g.bottom < preview->dib->height ? g.bottom : preview->dib->height;
        ExpectExtractedAndReleased({{preview, g}});
        EXPECT_TRUE(ScreenShows(s, u, scene));
    }
}

// A release is due only for a new handle. If the service hands back the source, releasing it would
// destroy an image that is still in use; if it answers null, there is nothing to release.
TEST_F(ImageWindowTest, AServiceAnsweringWithTheSourceOrWithNullGetsNoRelease)
{
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    ImageHandle *overlay = Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false));
    T()->SetImages(NULL, overlay);
    RECT u = {f.left + 10, f.top + 10, f.left + 60, f.top + 50};
    // The same rectangle as u, counted from the overlay's corner instead of the window's: u minus
    // the frame's left and top.
    RECT v = {10, 10, 60, 50};
    for (ServiceMode mode : {SERVICE_RETURN_SOURCE, SERVICE_RETURN_NULL}) {
        SCOPED_TRACE(mode == SERVICE_RETURN_SOURCE ? "source" : "null");
        SetServiceMode(mode);
        Screen s = PaintAndCapture(&u);
        const std::vector<ServiceCall> &calls = ServiceCalls();
        // Exactly two calls, both extractions as checked next, is what proves that no release was
        // made. The preview is asked before the overlay.
        ASSERT_EQ(2u, calls.size()) << Describe(calls);
        EXPECT_TRUE(calls[0].extract && calls[1].extract) << Describe(calls);
        EXPECT_EQ(setup.previewImage, calls[0].image);
        EXPECT_TRUE(EqualRect(&u, &calls[0].region)) << Text(calls[0].region);
        EXPECT_EQ(overlay, calls[1].image);
        EXPECT_TRUE(EqualRect(&v, &calls[1].region)) << Text(calls[1].region);
        // A returned source is still drawn, once for each image. After a null answer neither image
        // is drawn; there is no fallback to the original handle.
        EXPECT_EQ(mode == SERVICE_RETURN_SOURCE ? 2u : 0u, ApiCallsNamed("StretchDIBits").size());
        if (mode == SERVICE_RETURN_NULL) {
            Scene nothing = BaseScene(setup.previewImage);
            nothing.previewDrawn = false;
            EXPECT_TRUE(ScreenShows(s, u, nothing));
        }
    }
}

// Runs every case at both depths over a preview that fits the extent exactly, and checks the
// service calls, the overlay's flags and the picture together.
TEST_F(ImageWindowTest, OverlayCoversTheFrameFromItsTopLeftCorner)
{
    // The default frame is 109 x 109 pixels at zoom 1; update rectangles count from its corner.
    struct Case {
        const char *name;
        int width, height; // of the overlay
        RECT update;       // empty: the whole window
        bool hidden;
        bool region; // an ExtractRegion of v for the overlay
        RECT v;
        // Two separate outcomes: tried means the paint got as far as handling the overlay, which
        // shows in its flags; drawn means pixels appeared. A 20 x 20 overlay with an update
        // starting at 50, 50 is tried but has nothing to draw there.
        bool drawn, tried;
    } cases[] = {
        {"exact, whole window", 109, 109, {}, false, false, {}, true, true},
        {"exact, inside the frame",
         109,
         109,
         {10, 6, 60, 41},
         false,
         true,
         {10, 6, 60, 41},
         true,
         true},
        {"exact, across the top-left corner",
         109,
         109,
         {-8, -5, 20, 30},
         false,
         true,
         {0, 0, 20, 30},
         true,
         true},
        {"exact, across the bottom-right corner",
         109,
         109,
         {90, 95, 130, 120},
         false,
         true,
         {90, 95, 109, 109},
         true,
         true},
        {"smaller, whole window", 79, 89, {}, false, false, {}, true, true},
        {"smaller, across its own edge",
         79,
         89,
         {60, 70, 100, 100},
         false,
         true,
         {60, 70, 79, 89},
         true,
         true},
        {"smaller than the offset into the frame",
         20,
         20,
         {50, 50, 70, 70},
         false,
         false,
         {},
         false,
         true},
        {"outside the update rectangle",
         109,
         109,
         {115, 115, 150, 150},
         false,
         false,
         {},
         false,
         false},
        {"hidden, whole window", 109, 109, {}, true, false, {}, false, false},
        {"hidden, inside the frame", 109, 109, {10, 6, 60, 41}, true, false, {}, false, false},
    };
    for (bool eightBit : {false, true}) {
        setup.previewImage = Keep(MakePreview(232, 300, eightBit));
        Recreate();
        RECT f = FrameInWindow();
        ASSERT_EQ(109, f.right - f.left);
        ASSERT_EQ(109, f.bottom - f.top);
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (eightBit ? ", 8-bit" : ", 24-bit"));
            T()->SetFlags(c.hidden ? PF_FRAME_EDIT | PF_HIDE_FRAME : PF_FRAME_EDIT);
            ImageHandle *overlay = Keep(MakeOverlay(c.width, c.height, eightBit));
            T()->SetImages(NULL, overlay);
            // Assigned after SetImages, so any change found later comes from the repaint.
            overlay->flags = 0x80000109;
            bool whole = IsRectEmpty(&c.update);
            RECT u = c.update;
            // Moves the case's rectangle from frame to window coordinates. One from -8 to 20
            // starts eight pixels left of the frame; the overlay can supply only 0 to 20 of it,
            // while the preview is asked for the full width.
            OffsetRect(&u, f.left, f.top);
            if (whole)
                u = ImageClient();
            Screen s = PaintAndCapture(whole ? NULL : &u);

            // A tried overlay loses bit 0x8 and nothing else: 0x80000109 becomes 0x80000101. An
            // overlay that is hidden or outside the update keeps all its bits.
            EXPECT_EQ(c.tried ? 0x80000101u : 0x80000109u, overlay->flags);
            std::vector<Expected> calls;
            // On a whole repaint the exactly fitting preview is drawn from its own handle, so only
            // partial updates extract from it. Its entry must precede the overlay's, because the
            // helper compares in call order.
            if (!whole)
                calls.push_back({setup.previewImage, u});
            if (c.region)
                calls.push_back({overlay, c.v});
            ExpectExtractedAndReleased(calls);
            Scene scene = BaseScene(setup.previewImage);
            scene.overlay = c.drawn ? overlay : NULL;
            EXPECT_TRUE(ScreenShows(s, u, scene));
        }
    }
}

TEST_F(ImageWindowTest, AnEmptyOrInvertedRegionAsksNothingAndDrawsNothing)
{
    // Cutting the update at the image's edge leaves nothing in each case: 150 to 200 on a
    // 100-pixel-wide preview becomes 150 to 100, which is inverted, and 100 to 200 becomes 100 to
    // 100, which is empty. The third case inverts the vertical range, 150 to 120.
    struct Case {
        const char *name;
        int width, height; // of the preview, smaller than the 232 x 300 extent
        RECT update;
    } cases[] = {
        {"starting beyond a narrow preview", 100, 300, {150, 10, 200, 50}},
        {"starting at a narrow preview's right edge", 100, 300, {100, 10, 200, 50}},
        {"starting below a short preview", 232, 120, {10, 150, 60, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setup.previewImage = Keep(MakePreview(c.width, c.height, false));
        Recreate();
        Screen s = PaintAndCapture(&c.update);
        EXPECT_TRUE(ServiceCalls().empty()) << Describe(ServiceCalls());
        EXPECT_TRUE(ApiCallsNamed("StretchDIBits").empty());
        EXPECT_TRUE(ScreenShows(s, c.update, BaseScene(setup.previewImage)));
    }
}

TEST_F(ImageWindowTest, ThePreviewRegionComesFromTheUpdateRectangleNotFromTheExtent)
{
    // A preview wider than the 232-pixel extent reaches past it wherever the update rectangle
    // does; only the image's own size cuts the region.
    setup.previewImage = Keep(MakePreview(300, 280, false));
    ASSERT_TRUE(Create());
    RECT across = {200, 250, 330, 300};
    Screen s = PaintAndCapture(&across);
    // Right is the smaller of 330 and 300, bottom the smaller of 300 and 280. A cut at the extent
    // would have given 232 instead of 300.
    ExpectExtractedAndReleased({{setup.previewImage, {200, 250, 300, 280}}});
    EXPECT_TRUE(ScreenShows(s, across, BaseScene(setup.previewImage)));
}

// Without a service no part of an image can be cut out. A whole repaint still shows both images
// because each fits its area exactly, while a partial one shows neither and must not fall back to
// drawing the full image.
TEST_F(ImageWindowTest, WithoutAnImageServiceOnlyWholeImagesAreDrawn)
{
    setup.imageService = NULL;
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    ImageHandle *overlay = Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false));
    T()->SetImages(NULL, overlay);

    Screen all = PaintAndCapture(NULL);
    Scene scene = BaseScene(setup.previewImage);
    scene.overlay = overlay;
    EXPECT_TRUE(ScreenShows(all, ImageClient(), scene));

    // Starts ten pixels left of the frame, so the repaint touches the preview both outside and
    // inside the frame, and the overlay too.
    RECT across = {f.left - 10, f.top + 10, f.left + 40, f.top + 50};
    Screen part = PaintAndCapture(&across);
    // The scene from the whole repaint is reused with both images switched off; extent and
    // background are still expected.
    scene.previewDrawn = false;
    scene.overlay = NULL;
    EXPECT_TRUE(ScreenShows(part, across, scene));
    EXPECT_TRUE(ServiceCalls().empty());
}

TEST_F(ImageWindowTest, AHandleWithoutABlockPaintsAsNoImage)
{
    struct Case {
        const char *name;
        bool blocklessPreview, blocklessOverlay;
    } cases[] = {
        {"preview", true, false},
        {"overlay", false, true},
        {"both, one handle", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recreate();
        // Zero-filled, so the handle itself is valid but its dib pointer is null. In the last case
        // this one handle serves as preview and overlay at once.
        ImageHandle *blockless = Keep((ImageHandle *)calloc(1, sizeof(ImageHandle)));
        ImageHandle *preview = c.blocklessPreview ? blockless : Keep(MakePreview(232, 300, false));
        T()->SetImages(preview, c.blocklessOverlay ? blockless : NULL);
        Screen s = PaintAndCapture(NULL);
        EXPECT_TRUE(ScreenShows(s, ImageClient(), BaseScene(c.blocklessPreview ? NULL : preview)));
        EXPECT_TRUE(ServiceCalls().empty());
    }
}

// The host widens the image window past the 464-pixel image and drags the thumb: the view's
// offset can then lie left of the image. The region asked for stays inside the image, and the
// columns left of it show the background.
TEST_F(ImageWindowTest, ARegionReachingPastTheImageIsCutAndTheRestShowsTheBackground)
{
    UseDialog(800, 500, IMAGE_PLACEHOLDER, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    setup.zoom = 2;
    setup.previewImage = Keep(MakePreview(464, 600, false));
    ASSERT_TRUE(Create());
    MoveWindow(ImageWnd(), 42, 42, 700, 300, TRUE);
    SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    Screen s = PaintAndCapture(NULL);
    std::vector<ApiCall> draws = ApiCallsNamed("StretchDIBits");
    // Fatal because draws[0] is read below to find where the picture was placed.
    ASSERT_FALSE(draws.empty());
    RECT region = {0, 0, 464, 600}; // drawn from its own handle unless the service was asked
    for (const ServiceCall &call : ServiceCalls()) {
        if (!call.extract)
            continue;
        EXPECT_TRUE(RegionInsideImage(call.image, &call.region)) << Text(call.region);
        region = call.region;
    }
    Scene scene = BaseScene(setup.previewImage);
    // Negative when the picture starts right of the client's left edge: column 0 drawn 100 pixels
    // in gives -100.
    scene.sx = region.left - draws[0].x; // the image's column shown at client x 0
    scene.sy = region.top - draws[0].y;
    EXPECT_TRUE(ScreenShows(s, ImageClient(), scene));
}

// Width and height fields that disagree with the block's header or lie outright: every region
// asked for is non-empty and inside what the fields claim.
TEST_F(ImageWindowTest, LyingImageSizesAskOnlyRegionsInsideThem)
{
    struct Case {
        bool overlay; // the lying image is the overlay, else the preview
        LONG width, height;
    } cases[] = {
        {false, INT_MIN, 300},
        {false, 232, INT_MIN},
        {false, -5, -5},
        {false, 0, 0},
        {false, INT_MAX, INT_MAX},
        {false, 100, 50},
        {true, INT_MIN, 40},
        {true, -5, -5},
        {true, 0, 0},
        {true, INT_MAX, INT_MAX},
    };
    // With the 100 x 50 preview this leaves at most 40 to 100 across and 40 to 50 down.
    RECT update = {40, 40, 200, 150}; // inside the frame's top-left corner
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.overlay ? "overlay " : "preview ") + std::to_string(c.width) +
                     " x " + std::to_string(c.height));
        Recreate();
        ImageHandle *preview = Keep(MakePreview(232, 300, false));
        RECT f = FrameInWindow();
        ImageHandle *overlay = Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false));
        ImageHandle *liar = c.overlay ? overlay : preview;
        // Only these two fields change; the block keeps its real header and pixels. They are
        // altered before SetImages, so the window meets the false sizes from the start.
        liar->dib->width = c.width;
        liar->dib->height = c.height;
        T()->SetImages(preview, overlay);
        PaintAndCapture(&update);
        for (const ServiceCall &call : ServiceCalls()) {
            if (call.extract) {
                EXPECT_TRUE(RegionInsideImage(call.image, &call.region)) << Text(call.region);
            }
        }
        EXPECT_EQ(0, OutstandingImages());
    }
}

// A bottom-up bitmap shows the same picture as its top-down copy, at every bit depth, whether
// the handle itself is drawn (a preview that fits the extent exactly) or regions are extracted
// from it (zoomed in, the window shows only part of it).
TEST_F(ImageWindowTest, BottomUpAndTopDownPreviewsShowTheSamePictureAtEveryDepth)
{
    for (int zoom : {1, 2})
        for (int depth : {1, 4, 8, 16, 24, 32}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", " + std::to_string(depth) + " bits");
            setup.zoom = (WORD)zoom;
            Recreate();
            SIZE extent = ImageSize();
            ImageHandle *bottomUp = Keep(MakePatternImage(extent.cx, -extent.cy, depth));
            // In a DIB header a positive biHeight means bottom-up and a negative one top-down.
            // This check and the one on the copy make sure that the two images really differ in
            // row order.
            ASSERT_GT(bottomUp->dib->header.biHeight, 0);
            RECT whole = {0, 0, extent.cx, extent.cy};
            ImageHandle *topDown = Keep(CopyRegion(bottomUp, &whole));
            ASSERT_LT(topDown->dib->header.biHeight, 0);

            T()->SetImages(topDown, NULL);
            Screen expected = PaintAndCapture(NULL);
            // Must be read before the second paint, as the log is judged per repaint. The
            // bottom-up image then has to take the same path, whole or extracted.
            bool extracted = !ServiceCalls().empty();
            EXPECT_EQ(zoom > 1, extracted) << "a preview of the extent's size is drawn whole";
            T()->SetImages(bottomUp, NULL);
            Screen shown = PaintAndCapture(NULL);
            EXPECT_EQ(extracted, !ServiceCalls().empty());

            // Equal sizes make the shared index valid, and the next check allows pixels[0] to be
            // read.
            ASSERT_EQ(expected.pixels.size(), shown.pixels.size());
            ASSERT_FALSE(expected.pixels.empty());
            // Counted over the whole capture so that a mismatch gives one failure with a total
            // instead of one per pixel. patterned counts reference pixels unlike the first one:
            // two blank windows would also match each other, and the final check rules that out.
            int differing = 0, patterned = 0;
            for (size_t i = 0; i < shown.pixels.size(); i++) {
                differing += shown.pixels[i] != expected.pixels[i];
                patterned += expected.pixels[i] != expected.pixels[0];
            }
            EXPECT_EQ(0, differing);
            EXPECT_GT(patterned, 1000) << "the pattern shows";
        }
}
