// The demo's scanning dialog: the component's three placeholders, the controls a scanning dialog
// has (tool, ruler unit, document, hide, freeze, enable, whole document) and a status line; and
// the host's side of the contract: images at the size the component asks for, notifications.
#include <cmath>
#include <windowsx.h>

#include "demo.h"
#include "scanner/scanner.h"

#ifndef WM_MOUSEHWHEEL
// Some Windows headers define the sideways wheel message only when a newer system is targeted.
#define WM_MOUSEHWHEEL 0x020E
#endif

// Runs the demo window around the preview component and keeps the state both sides share in gDemo.
// OpenDemoDialog builds the window, font and controls, hands the component its settings through
// gDemo.table, and then supplies the first images. After that control messages go through
// OnCommand to the component, and its notifications come back through OnNotify, which records
// them, remakes images and refreshes the status lines. gDemo.table must be set before the dialog
// is opened, and CloseDemoDialog takes things down in a fixed order: scanner panel, component,
// window, then images, cursor and font.
Demo gDemo;

// The list box shows these in the same order, and OnCommand uses the selected position as an index
// here. INITIAL_DPI has to be among them to be preselected.
const DWORD DPI_CHOICES[] = {75, 100, 150, 200, 300, 600, 1200};
const int DPI_CHOICE_COUNT = sizeof DPI_CHOICES / sizeof DPI_CHOICES[0];

// The layout is given at 96 dpi; Scaled() takes every size to the dialog's resolution.
static const int CLIENT_WIDTH = 800;
static const int CLIENT_HEIGHT = 540;
// Settled while the window is created, before the font and the controls are made, because both are
// sized from it.
static int gLayoutDpi = 96;
// The controls use this font without owning it, so it is deleted only after their window is gone.
static HFONT gDialogFont;
// Wheel turns not yet worth a notch, down and across.
static int gWheelRest[2];
const COLORREF DEMO_BACK_COLOR = RGB(104, 108, 116);
static const char DIALOG_CLASS[] = "KelvoDemoDialog";
static const char DIALOG_TITLE[] = "Kelvo Preview demo";
static const DWORD INITIAL_DPI = 300;

// The placeholders, in the dialog's client coordinates; the component insets each by 2 pixels.
static const RECT RULER_X_PLACE = {48, 8, 552, 48};
static const RECT RULER_Y_PLACE = {8, 48, 48, 492};
// The rulers share this rectangle's edges: 48 to 552 across and 48 to 492 down. Changing one place
// means changing the others.
static const RECT IMAGE_PLACE = {48, 48, 552, 492};

// The order must follow the PageKind values, since the list position is cast to a PageKind.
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
    // A different image size also counts as stale, so a changed zoom is caught even if the flag
    // was not set.
    if (gDemo.previewStale || !gDemo.preview || gDemo.preview->dib->width != size.cx ||
        gDemo.preview->dib->height != size.cy) {
        oldPreview = gDemo.preview;
        // A scanned preview comes first; the generated page or the bitmap is drawn only when the
        // scanner side gives none.
        gDemo.preview = ScannerPreviewImage(size.cx, size.cy);
        if (!gDemo.preview)
            gDemo.preview =
                MakePreview(gDemo.page, gDemo.docWidth, gDemo.docHeight, size.cx, size.cy);
    }
    // The frame is asked for in image pixels, the same measure as the preview it is cut from.
    RECT frame;
    gDemo.table->GetFrameRect(&frame);
    gDemo.overlay = MakeOverlay(gDemo.preview, frame);
    // The component still refers to the old images until this call, so they must not be freed
    // earlier.
    gDemo.table->SetImages(gDemo.preview, gDemo.overlay);
    FreeImage(oldPreview);
    FreeImage(oldOverlay);
    // ChooseDocument reads this flag afterwards to learn whether a notification has already remade
    // the images.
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
    // Written out at once, so a reader of the log sees each notification as it happens.
    fflush(gDemo.log);
}

static int KELVO_CALL OnNotify(int code, const RECT *frame, void *)
{
    // During a drag only the live frame is stored, which keeps mouse moves cheap; the images are
    // remade when the frame is set or moved for good. The four frame codes need a frame pointer,
    // while a zoom change may come without one.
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
        // The image size follows the zoom, so the preview has to be drawn again, not just the
        // overlay.
        gDemo.previewStale = true;
        RefreshImages();
        break;
    }
    Received r = {code, frame != NULL, {0, 0, 0, 0}, {0, 0}};
    if (frame)
        r.frame = *frame;
    // Read after the refresh above, so the record holds the size that is now in force.
    gDemo.table->GetImageSize(&r.imageSize);
    // Stored before UpdateStatus, which shows the last entry and the number of entries.
    gDemo.received.push_back(r);
    LogReceived(r);
    UpdateStatus();
    return 0;
}

// ---- status line

double FitPixelsPerInch()
{
    RECT w;
    // The window rectangle includes the scroll bars, so the fitted scale does not change when they
    // appear.
    GetWindowRect(gDemo.imageWnd, &w);
    double inW = gDemo.docWidth / 9600.0, inH = gDemo.docHeight / 9600.0;
    double sx = (w.right - w.left) / inW, sy = (w.bottom - w.top) / inH;
    // The smaller scale lets the whole page fit: a letter page in 500 x 440 pixels allows 58.8
    // across and 40 down, so 40 is used.
    return sy < sx ? sy : sx;
}

int CurrentZoom()
{
    // The component does not report its zoom; the image size over the fitted size tells it.
    double inW = gDemo.docWidth / 9600.0, inH = gDemo.docHeight / 9600.0;
    double scale = FitPixelsPerInch();
    // Compares along the page's longer side. A letter page at 40 pixels per inch is fitted at 11 *
    // 40 = 440 pixels; an image 880 pixels high then means zoom 2.
    double fitted = inW >= inH ? inW * scale : inH * scale;
    SIZE size;
    gDemo.table->GetImageSize(&size);
    double shown = inW >= inH ? size.cx : size.cy;
    // The fitted size is rounded to whole pixels first, and the quotient is rounded to the nearest
    // whole zoom.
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
        // Width and height are converted on their own, not taken from the rounded edges, so they
        // can differ by a pixel from the difference. At 75 dpi, edges at 70 and 270 units show as
        // 1 and 2 px, but the 200 units between them as 2 px.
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
    // While a drag is going on the line follows the live frame; gDemo.frame keeps the last settled
    // one.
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
    // The length n tells where the second half is to be written, into the space left in the same
    // buffer.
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

// Both controls must exist, and the component must be running, since the lines ask it for the
// image size.
void UpdateStatus()
{
    SetWindowTextA(GetDlgItem(gDemo.dialog, ID_STATUS_FRAME), FrameLine().c_str());
    SetWindowTextA(GetDlgItem(gDemo.dialog, ID_STATUS_VIEW), ViewLine().c_str());
}

// ---- the resolution

int Scaled(int size) { return MulDiv(size, gLayoutDpi, 96); }

// Falls back to 96, the resolution the layout is given at, if the screen reports nothing usable.
static int ScreenDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return dpi > 0 ? dpi : 96;
}

// The per-monitor resolution where the system has it, the screen's otherwise.
static int WindowDpi(HWND window)
{
    typedef UINT(WINAPI * DpiForWindowProc)(HWND);
    HMODULE user = GetModuleHandleA("user32.dll");
    // Looked up at run time because older Windows versions lack the function; a direct import
    // would keep the program from starting there.
    DpiForWindowProc forWindow =
        user ? (DpiForWindowProc)(void *)GetProcAddress(user, "GetDpiForWindow") : NULL;
    UINT dpi = forWindow ? forWindow(window) : 0;
    // A result of 0 means either no such function or no answer for this window.
    return dpi ? (int)dpi : ScreenDpi();
}

// The GUI font at the layout's resolution: the stock font is made for the screen's.
static void MakeDialogFont()
{
    LOGFONTA lf;
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // The sign is kept: a height of -12 made for a 96 dpi screen becomes -18 for a layout at 144
    // dpi.
    lf.lfHeight = MulDiv(lf.lfHeight, gLayoutDpi, ScreenDpi());
    gDialogFont = CreateFontIndirectA(&lf);
}

// ---- the wheel

// A notch moves the preview a tenth of its visible part along the bar, within the range.
static void ScrollPreviewBy(int bar, int notches)
{
    LONG style = GetWindowLongA(gDemo.imageWnd, GWL_STYLE);
    // The style bit tells whether the bar is shown; without it there is nothing to scroll in that
    // direction.
    if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
        return;
    int low = 0, max = 0;
    GetScrollRange(gDemo.imageWnd, bar, &low, &max);
    RECT client;
    GetClientRect(gDemo.imageWnd, &client);
    int visible = bar == SB_HORZ ? client.right : client.bottom;
    // At least one pixel, so a very small window still moves; 440 visible pixels give a step of
    // 44.
    int step = visible / 10 > 1 ? visible / 10 : 1;
    int pos = GetScrollPos(gDemo.imageWnd, bar) + notches * step;
    pos = pos < 0 ? 0 : pos > max ? max : pos;
    // Sent as if the user had dropped the thumb there, so the image window does the scrolling and
    // moves the bar by its own rules.
    SendMessageA(gDemo.imageWnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
}

// The image window leaves the wheel to the default procedure, which hands it to the dialog.
// Over the preview it scrolls: down and up, across with Shift or a tilted wheel.
static void OnWheel(WPARAM wParam, LPARAM lParam, bool tilt)
{
    // Wheel messages carry screen coordinates, and the signed macros matter because a monitor left
    // of or above the main one has negative ones. The window rectangle below is in the same
    // coordinates.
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
    // Fine wheels send parts of a notch. Three turns of 40 towards the user add up to 120, which
    // makes one notch and leaves 0. Division drops towards zero, so -150 gives -1 and leaves -30.
    int notches = rest / WHEEL_DELTA;
    rest -= notches * WHEEL_DELTA;
    if (notches != 0)
        ScrollPreviewBy(across ? SB_HORZ : SB_VERT, notches);
}

// ---- the controls' actions

static bool IsChecked(int id) { return IsDlgButtonChecked(gDemo.dialog, id) == BST_CHECKED; }

static void ApplyFlags(DWORD flags)
{
    // SetFlags takes the complete set, so gDemo.flags has to hold every bit in force; callers
    // change their own bits in it and pass the result.
    gDemo.flags = flags;
    gDemo.table->SetFlags(flags);
}

static void RepaintPreview()
{
    // SetFlags leaves the image window as it is; hiding or showing the frame must show at once.
    InvalidateRect(gDemo.imageWnd, NULL, FALSE);
    // Paints now instead of waiting until the message queue is empty.
    UpdateWindow(gDemo.imageWnd);
}

static void ChooseTool(bool zoom)
{
    // Both tool bits are cleared before one is set, so the two tools cannot be on together.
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
    // Kept here as well, because the status line converts the frame to pixels with it.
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
    // The component is switched through Enable, but the bit is recorded too; otherwise the next
    // ApplyFlags would send flags that contradict the state.
    gDemo.flags = on ? gDemo.flags & ~PF_DISABLED : gDemo.flags | PF_DISABLED;
}

static void ChooseDocument(PageKind page)
{
    // Choosing the same page again leaves the frame and the images as they are.
    if (page == gDemo.page)
        return;
    // Page and size must be in place before SetDocument, because its notification can run
    // RefreshImages, which draws from them.
    gDemo.page = page;
    SIZE size = PageSize(page);
    gDemo.docWidth = size.cx;
    gDemo.docHeight = size.cy;
    // SetDocument clears the images and reports the new frame, where they are made again.
    gDemo.previewStale = true;
    gDemo.table->SetDocument(&size, NULL);
    // Still set only if no notification led to a refresh; then the images are made here.
    if (gDemo.previewStale)
        RefreshImages();
    UpdateStatus();
}

static void SelectWholeDocument()
{
    RECT whole = {0, 0, gDemo.docWidth, gDemo.docHeight};
    gDemo.table->SetFrame(&whole);
    // Stored directly, and the overlay is remade here, so this path does not wait for a
    // notification.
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
    // Only the two list boxes have a selection to ask for. With nothing selected the answer is -1,
    // which the range checks below turn away.
    int selection = id == ID_DPI || id == ID_DOCUMENT ? Selection(id) : -1;
    switch (id) {
    case ID_MODE_FRAME: ChooseTool(false); break;
    case ID_MODE_ZOOM: ChooseTool(true); break;
    case ID_UNIT_INCH: ChooseUnit(PF_UNIT_INCH); break;
    case ID_UNIT_CM: ChooseUnit(PF_UNIT_CM); break;
    case ID_UNIT_PIXEL: ChooseUnit(PF_UNIT_PIXEL); break;
    case ID_DPI:
        // A list box also reports opening, closing and focus changes; only a new selection counts.
        if (code == CBN_SELCHANGE && selection >= 0 && selection < DPI_CHOICE_COUNT)
            ChooseDpi(DPI_CHOICES[selection]);
        break;
    case ID_DOCUMENT:
        if (code == CBN_SELCHANGE && selection >= 0 && selection <= PAGE_PHOTO &&
            gDemo.page != PAGE_BITMAP)
            ChooseDocument((PageKind)selection);
        break;
    // The check boxes switch themselves before the click is reported, so reading the box gives the
    // new state.
    case ID_HIDE_FRAME: SetFlagBit(PF_HIDE_FRAME, IsChecked(id)); break;
    case ID_FREEZE: SetFlagBit(PF_FROZEN, IsChecked(id)); break;
    case ID_ENABLED: ChooseEnabled(IsChecked(id)); break;
    case ID_WHOLE_DOCUMENT: SelectWholeDocument(); break;
    default: OnScannerCommand(id, code); break;
    }
}

static LRESULT CALLBACK DemoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: OnWheel(wParam, lParam, false); return 0;
    case WM_MOUSEHWHEEL: OnWheel(wParam, lParam, true); return 0;
    case WM_SCANNER_PROGRESS:
    case WM_SCANNER_DONE: OnScannerMessage(message, wParam, lParam); return 0;
    // Handled here because the default procedure would destroy the window at once, before the
    // component had been shut down.
    case WM_CLOSE: CloseDemoDialog(); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---- building the dialog

// Every control's rectangle is given at 96 dpi and scaled here, the one place that does.
HWND AddDialogControl(DWORD exStyle, const char *className, const char *text, DWORD style, int top,
                      int x, int y, int w, int h, int id)
{
    // x, y, w and h are scaled, but top is added as it is and must already be in pixels. It moves
    // a whole group of controls down. The font must exist by this call.
    HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style,
                                   Scaled(x), top + Scaled(y), Scaled(w), Scaled(h), gDemo.dialog,
                                   (HMENU)(INT_PTR)id, GetModuleHandleA(NULL), NULL);
    SendMessageA(control, WM_SETFONT, (WPARAM)gDialogFont, FALSE);
    return control;
}

static HWND AddControl(const char *className, const char *text, DWORD style, int x, int y, int w,
                       int h, int id)
{
    return AddDialogControl(0, className, text, style, 0, x, y, w, h, id);
}

// The component finds the placeholder by its id, which OpenDemoDialog passes on in the setup.
static void AddPlaceholder(const RECT &r, int id)
{
    AddControl("STATIC", "", SS_ETCHEDFRAME, r.left, r.top, r.right - r.left, r.bottom - r.top, id);
}

static void AddControls()
{
    const int x = 568, w = 224;
    const DWORD radio = BS_AUTORADIOBUTTON, check = BS_AUTOCHECKBOX | WS_TABSTOP;
    AddControl("BUTTON", "Tool", BS_GROUPBOX, x, 4, w, 62, -1);
    // WS_GROUP opens a set of radio buttons that switch each other off. The set runs in creation
    // order up to the next control with WS_GROUP, so the order of these calls matters.
    AddControl("BUTTON", "Edit the frame", radio | WS_GROUP | WS_TABSTOP, x + 12, 22, w - 24, 18,
               ID_MODE_FRAME);
    // The longest label of the column: it takes the group's right margin too.
    AddControl("BUTTON", "Zoom: left click in, right click out", radio, x + 12, 42, w - 16, 18,
               ID_MODE_ZOOM);
    AddControl("BUTTON", "Ruler unit", BS_GROUPBOX, x, 70, w, 104, -1);
    AddControl("BUTTON", "Inches", radio | WS_GROUP | WS_TABSTOP, x + 12, 88, w - 24, 18,
               ID_UNIT_INCH);
    AddControl("BUTTON", "Centimetres", radio, x + 12, 108, w - 24, 18, ID_UNIT_CM);
    AddControl("BUTTON", "Scan pixels at", radio, x + 12, 128, 96, 18, ID_UNIT_PIXEL);
    // WS_GROUP here ends the set of unit buttons. The height of 200 is that of the opened list,
    // not of the closed box.
    HWND dpi = AddControl("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                          x + 30, 148, 80, 200, ID_DPI);
    AddControl("STATIC", "dpi", SS_LEFT, x + 116, 151, 40, 16, -1);
    for (int i = 0; i < DPI_CHOICE_COUNT; i++) {
        char item[16];
        snprintf(item, sizeof item, "%lu", DPI_CHOICES[i]);
        SendMessageA(dpi, CB_ADDSTRING, 0, (LPARAM)item);
        if (DPI_CHOICES[i] == INITIAL_DPI)
            SendMessageA(dpi, CB_SETCURSEL, i, 0);
    }
    AddControl("BUTTON", "Document", BS_GROUPBOX, x, 178, w, 50, -1);
    HWND document = AddControl("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, x + 12,
                               196, w - 24, 200, ID_DOCUMENT);
    // A loaded bitmap is the only document then, so the list holds that one entry and is disabled.
    if (gDemo.page == PAGE_BITMAP) {
        char item[96];
        SIZE px = SourceBitmapSize();
        snprintf(item, sizeof item, "Bitmap, %ld x %ld px at %d dpi", px.cx, px.cy,
                 SourceBitmapDpi());
        SendMessageA(document, CB_ADDSTRING, 0, (LPARAM)item);
        SendMessageA(document, CB_SETCURSEL, 0, 0);
        EnableWindow(document, FALSE);
    } else {
        // PAGE_PHOTO is the last built-in page, so the list positions equal the PageKind values.
        for (int i = 0; i <= PAGE_PHOTO; i++)
            SendMessageA(document, CB_ADDSTRING, 0, (LPARAM)PAGE_NAMES[i]);
        SendMessageA(document, CB_SETCURSEL, gDemo.page, 0);
    }
    AddControl("BUTTON", "Preview", BS_GROUPBOX, x, 232, w, 118, -1);
    AddControl("BUTTON", "Hide the frame", check, x + 12, 250, w - 24, 18, ID_HIDE_FRAME);
    AddControl("BUTTON", "Freeze", check, x + 12, 270, w - 24, 18, ID_FREEZE);
    AddControl("BUTTON", "Enabled", check, x + 12, 290, w - 24, 18, ID_ENABLED);
    AddControl("BUTTON", "Whole document", BS_PUSHBUTTON | WS_TABSTOP, x + 12, 314, 120, 26,
               ID_WHOLE_DOCUMENT);
    AddControl("STATIC",
               "Edit the frame: drag outside the frame to draw a new one, inside it to move it, "
               "on an edge or a corner to resize it. A double click selects the visible part "
               "of the page.\n\nZoom: a left click zooms in one step, a right click zooms out; "
               "the scroll bars reach the rest of the page.",
               SS_LEFT, x, 362, w, 126, -1);
    AddControl("STATIC", "", SS_LEFTNOWORDWRAP, 8, 500, CLIENT_WIDTH - 16, 16, ID_STATUS_FRAME);
    AddControl("STATIC", "", SS_LEFTNOWORDWRAP, 8, 518, CLIENT_WIDTH - 16, 16, ID_STATUS_VIEW);
    // CheckRadioButton clears a whole range of ids, so each group's ids must stay consecutive. The
    // choices made here match the flags that OpenDemoDialog sets.
    CheckRadioButton(gDemo.dialog, ID_MODE_FRAME, ID_MODE_ZOOM, ID_MODE_FRAME);
    CheckRadioButton(gDemo.dialog, ID_UNIT_INCH, ID_UNIT_PIXEL, ID_UNIT_INCH);
    CheckDlgButton(gDemo.dialog, ID_ENABLED, BST_CHECKED);
}

static HWND CreateDialogWindow(int x, int y)
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA wc = {};
    // The class stays registered after the window closes, so a second opening finds it and skips
    // this.
    if (!GetClassInfoA(instance, DIALOG_CLASS, &wc)) {
        wc.lpfnWndProc = DemoDialogProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
        wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
        // Windows takes a system colour as a class brush when 1 is added to its index.
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = DIALOG_CLASS;
        RegisterClassA(&wc);
    }
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r = {0, 0, Scaled(CLIENT_WIDTH), Scaled(CLIENT_HEIGHT)};
    // Grows the rectangle by caption and borders so that the client area gets the wanted size;
    // left and top turn negative, hence the subtractions below.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND dialog = CreateWindowExA(0, DIALOG_CLASS, DIALOG_TITLE, style, x, y, r.right - r.left,
                                  r.bottom - r.top, NULL, NULL, instance, NULL);
    // On a monitor of another resolution than the screen's the layout follows the monitor's.
    if (dialog && WindowDpi(dialog) != gLayoutDpi) {
        // The controls and the font come later and use the new value; the window already exists,
        // so it alone is resized.
        gLayoutDpi = WindowDpi(dialog);
        RECT sized = {0, 0, Scaled(CLIENT_WIDTH), Scaled(CLIENT_HEIGHT)};
        AdjustWindowRectEx(&sized, style, FALSE, 0);
        SetWindowPos(dialog, NULL, 0, 0, sized.right - sized.left, sized.bottom - sized.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return dialog;
}

// Returns false with no dialog left if the window or the component cannot be created. The steps
// build on each other: resolution, window, font, placeholders, component, images.
bool OpenDemoDialog(bool atOrigin)
{
    gLayoutDpi = ScreenDpi();
    gDemo.dialog = CreateDialogWindow(atOrigin ? 0 : CW_USEDEFAULT, atOrigin ? 0 : CW_USEDEFAULT);
    if (!gDemo.dialog)
        return false;
    // Only now, since creating the window may have changed the layout's resolution.
    MakeDialogFont();
    AddPlaceholder(RULER_X_PLACE, RULER_X_ID);
    AddPlaceholder(RULER_Y_PLACE, RULER_Y_ID);
    AddPlaceholder(IMAGE_PLACE, IMAGE_ID);
    AddControls();

    SIZE size = PageSize(gDemo.page);
    gDemo.docWidth = size.cx;
    gDemo.docHeight = size.cy;
    // Must agree with the page set in gDemo, as it is passed to the component together with the
    // page's size.
    gDemo.frame = PageDefaultFrame(gDemo.page);
    gDemo.flags = PF_FRAME_EDIT | PF_UNIT_INCH;
    gDemo.unitDpi = INITIAL_DPI;
    gDemo.zoomCursor = CreateZoomCursor();

    HostSetup s = {};
    s.dialog = gDemo.dialog;
    s.flags = gDemo.flags;
    s.rulerXId = RULER_X_ID;
    s.rulerYId = RULER_Y_ID;
    s.imageId = IMAGE_ID;
    // Regions of the images are taken and given back through this service, which keeps count of
    // those still out.
    s.imageService = DemoImageService();
    s.maxZoom = 8;
    s.zoom = 1;
    s.docWidth = gDemo.docWidth;
    s.docHeight = gDemo.docHeight;
    s.frame = gDemo.frame;
    // OnNotify ignores the context pointer and works on gDemo itself.
    s.notify = OnNotify;
    s.zoomCursor = gDemo.zoomCursor;
    s.backColor = DEMO_BACK_COLOR;
    s.disabledBackColor = GetSysColor(COLOR_BTNFACE);
    s.context = &gDemo;
    s.unitDpi = gDemo.unitDpi;
    if (!gDemo.table->Create(&s)) {
        // The component is destroyed before the window here too, as in CloseDemoDialog, and the
        // font last.
        gDemo.table->Destroy(0);
        DestroyWindow(gDemo.dialog);
        gDemo.dialog = NULL;
        DeleteObject(gDialogFont);
        gDialogFont = NULL;
        return false;
    }
    // The component creates these windows itself, so they are looked up by class among the
    // dialog's children. RefreshImages and UpdateStatus come after, because the zoom shown is
    // worked out from the image window's size.
    gDemo.imageWnd = FindWindowExA(gDemo.dialog, NULL, IMAGE_WINDOW_CLASS, NULL);
    gDemo.rulerXWnd = FindWindowExA(gDemo.dialog, NULL, RULER_X_CLASS, NULL);
    gDemo.rulerYWnd = FindWindowExA(gDemo.dialog, NULL, RULER_Y_CLASS, NULL);
    // Done before the dialog is shown, so the first painting already has a preview and an overlay.
    RefreshImages();
    UpdateStatus();
    ShowWindow(gDemo.dialog, SW_SHOW);
    UpdateWindow(gDemo.dialog);
    return true;
}

void CloseDemoDialog()
{
    // Makes a second call do nothing.
    if (!gDemo.dialog)
        return;
    DetachScannerPanel();
    // The component goes before the dialog that holds its windows.
    gDemo.table->Destroy(0);
    DestroyWindow(gDemo.dialog);
    gDemo.dialog = NULL;
    // Freed only after the component is gone, because it was using both images until then.
    FreeImage(gDemo.preview);
    FreeImage(gDemo.overlay);
    gDemo.preview = gDemo.overlay = NULL;
    // The cursor was lent to the component, so the demo destroys it once the component no longer
    // needs it.
    if (gDemo.zoomCursor)
        DestroyCursor(gDemo.zoomCursor);
    gDemo.zoomCursor = NULL;
    DeleteObject(gDialogFont);
    gDialogFont = NULL;
}

POINT ScrollPosition()
{
    POINT p = {0, 0};
    LONG style = GetWindowLongA(gDemo.imageWnd, GWL_STYLE);
    // An axis without a visible bar counts as unscrolled and stays 0, whatever position an earlier
    // bar may have left behind.
    if (style & WS_HSCROLL)
        p.x = GetScrollPos(gDemo.imageWnd, SB_HORZ);
    if (style & WS_VSCROLL)
        p.y = GetScrollPos(gDemo.imageWnd, SB_VERT);
    return p;
}
