// The demo's scanning dialog: the component's three placeholders, the controls a scanning dialog
// has (tool, ruler unit, document, hide, freeze, enable, whole document) and a status line; and
// the host's side of the contract: images at the size the component asks for, notifications.
#include <cmath>

#include "demo.h"
#include "scanner/scanner.h"

#include <commctrl.h>
#include <windowsx.h>

#ifndef WM_MOUSEHWHEEL
#define WM_MOUSEHWHEEL 0x020E
#endif

Demo gDemo;

const DWORD DPI_CHOICES[] = {75, 100, 150, 200, 300, 600, 1200};
const int DPI_CHOICE_COUNT = sizeof DPI_CHOICES / sizeof DPI_CHOICES[0];

static_assert(IDC_RULER_X == RULER_X_ID && IDC_RULER_Y == RULER_Y_ID && IDC_IMAGE == IMAGE_ID,
              "the template's placeholders have the host library's ids");

// Wheel turns not yet worth a notch, down and across.
static int gWheelRest[2];
const COLORREF DEMO_BACK_COLOR = RGB(104, 108, 116);
static const DWORD INITIAL_DPI = 300;
static const WORD MAX_ZOOM = 8;
// What the Document list shows: the bed it names, 0 x 0 for the pages or the bitmap.
static bool gDocumentListFilled;
static SIZE gDocumentListBed;

static const char *const PAGE_NAMES[] = {"Letter, 8.5 x 11 in", "A4, 210 x 297 mm",
                                         "Photo, 6 x 4 in"};

const char *NotificationName(int code)
{
    switch (code) {
    case PN_FRAME_SET: return "PN_FRAME_SET";
    case PN_FRAME_SIZING: return "PN_FRAME_SIZING";
    case PN_ZOOM_CHANGED: return "PN_ZOOM_CHANGED";
    case PN_FRAME_MOVED: return "PN_FRAME_MOVED";
    case PN_FRAME_MOVING: return "PN_FRAME_MOVING";
    default: return "unknown";
    }
}

// ---- images

// Makes the preview again when the zoom or the document changed, and always the overlay for the
// frame as it stands, then hands both over; the old images go only once they are replaced.
void RefreshImages()
{
    SIZE size;
    gDemo.table->GetImageSize(&size);
    ImageHandle *oldPreview = NULL, *oldOverlay = gDemo.overlay;
    if (gDemo.previewStale || !gDemo.preview || gDemo.preview->dib->width != size.cx ||
        gDemo.preview->dib->height != size.cy) {
        oldPreview = gDemo.preview;
        gDemo.preview = ScannerPreviewImage(size.cx, size.cy);
        if (!gDemo.preview)
            gDemo.preview =
                MakePreview(gDemo.page, gDemo.docWidth, gDemo.docHeight, size.cx, size.cy);
    }
    RECT frame;
    gDemo.table->GetFrameRect(&frame);
    gDemo.overlay = MakeOverlay(gDemo.preview, frame);
    gDemo.table->SetImages(gDemo.preview, gDemo.overlay);
    FreeImage(oldPreview);
    FreeImage(oldOverlay);
    gDemo.previewStale = false;
}

// ---- notifications

static void LogReceived(const Received &r)
{
    if (!gDemo.log)
        return;
    if (r.hasFrame)
        fprintf(gDemo.log, "notification %d %s frame %ld %ld %ld %ld image %ld %ld\n", r.code,
                NotificationName(r.code), r.frame.left, r.frame.top, r.frame.right, r.frame.bottom,
                r.imageSize.cx, r.imageSize.cy);
    else
        fprintf(gDemo.log, "notification %d %s frame null image %ld %ld\n", r.code,
                NotificationName(r.code), r.imageSize.cx, r.imageSize.cy);
    fflush(gDemo.log);
}

static int KELVO_CALL OnNotify(int code, const RECT *frame, void *)
{
    switch (code) {
    case PN_FRAME_SIZING:
    case PN_FRAME_MOVING:
        gDemo.liveFrame = *frame;
        gDemo.dragging = true;
        break;
    case PN_FRAME_SET:
    case PN_FRAME_MOVED:
        gDemo.frame = *frame;
        gDemo.dragging = false;
        RefreshImages();
        break;
    case PN_ZOOM_CHANGED:
        gDemo.previewStale = true;
        RefreshImages();
        break;
    }
    Received r = {code, frame != NULL, {0, 0, 0, 0}, {0, 0}};
    if (frame)
        r.frame = *frame;
    gDemo.table->GetImageSize(&r.imageSize);
    gDemo.received.push_back(r);
    LogReceived(r);
    UpdateStatus();
    return 0;
}

// ---- status line

double FitPixelsPerInch()
{
    RECT w;
    GetWindowRect(gDemo.imageWnd, &w);
    double inW = gDemo.docWidth / 9600.0, inH = gDemo.docHeight / 9600.0;
    double sx = (w.right - w.left) / inW, sy = (w.bottom - w.top) / inH;
    return sy < sx ? sy : sx;
}

int CurrentZoom()
{
    // The component does not report its zoom; the image size over the fitted size tells it.
    double inW = gDemo.docWidth / 9600.0, inH = gDemo.docHeight / 9600.0;
    double scale = FitPixelsPerInch();
    double fitted = inW >= inH ? inW * scale : inH * scale;
    SIZE size;
    gDemo.table->GetImageSize(&size);
    double shown = inW >= inH ? size.cx : size.cy;
    return (int)floor(shown / floor(fitted + 0.5) + 0.5);
}

static std::string FrameInUnit(const RECT &f)
{
    char text[160];
    switch (gDemo.flags & PF_UNIT_MASK) {
    case PF_UNIT_CM: {
        double k = 2.54 / 9600.0;
        snprintf(text, sizeof text, "%.2f, %.2f to %.2f, %.2f cm, %.2f x %.2f cm", f.left * k,
                 f.top * k, f.right * k, f.bottom * k, (f.right - f.left) * k,
                 (f.bottom - f.top) * k);
        break;
    }
    case PF_UNIT_PIXEL: {
        int d = (int)gDemo.unitDpi;
        snprintf(text, sizeof text, "%d, %d to %d, %d px, %d x %d px at %d dpi",
                 MulDiv(f.left, d, 9600), MulDiv(f.top, d, 9600), MulDiv(f.right, d, 9600),
                 MulDiv(f.bottom, d, 9600), MulDiv(f.right - f.left, d, 9600),
                 MulDiv(f.bottom - f.top, d, 9600), d);
        break;
    }
    default: {
        double k = 1.0 / 9600.0;
        snprintf(text, sizeof text, "%.2f, %.2f to %.2f, %.2f in, %.2f x %.2f in", f.left * k,
                 f.top * k, f.right * k, f.bottom * k, (f.right - f.left) * k,
                 (f.bottom - f.top) * k);
        break;
    }
    }
    return text;
}

static std::string FrameLine()
{
    const RECT &f = gDemo.dragging ? gDemo.liveFrame : gDemo.frame;
    char text[128];
    snprintf(text, sizeof text, "%s %ld, %ld to %ld, %ld (1/9600 in)  =  ",
             gDemo.dragging ? "Frame, dragged:" : "Frame:", f.left, f.top, f.right, f.bottom);
    return text + FrameInUnit(f);
}

static std::string ViewLine()
{
    SIZE size;
    gDemo.table->GetImageSize(&size);
    char text[256];
    int n = snprintf(text, sizeof text,
                     "Zoom %dx, image %ld x %ld px     Last notification: ", CurrentZoom(), size.cx,
                     size.cy);
    if (gDemo.received.empty()) {
        snprintf(text + n, sizeof text - n, "none yet");
    } else {
        const Received &r = gDemo.received.back();
        if (r.hasFrame)
            snprintf(text + n, sizeof text - n, "%s (%ld, %ld, %ld, %ld), %u received",
                     NotificationName(r.code), r.frame.left, r.frame.top, r.frame.right,
                     r.frame.bottom, (unsigned)gDemo.received.size());
        else
            snprintf(text + n, sizeof text - n, "%s, %u received", NotificationName(r.code),
                     (unsigned)gDemo.received.size());
    }
    return text;
}

std::string StatusText() { return FrameLine() + "\n" + ViewLine(); }

void UpdateStatus()
{
    SetWindowTextA(GetDlgItem(gDemo.dialog, ID_STATUS_FRAME), FrameLine().c_str());
    SetWindowTextA(GetDlgItem(gDemo.dialog, ID_STATUS_VIEW), ViewLine().c_str());
}

// ---- the wheel

// A notch moves the preview a tenth of its visible part along the bar, within the range.
static void ScrollPreviewBy(int bar, int notches)
{
    LONG style = GetWindowLongA(gDemo.imageWnd, GWL_STYLE);
    if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        return;
    int low = 0, max = 0;
    GetScrollRange(gDemo.imageWnd, bar, &low, &max);
    RECT client;
    GetClientRect(gDemo.imageWnd, &client);
    int visible = bar == SB_HORZ ? client.right : client.bottom;
    int step = visible / 10 > 1 ? visible / 10 : 1;
    int pos = GetScrollPos(gDemo.imageWnd, bar) + notches * step;
    pos = pos < 0 ? 0 : pos > max ? max : pos;
    SendMessageA(gDemo.imageWnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
}

// The image window leaves the wheel to the default procedure, which hands it to the dialog.
// Over the preview it scrolls: down and up, across with Shift or a tilted wheel.
static void OnWheel(WPARAM wParam, LPARAM lParam, bool tilt)
{
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT preview;
    GetWindowRect(gDemo.imageWnd, &preview);
    if (!PtInRect(&preview, p))
        return;
    bool across = tilt || (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT);
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // A wheel turned away from the user moves up (or left); a tilt to the right, right.
    int &rest = gWheelRest[across];
    rest += tilt ? delta : -delta;
    int notches = rest / WHEEL_DELTA;
    rest -= notches * WHEEL_DELTA;
    if (notches != 0)
        ScrollPreviewBy(across ? SB_HORZ : SB_VERT, notches);
}

// ---- the controls' actions

static bool IsChecked(int id) { return IsDlgButtonChecked(gDemo.dialog, id) == BST_CHECKED; }

static void ApplyFlags(DWORD flags)
{
    gDemo.flags = flags;
    gDemo.table->SetFlags(flags);
}

static void RepaintPreview()
{
    // SetFlags leaves the image window as it is; hiding or showing the frame must show at once.
    InvalidateRect(gDemo.imageWnd, NULL, FALSE);
    UpdateWindow(gDemo.imageWnd);
}

static void ChooseTool(bool zoom)
{
    ApplyFlags((gDemo.flags & ~(PF_FRAME_EDIT | PF_ZOOM_TOOL)) |
               (zoom ? PF_ZOOM_TOOL : PF_FRAME_EDIT));
}

static void ChooseUnit(DWORD unit)
{
    ApplyFlags((gDemo.flags & ~PF_UNIT_MASK) | unit);
    UpdateStatus();
}

static void ChooseDpi(DWORD dpi)
{
    gDemo.unitDpi = dpi;
    gDemo.table->SetUnitDpi(dpi);
    UpdateStatus();
}

static void SetFlagBit(DWORD bit, bool on)
{
    ApplyFlags(on ? gDemo.flags | bit : gDemo.flags & ~bit);
    if (bit == PF_HIDE_FRAME)
        RepaintPreview();
}

static void ChooseEnabled(bool on)
{
    gDemo.table->Enable(on);
    gDemo.flags = on ? gDemo.flags & ~PF_DISABLED : gDemo.flags | PF_DISABLED;
}

static void ChooseDocument(PageKind page)
{
    SIZE size = PageSize(page);
    // After a scanner's bed the same page is a new document again.
    if (page == gDemo.page && size.cx == gDemo.docWidth && size.cy == gDemo.docHeight)
        return;
    gDemo.page = page;
    gDemo.docWidth = size.cx;
    gDemo.docHeight = size.cy;
    // SetDocument clears the images and reports the new frame, where they are made again.
    gDemo.previewStale = true;
    gDemo.table->SetDocument(&size, NULL);
    if (gDemo.previewStale)
        RefreshImages();
    UpdateStatus();
}

void ShowDocumentChoices(const SIZE *bed)
{
    SIZE now = bed ? *bed : SIZE{0, 0};
    if (gDocumentListFilled && now.cx == gDocumentListBed.cx && now.cy == gDocumentListBed.cy)
        return;
    gDocumentListFilled = true;
    gDocumentListBed = now;
    HWND list = GetDlgItem(gDemo.dialog, ID_DOCUMENT);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    char item[96];
    if (bed) {
        snprintf(item, sizeof item, "Scanner bed, %.1f x %.1f mm", bed->cx / 9600.0 * 25.4,
                 bed->cy / 9600.0 * 25.4);
    } else if (gDemo.page == PAGE_BITMAP) {
        SIZE px = SourceBitmapSize();
        snprintf(item, sizeof item, "Bitmap, %ld x %ld px at %d dpi", px.cx, px.cy,
                 SourceBitmapDpi());
    } else {
        for (int i = 0; i <= PAGE_PHOTO; i++)
            SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)PAGE_NAMES[i]);
        SendMessageA(list, CB_SETCURSEL, gDemo.page, 0);
        EnableWindow(list, TRUE);
        return;
    }
    SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)item);
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    EnableWindow(list, FALSE);
}

static void SelectWholeDocument()
{
    RECT whole = {0, 0, gDemo.docWidth, gDemo.docHeight};
    gDemo.table->SetFrame(&whole);
    gDemo.frame = whole;
    RefreshImages();
    UpdateStatus();
}

static int Selection(int id)
{
    return (int)SendDlgItemMessageA(gDemo.dialog, id, CB_GETCURSEL, 0, 0);
}

static void OnCommand(int id, int code)
{
    int selection = id == ID_DPI || id == ID_DOCUMENT ? Selection(id) : -1;
    switch (id) {
    case ID_MODE_FRAME: ChooseTool(false); break;
    case ID_MODE_ZOOM: ChooseTool(true); break;
    case ID_UNIT_INCH: ChooseUnit(PF_UNIT_INCH); break;
    case ID_UNIT_CM: ChooseUnit(PF_UNIT_CM); break;
    case ID_UNIT_PIXEL: ChooseUnit(PF_UNIT_PIXEL); break;
    case ID_DPI:
        if (code == CBN_SELCHANGE && selection >= 0 && selection < DPI_CHOICE_COUNT)
            ChooseDpi(DPI_CHOICES[selection]);
        break;
    case ID_DOCUMENT:
        if (code == CBN_SELCHANGE && selection >= 0 && selection <= PAGE_PHOTO &&
            gDemo.page != PAGE_BITMAP)
            ChooseDocument((PageKind)selection);
        break;
    case ID_HIDE_FRAME: SetFlagBit(PF_HIDE_FRAME, IsChecked(id)); break;
    case ID_FREEZE: SetFlagBit(PF_FROZEN, IsChecked(id)); break;
    case ID_ENABLED: ChooseEnabled(IsChecked(id)); break;
    case ID_WHOLE_DOCUMENT: SelectWholeDocument(); break;
    default: OnScannerCommand(id, code); break;
    }
}

// ---- building the dialog

static void FillDpiList()
{
    for (int i = 0; i < DPI_CHOICE_COUNT; i++) {
        char item[16];
        snprintf(item, sizeof item, "%lu", DPI_CHOICES[i]);
        SendDlgItemMessageA(gDemo.dialog, ID_DPI, CB_ADDSTRING, 0, (LPARAM)item);
        if (DPI_CHOICES[i] == INITIAL_DPI)
            SendDlgItemMessageA(gDemo.dialog, ID_DPI, CB_SETCURSEL, i, 0);
    }
}

// The template has placed the controls; the lists get their items and the buttons their state.
static void InitControls(HWND dialog)
{
    gDemo.dialog = dialog;
    RecordLayout(dialog);
    gDocumentListFilled = false;
    FillDpiList();
    ShowDocumentChoices(NULL);
    CheckRadioButton(dialog, ID_MODE_FRAME, ID_MODE_ZOOM, ID_MODE_FRAME);
    CheckRadioButton(dialog, ID_UNIT_INCH, ID_UNIT_PIXEL, ID_UNIT_INCH);
    CheckDlgButton(dialog, ID_ENABLED, BST_CHECKED);
}

// The component over the placeholders as they now lie, at a zoom, with the frame, flags and
// document the host holds.
static bool CreateComponent(int zoom)
{
    HostSetup s = {};
    s.dialog = gDemo.dialog;
    s.flags = gDemo.flags;
    s.rulerXId = RULER_X_ID;
    s.rulerYId = RULER_Y_ID;
    s.imageId = IMAGE_ID;
    s.imageService = DemoImageService();
    s.maxZoom = MAX_ZOOM;
    s.zoom = (WORD)zoom;
    s.docWidth = gDemo.docWidth;
    s.docHeight = gDemo.docHeight;
    s.frame = gDemo.frame;
    s.notify = OnNotify;
    s.zoomCursor = gDemo.zoomCursor;
    s.backColor = DEMO_BACK_COLOR;
    s.disabledBackColor = GetSysColor(COLOR_BTNFACE);
    s.context = &gDemo;
    s.unitDpi = gDemo.unitDpi;
    if (!gDemo.table->Create(&s))
        return false;
    gDemo.imageWnd = FindWindowExA(gDemo.dialog, NULL, IMAGE_WINDOW_CLASS, NULL);
    gDemo.rulerXWnd = FindWindowExA(gDemo.dialog, NULL, RULER_X_CLASS, NULL);
    gDemo.rulerYWnd = FindWindowExA(gDemo.dialog, NULL, RULER_Y_CLASS, NULL);
    gDemo.previewStale = true;
    RefreshImages();
    UpdateStatus();
    return true;
}

// What of the view outlives the component going and coming back: the zoom, and the part of the
// page in view as a share of the image. The share the last change set is kept while the view
// stays where that change put it, so moving back and forth between monitors does not creep.
struct KeptView {
    int zoom;
    double shareX, shareY;
    POINT set; // the scroll position the share gave
};
static KeptView gKept;

static void KeepView()
{
    int zoom = CurrentZoom();
    POINT scroll = ScrollPosition();
    if (gKept.zoom == zoom && gKept.set.x == scroll.x && gKept.set.y == scroll.y)
        return;
    SIZE image;
    gDemo.table->GetImageSize(&image);
    gKept.zoom = zoom;
    gKept.shareX = image.cx > 0 ? (double)scroll.x / image.cx : 0;
    gKept.shareY = image.cy > 0 ? (double)scroll.y / image.cy : 0;
}

static void RestoreView()
{
    SIZE image;
    gDemo.table->GetImageSize(&image);
    int x = (int)floor(gKept.shareX * image.cx + 0.5),
        y = (int)floor(gKept.shareY * image.cy + 0.5);
    if (x > 0)
        SendMessageA(gDemo.imageWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, x), 0);
    if (y > 0)
        SendMessageA(gDemo.imageWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, y), 0);
    gKept.set = ScrollPosition();
}

// The component places its windows once, over the placeholders as they lie at Create: the
// dialog laid out again at the new resolution, it goes and comes back over the moved
// placeholders, and finds the new resolution itself.
static void OnDialogDpiChanged(int dpi, const RECT *suggested)
{
    KeepView();
    gDemo.table->Destroy(0);
    LayOutAtDpi(gDemo.dialog, dpi, suggested);
    if (CreateComponent(gKept.zoom))
        RestoreView();
}

static void ForwardToPreview(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (gDemo.imageWnd)
        SendMessageA(gDemo.imageWnd, message, wParam, lParam);
}

static INT_PTR CALLBACK DemoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitControls(window); return TRUE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_MOUSEWHEEL: OnWheel(wParam, lParam, false); return TRUE;
    case WM_MOUSEHWHEEL: OnWheel(wParam, lParam, true); return TRUE;
    case WM_DPICHANGED: OnDialogDpiChanged(LOWORD(wParam), (const RECT *)lParam); return TRUE;
    case WM_SCANNER_PROGRESS:
    case WM_SCANNER_DONE: OnScannerMessage(message, wParam, lParam); return TRUE;
    // The component's windows are children: they hear of the system's colours through the host.
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE: ForwardToPreview(message, wParam, lParam); return FALSE;
    case WM_CLOSE: CloseDemoDialog(); return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return FALSE;
    default: return FALSE;
    }
}

bool OpenDemoDialog(bool atOrigin)
{
    SIZE size = PageSize(gDemo.page);
    gDemo.docWidth = size.cx;
    gDemo.docHeight = size.cy;
    gDemo.frame = PageDefaultFrame(gDemo.page);
    gDemo.flags = PF_FRAME_EDIT | PF_UNIT_INCH | PF_KEYBOARD;
    gDemo.unitDpi = INITIAL_DPI;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_DEMO), NULL,
                                     DemoDialogProc, 0);
    if (!dialog)
        return false;
    if (atOrigin)
        SetWindowPos(dialog, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    gDemo.zoomCursor = CreateZoomCursor();
    gKept = KeptView();
    if (!CreateComponent(1)) {
        gDemo.table->Destroy(0);
        DestroyWindow(gDemo.dialog);
        gDemo.dialog = NULL;
        ForgetLayout();
        DestroyCursor(gDemo.zoomCursor);
        gDemo.zoomCursor = NULL;
        return false;
    }
    ShowWindow(gDemo.dialog, SW_SHOW);
    UpdateWindow(gDemo.dialog);
    return true;
}

void CloseDemoDialog()
{
    if (!gDemo.dialog)
        return;
    DetachScannerPanel();
    // The component goes before the dialog that holds its windows.
    gDemo.table->Destroy(0);
    DestroyWindow(gDemo.dialog);
    gDemo.dialog = NULL;
    ForgetLayout();
    FreeImage(gDemo.preview);
    FreeImage(gDemo.overlay);
    gDemo.preview = gDemo.overlay = NULL;
    if (gDemo.zoomCursor)
        DestroyCursor(gDemo.zoomCursor);
    gDemo.zoomCursor = NULL;
}

POINT ScrollPosition()
{
    POINT p = {0, 0};
    LONG style = GetWindowLongA(gDemo.imageWnd, GWL_STYLE);
    if (style & WS_HSCROLL)
        p.x = GetScrollPos(gDemo.imageWnd, SB_HORZ);
    if (style & WS_VSCROLL)
        p.y = GetScrollPos(gDemo.imageWnd, SB_VERT);
    return p;
}
