// What the benchmark's files share: the host's dialog and what the user does in it (host.cpp),
// the clock and the records of the figures (measuring.cpp), the floors and the platform calls
// replayed without the component (floors.cpp), and the figures themselves (figures.cpp).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kelvo_host.h"

const int MAX_ZOOM = 16;

// The host and its dialog.
extern FunctionTable *gTable;
extern KelvoLibrary gKelvo;
extern HWND gImageWnd, gRulerXWnd, gRulerYWnd;
extern ImageHandle *gPage;     // the zoom-1 preview, with its pixels
extern LONGLONG gHostTicks;    // time spent in the host's callbacks, not the component's
extern LONGLONG gZoomNotified; // when the last zoom notification came
ImageHandle *NewImage(int width, int height, size_t pixelBytes);
void DeleteImage(ImageHandle *image);
// Region of source into out, as the host's image service renders it.
void RenderRegion(const ImageHandle *source, const RECT *region, DibImage *out);
// The preview the host gives the component at that image size.
ImageHandle *PreviewOfSize(SIZE size);

bool OpenDialog();
void CloseDialog();
int Zoom();
LPARAM Point(int x, int y);
void ClickIn();
void ClickOut();
void ZoomTo(int zoom);
void SetFramePixels(int zoom, int l, int t, int r, int b);
RECT FrameOnScreen();

// What the user does, one step a call; i counts the rounds, so that steps can alternate.
extern int gDragX, gDragY; // where DragMove moves the pressed mouse, give or take a pixel
void Repaint(int i);
void DragMove(int i);
extern HCURSOR gDragCursor; // the cursor the component shows while the frame is dragged
void ReplayDragMove(int i);
void AntsTick(int i);
void ScrollLineV(int i);
void ScrollPageV(int i);
void ScrollLineH(int i);
void ScrollPageH(int i);
void RepaintRulerY(int i);

// Measuring: the clock, the rounds and the records the report prints.
extern int gWarmup;
extern LONGLONG gFrequency;
LONGLONG Ticks();
double Micro(LONGLONG ticks);

struct Sample {
    double total; // microseconds
    double own;   // the same less the time in the host's callbacks
};

typedef void (*Step)(int i);

Sample TimeStep(Step step, int i);
std::vector<std::vector<Sample>> RunTogether(int reps, const std::vector<Step> &steps);
double Median(std::vector<double> v);
double MedianTotal(const std::vector<Sample> &s);
double MedianOwn(const std::vector<Sample> &s);

struct Figure {
    std::string name;
    double total;
    double own;
    double floor;
    int reps;
};
extern std::vector<Figure> gFigures;
void AddFigure(const std::string &name, const std::vector<Sample> &s,
               const std::vector<Sample> &floor);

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
extern std::vector<Breakdown> gBreakdowns;
void AddBreakdown(const std::string &figure, double total, const std::vector<Part> &parts);

std::string Format(const char *format, ...);

// The floors, and the platform calls replayed by the host; the figures set their inputs.
extern HDC gWindowDC; // the image window's, taken before the rounds
extern ImageHandle *gFloorImage;
extern RECT gBand;
extern HPEN gOuterPen, gInnerPen;
extern RECT gAnts;
extern HDC gAntsMemDC;   // the floor's memory context
extern DWORD *gAntsBits; // its 32-bit top-down DIB section, of the frame's size
extern HDC gRulerXDC, gRulerYDC, gRulerXMem, gRulerYMem;
extern SIZE gRulerXSize, gRulerYSize;
extern int gBarPosition, gBarMaxH, gBarMaxV;

void FloorStretch(int i);
void FloorBand(int i);
void FloorAnts(int i);
void FloorZoom(int i);
ImageHandle *VisiblePixels(int sx, int sy);
HGDIOBJ MakeStrip(HDC *mem, HBITMAP *bitmap, HWND window, SIZE *size);
void ReplayRepaint(int i);
void ReplayAnts(int i);
void ReplayScrollPos(int i);
void ReplayBars(int i);

// The figures.
struct Reps {
    int repaint, scroll, moves, ticks, zoom;
};

struct ZoomStep {
    int to;
    double in, inOwn, layout, rulers, image, out, floor; // medians, microseconds
    SIZE rulerX, rulerY;                                 // the two ruler bitmaps at `to`
};
extern std::vector<ZoomStep> gZoomSteps;

void MeasureRepaintZoom1(const Reps &reps);
void MeasureAnts(const Reps &reps, int zoom, int l, int t, int r, int b);
void MeasureDrag(const Reps &reps);
void MeasureZoomClicks(const Reps &reps);
void MeasureZoom4(const Reps &reps);
void RecordRulerSizes();
