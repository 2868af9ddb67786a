// Images in the component's layout: a DibImage block (header at byte 24, a 256-entry colour
// table, pixel rows from byte 1088) behind an ImageHandle.
#include <cstdlib>
#include <cstring>

#include "kelvo_host.h"

static int RowBytes(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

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
    int rows = RowBytes(width, bitCount) * (height > 0 ? height : 0);
    DibImage *dib = (DibImage *)calloc(1, offsetof(DibImage, bits) + rows + 4);
    dib->width = width;
    dib->height = height;
    dib->header = TopDownDibHeader(width, height, bitCount);
    dib->header.biSizeImage = rows;
    ImageHandle *handle = (ImageHandle *)calloc(1, sizeof(ImageHandle));
    handle->dib = dib;
    return handle;
}

static BYTE *PixelAddress(const DibImage *dib, int x, int y)
{
    int bitCount = dib->header.biBitCount;
    return (BYTE *)dib->bits + y * RowBytes(dib->width, bitCount) + x * bitCount / 8;
}

ImageHandle *MakeImage24(int width, int height, COLORREF (*colorAt)(int x, int y, void *context),
                         void *context)
{
    ImageHandle *image = AllocateImage(width, height, 24);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            COLORREF c = colorAt(x, y, context);
            BYTE *p = PixelAddress(image->dib, x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return image;
}

static COLORREF Solid(int, int, void *context) { return *(COLORREF *)context; }

ImageHandle *MakeSolidImage24(int width, int height, COLORREF color)
{
    return MakeImage24(width, height, Solid, &color);
}

ImageHandle *MakeImage8(int width, int height, const COLORREF *palette, int paletteSize,
                        BYTE (*indexAt)(int x, int y, void *context), void *context)
{
    ImageHandle *image = AllocateImage(width, height, 8);
    image->dib->header.biClrUsed = 256;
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

void FreeImage(ImageHandle *image)
{
    if (!image)
        return;
    free(image->dib);
    free(image);
}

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

ImageHandle *CopyRegion(const ImageHandle *source, const RECT *region)
{
    const DibImage *from = source->dib;
    int bitCount = from->header.biBitCount;
    int w = region->right - region->left;
    int h = region->bottom - region->top;
    ImageHandle *image = AllocateImage(w, h, bitCount);
    memcpy(image->dib->colors, from->colors, sizeof from->colors);
    image->dib->header.biClrUsed = from->header.biClrUsed;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sx = region->left + x, sy = region->top + y;
            if (sx < 0 || sy < 0 || sx >= from->width || sy >= from->height)
                continue;
            memcpy(PixelAddress(image->dib, x, y), PixelAddress(from, sx, sy), bitCount / 8);
        }
    return image;
}
