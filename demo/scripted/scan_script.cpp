// The scripted scan: drives the dialog's scanner panel against a SANE network server as a user
// would (preview, a frame drawn, zoom, scans in colour and grey, a cancel, the device's failures,
// the server stopped in the middle of a scan) and checks the images, the words on the status
// line and that a failed scan leaves the component as it was; three-pass frames, fuzzy parameters
// a hand scanner's unknown length, 1 and 16 bits; the scans are listed for scripts/scan_check.sh
// to compare with scanimage's. Every wait is bounded.
#include <cmath>

#include "scanner/scanner.h"

#include <commctrl.h>

static const char LOG_NAME[] = "scan.log";
// Guards against a hang, far above what a scan of the test device takes.
static const int JOB_GUARD_MS = 60000;

static std::string gOut;

// Each check goes to the scan's log.
static void LogCheck(bool ok, const char *text)
{
    ScannerLog("check %s: %s", ok ? "passed" : "FAILED", text);
}

// Waits, pumping, until the condition holds or the guard time has passed.
static bool WaitUntil(bool (*condition)(const std::string &), const std::string &arg)
{
    DWORD start = GetTickCount();
    while (!condition(arg)) {
        if (GetTickCount() - start > (DWORD)JOB_GUARD_MS)
            return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    return true;
}

static bool JobEnded(const std::string &) { return !ScannerBusy() && LastScanOutcome().done; }

// Waits for the scan thread's end, dispatching its progress on the way.
static bool WaitForJob()
{
    if (!WaitUntil(JobEnded, ""))
        return false;
    Pump();
    return true;
}

static void Choose(int id, const char *text)
{
    HWND combo = GetDlgItem(gDemo.dialog, id);
    LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    ChooseItem(id, (int)i);
}

static bool Mentions(const std::string &text, const char *words)
{
    return text.find(words) != std::string::npos;
}

static void Screenshot(const char *name)
{
    Pump();
    RedrawWindow(gDemo.dialog, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Picture picture;
    std::string error, path = gOut + "\\" + name;
    if (!CaptureClient(gDemo.dialog, &picture) || !SavePng(picture, path, &error))
        Expect(false, "screenshot %s saved (%s)", name, error.c_str());
}

// What a failed scan must leave as it was.
struct Snapshot {
    RECT frame, shown; // the host's copy and the component's, in document units and pixels
    SIZE image;
    LONG docWidth, docHeight;
    ImageHandle *preview, *overlay;
};

static Snapshot Take()
{
    Snapshot s;
    s.frame = gDemo.frame;
    gDemo.table->GetFrameRect(&s.shown);
    gDemo.table->GetImageSize(&s.image);
    s.docWidth = gDemo.docWidth;
    s.docHeight = gDemo.docHeight;
    s.preview = gDemo.preview;
    s.overlay = gDemo.overlay;
    return s;
}

static bool Same(const Snapshot &a, const Snapshot &b)
{
    return EqualRect(&a.frame, &b.frame) && EqualRect(&a.shown, &b.shown) &&
           a.image.cx == b.image.cx && a.image.cy == b.image.cy && a.docWidth == b.docWidth &&
           a.docHeight == b.docHeight && a.preview == b.preview && a.overlay == b.overlay;
}

static bool RunScan(const char *what)
{
    Click(ID_SCAN_SCAN);
    bool ended = WaitForJob();
    Expect(ended, "%s ended within the guard time", what);
    return ended;
}

static void CheckPreview()
{
    Click(ID_SCAN_PREVIEW);
    if (!WaitForJob()) {
        Expect(false, "the preview ended within the guard time");
        return;
    }
    const ScanOutcome &o = LastScanOutcome();
    Expect(o.ok, "the preview scanned (%s)", o.error.c_str());
    if (!o.ok)
        return;
    // The lowest whole resolution that fills the asked size: at most one dot an inch more.
    double bedIn = ScannerBedSize().cx / 9600.0, quantPx = ScannerQuantInches() * o.resolution;
    Expect(o.width >= o.askedWidth - 1 && o.width <= o.askedWidth + bedIn + quantPx + 1,
           "the preview's %d px across cover the %d px asked for, at %d dpi", o.width, o.askedWidth,
           o.resolution);
    SIZE size;
    gDemo.table->GetImageSize(&size);
    Expect(gDemo.preview && gDemo.preview->dib->width == size.cx &&
               gDemo.preview->dib->height == size.cy,
           "the preview handed over is the %ld x %ld px the component shows", size.cx, size.cy);
}

static void DragImage(POINT from, POINT to)
{
    Drag(from, to, 8);
    Pump();
}

// The frame starts as the whole bed: its corners are dragged in, as a user draws a part of it.
static void DrawFrame()
{
    SIZE size;
    gDemo.table->GetImageSize(&size);
    RECT before = gDemo.frame;
    DragImage({size.cx - 1, size.cy - 1}, {size.cx * 65 / 100, size.cy * 55 / 100});
    DragImage({0, 0}, {size.cx * 25 / 100, size.cy * 20 / 100});
    const RECT &f = gDemo.frame;
    LONG w = gDemo.docWidth, h = gDemo.docHeight;
    Expect(!EqualRect(&before, &f) && labs(f.left - w / 4) < w / 50 &&
               labs(f.bottom - h * 55 / 100) < h / 50,
           "a frame was drawn: %ld, %ld to %ld, %ld", f.left, f.top, f.right, f.bottom);
    Screenshot("scan_frame.png");
}

static void Zoom()
{
    Click(ID_MODE_ZOOM);
    RECT c;
    GetClientRect(gDemo.imageWnd, &c);
    Mouse(WM_MOUSEMOVE, c.right / 2, c.bottom / 2, 0);
    Mouse(WM_LBUTTONDOWN, c.right / 2, c.bottom / 2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, c.right / 2, c.bottom / 2, 0);
    Pump();
    Click(ID_MODE_FRAME);
    SIZE size;
    gDemo.table->GetImageSize(&size);
    Expect(CurrentZoom() == 2 && gDemo.preview && gDemo.preview->dib->width == size.cx &&
               gDemo.preview->dib->height == size.cy,
           "after the zoom to 2x, a preview of %ld x %ld px was made from the last preview scan",
           size.cx, size.cy);
    Screenshot("scan_zoom.png");
}

static bool AllGrey(const Picture &p)
{
    for (size_t i = 0; i + 2 < p.bgr.size(); i += 3)
        if (p.bgr[i] != p.bgr[i + 1] || p.bgr[i + 1] != p.bgr[i + 2])
            return false;
    return true;
}

// Lists the last scan in scans.txt with the scanimage options that scan the same area of the test
// device the same way; scripts/scan_check.sh compares the two pictures.
static void ListForScanimage(const char *mode, const char *options)
{
    const ScanOutcome &o = LastScanOutcome();
    FILE *list = fopen((gOut + "\\scans.txt").c_str(), "ab");
    if (!o.ok || !list) {
        if (list)
            fclose(list);
        return;
    }
    size_t slash = o.savedPath.find_last_of('\\');
    const double *a = o.areaMm;
    fprintf(list,
            "%s\t--mode\t%s\t--resolution\t%d\t-l\t%g\t-t\t%g\t-x\t%g\t-y\t%g\t--test-picture\t"
            "Color pattern%s\n",
            o.savedPath.substr(slash + 1).c_str(), mode, o.resolution, a[0], a[1], a[2] - a[0],
            a[3] - a[1], options);
    fclose(list);
}

static void CheckScan(const char *mode)
{
    Choose(ID_SCAN_RESOLUTION, "150");
    Choose(ID_SCAN_MODE, mode);
    char what[64];
    snprintf(what, sizeof what, "the scan at 150 dpi in %s", mode);
    if (!RunScan(what))
        return;
    const ScanOutcome &o = LastScanOutcome();
    Expect(o.ok, "%s succeeded (%s)", what, o.error.c_str());
    if (!o.ok)
        return;
    Picture png;
    std::string error;
    bool loaded = LoadPng(o.savedPath, &png, &error);
    Expect(loaded && png.width == o.width && png.height == o.height,
           "%s was saved as %s, %d x %d px", what, o.savedPath.c_str(), png.width, png.height);
    // The frame rounded outward onto the device's grid: up to one step more on each side.
    const RECT &f = gDemo.frame;
    double slack = 2 * ScannerQuantInches() * 150 + 1;
    double w = (f.right - f.left) / 9600.0 * 150, h = (f.bottom - f.top) / 9600.0 * 150;
    Expect(o.width >= floor(w) - 1 && o.width <= ceil(w + slack) && o.height >= floor(h) - 1 &&
               o.height <= ceil(h + slack),
           "%s is %d x %d px for a frame of %.1f x %.1f px at 150 dpi", what, o.width, o.height, w,
           h);
    bool grey = loaded && AllGrey(png);
    Expect(!strcmp(mode, "Gray") ? grey : !grey, "%s holds %s pixels", what,
           !strcmp(mode, "Gray") ? "only grey" : "coloured");
    char words[64];
    snprintf(words, sizeof words, "Scanned %d x %d px", o.width, o.height);
    Expect(Mentions(ScannerStatusText(), words), "the status line says \"%s\"", words);
    ListForScanimage(mode, "");
}

// A failed scan: words on the status line, the component untouched, the dialog still usable.
static void CheckFailure(const char *what, const char *words, int status)
{
    Snapshot before = Take();
    if (!RunScan(what))
        return;
    const ScanOutcome &o = LastScanOutcome();
    std::string line = ScannerStatusText();
    Expect(!o.ok && (status < 0 || o.status == status) && Mentions(line, words),
           "%s is reported in words: \"%s\"", what, line.c_str());
    Expect(Same(before, Take()), "%s leaves the frame, the images and the view as they were", what);
}

struct InjectedFailure {
    const char *value; // of the test device's read-return-value option
    int status;
    const char *words;
};

static const InjectedFailure FAILURES[] = {
    {"SANE_STATUS_JAMMED", SANE_STATUS_JAMMED, "jammed"},
    {"SANE_STATUS_COVER_OPEN", SANE_STATUS_COVER_OPEN, "cover is open"},
    {"SANE_STATUS_NO_DOCS", SANE_STATUS_NO_DOCS, "no documents"},
    {"SANE_STATUS_DEVICE_BUSY", SANE_STATUS_DEVICE_BUSY, "busy"},
    {"SANE_STATUS_IO_ERROR", SANE_STATUS_IO_ERROR, "input/output error"},
};

static bool DataArrived(const std::string &)
{
    return LastScanOutcome().bytes > 0 || !ScannerBusy();
}

static bool ServerGone(const std::string &hostPort)
{
    std::string host;
    int port = 0;
    return !SplitHostPort(hostPort, &host, &port) || !SaneServerListening(host.c_str(), port, 1000);
}

static void SlowReads()
{
    ScannerSetOption("read-delay", "1");
    ScannerSetOption("read-delay-duration", "200000");
}

// The server is stopped by the script's watcher, on the cue file written once the first data has
// come; the scan then loses its data connection without an end marker and without a cancel.
static void CheckLostServer(const std::string &hostPort)
{
    SlowReads();
    Snapshot before = Take();
    Click(ID_SCAN_SCAN);
    Expect(WaitUntil(DataArrived, "") && ScannerBusy(), "the scan whose server is to stop began");
    FILE *cue = fopen((gOut + "\\stop-server").c_str(), "w");
    if (cue)
        fclose(cue);
    Expect(WaitUntil(ServerGone, hostPort), "the server stopped during the scan");
    Expect(WaitForJob(), "the scan whose server stopped ended within the guard time");
    const ScanOutcome &o = LastScanOutcome();
    std::string line = ScannerStatusText();
    Expect(!o.ok && o.failure == SANE_FAILED_CONNECTION && Mentions(line, "lost during the scan"),
           "the lost server is reported in words: \"%s\"", line.c_str());
    Expect(Same(before, Take()), "the lost scan leaves the frame, the images and the view as they "
                                 "were");
    Expect(IsWindowEnabled(GetDlgItem(gDemo.dialog, ID_SCAN_CONNECT)) &&
               Mentions(ScannerStatusText(), "connect again"),
           "after the lost connection the panel offers to connect again");
    RECT frame = gDemo.frame;
    Click(ID_WHOLE_DOCUMENT);
    Pump();
    Expect(!EqualRect(&frame, &gDemo.frame), "the dialog still works: Whole document selects "
                                             "the bed");
}

// A cancel while the device sends slowly, before its first data or once data flows: saned stops
// and closes the data connection, with or without an end marker, and the scan is reported as
// cancelled well before any timeout; the link stays usable.
static void CheckCancel(bool afterData)
{
    const char *when = afterData ? "during the data" : "before the first data";
    SlowReads();
    Snapshot before = Take();
    Click(ID_SCAN_SCAN);
    if (afterData)
        WaitUntil(DataArrived, "");
    DWORD start = GetTickCount();
    Click(ID_SCAN_CANCEL);
    bool ended = WaitForJob();
    DWORD took = GetTickCount() - start;
    Expect(ended && LastScanOutcome().status == SANE_STATUS_CANCELLED &&
               Mentions(ScannerStatusText(), "cancelled"),
           "the cancel %s is reported as a cancel: \"%s\"", when, ScannerStatusText().c_str());
    Expect(took < (DWORD)JOB_GUARD_MS / 4, "the scan ended %lu ms after its cancel %s",
           (unsigned long)took, when);
    Expect(Same(before, Take()), "the scan cancelled %s leaves the component as it was", when);
    ScannerSetOption("read-delay", "0");
}

// The PNG of the last scan, or an empty picture.
static Picture LastScan()
{
    Picture png = {};
    std::string error;
    if (LastScanOutcome().ok)
        LoadPng(LastScanOutcome().savedPath, &png, &error);
    return png;
}

// Three passes, red, green and blue, make the same picture as one RGB pass.
static void CheckThreePass()
{
    Choose(ID_SCAN_RESOLUTION, "150");
    Choose(ID_SCAN_MODE, "Color");
    RunScan("the one-pass colour scan");
    Picture one = LastScan();
    ScannerSetOption("three-pass", "1");
    RunScan("the three-pass colour scan");
    const ScanOutcome &o = LastScanOutcome();
    Picture three = LastScan();
    ListForScanimage("Color", "\t--three-pass=yes");
    Expect(o.ok && one.width > 0 && three.width == one.width && three.height == one.height &&
               three.bgr == one.bgr,
           "the three-pass scan (%s) is the one-pass scan's %d x %d px, byte for byte",
           o.ok ? "done" : o.error.c_str(), one.width, one.height);
    ScannerSetOption("three-pass", "0");
}

// A device that answers the parameters with an estimate until it scans: asked for as each frame
// starts, they are the real ones every time.
static void CheckFuzzyParameters()
{
    Choose(ID_SCAN_MODE, "Color");
    RunScan("the scan with exact parameters");
    Picture exact = LastScan();
    ScannerSetOption("fuzzy-parameters", "1");
    int same = 0;
    const int RUNS = 5;
    for (int i = 0; i < RUNS; i++) {
        RunScan("a scan with fuzzy parameters");
        Picture p = LastScan();
        same += p.width == exact.width && p.height == exact.height && p.bgr == exact.bgr;
    }
    Expect(exact.width > 0 && same == RUNS,
           "%d of %d scans of a device with fuzzy parameters gave the exact image", same, RUNS);
    ScannerSetOption("fuzzy-parameters", "0");
}

// 16-bit samples (their high byte kept) and 1-bit grey, each listed for scanimage's copy.
struct DepthCase {
    const char *mode, *depth;
};

static void CheckDepths()
{
    const DepthCase cases[] = {{"Color", "16"}, {"Gray", "16"}, {"Gray", "1"}};
    for (const DepthCase &k : cases) {
        Choose(ID_SCAN_MODE, k.mode);
        ScannerSetOption("depth", k.depth);
        char what[64], options[32];
        snprintf(what, sizeof what, "the %s-bit scan in %s", k.depth, k.mode);
        RunScan(what);
        Expect(LastScanOutcome().ok, "%s succeeded (%s)", what, LastScanOutcome().error.c_str());
        snprintf(options, sizeof options, "\t--depth\t%s", k.depth);
        ListForScanimage(k.mode, options);
    }
    ScannerSetOption("depth", "8");
}

// A hand scanner does not know its lines in advance: the image ends where the data ends.
static void CheckHandScanner()
{
    Choose(ID_SCAN_MODE, "Gray");
    ScannerSetOption("hand-scanner", "1");
    RunScan("the hand scanner's scan");
    const ScanOutcome &o = LastScanOutcome();
    Expect(o.ok && o.height > 0 && o.width > 0,
           "the hand scanner's scan of unknown length gave "
           "%d x %d px (%s)",
           o.width, o.height, o.ok ? "done" : o.error.c_str());
    ScannerSetOption("hand-scanner", "0");
}

// While a scanner is open the Document list names its bed, the one document there is.
static void CheckDocumentList()
{
    HWND list = GetDlgItem(gDemo.dialog, ID_DOCUMENT);
    char text[96] = "";
    GetWindowTextA(list, text, sizeof text);
    Expect(SendMessageA(list, CB_GETCOUNT, 0, 0) == 1 && !IsWindowEnabled(list) &&
               Mentions(text, "Scanner bed, 200.0 x 200.0 mm"),
           "the Document list shows the scanner's bed alone: \"%s\"", text);
}

// The bar as the scan thread's progress messages drive it: a marquee while the device does not
// know the image's length, the share that came once it does.
static void CheckProgressBar()
{
    HWND bar = GetDlgItem(gDemo.dialog, ID_SCAN_PROGRESS);
    SendMessageA(gDemo.dialog, WM_SCANNER_PROGRESS, 4096, 0);
    bool marquee = (GetWindowLongA(bar, GWL_STYLE) & PBS_MARQUEE) != 0;
    SendMessageA(gDemo.dialog, WM_SCANNER_PROGRESS, 4096, 16384);
    bool still = (GetWindowLongA(bar, GWL_STYLE) & PBS_MARQUEE) != 0;
    int position = (int)SendMessageA(bar, PBM_GETPOS, 0, 0);
    Expect(marquee && !still && position == 250,
           "the progress bar runs a marquee while the length is not known (%s), then shows a "
           "quarter (%s, %d of 1000)",
           marquee ? "yes" : "no", still ? "still a marquee" : "no marquee", position);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
}

static bool RunScriptSteps(const std::string &hostPort)
{
    AttachScannerPanel();
    Pump();
    if (!ScannerPanelAttached() || !Mentions(ScannerStatusText(), " open, bed ")) {
        ScannerLog("cannot run: no scanner at %s (%s)", hostPort.c_str(),
                   ScannerStatusText().c_str());
        return false;
    }
    SIZE bed = ScannerBedSize();
    Expect(gDemo.docWidth == bed.cx && gDemo.docHeight == bed.cy,
           "the document is the scanner's bed, %ld x %ld units", bed.cx, bed.cy);
    CheckDocumentList();
    CheckProgressBar();
    ScannerSetOption("test-picture", "Color pattern");
    CheckPreview();
    Screenshot("scan_preview.png");
    DrawFrame();
    Zoom();
    CheckScan("Color");
    CheckScan("Gray");
    CheckCancel(true);
    for (const InjectedFailure &f : FAILURES) {
        ScannerSetOption("read-return-value", f.value);
        char what[96];
        snprintf(what, sizeof what, "the scan failing with %s", f.value);
        CheckFailure(what, f.words, f.status);
    }
    ScannerSetOption("read-return-value", "Default");
    Screenshot("scan_failed.png");
    CheckThreePass();
    CheckFuzzyParameters();
    CheckDepths();
    CheckHandScanner();
    CheckCancel(false);
    CheckLostServer(hostPort);
    Screenshot("scan_lost.png");
    return true;
}

int RunScanScript(const std::string &hostPort, const std::string &outDir)
{
    gOut = outDir;
    CreateDirectoryA(outDir.c_str(), NULL);
    SetScanFolder(outDir);
    std::string logPath = outDir + "\\" + LOG_NAME;
    FILE *log = fopen(logPath.c_str(), "w");
    if (!log) {
        fprintf(stderr, "kelvo_demo: cannot write %s\n", logPath.c_str());
        return EXIT_TOUR_FAILED;
    }
    SetScannerLog(log);
    SetCheckReport(LogCheck);
    if (!OpenDemoDialog(true)) {
        fprintf(stderr, "kelvo_demo: the component's Create failed\n");
        return EXIT_TOUR_FAILED;
    }
    bool ran = RunScriptSteps(hostPort);
    ScannerLog("checks: %d passed, %d failed", ChecksPassed(), ChecksFailed());
    CloseDemoDialog();
    SetScannerLog(NULL);
    fclose(log);
    if (!ran)
        return EXIT_TOUR_FAILED;
    return ChecksFailed() ? EXIT_CHECKS_FAILED : EXIT_DEMO_OK;
}
