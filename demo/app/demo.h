// The demo host: a scanning dialog around the preview component, the pictures a scanner host
// hands it, screenshots through the system's image encoder, and a scripted tour that drives the
// dialog as a user would for machines without a person at the screen.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kelvo_host.h"
#include "resource.h"

// Exit codes of kelvo_demo.exe.
enum {
    EXIT_DEMO_OK = 0,
    EXIT_CHECKS_FAILED = 1,
    EXIT_USAGE = 2,
    EXIT_NO_FILE = 3,
    EXIT_BAD_BITMAP = 4,
    EXIT_NO_COMPONENT = 5,
    EXIT_TOUR_FAILED = 6,
};

enum PageKind { PAGE_LETTER, PAGE_A4, PAGE_PHOTO, PAGE_BITMAP };

// Resolutions offered for the scan-pixel ruler unit.
extern const DWORD DPI_CHOICES[];
extern const int DPI_CHOICE_COUNT;

// One notification as the host received it.
struct Received {
    int code;
    bool hasFrame;
    RECT frame;
    SIZE imageSize; // GetImageSize right after the notification was handled
};

struct Demo {
    FunctionTable *table;
    HWND dialog;
    HWND imageWnd, rulerXWnd, rulerYWnd;
    HCURSOR zoomCursor;
    DWORD flags; // the host's copy of the mode flags, PF_DISABLED included
    DWORD unitDpi;
    PageKind page;
    LONG docWidth, docHeight;
    RECT frame;     // as last reported by the component or set by the host
    RECT liveFrame; // during a drag: the frame the last PN_FRAME_SIZING/MOVING reported
    bool dragging;
    ImageHandle *preview, *overlay;
    bool previewStale;      // zoom or document changed: the preview must be made again
    int outstandingRegions; // regions the component took from the image service, not yet given back
    std::vector<Received> received;
    FILE *log; // the tour's log of notifications, or null
};
extern Demo gDemo;

// ---- the dialog (dialog.cpp)
// Creates the dialog (at the screen's origin, or where the system puts it) and lays the
// component over its placeholders; false if Create failed.
bool OpenDemoDialog(bool atOrigin);
void CloseDemoDialog();
int CurrentZoom();
// The fit scale, image-window pixels per document inch at zoom 1, as the host works it out.
double FitPixelsPerInch();
extern const COLORREF DEMO_BACK_COLOR;
void UpdateStatus();
// Hands the component a preview and an overlay for the document and frame as they stand.
void RefreshImages();
std::string StatusText();
const char *NotificationName(int code);
// Frame and document size of a page, in document units.
SIZE PageSize(PageKind page);
RECT PageDefaultFrame(PageKind page);
// The image window's scroll positions, 0 along an axis without a bar.
POINT ScrollPosition();

// The Document list: the scanner's bed while a scanner is open (bed not null), else the user's
// bitmap or the test pages to choose from.
void ShowDocumentChoices(const SIZE *bed);

// ---- the layout in dialog units (layout.cpp)
// Reads back where the dialog manager placed the template's controls, as dialog units.
void RecordLayout(HWND dialog);
void ForgetLayout();
// The controls placed again at the base units of the template's font at dpi, in that font, and
// the dialog moved to the rectangle suggested.
void LayOutAtDpi(HWND dialog, int dpi, const RECT *suggested);
int LayoutDpi();
// The dialog's client area grown down to bottomUnits, and kept so at another resolution.
void GrowDialogTo(HWND dialog, int bottomUnits);
// The base units of a font by the dialog manager's rule: half the rounded-up average width of
// the letters, and the font's height.
SIZE FontBaseUnits(HWND dialog, HFONT font);

// ---- pictures (pictures.cpp)
// Loads the BMP a user gave; returns an exit code and a message for the user when it fails.
int LoadSourceBitmap(const char *path, std::string *message);
void FreeSourceBitmap();
SIZE SourceBitmapSize();
// The document a bitmap covers, from its recorded resolution (100 dpi when it records none).
SIZE SourceDocumentSize();
int SourceBitmapDpi();
ImageHandle *MakePreview(PageKind page, LONG docWidth, LONG docHeight, int width, int height);
// The frame's area of the preview, brightened, as a scan preview of the selected area shows it.
ImageHandle *MakeOverlay(const ImageHandle *preview, const RECT &frame);
COLORREF Brighten(COLORREF c);
ImageService *DemoImageService();
HCURSOR CreateZoomCursor();

// ---- screenshots (scripted/screenshot.cpp)
struct Picture {
    int width, height;
    std::vector<BYTE> bgr; // rows top-down, 3 bytes a pixel, no padding
    COLORREF At(int x, int y) const
    {
        const BYTE *p = &bgr[((size_t)y * width + x) * 3];
        return RGB(p[2], p[1], p[0]);
    }
};
bool CaptureClient(HWND window, Picture *out);
bool SavePng(const Picture &picture, const std::string &path, std::string *error);
bool LoadPng(const std::string &path, Picture *out, std::string *error);

// ---- driving the dialog from a script (scripted/driving.cpp)
// A check of a scripted run: counted, and reported as the run says (printed unless it says
// otherwise).
void Expect(bool ok, const char *format, ...);
void SetCheckReport(void (*report)(bool ok, const char *text));
int ChecksPassed();
int ChecksFailed();
// Dispatches what is pending; Settle does it over a few passes, for what the first dispatch posts,
// and paints what is left to paint.
void Pump();
void Settle();
// Mouse messages to the image window, client coordinates; a drag is a press, moves in even steps
// and a release.
void Mouse(UINT message, int x, int y, WPARAM keys);
void Drag(POINT from, POINT to, int moves);
void Click(int id);
// The combo box's item chosen as a user would: selected, and the dialog told of the change.
void ChooseItem(int id, int index);

// ---- the scripted tour (scripted/tour.cpp)
int RunTour(const std::string &outDir, bool check);
