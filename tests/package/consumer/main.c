/* A host program made from the README's example: a dialog with three etched-frame placeholders,
 * an image service, and the example's OpenPreview and ClosePreview around a SetDocument call and
 * a preview that must stay visible when the placeholders and the dialog repaint.
 * Usage: consumer DLL_PATH; prints what it checked, exit status 0 when all held. */
#include <stdio.h>
#include <stdlib.h>

#include "readme_example.c"

static int failures = 0;

static void Expect(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        failures++;
}

static void KELVO_CALL ReleaseImage(ImageHandle *image) { (void)image; }

/* No region to give: the component then draws the background only. */
static ImageHandle *KELVO_CALL ExtractRegion(ImageHandle *source, const RECT *region, DWORD a,
                                             DWORD b, DWORD c)
{
    (void)source;
    (void)region;
    (void)a;
    (void)b;
    (void)c;
    return NULL;
}

static HWND AddPlaceholder(HWND dialog, int id, int x, int y, int w, int h)
{
    return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, x, y, w, h,
                           dialog, (HMENU)(INT_PTR)id, GetModuleHandleA(NULL), NULL);
}

/* Dispatches for about 200 ms, so that the display has caught up before a pixel is read. */
static void Pump(void)
{
    MSG msg;
    int i;
    for (i = 0; i < 20; i++) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

/* A top-down 24-bit image of one colour, in the component's layout. */
static ImageHandle *SolidImage(int width, int height, COLORREF color)
{
    int stride = ((width * 24 + 31) / 32) * 4;
    DibImage *dib = (DibImage *)calloc(1, offsetof(DibImage, bits) + (size_t)stride * height);
    ImageHandle *image = (ImageHandle *)calloc(1, sizeof *image);
    int x, y;
    dib->width = width;
    dib->height = height;
    dib->header.biSize = sizeof dib->header;
    dib->header.biWidth = width;
    dib->header.biHeight = -height;
    dib->header.biPlanes = 1;
    dib->header.biBitCount = 24;
    dib->header.biCompression = BI_RGB;
    for (y = 0; y < height; y++)
        for (x = 0; x < width; x++) {
            BYTE *p = dib->bits + y * stride + x * 3;
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
        }
    image->dib = dib;
    return image;
}

/* The colour on the screen at the middle of a window. */
static COLORREF MiddlePixel(HWND window)
{
    RECT r;
    HDC screen = GetDC(NULL);
    COLORREF color;
    GetWindowRect(window, &r);
    color = GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ReleaseDC(NULL, screen);
    return color;
}

/* The component's window of the given class over the placeholder, inset by 2 pixels. */
static int CoversPlaceholder(HWND dialog, const char *className, HWND placeholder)
{
    HWND window = FindWindowExA(dialog, NULL, className, NULL);
    RECT w, p;
    if (!window)
        return 0;
    GetWindowRect(window, &w);
    GetWindowRect(placeholder, &p);
    return w.left == p.left + 2 && w.top == p.top + 2 && w.right == p.right - 2 &&
           w.bottom == p.bottom - 2;
}

int main(int argc, char **argv)
{
    static ImageService service;
    PreviewHost host;
    HWND dialog, rulerX, rulerY, image, imageWindow;
    SIZE a4, size;
    ImageHandle *preview;
    const COLORREF red = RGB(255, 0, 0);
    if (argc != 2) {
        fprintf(stderr, "usage: consumer DLL_PATH\n");
        return 2;
    }
    service.ReleaseImage = ReleaseImage;
    service.ExtractRegion = ExtractRegion;
    dialog = CreateWindowExA(0, "STATIC", "consumer", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             640, 480, NULL, NULL, GetModuleHandleA(NULL), NULL);
    rulerX = AddPlaceholder(dialog, 1001, 40, 0, 400, 40);
    rulerY = AddPlaceholder(dialog, 1002, 0, 40, 40, 400);
    image = AddPlaceholder(dialog, 1003, 40, 40, 400, 400);
    Pump();

    if (!OpenPreview(&host, dialog, &service, argv[1])) {
        printf("FAILED: OpenPreview\n");
        return 1;
    }
    Expect(CoversPlaceholder(dialog, "Preview Image Window", image),
           "the image window lies over its placeholder");
    Expect(CoversPlaceholder(dialog, "RulerX Window", rulerX),
           "the horizontal ruler lies over its placeholder");
    Expect(CoversPlaceholder(dialog, "RulerY Window", rulerY),
           "the vertical ruler lies over its placeholder");
    Expect(!IsWindowEnabled(image) && IsWindowVisible(image),
           "the placeholder is disabled and still shown");
    Pump();

    a4.cx = 79370; /* 210 x 297 mm */
    a4.cy = 112252;
    host.table->SetDocument(&a4, NULL);
    Expect(host.frameSets == 1, "SetDocument sends PN_FRAME_SET once");
    Expect(host.frame.left == 0 && host.frame.top == 0 && host.frame.right == a4.cx &&
               host.frame.bottom == a4.cy,
           "the frame reported is the whole new document");
    Pump();

    /* After SetDocument the frame is the whole document, so one image serves as both. */
    host.table->GetImageSize(&size);
    preview = SolidImage(size.cx, size.cy, red);
    host.table->SetImages(preview, preview);
    Pump();
    imageWindow = FindWindowExA(dialog, NULL, "Preview Image Window", NULL);
    Expect(MiddlePixel(imageWindow) == red, "the preview shows");
    InvalidateRect(image, NULL, TRUE);
    UpdateWindow(image);
    Pump();
    Expect(MiddlePixel(imageWindow) == red, "the preview stays when its placeholder repaints");
    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    Expect(MiddlePixel(imageWindow) == red, "the preview stays when the dialog repaints");

    ClosePreview(&host);
    free(preview->dib);
    free(preview);
    Expect(FindWindowExA(dialog, NULL, "Preview Image Window", NULL) == NULL &&
               FindWindowExA(dialog, NULL, "RulerX Window", NULL) == NULL &&
               FindWindowExA(dialog, NULL, "RulerY Window", NULL) == NULL,
           "Destroy removes the component's windows");
    Expect(GetModuleHandleA("kelvo_preview.dll") == NULL, "the library is unloaded");
    DestroyWindow(dialog);
    return failures == 0 ? 0 : 1;
}
