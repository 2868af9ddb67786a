// A benchmark of what the user of a scanning dialog feels: repaints, scroll steps, frame-drag
// moves, ants ticks and zoom clicks of the preview component in an 800 x 600 image window. Each
// figure is the median of many repetitions, printed next to its floor, the bare platform work
// for the same pixels measured in the same run. Not a test: nothing here judges a time.
//
// kelvo_bench [--quick] [--data FILE]   the tables on stdout, the zoom series into FILE; without
//                                       --quick also the demo's tour as a whole process
// kelvo_bench --idle                    a program that does nothing, the tour's floor
#include <windows.h>

#include <psapi.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelvo_host.h"
#include "test_page.h"

enum { RULER_X_ID = 1001, RULER_Y_ID = 1002, IMAGE_ID = 1003 };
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
const int MAX_ZOOM = 16;
const DWORD UNIT_FLAGS = PF_UNIT_CM;
const UINT ANTS_TIMER = 1301;
// Untimed repetitions before the timed ones; even, so that alternating steps start where the
// timed ones do.
static int gWarmup = 4;

// ---- clock

static LONGLONG gFrequency;

static LONGLONG Ticks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

static double Micro(LONGLONG ticks) { return ticks * 1e6 / (double)gFrequency; }

// ---- the host: images, image service and callback

static FunctionTable *gTable;
static HWND gDialog, gImageWnd, gRulerXWnd, gRulerYWnd;
static ImageHandle *gPage; // the zoom-1 preview, with its pixels
// Previews at the magnified sizes hold no pixels: the service renders each region asked for
// from the zoom-1 page, so the host never holds a whole magnified image.
static std::vector<ImageHandle *> gMagnified;
static ImageHandle *gScratch; // the one extracted image, reused: each is given back at once
static size_t gScratchBytes;
static bool gScratchLent;
static LONGLONG gHostTicks; // time spent in the host's callbacks, not the component's
// When the last zoom notification came: the end of the layout within a zoom click.
static LONGLONG gZoomNotified;

static int RowBytes24(int width) { return (width * 3 + 3) & ~3; }

static void SetImageSize(DibImage *dib, int width, int height)
{
    dib->width = width;
    dib->height = height;
    dib->header = TopDownDibHeader(width, height, 24);
    dib->header.biSizeImage = RowBytes24(width) * height;
}

static ImageHandle *NewImage(int width, int height, size_t pixelBytes)
{
    DibImage *dib = (DibImage *)calloc(1, offsetof(DibImage, bits) + pixelBytes + 4);
    SetImageSize(dib, width, height);
    ImageHandle *image = (ImageHandle *)calloc(1, sizeof(ImageHandle));
    image->dib = dib;
    return image;
}

static void DeleteImage(ImageHandle *image)
{
    free(image->dib);
    free(image);
}

static ImageHandle *ScratchImage(int width, int height)
{
    size_t bytes = (size_t)RowBytes24(width) * height;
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
static void RenderRegion(const ImageHandle *source, const RECT *region, DibImage *out)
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
        const BYTE *row = page->bits + (size_t)y * RowBytes24(page->width);
        BYTE *to = out->bits + (size_t)j * RowBytes24(w);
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

static ImageHandle *PreviewOfSize(SIZE size)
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

// ---- the dialog

static KelvoLibrary gKelvo;

static void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

static bool OpenDialog()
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
    InterfaceVersion v = {0, 9, 1, 0};
    if (!gTable->CheckVersion(&v) || !gTable->Create(&s)) {
        fprintf(stderr, "the component refused the dialog\n");
        return false;
    }
    gImageWnd = FindWindowExA(gDialog, NULL, "Preview Image Window", NULL);
    gRulerXWnd = FindWindowExA(gDialog, NULL, "RulerX Window", NULL);
    gRulerYWnd = FindWindowExA(gDialog, NULL, "RulerY Window", NULL);
    SIZE size;
    gTable->GetImageSize(&size);
    gPage = MakeTestPage(size.cx, size.cy);
    gTable->SetImages(gPage, NULL);
    PumpMessages(50);
    return gImageWnd && gRulerXWnd && gRulerYWnd;
}

static void CloseDialog()
{
    gTable->Destroy(0);
    DestroyWindow(gDialog);
    Drain();
    UnloadKelvo(&gKelvo);
    FreeImage(gPage);
    for (ImageHandle *image : gMagnified)
        DeleteImage(image);
    gMagnified.clear();
    if (gScratch)
        DeleteImage(gScratch);
    gScratch = NULL;
}

static int Zoom()
{
    SIZE size;
    gTable->GetImageSize(&size);
    return (int)((size.cx + gPage->dib->width / 2) / gPage->dib->width);
}

static LPARAM Point(int x, int y) { return MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y); }

static void ClickIn()
{
    SendMessageA(gImageWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(300, 300));
    SendMessageA(gImageWnd, WM_LBUTTONUP, 0, Point(300, 300));
}

static void ClickOut()
{
    SendMessageA(gImageWnd, WM_RBUTTONDOWN, MK_RBUTTON, Point(300, 300));
    SendMessageA(gImageWnd, WM_RBUTTONUP, 0, Point(300, 300));
}

// Clicks in zoom-tool mode until the zoom is reached, or until the clicks stop changing it.
static void ZoomTo(int zoom)
{
    gTable->SetFlags(PF_ZOOM_TOOL | UNIT_FLAGS);
    for (int clicks = 0; Zoom() != zoom && clicks < 2 * MAX_ZOOM; clicks++)
        Zoom() < zoom ? ClickIn() : ClickOut();
    Drain();
}

static void Repaint(int)
{
    InvalidateRect(gImageWnd, NULL, FALSE);
    UpdateWindow(gImageWnd);
}

// The frame at a client rectangle of the image window, given in pixels at zoom z with no
// scrolling: at zoom 1 one pixel is 9600 / (600 / 11) = 176 document units.
static void SetFramePixels(int zoom, int l, int t, int r, int b)
{
    const int unitsPerPixel = 176 / zoom;
    RECT frame = {l * unitsPerPixel, t * unitsPerPixel, r * unitsPerPixel, b * unitsPerPixel};
    gTable->SetFrame(&frame);
    Drain();
}

static RECT FrameOnScreen()
{
    RECT r;
    gTable->GetFrameRect(&r);
    return r;
}

// ---- measuring

struct Sample {
    double total; // microseconds
    double own;   // the same less the time in the host's callbacks
};

typedef void (*Step)(int i);

static Sample TimeStep(Step step, int i)
{
    LONGLONG host = gHostTicks;
    LONGLONG start = Ticks();
    step(i);
    LONGLONG elapsed = Ticks() - start;
    host = gHostTicks - host;
    Sample s = {Micro(elapsed), Micro(elapsed - host)};
    return s;
}

// Runs the steps in turn, round after round: gWarmup rounds untimed, then reps rounds each
// step timed alone, so that a figure and its floor see the same load of a shared machine.
// i counts the rounds from -gWarmup.
static std::vector<std::vector<Sample>> RunTogether(int reps, const std::vector<Step> &steps)
{
    std::vector<std::vector<Sample>> out(steps.size());
    for (int i = -gWarmup; i < reps; i++)
        for (size_t k = 0; k < steps.size(); k++) {
            Sample s = TimeStep(steps[k], i);
            if (i >= 0)
                out[k].push_back(s);
        }
    return out;
}

static double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static double MedianTotal(const std::vector<Sample> &s)
{
    std::vector<double> v;
    for (const Sample &x : s)
        v.push_back(x.total);
    return Median(v);
}

static double MedianOwn(const std::vector<Sample> &s)
{
    std::vector<double> v;
    for (const Sample &x : s)
        v.push_back(x.own);
    return Median(v);
}

struct Figure {
    std::string name;
    double total;
    double own;
    double floor;
    int reps;
};
static std::vector<Figure> gFigures;

static void AddFigure(const std::string &name, const std::vector<Sample> &s,
                      const std::vector<Sample> &floor)
{
    gFigures.push_back({name, MedianTotal(s), MedianOwn(s), MedianTotal(floor), (int)s.size()});
}

// Where one figure's time goes: its parts, each measured alone in the same rounds.
struct Part {
    std::string name;
    double us;
};
struct Breakdown {
    std::string figure;
    double total;
    std::vector<Part> parts;
};
static std::vector<Breakdown> gBreakdowns;

static void AddBreakdown(const std::string &figure, double total, const std::vector<Part> &parts)
{
    gBreakdowns.push_back({figure, total, parts});
}

static std::string Format(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// ---- what the user does

static int gDragX, gDragY;

static void DragMove(int i)
{
    SendMessageA(gImageWnd, WM_MOUSEMOVE, MK_LBUTTON, Point(gDragX + (i & 1), gDragY));
}

static void AntsTick(int) { SendMessageA(gImageWnd, WM_TIMER, ANTS_TIMER, 0); }

static void ScrollLineV(int i)
{
    SendMessageA(gImageWnd, WM_VSCROLL, (i & 1) ? SB_LINEUP : SB_LINEDOWN, 0);
}
static void ScrollPageV(int i)
{
    SendMessageA(gImageWnd, WM_VSCROLL, (i & 1) ? SB_PAGEUP : SB_PAGEDOWN, 0);
}
static void ScrollLineH(int i)
{
    SendMessageA(gImageWnd, WM_HSCROLL, (i & 1) ? SB_LINELEFT : SB_LINERIGHT, 0);
}
static void ScrollPageH(int i)
{
    SendMessageA(gImageWnd, WM_HSCROLL, (i & 1) ? SB_PAGELEFT : SB_PAGERIGHT, 0);
}

static void RepaintRulerY(int)
{
    InvalidateRect(gRulerYWnd, NULL, FALSE);
    UpdateWindow(gRulerYWnd);
}

// ---- floors: the bare platform work for the same pixels

static HDC gWindowDC; // the image window's, taken before the rounds
static ImageHandle *gFloorImage;

static void FloorStretch(int)
{
    DibImage *dib = gFloorImage->dib;
    StretchDIBits(gWindowDC, 0, 0, dib->width, dib->height, 0, 0, dib->width, dib->height,
                  dib->bits, (const BITMAPINFO *)&dib->header, DIB_RGB_COLORS, SRCCOPY);
}

// The preview's pixels that a full repaint shows: the client area's worth at the scroll offset.
static ImageHandle *VisiblePixels(int sx, int sy)
{
    RECT client;
    GetClientRect(gImageWnd, &client);
    SIZE size;
    gTable->GetImageSize(&size);
    ImageHandle *preview = PreviewOfSize(size);
    RECT region = {sx, sy, std::min<LONG>(sx + client.right, size.cx),
                   std::min<LONG>(sy + client.bottom, size.cy)};
    ImageHandle *image =
        NewImage(region.right - region.left, region.bottom - region.top,
                 (size_t)RowBytes24(region.right - region.left) * (region.bottom - region.top));
    RenderRegion(preview, &region, image->dib);
    return image;
}

static RECT gBand;
static HPEN gOuterPen, gInnerPen;

static void Outline(HDC dc, int l, int t, int r, int b)
{
    MoveToEx(dc, l, t, NULL);
    LineTo(dc, r, t);
    LineTo(dc, r, b);
    LineTo(dc, l, b);
    LineTo(dc, l, t);
}

static void FloorBand(int)
{
    HDC dc = GetDC(gImageWnd);
    int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldPen = SelectObject(dc, gOuterPen);
    Outline(dc, gBand.left, gBand.top, gBand.right, gBand.bottom);
    SelectObject(dc, gInnerPen);
    Outline(dc, gBand.left + 1, gBand.top + 1, gBand.right - 1, gBand.bottom - 1);
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
    ReleaseDC(gImageWnd, dc);
}

static RECT gAnts;
static HDC gAntsMemDC;   // the floor's memory context
static DWORD *gAntsBits; // its 32-bit top-down DIB section, of the frame's size
static HDC gAntsWindowDC;
static int gAntsStep; // the dash pattern's place, 0 .. 7, one further each tick

typedef void (*PutPixel)(int x, int y, COLORREF color);

// The component's walk over a w x h outline, clockwise from the top-left corner, in dashes of
// four white and four black pixels; the right-hand corners are visited twice.
static void WalkAnts(int w, int h, PutPixel put)
{
    gAntsStep = (gAntsStep + 1) & 7;
    int count = 3 - (gAntsStep & 3), phase = gAntsStep >> 2;
    int x = 0, y = 0;
    for (int leg = 0; leg < 4; leg++) {
        int n = leg == 0 ? w : leg == 1 ? h : leg == 2 ? w - 1 : h - 1;
        if (leg == 1)
            x = w - 1, y = 0;
        if (leg == 2)
            x = w - 1, y = h - 1;
        if (leg == 3)
            x = 0, y = h - 1;
        for (int i = 0; i < n; i++) {
            put(x, y, phase ? RGB(0, 0, 0) : RGB(255, 255, 255));
            if (count == 0) {
                count = 3;
                phase ^= 1;
            } else {
                count--;
            }
            x += leg == 0 ? 1 : leg == 2 ? -1 : 0;
            y += leg == 1 ? 1 : leg == 3 ? -1 : 0;
        }
    }
}

static void PutIntoBitmap(int x, int y, COLORREF color)
{
    gAntsBits[y * (gAnts.right - gAnts.left) + x] = color;
}

// The ants' pixels written into the memory bitmap along the same walk, then its four edges
// blitted to the window.
static void FloorAnts(int)
{
    HDC dc = GetDC(gImageWnd);
    int w = gAnts.right - gAnts.left;
    int h = gAnts.bottom - gAnts.top;
    WalkAnts(w, h, PutIntoBitmap);
    BitBlt(dc, gAnts.left, gAnts.top, w, 1, gAntsMemDC, 0, 0, SRCCOPY);
    BitBlt(dc, gAnts.left, gAnts.bottom - 1, w, 1, gAntsMemDC, 0, h - 1, SRCCOPY);
    BitBlt(dc, gAnts.left, gAnts.top, 1, h, gAntsMemDC, 0, 0, SRCCOPY);
    BitBlt(dc, gAnts.right - 1, gAnts.top, 1, h, gAntsMemDC, w - 1, 0, SRCCOPY);
    ReleaseDC(gImageWnd, dc);
}

// The zoom click's floor: the visible pixels of the image window and of both rulers, each put
// on its window once.
static HDC gRulerXDC, gRulerYDC, gRulerXMem, gRulerYMem;
static SIZE gRulerXSize, gRulerYSize;

static void FloorZoom(int i)
{
    FloorStretch(i);
    BitBlt(gRulerXDC, 0, 0, gRulerXSize.cx, gRulerXSize.cy, gRulerXMem, 0, 0, SRCCOPY);
    BitBlt(gRulerYDC, 0, 0, gRulerYSize.cx, gRulerYSize.cy, gRulerYMem, 0, 0, SRCCOPY);
}

// A bitmap of the ruler window's size, selected into a new memory context; returns the
// context's own bitmap, to be put back.
static HGDIOBJ MakeStrip(HDC *mem, HBITMAP *bitmap, HWND window, SIZE *size)
{
    RECT client;
    GetClientRect(window, &client);
    size->cx = client.right;
    size->cy = client.bottom;
    HDC screen = GetDC(NULL);
    *bitmap = CreateCompatibleBitmap(screen, size->cx, size->cy);
    ReleaseDC(NULL, screen);
    *mem = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(*mem, *bitmap);
    RECT all = {0, 0, size->cx, size->cy};
    FillRect(*mem, &all, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    return old;
}

// ---- the required platform calls, replayed by the host without the component

// The GDI calls of one repaint of the image window, for the pixels in gFloorImage: a memory
// bitmap of the update rectangle, the background, the preview unscaled, one BitBlt. It stands
// in for the component's own painting while the window is subclassed, so that BeginPaint and
// EndPaint, and the update rectangle, are the same.
static void PaintLikeTheComponent(HDC window, const RECT *u)
{
    int uw = u->right - u->left;
    int uh = u->bottom - u->top;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, uw, uh);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
    RECT all = {0, 0, uw, uh};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    int oldMode = SetStretchBltMode(mem, HALFTONE);
    DibImage *dib = gFloorImage->dib;
    StretchDIBits(mem, 0, 0, dib->width, dib->height, 0, 0, dib->width, dib->height, dib->bits,
                  (const BITMAPINFO *)&dib->header, DIB_RGB_COLORS, SRCCOPY);
    BitBlt(window, u->left, u->top, uw, uh, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    SetStretchBltMode(mem, oldMode);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
}

static WNDPROC gComponentProc;

static LRESULT CALLBACK ReplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return CallWindowProcA(gComponentProc, window, message, wParam, lParam);
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    PaintLikeTheComponent(ps.hdc, &ps.rcPaint);
    EndPaint(window, &ps);
    return 0;
}

// A full repaint with the image window's painting done by the host in its place.
static void ReplayRepaint(int i)
{
    gComponentProc = (WNDPROC)SetWindowLongPtrA(gImageWnd, GWLP_WNDPROC, (LONG_PTR)ReplayWndProc);
    Repaint(i);
    SetWindowLongPtrA(gImageWnd, GWLP_WNDPROC, (LONG_PTR)gComponentProc);
}

static void PutOnWindow(int x, int y, COLORREF color)
{
    SetPixel(gAntsWindowDC, gAnts.left + x, gAnts.top + y, color);
}

// The calls the component must make for one tick: one SetPixel per pixel.
static void ReplayAnts(int)
{
    gAntsWindowDC = GetDC(gImageWnd);
    WalkAnts(gAnts.right - gAnts.left, gAnts.bottom - gAnts.top, PutOnWindow);
    ReleaseDC(gImageWnd, gAntsWindowDC);
}

static int gBarPosition, gBarMaxH, gBarMaxV;

// The scroll bar moved and redrawn, as every scroll step asks; away from the positions the
// component's own steps take, so that its next step, too, moves the bar.
static void ReplayScrollPos(int i)
{
    SetScrollPos(gImageWnd, SB_VERT, gBarPosition + 10 + (i & 1), TRUE);
}

// The scroll bars' part of a layout above zoom 1: both hidden, both shown, ranges set.
static void ReplayBars(int)
{
    ShowScrollBar(gImageWnd, SB_BOTH, FALSE);
    ShowScrollBar(gImageWnd, SB_BOTH, TRUE);
    SetScrollRange(gImageWnd, SB_HORZ, 0, gBarMaxH, FALSE);
    SetScrollPos(gImageWnd, SB_HORZ, 0, FALSE);
    SetScrollRange(gImageWnd, SB_VERT, 0, gBarMaxV, FALSE);
    SetScrollPos(gImageWnd, SB_VERT, 0, FALSE);
}

// ---- the figures

struct Reps {
    int repaint, scroll, moves, ticks, zoom;
};

static void MeasureRepaintZoom1(const Reps &reps)
{
    gFloorImage = gPage;
    gWindowDC = GetDC(gImageWnd);
    std::vector<std::vector<Sample>> r =
        RunTogether(reps.repaint, {Repaint, FloorStretch, ReplayRepaint});
    ReleaseDC(gImageWnd, gWindowDC);
    Repaint(0);
    std::string name = Format("full repaint, zoom 1 (%dx%d preview in 800x600)",
                              (int)gPage->dib->width, (int)gPage->dib->height);
    AddFigure(name, r[0], r[1]);
    AddBreakdown(name, MedianTotal(r[0]),
                 {{"the paint's calls replayed by the host (BeginPaint, memory bitmap 800x600, "
                   "fill, StretchDIBits, BitBlt, EndPaint)",
                   MedianTotal(r[2])}});
}

static void MeasureAnts(const Reps &reps, int zoom, int l, int t, int r, int b)
{
    SetFramePixels(zoom, l, t, r, b);
    gAnts = FrameOnScreen();
    int w = gAnts.right - gAnts.left, h = gAnts.bottom - gAnts.top;
    BITMAPINFO info = {};
    info.bmiHeader = TopDownDibHeader(w, h, 32);
    void *bits = NULL;
    HBITMAP section = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    gAntsBits = (DWORD *)bits;
    gAntsMemDC = CreateCompatibleDC(NULL);
    HGDIOBJ oldBitmap = SelectObject(gAntsMemDC, section);
    std::vector<std::vector<Sample>> s = RunTogether(reps.ticks, {AntsTick, FloorAnts, ReplayAnts});
    SelectObject(gAntsMemDC, oldBitmap);
    DeleteDC(gAntsMemDC);
    DeleteObject(section);

    std::string name = Format("ants tick, frame %dx%d (zoom %d)", w, h, zoom);
    AddFigure(name, s[0], s[1]);
    AddBreakdown(
        name, MedianTotal(s[0]),
        {{Format("GetDC, %d SetPixel calls, ReleaseDC, replayed by the host", 2 * (w + h) - 2),
          MedianTotal(s[2])}});
}

static void MeasureDrag(const Reps &reps)
{
    SetFramePixels(1, 100, 100, 400, 400);
    RECT frame = FrameOnScreen();
    int y = (frame.top + frame.bottom) / 2;
    SendMessageA(gImageWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(frame.right, y));
    gDragX = frame.right - 50;
    gDragY = y;
    gBand = frame;
    gBand.right = gDragX;
    gOuterPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 255));
    gInnerPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    std::vector<std::vector<Sample>> s = RunTogether(reps.moves, {DragMove, FloorBand});
    DeleteObject(gOuterPen);
    DeleteObject(gInnerPen);
    SendMessageA(gImageWnd, WM_LBUTTONUP, 0, Point(gDragX, gDragY));
    Drain();
    AddFigure(Format("frame drag, one mouse move (band %dx%d)", (int)(gBand.right - gBand.left),
                     (int)(gBand.bottom - gBand.top)),
              s[0], s[1]);
}

// ---- zoom clicks and the rulers' memory

// A zoom click in three stages, told apart by when the host hears of the new zoom (the end of
// the layout) and when the vertical ruler, repainted last of the two, has painted.
struct ZoomSample {
    Sample click;
    double layout, rulers, image; // microseconds
};

struct ZoomStep {
    int to;
    double in, inOwn, layout, rulers, image, out, floor; // medians, microseconds
    SIZE rulerX, rulerY;                                 // the two ruler bitmaps at `to`
};
static std::vector<ZoomStep> gZoomSteps;
static double gBarsReplayedAt4; // the scroll bars' part of the layout, replayed, at zoom 4
static int gBitsPerPixel;
static WNDPROC gRulerYProc;
static LONGLONG gRulerYPainted;

static LRESULT CALLBACK StampingRulerYProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcA(gRulerYProc, window, message, wParam, lParam);
    if (message == WM_PAINT)
        gRulerYPainted = Ticks();
    return result;
}

static ZoomSample TimeClick(void (*click)())
{
    LONGLONG host = gHostTicks;
    LONGLONG start = Ticks();
    click();
    LONGLONG end = Ticks();
    host = gHostTicks - host;
    ZoomSample z;
    z.click.total = Micro(end - start);
    z.click.own = Micro(end - start - host);
    z.layout = Micro(gZoomNotified - start);
    z.rulers = Micro(gRulerYPainted - gZoomNotified);
    z.image = Micro(end - gRulerYPainted);
    return z;
}

static double MedianOf(const std::vector<ZoomSample> &s, double ZoomSample::*field)
{
    std::vector<double> v;
    for (const ZoomSample &z : s)
        v.push_back(z.*field);
    return Median(v);
}

static std::vector<Sample> Clicks(const std::vector<ZoomSample> &s)
{
    std::vector<Sample> clicks;
    for (const ZoomSample &z : s)
        clicks.push_back(z.click);
    return clicks;
}

// From zoom z to z + 1 and back, reps times; at z + 1, between the two clicks, the floor and,
// at zoom 4, the scroll bars' part of the layout replayed.
static ZoomStep MeasureZoomStep(const Reps &reps, int z)
{
    ZoomTo(z + 1);
    ImageHandle *pixels = VisiblePixels(0, 0);
    gFloorImage = pixels;
    HBITMAP stripX, stripY;
    HGDIOBJ oldX = MakeStrip(&gRulerXMem, &stripX, gRulerXWnd, &gRulerXSize);
    HGDIOBJ oldY = MakeStrip(&gRulerYMem, &stripY, gRulerYWnd, &gRulerYSize);
    gWindowDC = GetDC(gImageWnd);
    gRulerXDC = GetDC(gRulerXWnd);
    gRulerYDC = GetDC(gRulerYWnd);
    int minimum;
    GetScrollRange(gImageWnd, SB_HORZ, &minimum, &gBarMaxH);
    GetScrollRange(gImageWnd, SB_VERT, &minimum, &gBarMaxV);
    ZoomTo(z);

    std::vector<ZoomSample> in, out;
    std::vector<Sample> floor, bars;
    for (int i = -gWarmup / 2; i < reps.zoom; i++) {
        ZoomSample a = TimeClick(ClickIn);
        Drain();
        Sample f = TimeStep(FloorZoom, i);
        Sample r = {0, 0};
        if (z + 1 == 4) {
            r = TimeStep(ReplayBars, i);
            Drain();
        }
        ZoomSample b = TimeClick(ClickOut);
        Drain();
        if (i >= 0) {
            in.push_back(a);
            out.push_back(b);
            floor.push_back(f);
            bars.push_back(r);
        }
    }
    ReleaseDC(gRulerYWnd, gRulerYDC);
    ReleaseDC(gRulerXWnd, gRulerXDC);
    ReleaseDC(gImageWnd, gWindowDC);
    SelectObject(gRulerXMem, oldX);
    SelectObject(gRulerYMem, oldY);
    DeleteDC(gRulerXMem);
    DeleteDC(gRulerYMem);
    DeleteObject(stripX);
    DeleteObject(stripY);
    DeleteImage(pixels);

    if (z + 1 == 4)
        gBarsReplayedAt4 = MedianTotal(bars);
    std::vector<Sample> clicks = Clicks(in);
    ZoomStep step = {z + 1,
                     MedianTotal(clicks),
                     MedianOwn(clicks),
                     MedianOf(in, &ZoomSample::layout),
                     MedianOf(in, &ZoomSample::rulers),
                     MedianOf(in, &ZoomSample::image),
                     MedianTotal(Clicks(out)),
                     MedianTotal(floor),
                     {0, 0},
                     {0, 0}};
    return step;
}

static void MeasureZoomClicks(const Reps &reps)
{
    gRulerYProc =
        (WNDPROC)SetWindowLongPtrA(gRulerYWnd, GWLP_WNDPROC, (LONG_PTR)StampingRulerYProc);
    for (int z = 1; z < MAX_ZOOM; z++)
        gZoomSteps.push_back(MeasureZoomStep(reps, z));
    SetWindowLongPtrA(gRulerYWnd, GWLP_WNDPROC, (LONG_PTR)gRulerYProc);
    for (const ZoomStep &z : gZoomSteps)
        if (z.to == 4)
            AddBreakdown(
                "zoom click 3 -> 4", z.in,
                {{Format("the layout (its scroll bars hidden, shown and ranged alone, replayed "
                         "by the host: %.1f us)",
                         gBarsReplayedAt4),
                  z.layout},
                 {"both rulers rendered and repainted", z.rulers},
                 {"the image window's full repaint, with the host's extraction", z.image}});
}

// At zoom 4, scrolled to the middle: a full repaint and the scroll steps, and where the time of
// both goes.
static void MeasureZoom4(const Reps &reps)
{
    ZoomTo(4);
    int minimum;
    GetScrollRange(gImageWnd, SB_HORZ, &minimum, &gBarMaxH);
    GetScrollRange(gImageWnd, SB_VERT, &minimum, &gBarMaxV);
    gBarPosition = gBarMaxV / 2;
    SendMessageA(gImageWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, gBarMaxH / 2), 0);
    SendMessageA(gImageWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, gBarPosition), 0);
    Drain();
    // The same pixels as the paint takes: (E - C) x pos / max of the magnified image.
    RECT client;
    GetClientRect(gImageWnd, &client);
    SIZE size;
    gTable->GetImageSize(&size);
    int sx = (int)((double)(size.cx - client.right) * (gBarMaxH / 2) / gBarMaxH + 0.5);
    int sy = (int)((double)(size.cy - client.bottom) * gBarPosition / gBarMaxV + 0.5);
    ImageHandle *pixels = VisiblePixels(sx, sy);
    gFloorImage = pixels;
    gWindowDC = GetDC(gImageWnd);

    std::vector<std::vector<Sample>> r =
        RunTogether(reps.repaint, {Repaint, FloorStretch, ReplayRepaint});
    std::string name = Format("full repaint, zoom 4 scrolled (%dx%d region)",
                              (int)pixels->dib->width, (int)pixels->dib->height);
    AddFigure(name, r[0], r[1]);
    AddBreakdown(name, MedianTotal(r[0]),
                 {{"the host's ExtractRegion of the region", MedianTotal(r[0]) - MedianOwn(r[0])},
                  {"the paint's calls replayed by the host", MedianTotal(r[2])}});

    std::vector<std::vector<Sample>> line = RunTogether(
        reps.scroll, {ScrollLineV, FloorStretch, ReplayScrollPos, Repaint, RepaintRulerY});
    SetScrollPos(gImageWnd, SB_VERT, gBarPosition, TRUE);
    AddFigure("scroll, one line step down/up (with repaints)", line[0], line[1]);
    AddBreakdown("scroll, one line step down/up", MedianTotal(line[0]),
                 {{"SetScrollPos with redraw, replayed by the host", MedianTotal(line[2])},
                  {"the image window's full repaint", MedianTotal(line[3])},
                  {"the vertical ruler's repaint", MedianTotal(line[4])}});
    const char *names[3] = {"scroll, one page step down/up (with repaints)",
                            "scroll, one line step right/left (with repaints)",
                            "scroll, one page step right/left (with repaints)"};
    Step steps[3] = {ScrollPageV, ScrollLineH, ScrollPageH};
    for (int k = 0; k < 3; k++) {
        std::vector<std::vector<Sample>> s = RunTogether(reps.scroll, {steps[k], FloorStretch});
        AddFigure(names[k], s[0], s[1]);
    }
    ReleaseDC(gImageWnd, gWindowDC);
    DeleteImage(pixels);
}

// The sizes of the bitmaps each zoom click creates first, the horizontal ruler's and then the
// vertical one's, read from the recorder of the component's calls in a pass of its own.
static void RecordRulerSizes()
{
    ZoomTo(1);
    InstallApiRecorder(gKelvo.module);
    for (ZoomStep &step : gZoomSteps) {
        ClearApiCalls();
        ClickIn();
        std::vector<ApiCall> made = ApiCallsNamed("CreateCompatibleBitmap");
        if (made.size() >= 2 && Zoom() == step.to) {
            step.rulerX.cx = made[0].x;
            step.rulerX.cy = made[0].y;
            step.rulerY.cx = made[1].x;
            step.rulerY.cy = made[1].y;
        }
        Drain();
    }
    RemoveApiRecorder();
    ClearApiCalls();
    ZoomTo(1);
}

// A bitmap compatible with the screen: rows of whole 16-bit words at the screen's depth.
static double BitmapKiB(SIZE s)
{
    return (double)((s.cx * gBitsPerPixel + 15) / 16) * 2 * s.cy / 1024.0;
}

// ---- whole processes

struct ProcessRun {
    bool ok;
    double wallMs;
    double peakMiB; // peak working set
};

// Starts a program next to this one, its output thrown away, and waits for it, watching its
// peak working set.
static ProcessRun RunProgram(const std::string &arguments)
{
    ProcessRun run = {false, 0, 0};
    std::string command = "\"" + ModuleDirectory() + "\\" + arguments;
    size_t space = command.find(' ');
    command.insert(space == std::string::npos ? command.size() : space, "\"");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, NULL);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi;
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    LONGLONG start = Ticks();
    BOOL started = CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL,
                                  ModuleDirectory().c_str(), &si, &pi);
    CloseHandle(nul);
    if (!started)
        return run;
    SIZE_T peak = 0;
    for (;;) {
        DWORD wait = WaitForSingleObject(pi.hProcess, 5);
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
            peak = std::max(peak, counters.PeakWorkingSetSize);
        if (wait != WAIT_TIMEOUT)
            break;
    }
    run.wallMs = Micro(Ticks() - start) / 1000.0;
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.ok = code == 0;
    run.peakMiB = peak / (1024.0 * 1024.0);
    return run;
}

struct ProcessFigure {
    std::string name;
    int runs;
    double wallMs, peakMiB;
    bool ok;
};
static std::vector<ProcessFigure> gProcessFigures;

static void MeasureProgram(const std::string &name, const std::string &arguments, int runs)
{
    std::vector<double> wall, peak;
    bool ok = true;
    for (int i = 0; i < runs; i++) {
        ProcessRun run = RunProgram(arguments);
        ok = ok && run.ok;
        wall.push_back(run.wallMs);
        peak.push_back(run.peakMiB);
    }
    gProcessFigures.push_back({name, runs, Median(wall), Median(peak), ok});
}

static bool DemoExists()
{
    return GetFileAttributesA((ModuleDirectory() + "\\kelvo_demo.exe").c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

// ---- the report

static void PrintTables(bool quick)
{
    printf("| figure | reps | median us | component's own us | floor us | ratio | own ratio |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Figure &f : gFigures)
        printf("| %s | %d | %.1f | %.1f | %.1f | %.1f | %.1f |\n", f.name.c_str(), f.reps, f.total,
               f.own, f.floor, f.floor > 0 ? f.total / f.floor : 0,
               f.floor > 0 ? f.own / f.floor : 0);

    printf("\n| zoom click | median ms | own ms | layout ms | rulers ms | image ms | floor ms | "
           "ratio | back out ms | ruler bitmaps | ruler memory KiB |\n");
    printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|\n");
    for (const ZoomStep &z : gZoomSteps)
        printf("| %d -> %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f | %.0f | %.2f | %ldx%ld + "
               "%ldx%ld | %.0f |\n",
               z.to - 1, z.to, z.in / 1000, z.inOwn / 1000, z.layout / 1000, z.rulers / 1000,
               z.image / 1000, z.floor / 1000, z.floor > 0 ? z.in / z.floor : 0, z.out / 1000,
               z.rulerX.cx, z.rulerX.cy, z.rulerY.cx, z.rulerY.cy,
               BitmapKiB(z.rulerX) + BitmapKiB(z.rulerY));

    printf("\n| where the time goes | median us | share |\n");
    printf("|---|---:|---:|\n");
    for (const Breakdown &b : gBreakdowns) {
        printf("| **%s** | %.1f | 100%% |\n", b.figure.c_str(), b.total);
        double rest = b.total;
        for (const Part &part : b.parts) {
            printf("| - %s | %.1f | %.0f%% |\n", part.name.c_str(), part.us,
                   b.total > 0 ? 100 * part.us / b.total : 0);
            rest -= part.us;
        }
        if (rest > -0.05 && rest < 0.05)
            rest = 0;
        printf("| - remainder: the component's own work, and what no part above covers | %.1f | "
               "%.0f%% |\n",
               rest, b.total > 0 ? 100 * rest / b.total : 0);
    }

    printf("\n| whole process | runs | wall ms | peak working set MiB | exit |\n");
    printf("|---|---:|---:|---:|---|\n");
    if (quick)
        printf("| (not run with --quick) | 0 | 0 | 0 | - |\n");
    for (const ProcessFigure &p : gProcessFigures)
        printf("| %s | %d | %.0f | %.1f | %s |\n", p.name.c_str(), p.runs, p.wallMs, p.peakMiB,
               p.ok ? "0" : "failed");
    printf("\nfigures measured: %d, zoom steps: %d, breakdowns: %d\n", (int)gFigures.size(),
           (int)gZoomSteps.size(), (int)gBreakdowns.size());
    fflush(stdout);
}

static bool WriteZoomData(const char *path)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return false;
    fprintf(f, "# zoom\tclick_ms\tclick_own_ms\tlayout_ms\trulers_ms\timage_ms\tfloor_ms\t"
               "back_out_ms\truler_kib\n");
    for (const ZoomStep &z : gZoomSteps)
        fprintf(f, "%d\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.4f\t%.3f\t%.0f\n", z.to, z.in / 1000,
                z.inOwn / 1000, z.layout / 1000, z.rulers / 1000, z.image / 1000, z.floor / 1000,
                z.out / 1000, BitmapKiB(z.rulerX) + BitmapKiB(z.rulerY));
    fclose(f);
    return true;
}

int main(int argc, char **argv)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    gFrequency = frequency.QuadPart;
    bool quick = false;
    const char *dataPath = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--idle") == 0)
            return 0;
        if (strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataPath = argv[++i];
        else {
            fprintf(stderr, "usage: kelvo_bench [--quick] [--data FILE]\n");
            return 2;
        }
    }
    Reps reps = quick ? Reps{5, 6, 20, 10, 1} : Reps{200, 200, 1000, 300, 25};
    gWarmup = quick ? 2 : 4;
    if (!OpenDialog())
        return 2;
    HDC screen = GetDC(NULL);
    gBitsPerPixel = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    printf("Kelvo Preview benchmark%s: image window 800x600, rulers 800x36 and 36x600, "
           "document 8.5x11 in, preview %dx%d 24-bit at zoom 1; screen %dx%d at %d bits; "
           "QueryPerformanceCounter at %lld Hz\n\n",
           quick ? " (--quick: few repetitions, figures are rough)" : "", (int)gPage->dib->width,
           (int)gPage->dib->height, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES),
           gBitsPerPixel, (long long)gFrequency);
    ReleaseDC(NULL, screen);
    fflush(stdout);

    MeasureRepaintZoom1(reps);
    MeasureAnts(reps, 1, 50, 50, 150, 150);
    MeasureDrag(reps);
    MeasureZoomClicks(reps);
    RecordRulerSizes();
    ZoomTo(2);
    MeasureAnts(reps, 2, 20, 20, 720, 520);
    MeasureZoom4(reps);
    CloseDialog();

    if (!quick) {
        if (DemoExists())
            MeasureProgram("kelvo_demo.exe --tour (its screenshots into bench_tour)",
                           "kelvo_demo.exe --tour bench_tour", 3);
        else
            printf("kelvo_demo.exe is not built: no whole-process figures\n");
        MeasureProgram("floor: kelvo_bench.exe --idle", "kelvo_bench.exe --idle", 3);
    }
    PrintTables(quick);
    if (dataPath && !WriteZoomData(dataPath)) {
        fprintf(stderr, "cannot write %s\n", dataPath);
        return 1;
    }
    return 0;
}
