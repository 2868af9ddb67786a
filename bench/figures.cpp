// The benchmark's figures: repaints, ants ticks, a frame drag, zoom clicks with the rulers'
// bitmaps, and scroll steps at zoom 4, each run together with its floor.
#include "bench.h"
#include "kelvo_recording.h"

// Each figure puts the image window into a known state, fills the globals its steps read (window
// DCs, floor image, pens, scroll ranges), runs the steps, then files medians through AddFigure and
// AddBreakdown. Steps take only an int, so those globals must be set before the rounds and
// released after them. Most figures hand their steps to RunTogether; zoom clicks are timed here
// because each is split at two stamps. MeasureZoomClicks collects its results in gZoomSteps, which
// RecordRulerSizes then completes, so it must run first.
void MeasureRepaintZoom1(const Reps &reps)
{
    gFloorImage = gPage;
    // Held across all rounds, so that FloorStretch is timed without a GetDC of its own.
    gWindowDC = GetDC(gImageWnd);
    // One vector of samples per step, in the order of the list: r[0] the component, r[1] the
    // floor, r[2] the replay.
    std::vector<std::vector<Sample>> r =
        RunTogether(reps.repaint, {Repaint, FloorStretch, ReplayRepaint});
    ReleaseDC(gImageWnd, gWindowDC);
    // The floor and the replay drew over the window; this lets the component paint it again.
    Repaint(0);
    std::string name = Format("full repaint, zoom 1 (%dx%d preview in 800x600)",
                              (int)gPage->dib->width, (int)gPage->dib->height);
    AddFigure(name, r[0], r[1]);
    AddBreakdown(name, MedianTotal(r[0]),
                 {{"the paint's calls replayed by the host (BeginPaint, memory bitmap 800x600, "
                   "fill, StretchDIBits, BitBlt, EndPaint)",
                   MedianTotal(r[2])}});
}

// Times one tick over the frame's outline. gAnts must be set before the steps run, because its
// width is also the row stride PutIntoBitmap uses.
void MeasureAnts(const Reps &reps, int zoom, int l, int t, int r, int b)
{
    SetFramePixels(zoom, l, t, r, b);
    gAnts = FrameOnScreen();
    int w = gAnts.right - gAnts.left, h = gAnts.bottom - gAnts.top;
    BITMAPINFO info = {};
    // Top-down, so row 0 is the top edge, as in WalkAnts; at 32 bits a row is exactly w DWORDs,
    // with no padding.
    info.bmiHeader = TopDownDibHeader(w, h, 32);
    void *bits = NULL;
    HBITMAP section = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    gAntsBits = (DWORD *)bits;
    gAntsMemDC = CreateCompatibleDC(NULL);
    HGDIOBJ oldBitmap = SelectObject(gAntsMemDC, section);
    std::vector<std::vector<Sample>> s = RunTogether(reps.ticks, {AntsTick, FloorAnts, ReplayAnts});
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(gAntsMemDC, oldBitmap);
    DeleteDC(gAntsMemDC);
    DeleteObject(section);

    std::string name = Format("ants tick, frame %dx%d (zoom %d)", w, h, zoom);
    AddFigure(name, s[0], s[1]);
    // The walk's four legs are w, h, w - 1 and h - 1 pixels long, hence 2 * (w + h) - 2 calls:
    // 1198 for a 300x300 frame.
    AddBreakdown(
        name, MedianTotal(s[0]),
        {{Format("GetDC, %d SetPixel calls, ReleaseDC, replayed by the host", 2 * (w + h) - 2),
          MedianTotal(s[2])}});
}

void MeasureDrag(const Reps &reps)
{
    SetFramePixels(1, 100, 100, 400, 400);
    RECT frame = FrameOnScreen();
    int y = (frame.top + frame.bottom) / 2;
    // Pressed halfway down the frame's right edge. SendMessage returns after the window has
    // handled the press, so the cursor read next is the one in force during the drag.
    SendMessageA(gImageWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(frame.right, y));
    gDragCursor = GetCursor();
    // The band is the frame with its right edge pulled 50 pixels left: an edge at 400 gives 350.
    // FloorBand and ReplayDragMove both draw this band.
    gDragX = frame.right - 50;
    gDragY = y;
    gBand = frame;
    gBand.right = gDragX;
    // Made once for the floor, outside its timing; the replay makes and deletes its own pens for
    // every outline.
    gOuterPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 255));
    gInnerPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    std::vector<std::vector<Sample>> s =
        RunTogether(reps.moves, {DragMove, FloorBand, ReplayDragMove});
    DeleteObject(gOuterPen);
    DeleteObject(gInnerPen);
    SendMessageA(gImageWnd, WM_LBUTTONUP, 0, Point(gDragX, gDragY));
    PumpMessages();
    std::string name = Format("frame drag, one mouse move (band %dx%d)",
                              (int)(gBand.right - gBand.left), (int)(gBand.bottom - gBand.top));
    AddFigure(name, s[0], s[1]);
    AddBreakdown(name, MedianTotal(s[0]),
                 {{"SetCursor and the band erased and drawn again (GetClientRect, GetDC, SetROP2, "
                   "two pens made, outlined and deleted, ReleaseDC, twice), replayed by the host",
                   MedianTotal(s[2])}});
}

// A zoom click in three stages, told apart by when the host hears of the new zoom (the end of
// the layout) and when the vertical ruler, repainted last of the two, has painted.
struct ZoomSample {
    // total is the whole click; own leaves out the ticks spent in the host.
    Sample click;
    double layout, rulers, image; // microseconds
};

std::vector<ZoomStep> gZoomSteps;
static double gBarsReplayedAt4; // the scroll bars' part of the layout, replayed, at zoom 4
static WNDPROC gRulerYProc;
static LONGLONG gRulerYPainted;

// Forwards every message and stamps the time after WM_PAINT returns, so the ruler's painting
// counts as rulers and not as image.
static LRESULT CALLBACK StampingRulerYProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcA(gRulerYProc, window, message, wParam, lParam);
    if (message == WM_PAINT)
        gRulerYPainted = Ticks();
    return result;
}

// Both stamps must be written during the click itself; otherwise the stages would be computed from
// an earlier click's values.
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
    // The three stages share their end points and so add up to the total: with a start at 0, the
    // notice at 40, the ruler at 100 and the end at 250, they are 40, 60 and 150.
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
    // The target zoom is visited first, because the visible pixels, the rulers' client sizes and
    // the scroll ranges must be those that hold after the click in.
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
    // Negative rounds are warm-up and are not stored: with gWarmup at 10, i starts at -5 and five
    // rounds are dropped.
    for (int i = -gWarmup / 2; i < reps.zoom; i++) {
        ZoomSample a = TimeClick(ClickIn);
        PumpMessages();
        Sample f = TimeStep(FloorZoom, i);
        // Stays zero unless the target is zoom 4, the one step whose bars are used.
        Sample r = {0, 0};
        if (z + 1 == 4) {
            r = TimeStep(ReplayBars, i);
            PumpMessages();
        }
        // Brings the window back to z, where the next round's click in must start.
        ZoomSample b = TimeClick(ClickOut);
        PumpMessages();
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
    // Filled by position, so the order must match ZoomStep's members. The two zero sizes are for
    // RecordRulerSizes to fill.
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

void MeasureZoomClicks(const Reps &reps)
{
    // The stamping procedure stays in place for all steps and is taken out before the results are
    // reported.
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
void MeasureZoom4(const Reps &reps)
{
    ZoomTo(4);
    int minimum;
    GetScrollRange(gImageWnd, SB_HORZ, &minimum, &gBarMaxH);
    GetScrollRange(gImageWnd, SB_VERT, &minimum, &gBarMaxV);
    // Also the base of ReplayScrollPos, which moves the bar to 10 or 11 beyond it.
    gBarPosition = gBarMaxV / 2;
    int positionH = gBarMaxH / 2;
    SendMessageA(gImageWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, positionH), 0);
    SendMessageA(gImageWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, gBarPosition), 0);
    PumpMessages();
    // The same pixels as the paint takes: (E - C) x pos / max of the magnified image.
    RECT client;
    GetClientRect(gImageWnd, &client);
    SIZE size;
    gTable->GetImageSize(&size);
    // Rounded to the nearest pixel: a 3200 wide image in an 800 wide client at position 50 of 100
    // gives 2400 * 0.5 = 1200. Both range maxima must be above zero here.
    int sx = (int)((double)(size.cx - client.right) * positionH / gBarMaxH + 0.5);
    int sy = (int)((double)(size.cy - client.bottom) * gBarPosition / gBarMaxV + 0.5);
    ImageHandle *pixels = VisiblePixels(sx, sy);
    gFloorImage = pixels;
    gWindowDC = GetDC(gImageWnd);

    std::vector<std::vector<Sample>> r =
        RunTogether(reps.repaint, {Repaint, FloorStretch, ReplayRepaint});
    std::string name = Format("full repaint, zoom 4 scrolled (%dx%d region)",
                              (int)pixels->dib->width, (int)pixels->dib->height);
    AddFigure(name, r[0], r[1]);
    // Total less own is the time spent in the host during the component's repaint.
    AddBreakdown(name, MedianTotal(r[0]),
                 {{"the host's ExtractRegion of the region", MedianTotal(r[0]) - MedianOwn(r[0])},
                  {"the paint's calls replayed by the host", MedianTotal(r[2])}});

    // Only line[0] and line[1] make the figure; the other three steps time parts of the same
    // scroll step for the breakdown.
    std::vector<std::vector<Sample>> line = RunTogether(
        reps.scroll, {ScrollLineV, FloorStretch, ReplayScrollPos, Repaint, RepaintRulerY});
    // Undoes the offset that the last ReplayScrollPos left on the bar.
    SetScrollPos(gImageWnd, SB_VERT, gBarPosition, TRUE);
    AddFigure("scroll, one line step down/up (with repaints)", line[0], line[1]);
    AddBreakdown("scroll, one line step down/up", MedianTotal(line[0]),
                 {{"SetScrollPos with redraw, replayed by the host", MedianTotal(line[2])},
                  {"the image window's full repaint", MedianTotal(line[3])},
                  {"the vertical ruler's repaint", MedianTotal(line[4])}});
    const char *names[3] = {"scroll, one page step down/up (with repaints)",
                            "scroll, one line step right/left (with repaints)",
                            "scroll, one page step right/left (with repaints)"};
    // Paired by index with names, so both arrays must keep the same order. The floor image and
    // window DC set above still serve these steps.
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
void RecordRulerSizes()
{
    // Starting at zoom 1, each click in goes up one zoom, in the order in which gZoomSteps was
    // filled.
    ZoomTo(1);
    InstallApiRecorder(gKelvo.module);
    for (ZoomStep &step : gZoomSteps) {
        // Emptied before each click, so that made[0] and made[1] belong to this click alone.
        ClearApiCalls();
        ClickIn();
        std::vector<ApiCall> made = ApiCallsNamed("CreateCompatibleBitmap");
        // With fewer than two bitmaps, or a zoom other than the step's target, the sizes stay
        // zero.
        if (made.size() >= 2 && Zoom() == step.to) {
            step.rulerX.cx = made[0].x;
            step.rulerX.cy = made[0].y;
            step.rulerY.cx = made[1].x;
            step.rulerY.cy = made[1].y;
        }
        PumpMessages();
    }
    RemoveApiRecorder();
    ClearApiCalls();
    ZoomTo(1);
}
