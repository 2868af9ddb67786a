// The image window tests' shared images, scene check and repaint-and-read-back.
#include <sstream>

#include "image_window_fixture.h"

namespace
{

// No test image has this colour: their blue parts are 0x30, 0x40 and a little above, 0xE0 or 0xF0,
// but not 0xFF. A pixel the paint missed therefore cannot pass for a painted one.
const COLORREF SENTINEL = RGB(255, 0, 255);
const COLORREF WHITE = RGB(255, 255, 255);

// Colours that tell every position apart within a few hundred pixels, and the preview from
// the overlay by their blue part.
COLORREF PreviewColor(int x, int y, void *)
{
    // The blue part separates positions whose low bytes agree: (44, 10) gives blue 0x40 and (300,
    // 10) gives 0x50, both with red 44 and green 10.
    return RGB(x & 255, y & 255, 0x40 + (x >> 8) * 16 + (y >> 8) * 4);
}
COLORREF OverlayColor(int x, int y, void *) { return RGB(x & 255, y & 255, 0xE0); }
// The cast wraps the index at 256. One step right adds 1 and one step down adds 3, so a shift by a
// single row or column changes the colour.
BYTE PreviewIndex(int x, int y, void *) { return (BYTE)(x + 3 * y); }
BYTE OverlayIndex(int x, int y, void *) { return (BYTE)(2 * x + y); }

void FillClient(HWND window, COLORREF color)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

std::string Hex(COLORREF c)
{
    std::ostringstream s;
    s << std::hex << "0x" << c;
    return s.str();
}

COLORREF ExpectedPixel(const Scene &s, const RECT &update, int x, int y)
{
    RECT extent = {0, 0, s.extent.cx, s.extent.cy}, touched;
    // With no overlap neither image is drawn. An empty extent also ends here, so such a scene is
    // background throughout.
    if (!IntersectRect(&touched, &extent, &update))
        return s.back;
    if (s.overlay) {
        int ox = x - s.frame.left, oy = y - s.frame.top;
        POINT p = {x, y};
        // The overlay wins over the preview, but only where the frame and the overlay's own size
        // both reach. Elsewhere in the frame the preview shows through.
        if (PtInRect(&s.frame, p) && ox < s.overlay->dib->width && oy < s.overlay->dib->height)
            return ImagePixel(s.overlay, ox, oy);
    }
    if (!s.preview)
        return x < s.extent.cx && y < s.extent.cy ? WHITE : s.back;
    int px = x + s.sx, py = y + s.sy;
    // A preview smaller than the extent leaves background, not white, in the rest; white is for a
    // missing preview only.
    if (!s.previewDrawn || px < 0 || py < 0 || px >= s.preview->dib->width ||
        py >= s.preview->dib->height)
        return s.back;
    return ImagePixel(s.preview, px, py);
}

// Every memory context, bitmap and brush that the paint created is deleted after its creation,
// the memory bitmap covers exactly the update rectangle and one BitBlt puts it there.
void ExpectBalancedPaint(const RECT &u)
{
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = 0; i < calls.size(); i++) {
        const std::string &n = calls[i].name;
        if (n != "CreateCompatibleDC" && n != "CreateCompatibleBitmap" && n != "CreateSolidBrush")
            continue;
        const char *deleter = n == "CreateCompatibleDC" ? "DeleteDC" : "DeleteObject";
        bool deleted = false;
        // The search starts after the creation because the system can reuse handle values: an
        // earlier deletion of the same value belongs to another object.
        for (size_t j = i + 1; j < calls.size() && !deleted; j++)
            deleted = calls[j].name == deleter && calls[j].a == calls[i].a;
        EXPECT_TRUE(deleted) << n << " #" << i << " is never deleted";
    }
    std::vector<ApiCall> bitmaps = ApiCallsNamed("CreateCompatibleBitmap");
    ASSERT_EQ(1u, bitmaps.size());
    EXPECT_EQ(u.right - u.left, bitmaps[0].x);
    EXPECT_EQ(u.bottom - u.top, bitmaps[0].y);
    std::vector<ApiCall> blits = ApiCallsNamed("BitBlt");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(u.left, blits[0].x);
    EXPECT_EQ(u.top, blits[0].y);
    // For a BitBlt the record keeps the width in a and the height in b.
    EXPECT_EQ((UINT_PTR)(u.right - u.left), blits[0].a);
    EXPECT_EQ((UINT_PTR)(u.bottom - u.top), blits[0].b);
}

} // namespace

ImageHandle *MakePreview(int width, int height, bool eightBit)
{
    if (!eightBit)
        return MakeImage24(width, height, PreviewColor, NULL);
    COLORREF palette[256];
    // Each index has its own colour, so a wrong index shows as a wrong pixel. The blue part is
    // 0x30 here and 0xF0 in the overlay's palette.
    for (int i = 0; i < 256; i++)
        palette[i] = RGB(i, 255 - i, 0x30);
    return MakeImage8(width, height, palette, 256, PreviewIndex, NULL);
}

ImageHandle *MakeOverlay(int width, int height, bool eightBit)
{
    if (!eightBit)
        return MakeImage24(width, height, OverlayColor, NULL);
    COLORREF palette[256];
    for (int i = 0; i < 256; i++)
        palette[i] = RGB(255 - i, i, 0xF0);
    return MakeImage8(width, height, palette, 256, OverlayIndex, NULL);
}

::testing::AssertionResult ScreenShows(const Screen &screen, const RECT &update, const Scene &s)
{
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < screen.height; y++)
        for (int x = 0; x < screen.width; x++) {
            POINT p = {x, y};
            COLORREF want = PtInRect(&update, p) ? ExpectedPixel(s, update, x, y) : SENTINEL;
            COLORREF got = screen.At(x, y);
            // All wrong pixels are counted but only the first is described, which keeps the
            // message short when a whole area is off.
            if (got != want && wrong++ == 0)
                first << "(" << x << "," << y << ") is " << Hex(got) << ", expected " << Hex(want);
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " wrong pixels, first " << first.str();
}

Screen ImageWindowTest::PaintAndCapture(const RECT *update)
{
    HWND window = ImageWnd();
    RECT u = update ? *update : ImageClient();
    FillClient(window, SENTINEL);
    ClearApiCalls();
    ServiceCalls().clear();
    // The counts are taken after the sentinel is drawn and just before the invalidation, so a
    // difference afterwards comes from the paint.
    int objects = LiveGdiObjects();
    int contexts = LiveDeviceContexts();
    // FALSE asks for no erasing, which would wipe the sentinel. UpdateWindow then sends WM_PAINT
    // at once, so the checks below see the finished paint.
    InvalidateRect(window, update, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(objects, LiveGdiObjects());
    EXPECT_EQ(contexts, LiveDeviceContexts());
    ExpectBalancedPaint(u);
    EXPECT_TRUE(ApiCallsNamed("SetPixel").empty()) << "the ants drew during the paint";
    return CaptureWindow(window);
}
