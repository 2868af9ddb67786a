// The benchmark's host: a dialog with the three placeholders around the component, the
// images and image service it hands the component, its notification callback, and what
// the user does in the dialog, one step a call.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench.h"
#include "test_page.h"

// Each placeholder is 2 pixels larger on every side than the window the component lays over
// it: the image window 800 x 600 at (42, 42), the horizontal ruler 800 x 36 above it, the
// vertical ruler 36 x 600 to its left.
const RECT IMAGE_PLACEHOLDER = {40, 40, 844, 644};
const RECT RULER_X_PLACEHOLDER = {40, 0, 844, 40};
const RECT RULER_Y_PLACEHOLDER = {0, 40, 40, 644};
const int DIALOG_WIDTH = 880;
const int DIALOG_HEIGHT = 680;
// A letter-size flatbed, 8.5 x 11 inches, in 1/9600 inch.
const LONG DOC_WIDTH = 81600;
const LONG DOC_HEIGHT = 105600;
const DWORD UNIT_FLAGS = PF_UNIT_CM;

FunctionTable *gTable;
HWND gImageWnd, gRulerXWnd, gRulerYWnd;
static HWND gDialog;
ImageHandle *gPage; // the zoom-1 preview, with its pixels
// Previews at the magnified sizes hold no pixels: the service renders each region asked for
// from the zoom-1 page, so the host never holds a whole magnified image.
static std::vector<ImageHandle *> gMagnified;
static ImageHandle *gScratch; // the one extracted image, reused: each is given back at once
static size_t gScratchBytes;
static bool gScratchLent;
LONGLONG gHostTicks; // time spent in the host's callbacks, not the component's
// When the last zoom notification came: the end of the layout within a zoom click.
LONGLONG gZoomNotified;

static void SetImageSize(DibImage *dib, int width, int height)
{
    dib->width = width;
    dib->height = height;
    dib->header = TopDownDibHeader(width, height, 24);
    dib->header.biSizeImage = DibRowBytes(width, 24) * height;
}

ImageHandle *NewImage(int width, int height, size_t pixelBytes)
{
    DibImage *dib = (DibImage *)calloc(1, offsetof(DibImage, bits) + pixelBytes + 4);
    SetImageSize(dib, width, height);
    ImageHandle *image = (ImageHandle *)calloc(1, sizeof(ImageHandle));
    image->dib = dib;
    return image;
}

void DeleteImage(ImageHandle *image)
{
    free(image->dib);
    free(image);
}

static ImageHandle *ScratchImage(int width, int height)
{
    size_t bytes = (size_t)DibRowBytes(width, 24) * height;
    if (gScratchLent)
        return NewImage(width, height, bytes);
    if (!gScratch || gScratchBytes < bytes) {
        if (gScratch)
            DeleteImage(gScratch);
        gScratch = NewImage(width, height, bytes);
        gScratchBytes = bytes;
    }
    SetImageSize(gScratch->dib, width, height);
    gScratchLent = true;
    return gScratch;
}

static int Within(int v, int count) { return v < 0 ? 0 : v >= count ? count - 1 : v; }

// Region of source into out: rows copied from the page itself, or a magnified preview's
// pixels sampled from the page (nearest neighbour).
void RenderRegion(const ImageHandle *source, const RECT *region, DibImage *out)
{
    const DibImage *page = gPage->dib;
    const DibImage *from = source->dib;
    int w = region->right - region->left;
    int h = region->bottom - region->top;
    static std::vector<int> columns;
    columns.resize(w > 0 ? w : 0);
    for (int i = 0; i < w; i++)
        columns[i] = 3 * Within((int)((long long)(region->left + i) * page->width / from->width),
                                page->width);
    for (int j = 0; j < h; j++) {
        int y =
            Within((int)((long long)(region->top + j) * page->height / from->height), page->height);
        const BYTE *row = page->bits + (size_t)y * DibRowBytes(page->width, 24);
        BYTE *to = out->bits + (size_t)j * DibRowBytes(w, 24);
        if (source == gPage) {
            memcpy(to, row + columns[0], (size_t)w * 3);
            continue;
        }
        for (int i = 0; i < w; i++, to += 3) {
            const BYTE *p = row + columns[i];
            to[0] = p[0];
            to[1] = p[1];
            to[2] = p[2];
        }
    }
}

static ImageHandle *KELVO_CALL ExtractRegion(ImageHandle *source, const RECT *region, DWORD, DWORD,
                                             DWORD)
{
    LONGLONG start = Ticks();
    int w = region->right - region->left;
    int h = region->bottom - region->top;
    ImageHandle *out = NULL;
    if (w > 0 && h > 0) {
        out = ScratchImage(w, h);
        RenderRegion(source, region, out->dib);
    }
    gHostTicks += Ticks() - start;
    return out;
}

static void KELVO_CALL ReleaseImage(ImageHandle *image)
{
    if (image == gScratch)
        gScratchLent = false;
    else
        DeleteImage(image);
}

static ImageService *BenchService()
{
    static ImageService service;
    service.ReleaseImage = ReleaseImage;
    service.ExtractRegion = ExtractRegion;
    return &service;
}

ImageHandle *PreviewOfSize(SIZE size)
{
    if (size.cx == gPage->dib->width && size.cy == gPage->dib->height)
        return gPage;
    for (ImageHandle *image : gMagnified)
        if (image->dib->width == size.cx && image->dib->height == size.cy)
            return image;
    gMagnified.push_back(NewImage(size.cx, size.cy, 0));
    return gMagnified.back();
}

// As a host does: a new zoom asks for a preview at the new image size.
static int KELVO_CALL Notify(int code, const RECT *, void *)
{
    LONGLONG start = Ticks();
    if (code == PN_ZOOM_CHANGED) {
        gZoomNotified = start;
        SIZE size;
        gTable->GetImageSize(&size);
        gTable->SetImages(PreviewOfSize(size), NULL);
    }
    gHostTicks += Ticks() - start;
    return 0;
}

KelvoLibrary gKelvo;

bool OpenDialog()
{
    gKelvo = LoadKelvo();
    if (!gKelvo.table) {
        fprintf(stderr, "kelvo_preview.dll could not be loaded from %s\n",
                ModuleDirectory().c_str());
        return false;
    }
    gTable = gKelvo.table;
    Placeholder p[3] = {{RULER_X_ID, RULER_X_PLACEHOLDER},
                        {RULER_Y_ID, RULER_Y_PLACEHOLDER},
                        {IMAGE_ID, IMAGE_PLACEHOLDER}};
    gDialog = CreateHostDialog(0, 0, DIALOG_WIDTH, DIALOG_HEIGHT, p, 3);

    HostSetup s = {};
    s.dialog = gDialog;
    s.flags = PF_FRAME_EDIT | UNIT_FLAGS;
    s.rulerXId = RULER_X_ID;
    s.rulerYId = RULER_Y_ID;
    s.imageId = IMAGE_ID;
    s.imageService = BenchService();
    s.maxZoom = MAX_ZOOM;
    s.zoom = 1;
    s.docWidth = DOC_WIDTH;
    s.docHeight = DOC_HEIGHT;
    SetRect(&s.frame, 9600, 9600, 72000, 96000);
    s.notify = Notify;
    s.backColor = RGB(128, 128, 128);
    s.disabledBackColor = GetSysColor(COLOR_BTNFACE);
    s.unitDpi = 300;
    if (!gTable->CheckVersion(&INTERFACE_VERSION) || !gTable->Create(&s)) {
        fprintf(stderr, "the component refused the dialog\n");
        return false;
    }
    gImageWnd = FindWindowExA(gDialog, NULL, IMAGE_WINDOW_CLASS, NULL);
    gRulerXWnd = FindWindowExA(gDialog, NULL, RULER_X_CLASS, NULL);
    gRulerYWnd = FindWindowExA(gDialog, NULL, RULER_Y_CLASS, NULL);
    SIZE size;
    gTable->GetImageSize(&size);
    gPage = MakeTestPage(size.cx, size.cy);
    gTable->SetImages(gPage, NULL);
    PumpMessages(50);
    return gImageWnd && gRulerXWnd && gRulerYWnd;
}

void CloseDialog()
{
    gTable->Destroy(0);
    DestroyWindow(gDialog);
    PumpMessages();
    UnloadKelvo(&gKelvo);
    FreeImage(gPage);
    for (ImageHandle *image : gMagnified)
        DeleteImage(image);
    gMagnified.clear();
    if (gScratch)
        DeleteImage(gScratch);
    gScratch = NULL;
}

int Zoom()
{
    SIZE size;
    gTable->GetImageSize(&size);
    return (int)((size.cx + gPage->dib->width / 2) / gPage->dib->width);
}

LPARAM Point(int x, int y) { return MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y); }

void ClickIn()
{
    SendMessageA(gImageWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(300, 300));
    SendMessageA(gImageWnd, WM_LBUTTONUP, 0, Point(300, 300));
}

void ClickOut()
{
    SendMessageA(gImageWnd, WM_RBUTTONDOWN, MK_RBUTTON, Point(300, 300));
    SendMessageA(gImageWnd, WM_RBUTTONUP, 0, Point(300, 300));
}

// Clicks in zoom-tool mode until the zoom is reached, or until the clicks stop changing it.
void ZoomTo(int zoom)
{
    gTable->SetFlags(PF_ZOOM_TOOL | UNIT_FLAGS);
    for (int clicks = 0; Zoom() != zoom && clicks < 2 * MAX_ZOOM; clicks++)
        Zoom() < zoom ? ClickIn() : ClickOut();
    PumpMessages();
}

void Repaint(int)
{
    InvalidateRect(gImageWnd, NULL, FALSE);
    UpdateWindow(gImageWnd);
}

// The frame at a client rectangle of the image window, given in pixels at zoom z with no
// scrolling: at zoom 1 one pixel is 9600 / (600 / 11) = 176 document units.
void SetFramePixels(int zoom, int l, int t, int r, int b)
{
    const int unitsPerPixel = 176 / zoom;
    RECT frame = {l * unitsPerPixel, t * unitsPerPixel, r * unitsPerPixel, b * unitsPerPixel};
    gTable->SetFrame(&frame);
    PumpMessages();
}

RECT FrameOnScreen()
{
    RECT r;
    gTable->GetFrameRect(&r);
    return r;
}

int gDragX, gDragY;

void DragMove(int i)
{
    SendMessageA(gImageWnd, WM_MOUSEMOVE, MK_LBUTTON, Point(gDragX + (i & 1), gDragY));
}

void AntsTick(int) { SendMessageA(gImageWnd, WM_TIMER, ANTS_TIMER_ID, 0); }

void ScrollLineV(int i)
{
    SendMessageA(gImageWnd, WM_VSCROLL, (i & 1) ? SB_LINEUP : SB_LINEDOWN, 0);
}
void ScrollPageV(int i)
{
    SendMessageA(gImageWnd, WM_VSCROLL, (i & 1) ? SB_PAGEUP : SB_PAGEDOWN, 0);
}
void ScrollLineH(int i)
{
    SendMessageA(gImageWnd, WM_HSCROLL, (i & 1) ? SB_LINELEFT : SB_LINERIGHT, 0);
}
void ScrollPageH(int i)
{
    SendMessageA(gImageWnd, WM_HSCROLL, (i & 1) ? SB_PAGELEFT : SB_PAGERIGHT, 0);
}

void RepaintRulerY(int)
{
    InvalidateRect(gRulerYWnd, NULL, FALSE);
    UpdateWindow(gRulerYWnd);
}
