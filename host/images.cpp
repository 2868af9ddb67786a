// Images in the component's layout: a DibImage block (header at byte 24, a 256-entry colour
// table, pixel rows from byte 1088) behind an ImageHandle.
#include <cstdlib>
#include <cstring>

#include "kelvo_host.h"

// Builds, copies and reads bitmaps held in one zero-filled block behind a separately allocated
// handle. The makers and the region copy get their block from the same allocator, then fill in the
// colour table and pixels through an address computed from the block's header. Each image returned
// belongs to the caller, who releases it with FreeImage. Rows are padded to four bytes, and a
// negative header height means the top row is stored first.
int DibRowBytes(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

BITMAPINFOHEADER TopDownDibHeader(int width, int height, int bitCount)
{
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitCount;
    h.biCompression = BI_RGB;
    return h;
}

static ImageHandle *AllocateImage(int width, int height, int bitCount)
{
    // Three pixels at 24 bits need 72 bits, which round up to 96, so a row takes 12 bytes. A
    // negative height counts as no rows.
    int rows = DibRowBytes(width, bitCount) * (height > 0 ? height : 0);
    DibImage *dib = (DibImage *)calloc(1, offsetof(DibImage, bits) + rows + 4);
    dib->width = width;
    dib->height = height;
    dib->header = TopDownDibHeader(width, height, bitCount);
    dib->header.biSizeImage = rows;
    ImageHandle *handle = (ImageHandle *)calloc(1, sizeof(ImageHandle));
    handle->dib = dib;
    return handle;
}

// Rows and pixels are found from the block's header, which is what GDI reads; the width and
// height fields before it may disagree with it.
static BYTE *PixelAddress(const DibImage *dib, int x, int y)
{
    // y counts rows in stored order, so callers must flip it themselves for a bottom-up image.
    // Below 8 bits the result is the byte holding the pixel: x = 5 at 4 bits gives byte 2.
    int bitCount = dib->header.biBitCount;
    return (BYTE *)dib->bits + y * DibRowBytes(dib->header.biWidth, bitCount) + x * bitCount / 8;
}

static int HeaderWidth(const DibImage *dib) { return dib->header.biWidth; }
static int HeaderHeight(const DibImage *dib)
{
    return dib->header.biHeight < 0 ? -dib->header.biHeight : dib->header.biHeight;
}

ImageHandle *MakeImage24(int width, int height, COLORREF (*colorAt)(int x, int y, void *context),
                         void *context)
{
    ImageHandle *image = AllocateImage(width, height, 24);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            COLORREF c = colorAt(x, y, context);
            BYTE *p = PixelAddress(image->dib, x, y);
            // 24-bit pixels are stored blue first.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return image;
}

static COLORREF Solid(int, int, void *context) { return *(COLORREF *)context; }

ImageHandle *MakeSolidImage24(int width, int height, COLORREF color)
{
    // Passing the parameter's address works because the callback is last called before MakeImage24
    // returns.
    return MakeImage24(width, height, Solid, &color);
}

ImageHandle *MakeImage8(int width, int height, const COLORREF *palette, int paletteSize,
                        BYTE (*indexAt)(int x, int y, void *context), void *context)
{
    ImageHandle *image = AllocateImage(width, height, 8);
    image->dib->header.biClrUsed = 256;
    // Entries past paletteSize stay black, and colours beyond 256 are ignored.
    for (int i = 0; i < paletteSize && i < 256; i++) {
        image->dib->colors[i].rgbRed = GetRValue(palette[i]);
        image->dib->colors[i].rgbGreen = GetGValue(palette[i]);
        image->dib->colors[i].rgbBlue = GetBValue(palette[i]);
    }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            *PixelAddress(image->dib, x, y) = indexAt(x, y, context);
    return image;
}

// A negative height asks for a bottom-up image: -4 allocates 4 rows, and the header's height turns
// from -4 to 4 while the block's own height field stays 4.
ImageHandle *MakePatternImage(int width, int height, int bitCount)
{
    int rows = height < 0 ? -height : height;
    ImageHandle *image = AllocateImage(width, rows, bitCount);
    if (height < 0)
        image->dib->header.biHeight = rows;
    if (bitCount <= 8) {
        image->dib->header.biClrUsed = 1u << bitCount;
        for (int i = 0; i < (1 << bitCount); i++) {
            image->dib->colors[i].rgbRed = (BYTE)(i * 37);
            image->dib->colors[i].rgbGreen = (BYTE)(i * 91);
            // The cast wraps below zero: entry 20 gives 255 - 260 = -5, stored as 251.
            image->dib->colors[i].rgbBlue = (BYTE)(255 - i * 13);
        }
    }
    int bytes = DibRowBytes(width, bitCount) * rows;
    // Runs over whole rows, so the padding bytes get the pattern too.
    for (int i = 0; i < bytes; i++)
        image->dib->bits[i] = (BYTE)(i * 7 + i / 13);
    return image;
}

void FreeImage(ImageHandle *image)
{
    if (!image)
        return;
    free(image->dib);
    free(image);
}

// Takes y as a stored row and checks no bounds, so x and y must lie inside the image. Depths other
// than 8 are read as blue, green, red bytes, which fits 24 and 32 bits only.
COLORREF ImagePixel(const ImageHandle *image, int x, int y)
{
    const DibImage *dib = image->dib;
    const BYTE *p = PixelAddress(dib, x, y);
    if (dib->header.biBitCount == 8) {
        const RGBQUAD &q = dib->colors[*p];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return RGB(p[2], p[1], p[0]);
}

static unsigned BitsAt(const BYTE *row, int x, int bitCount)
{
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 4 starts at bit 16 and is
    // shifted down by 4, while x = 5 starts at bit 20 and needs no shift.
    int bit = x * bitCount;
    return (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
}

static void PutBits(BYTE *row, int x, int bitCount, unsigned value)
{
    int bit = x * bitCount;
    int shift = 8 - bitCount - bit % 8;
    // The mask limits the write to this pixel's bits, so its neighbours in the byte survive.
    BYTE mask = (BYTE)(((1u << bitCount) - 1) << shift);
    row[bit / 8] = (BYTE)((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// Pixels of the region that lie outside the source's pixel rows stay 0.
ImageHandle *CopyRegion(const ImageHandle *source, const RECT *region)
{
    // The region's right and bottom edges are exclusive, and it may reach beyond the source on any
    // side.
    const DibImage *from = source->dib;
    int bitCount = from->header.biBitCount;
    int w = region->right - region->left;
    int h = region->bottom - region->top;
    ImageHandle *image = AllocateImage(w, h, bitCount);
    memcpy(image->dib->colors, from->colors, sizeof from->colors);
    image->dib->header.biClrUsed = from->header.biClrUsed;
    image->dib->header.biCompression = from->header.biCompression;
    // A bottom-up source keeps its bottom row first; the copy is top-down.
    bool bottomUp = from->header.biHeight > 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sx = region->left + x, sy = region->top + y;
            // With left = -2, the first two columns are skipped and keep the zeros of the
            // allocation.
            if (sx < 0 || sy < 0 || sx >= HeaderWidth(from) || sy >= HeaderHeight(from))
                continue;
            // In a bottom-up source of 10 rows, picture row 0 is stored row 9.
            int row = bottomUp ? HeaderHeight(from) - 1 - sy : sy;
            // Pixels smaller than a byte can sit at different bit positions in source and copy, so
            // they are moved by bits from the row's start.
            if (bitCount >= 8)
                memcpy(PixelAddress(image->dib, x, y), PixelAddress(from, sx, row), bitCount / 8);
            else
                PutBits(PixelAddress(image->dib, 0, y), x, bitCount,
                        BitsAt(PixelAddress(from, 0, row), sx, bitCount));
        }
    return image;
}
