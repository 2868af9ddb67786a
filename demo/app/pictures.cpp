// The pictures the demo hands the component: a generated test page or a user's BMP, drawn at the
// size the component asks for, the brightened overlay of the frame's area, the image service the
// component takes regions from, and the zoom tool's cursor.
#include <cmath>
#include <cstdlib>

#include "demo.h"

// Turns a page description or a loaded BMP into 24-bit images of exactly the pixel size asked for.
// MakePreview sets up a memory canvas, lets one of the page routines paint it through GDI and
// direct pixel writes, and hands the pixels on through CanvasColor; MakeOverlay then cuts a region
// out of such a preview and lightens it. Page layouts are given in inches and pass through
// PageScale, while document sizes and frames are in 1/9600 inch. LoadSourceBitmap has to succeed
// before PAGE_BITMAP is drawn, because the drawing and size functions read the bitmap, size and
// resolution it leaves in the file's static variables.
static HBITMAP gSourceBitmap; // the user's BMP as a DIB section, or null
static SIZE gSourceSize;
static int gSourceDpi;

// Smallest and largest bitmap side the demo accepts, in pixels.
static const int MIN_BITMAP_SIDE = 16;
static const int MAX_BITMAP_SIDE = 16384;
// Resolution taken for a bitmap that records none, or an implausible one.
static const int DEFAULT_BITMAP_DPI = 100;

// Cuts to the range of a colour byte and drops the fraction, so 212.9 gives 212. The sun's glow
// needs the upper limit: 66 + 130 + 120 would be 316.
static int Clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : (int)v; }

COLORREF Brighten(COLORREF c)
{
    // Lifts every channel by 30 % of its distance to white: the look of a fresh scan of the area.
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // Integer arithmetic that cannot overflow a byte: a channel of 100 becomes 100 + 155 * 3 / 10
    // = 146, 0 becomes 76 and 255 stays 255.
    return RGB(r + (255 - r) * 3 / 10, g + (255 - g) * 3 / 10, b + (255 - b) * 3 / 10);
}

// ---- the generated test page

// Pixels per inch of a page drawn at width x height, per axis.
struct PageScale {
    // The axes have their own scale because width and height are whole pixels and need not keep
    // the page's exact proportions.
    double ppiX, ppiY;
    double widthIn, heightIn;
    // Rounds to the nearest pixel edge. At 100 pixels per inch 0.754 in gives 75 and 0.756 in
    // gives 76. The same inch value gives the same pixel, so boxes that share an edge meet without
    // a gap.
    int X(double inches) const { return (int)floor(inches * ppiX + 0.5); }
    int Y(double inches) const { return (int)floor(inches * ppiY + 0.5); }
    RECT Rect(double l, double t, double r, double b) const
    {
        RECT rect = {X(l), Y(t), X(r), Y(b)};
        return rect;
    }
};

// The landscape of the photo area: sky with a sun, hills and a lake; u and v run from 0 to 1.
static COLORREF LandscapeColor(double u, double v, double aspect)
{
    // The two waves move the horizon by at most 0.10 around 0.50, so it stays between 0.40 and
    // 0.60. The divisions by horizon and by 0.80 - horizon below depend on that.
    double horizon = 0.50 + 0.07 * sin(u * 7.0 + 0.5) + 0.03 * sin(u * 23.0);
    if (v < horizon) {
        double t = v / horizon;
        // The horizontal distance is multiplied by the aspect ratio so that both parts are
        // measured in picture heights; the sun stays round in a wide picture.
        double sun = hypot((u - 0.78) * aspect, v - 0.24);
        if (sun < 0.075)
            return RGB(255, 214, 96);
        // Falls from 1 at the sun's edge (0.075) to 0 at a distance of 0.16; 0.085 is the
        // difference of the two.
        double glow = sun < 0.16 ? (0.16 - sun) / 0.085 : 0.0;
        return RGB(Clamp255(66 + 130 * t + 120 * glow), Clamp255(118 + 96 * t + 70 * glow),
                   Clamp255(196 + 44 * t - 40 * glow));
    }
    if (v < 0.80) {
        double s = (v - horizon) / (0.80 - horizon);
        double stripe = 0.5 + 0.5 * sin(u * 60.0 + s * 9.0);
        return RGB(Clamp255(58 + 40 * s + 18 * stripe), Clamp255(146 - 50 * s + 14 * stripe),
                   Clamp255(52 + 10 * s));
    }
    // Runs from 0 at the lake's upper edge to 1 at the bottom of the picture.
    double w = (v - 0.80) / 0.20;
    double ripple = 0.5 + 0.5 * sin(u * 90.0 + v * 140.0);
    return RGB(Clamp255(34 + 24 * w + 26 * ripple), Clamp255(86 + 30 * w + 30 * ripple),
               Clamp255(150 + 40 * w + 30 * ripple));
}

static void FillBox(HDC dc, const RECT &r, COLORREF color)
{
    // FillRect leaves out the right and bottom edges, so neighbouring boxes neither overlap nor
    // leave a line between them.
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Writes the pixels straight into the canvas memory, which must be a top-down 24-bit bitmap. GDI
// output still pending on that canvas has to be flushed by the caller first.
static void DrawLandscape(BYTE *bits, int stride, int width, int height, const RECT &area,
                          double aspect)
{
    // Taken from the whole area, not the part inside the canvas, so clipping cuts the picture
    // without shifting or squeezing it. An empty area runs no loop and so never divides by zero.
    int w = area.right - area.left, h = area.bottom - area.top;
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height; y++)
        for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width; x++) {
            // The added 0.5 samples each pixel at its centre: in an area 4 pixels wide u takes
            // 0.125, 0.375, 0.625 and 0.875.
            COLORREF c =
                LandscapeColor((x - area.left + 0.5) / w, (y - area.top + 0.5) / h, aspect);
            BYTE *p = bits + (size_t)y * stride + x * 3;
            // A 24-bit DIB stores blue first, then green, then red.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
}

static void DrawGraphPaper(HDC dc, const PageScale &s)
{
    HPEN fine = CreatePen(PS_SOLID, 1, RGB(218, 228, 242));
    HPEN coarse = CreatePen(PS_SOLID, 1, RGB(188, 208, 234));
    HGDIOBJ old = SelectObject(dc, fine);
    // Lines stand a quarter inch apart, and each fourth one, on a whole inch, is darker. The
    // page's own edges are left out: for 8.5 in, i runs from 1 to 33.
    for (int i = 1; i < s.widthIn * 4; i++) {
        SelectObject(dc, i % 4 ? fine : coarse);
        MoveToEx(dc, s.X(i * 0.25), 0, NULL);
        LineTo(dc, s.X(i * 0.25), s.Y(s.heightIn));
    }
    for (int i = 1; i < s.heightIn * 4; i++) {
        SelectObject(dc, i % 4 ? fine : coarse);
        MoveToEx(dc, 0, s.Y(i * 0.25), NULL);
        LineTo(dc, s.X(s.widthIn), s.Y(i * 0.25));
    }
    // A pen must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(coarse);
    DeleteObject(fine);
}

static void DrawLabel(HDC dc, const PageScale &s, const char *text, RECT box, double heightIn,
                      int weight, COLORREF color, UINT format)
{
    // The letter height is given in inches, so text grows with the preview like the rest of the
    // page.
    int h = s.Y(heightIn);
    // CreateFont takes a height of 0 as a request for its default size, which would put large text
    // on a tiny preview.
    if (h < 1)
        return;
    HFONT font =
        CreateFontA(-h, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, color);
    DrawTextA(dc, text, -1, &box, format | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
    DeleteObject(font);
}

static void DrawTarget(HDC dc, const PageScale &s, double cx, double cy, double radius)
{
    // Without a pen the ellipses get no outline. The pen returned here is the one put back at the
    // end, after the red pen has taken the null pen's place.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int ring = 0; ring < 7; ring++) {
        // Discs are painted from the largest to the smallest, each covering the middle of the one
        // before. Even rings are dark, so both the rim (ring 0) and the centre (ring 6) are dark.
        double r = radius * (7 - ring) / 7.0;
        HBRUSH brush = CreateSolidBrush(ring % 2 ? RGB(250, 250, 250) : RGB(24, 24, 24));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, s.X(cx - r), s.Y(cy - r), s.X(cx + r), s.Y(cy + r));
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    HPEN red = CreatePen(PS_SOLID, 1, RGB(220, 30, 30));
    SelectObject(dc, red);
    MoveToEx(dc, s.X(cx - radius * 1.15), s.Y(cy), NULL);
    LineTo(dc, s.X(cx + radius * 1.15), s.Y(cy));
    MoveToEx(dc, s.X(cx), s.Y(cy - radius * 1.15), NULL);
    LineTo(dc, s.X(cx), s.Y(cy + radius * 1.15));
    SelectObject(dc, oldPen);
    DeleteObject(red);
}

// The photo area of a page, in inches from the page's top-left corner.
static void PhotoAreaInches(PageKind page, double widthIn, double heightIn, double *l, double *t,
                            double *r, double *b)
{
    // Both the drawing code and PageDefaultFrame ask here, so on letter and A4 the first frame
    // lies on the picture. On a letter page the area is 0.75 to 7.75 in across and 2.0 to 5.5 in
    // down.
    if (page == PAGE_PHOTO) {
        *l = 0.15, *t = 0.15, *r = widthIn - 0.15, *b = heightIn - 0.15;
    } else {
        *l = 0.75, *t = 2.0, *r = widthIn - 0.75, *b = 5.5;
    }
}

static void DrawDocumentPage(HDC dc, BYTE *bits, int stride, int width, int height, PageKind page,
                             const PageScale &s)
{
    FillBox(dc, s.Rect(0, 0, s.widthIn, s.heightIn), RGB(252, 251, 246));
    DrawGraphPaper(dc, s);
    double m = 0.5, W = s.widthIn, H = s.heightIn;
    FillBox(dc, s.Rect(m, 0.5, W - m, 1.5), RGB(28, 52, 110));
    // This label and the next share one box; one is aligned left and the other right, so they sit
    // in the same blue band.
    DrawLabel(dc, s, "KELVO PREVIEW", s.Rect(m + 0.25, 0.5, W - m - 0.25, 1.5), 0.42, FW_BOLD,
              RGB(255, 255, 255), DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    DrawLabel(dc, s,
              page == PAGE_A4 ? "test page, A4 210 x 297 mm" : "test page, letter 8.5 x 11 in",
              s.Rect(m + 0.25, 0.5, W - m - 0.25, 1.5), 0.17, FW_NORMAL, RGB(200, 214, 240),
              DT_SINGLELINE | DT_VCENTER | DT_RIGHT);

    double pl, pt, pr, pb;
    PhotoAreaInches(page, W, H, &pl, &pt, &pr, &pb);
    // GDI may hold drawing calls back in a batch. Without the flush the background and the grid
    // could land on top of the pixels that DrawLandscape writes directly.
    GdiFlush();
    DrawLandscape(bits, stride, width, height, s.Rect(pl, pt, pr, pb), (pr - pl) / (pb - pt));

    static const COLORREF patches[] = {RGB(214, 40, 40),  RGB(240, 140, 30), RGB(246, 220, 40),
                                       RGB(60, 170, 70),  RGB(40, 190, 200), RGB(40, 80, 200),
                                       RGB(190, 60, 180), RGB(20, 20, 20)};
    // Eight patches share the photo's width: on a letter page 7 in / 8 = 0.875 in each, less a
    // margin of 0.04 in on both sides.
    double patchW = (pr - pl) / 8.0;
    for (int i = 0; i < 8; i++)
        FillBox(dc, s.Rect(pl + i * patchW + 0.04, 6.0, pl + (i + 1) * patchW - 0.04, 6.8),
                patches[i]);
    double stepW = (pr - pl) / 11.0;
    for (int i = 0; i < 11; i++) {
        // Eleven grey steps that include both ends: 0, 25, 51 and so on up to 229 and 255.
        int v = i * 255 / 10;
        FillBox(dc, s.Rect(pl + i * stepW, 7.0, pl + (i + 1) * stepW, 7.4), RGB(v, v, v));
    }
    static const char *const lines[] = {
        "The quick brown fox jumps over the lazy dog.", "Pack my box with five dozen liquor jugs.",
        "Sphinx of black quartz, judge my vow.", "0123456789  ABCDEFGHIJKLM  NOPQRSTUVWXYZ"};
    // The boxes end 3.0 in from the right edge, just where the target's cross begins: 0.5 + 1.35
    // for its centre plus an arm of 1.15.
    for (int i = 0; i < 4; i++)
        DrawLabel(dc, s, lines[i], s.Rect(pl, 7.9 + i * 0.38, W - 3.0, 8.3 + i * 0.38), 0.2,
                  i == 0 ? FW_BOLD : FW_NORMAL, RGB(40, 40, 48), DT_SINGLELINE | DT_LEFT);
    DrawTarget(dc, s, W - m - 1.35, H - 1.95, 1.0);
    DrawLabel(dc, s, "generated by kelvo_demo", s.Rect(pl, H - 0.75, W - m, H - 0.45), 0.13,
              FW_NORMAL, RGB(130, 130, 140), DT_SINGLELINE | DT_LEFT);
}

static void DrawPhotoPage(HDC dc, BYTE *bits, int stride, int width, int height, const PageScale &s)
{
    FillBox(dc, s.Rect(0, 0, s.widthIn, s.heightIn), RGB(250, 250, 250));
    double pl, pt, pr, pb;
    PhotoAreaInches(PAGE_PHOTO, s.widthIn, s.heightIn, &pl, &pt, &pr, &pb);
    // As on the document page, the pending fill must reach the canvas before the landscape is
    // written into its memory.
    GdiFlush();
    DrawLandscape(bits, stride, width, height, s.Rect(pl, pt, pr, pb), (pr - pl) / (pb - pt));
}

// Fills the whole canvas with the bitmap. The proportions hold because the document size, from
// which the canvas size follows, comes from the same bitmap. PAGE_BITMAP must not be drawn before
// a bitmap is loaded.
static void DrawSourceBitmap(HDC dc, int width, int height)
{
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, gSourceBitmap);
    int oldMode = SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen; otherwise the
    // dither pattern can be misaligned.
    SetBrushOrgEx(dc, 0, 0, NULL);
    StretchBlt(dc, 0, 0, width, height, source, 0, 0, gSourceSize.cx, gSourceSize.cy, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
    // A bitmap can be selected into one device context at a time, so it is released here for the
    // next preview.
    SelectObject(source, old);
    DeleteDC(source);
}

struct CanvasBits {
    const BYTE *bits;
    int stride;
};

// Pixel callback for MakeImage24: context is a CanvasBits, and the stored blue, green, red order
// is turned into a COLORREF.
static COLORREF CanvasColor(int x, int y, void *context)
{
    const CanvasBits *c = (const CanvasBits *)context;
    const BYTE *p = c->bits + (size_t)y * c->stride + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// Returns a new image that the caller has to free with FreeImage. The document size must be above
// zero, since the scales divide by it; the pixel size is raised to at least 1.
ImageHandle *MakePreview(PageKind page, LONG docWidth, LONG docHeight, int width, int height)
{
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    BITMAPINFO info = {};
    info.bmiHeader = TopDownDibHeader(width, height, 24);
    void *bits = NULL;
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    ImageHandle *image = NULL;
    if (canvas) {
        HGDIOBJ old = SelectObject(dc, canvas);
        PageScale s;
        s.widthIn = docWidth / (double)KELVO_UNITS_PER_INCH;
        s.heightIn = docHeight / (double)KELVO_UNITS_PER_INCH;
        // A letter page of 8.5 x 11 in drawn at 425 x 550 pixels gets 50 pixels per inch on both
        // axes.
        s.ppiX = width / s.widthIn;
        s.ppiY = height / s.heightIn;
        if (page == PAGE_BITMAP)
            DrawSourceBitmap(dc, width, height);
        else if (page == PAGE_PHOTO)
            DrawPhotoPage(dc, (BYTE *)bits, DibRowBytes(width, 24), width, height, s);
        else
            DrawDocumentPage(dc, (BYTE *)bits, DibRowBytes(width, 24), width, height, page, s);
        // The pixels are read through the pointer next, so all GDI drawing must have arrived by
        // now.
        GdiFlush();
        CanvasBits c = {(const BYTE *)bits, DibRowBytes(width, 24)};
        image = MakeImage24(width, height, CanvasColor, &c);
        // The canvas leaves the device context first, because a selected bitmap cannot be deleted.
        // Its pixel memory goes with it, so c.bits is of no use afterwards.
        SelectObject(dc, old);
        DeleteObject(canvas);
    } else {
        // If the canvas cannot be made, the caller still gets an image of the size it asked for,
        // in plain white.
        image = MakeSolidImage24(width, height, RGB(255, 255, 255));
    }
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return image;
}

// The frame is in pixels of the preview. The result is a separate image that the caller owns; the
// preview itself is not changed.
ImageHandle *MakeOverlay(const ImageHandle *preview, const RECT &frame)
{
    RECT region = frame;
    // A frame can shrink to nothing at a small zoom; it is widened to one pixel so that there is a
    // region to copy.
    if (region.right <= region.left)
        region.right = region.left + 1;
    if (region.bottom <= region.top)
        region.bottom = region.top + 1;
    ImageHandle *overlay = CopyRegion(preview, &region);
    DibImage *dib = overlay->dib;
    int stride = DibRowBytes(dib->width, 24);
    for (int y = 0; y < dib->height; y++)
        for (int x = 0; x < dib->width; x++) {
            BYTE *p = dib->bits + (size_t)y * stride + x * 3;
            COLORREF c = Brighten(RGB(p[2], p[1], p[0]));
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return overlay;
}

RECT PageDefaultFrame(PageKind page)
{
    SIZE size = PageSize(page);
    if (page == PAGE_BITMAP) {
        // The top-left part of the bitmap, from an eighth to a half of its width and height.
        RECT r = {size.cx / 8, size.cy / 8, size.cx / 2, size.cy / 2};
        return r;
    }
    double l, t, r, b;
    PhotoAreaInches(page, size.cx / 9600.0, size.cy / 9600.0, &l, &t, &r, &b);
    // On the photo page the picture covers nearly everything, so a smaller frame inside it is
    // used, leaving room to move and resize it.
    if (page == PAGE_PHOTO)
        l = 1.0, t = 0.75, r = 5.0, b = 3.25;
    RECT frame = {(LONG)(l * 9600), (LONG)(t * 9600), (LONG)(r * 9600), (LONG)(b * 9600)};
    return frame;
}

SIZE PageSize(PageKind page)
{
    SIZE size;
    switch (page) {
    // 210 / 25.4 * 9600 is 79370 and 297 / 25.4 * 9600 is 112252, both rounded.
    case PAGE_A4: size.cx = 79370, size.cy = 112252; break;   // 210 x 297 mm
    case PAGE_PHOTO: size.cx = 57600, size.cy = 38400; break; // 6 x 4 in
    case PAGE_BITMAP: size = SourceDocumentSize(); break;
    default: size.cx = 81600, size.cy = 105600; break; // 8.5 x 11 in
    }
    return size;
}

// ---- the user's bitmap

int LoadSourceBitmap(const char *path, std::string *message)
{
    std::string name = std::string("'") + path + "'";
    // Looked up before loading so that a missing file and a folder get their own message and exit
    // code instead of the general load failure.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *message = "cannot find the bitmap file " + name;
        return EXIT_NO_FILE;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *message = name + " is a folder, not a bitmap file";
        return EXIT_NO_FILE;
    }
    HBITMAP bitmap =
        (HBITMAP)LoadImageA(NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!bitmap) {
        *message = name + " is not a bitmap Windows can load (a .bmp file is expected)";
        return EXIT_BAD_BITMAP;
    }
    DIBSECTION section;
    // GetObject fills a whole DIBSECTION only for a DIB section; a smaller result means that the
    // depth and resolution read below are not there.
    if (GetObjectA(bitmap, sizeof section, &section) != (int)sizeof section) {
        DeleteObject(bitmap);
        *message = name + " did not load as a device-independent bitmap";
        return EXIT_BAD_BITMAP;
    }
    int width = section.dsBm.bmWidth, height = abs(section.dsBm.bmHeight);
    int depth = section.dsBm.bmBitsPixel;
    char detail[160];
    if (width < MIN_BITMAP_SIDE || height < MIN_BITMAP_SIDE || width > MAX_BITMAP_SIDE ||
        height > MAX_BITMAP_SIDE) {
        snprintf(detail, sizeof detail, " is %d x %d pixels; the demo takes %d to %d pixels a side",
                 width, height, MIN_BITMAP_SIDE, MAX_BITMAP_SIDE);
        // Until it is stored in gSourceBitmap the bitmap belongs to this function, so each refusal
        // deletes it.
        DeleteObject(bitmap);
        *message = name + detail;
        return EXIT_BAD_BITMAP;
    }
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        snprintf(detail, sizeof detail, " has %d bits a pixel; 1, 4, 8, 16, 24 or 32 are taken",
                 depth);
        DeleteObject(bitmap);
        *message = name + detail;
        return EXIT_BAD_BITMAP;
    }
    // Converts pixels per metre to whole dpi: 11811 * 0.0254 + 0.5 gives 300. A file that records
    // 0 falls under the limit of 30 and gets the default.
    int dpi = (int)(section.dsBmih.biXPelsPerMeter * 0.0254 + 0.5);
    if (dpi < 30 || dpi > 2400)
        dpi = DEFAULT_BITMAP_DPI;
    // The earlier bitmap is dropped only after the new one has passed all checks, so a failed load
    // leaves it in use.
    FreeSourceBitmap();
    gSourceBitmap = bitmap;
    gSourceSize.cx = width;
    gSourceSize.cy = height;
    gSourceDpi = dpi;
    return EXIT_DEMO_OK;
}

void FreeSourceBitmap()
{
    if (gSourceBitmap)
        DeleteObject(gSourceBitmap);
    gSourceBitmap = NULL;
}

SIZE SourceBitmapSize() { return gSourceSize; }

SIZE SourceDocumentSize()
{
    // Stays 0 x 0 until a bitmap has been loaded. With 9600 units to the inch, 800 pixels at 100
    // dpi make 76800 units, which is 8 in.
    SIZE size = {0, 0};
    if (gSourceDpi > 0) {
        size.cx = MulDiv(gSourceSize.cx, KELVO_UNITS_PER_INCH, gSourceDpi);
        size.cy = MulDiv(gSourceSize.cy, KELVO_UNITS_PER_INCH, gSourceDpi);
    }
    return size;
}

int SourceBitmapDpi() { return gSourceDpi; }

// ---- the image service the component takes regions from

static ImageHandle *KELVO_CALL ExtractRegion(ImageHandle *source, const RECT *region, DWORD, DWORD,
                                             DWORD)
{
    // An empty or inverted region holds nothing to draw.
    if (region->right <= region->left || region->bottom <= region->top)
        return NULL;
    // Counts the regions handed out; ReleaseImage takes one off again. The empty case returned
    // earlier, so a null result for it is not counted.
    gDemo.outstandingRegions++;
    return CopyRegion(source, region);
}

static void KELVO_CALL ReleaseImage(ImageHandle *image)
{
    gDemo.outstandingRegions--;
    FreeImage(image);
}

ImageService *DemoImageService()
{
    // Static, so the returned pointer stays valid for as long as the program runs; each call fills
    // in the same two functions again.
    static ImageService service;
    service.ReleaseImage = ReleaseImage;
    service.ExtractRegion = ExtractRegion;
    return &service;
}

// ---- the zoom tool's cursor: a magnifying glass with a plus, hot spot at the glass's centre

HCURSOR CreateZoomCursor()
{
    // One bit per pixel, 4 bytes to a row of 32. AND 0 with XOR 0 shows black, AND 0 with XOR 1
    // white, and AND 1 with XOR 0 lets the screen show through.
    BYTE andMask[32 * 4], xorMask[32 * 4];
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            double d = hypot(x - 12.0, y - 12.0);
            bool ring = d >= 8.0 && d <= 10.5;
            bool glass = d < 8.0;
            bool plus = glass && ((y == 12 && x >= 8 && x <= 16) || (x == 12 && y >= 8 && y <= 16));
            // A diagonal bar from about (19, 19) to (29, 29); it starts inside the ring, so the
            // two join.
            bool handle = abs(x - y) <= 2 && x + y >= 38 && x + y <= 58;
            bool black = ring || plus || handle;
            bool white = glass && !plus;
            // The leftmost pixel is the highest bit: x = 10 falls in the row's second byte, with
            // the mask 0x20.
            int byte = y * 4 + x / 8, bit = 0x80 >> (x % 8);
            // The arrays start out unset, so each byte is cleared at its first pixel before bits
            // are added.
            if (x % 8 == 0) {
                andMask[byte] = 0;
                xorMask[byte] = 0;
            }
            if (!black && !white)
                andMask[byte] |= bit;
            if (white)
                xorMask[byte] |= bit;
        }
    return CreateCursor(GetModuleHandleA(NULL), 12, 12, 32, 32, andMask, xorMask);
}
