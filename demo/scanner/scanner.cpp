// The demo's scanner session: connecting, the device's options, the preview of the whole bed
// handed to the component and the scan of the frame saved as a PNG. Scans run as jobs on a thread
// of their own so the dialog stays usable and Cancel can reach the device; a job takes the link
// with it and gives it back in WM_SCANNER_DONE.
#include <cmath>
#include <cstdarg>

#include "session.h"

#include <commctrl.h>

static const int CONNECT_TIMEOUT_MS = 5000;
// A scanner may warm up or move its head before the first data, and a slow one between records.
static const int DATA_TIMEOUT_MS = 60000;
// Detaching waits this long for a scan thread to end after its cancel.
static const int DETACH_WAIT_MS = 10000;

Scanner gScanner = {};

// ---- status and log

void SetScannerLog(FILE *log) { gScanner.log = log; }

void ScannerLog(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    printf("scanner: %s\n", text);
    fflush(stdout);
    if (gScanner.log) {
        fprintf(gScanner.log, "%s\n", text);
        fflush(gScanner.log);
    }
}

const ScanOutcome &LastScanOutcome() { return gScanner.outcome; }
bool ScannerBusy() { return gScanner.job != nullptr; }
SIZE ScannerBedSize() { return gScanner.bed; }
void SetScanFolder(const std::string &folder) { gScanner.folder = folder; }
void SetScannerHost(const std::string &host) { gScanner.host = host; }
bool ScannerPanelAttached() { return gScanner.attached; }

// ---- options

static int OptionIndex(const char *name) { return ScanFindOption(gScanner.options, name); }

bool ScannerSetOption(const char *name, const char *value)
{
    int index = OptionIndex(name);
    if (ScannerBusy() || !gScanner.open || index < 0) {
        SetStatus(std::string("the scanner has no option ") + name + " to set now");
        return false;
    }
    if (!ScanSetFromText(gScanner.link, gScanner.handle, &gScanner.options, index, value)) {
        SetStatus("Scanner: " + gScanner.link->error);
        return false;
    }
    ScannerLog("option %s set to %s", name, value);
    return true;
}

double ScannerQuantInches() { return gScanner.open ? gScanner.geometry.quantInches : 0; }

// ---- connecting

// The bed becomes the document: the frame selects all of it, the generated page stays until
// the first preview.
static void ShowBed()
{
    gDemo.docWidth = gScanner.bed.cx;
    gDemo.docHeight = gScanner.bed.cy;
    gDemo.previewStale = true;
    gDemo.table->SetDocument(&gScanner.bed, NULL);
    UpdateStatus();
}

static void CloseDevice()
{
    if (gScanner.open && SaneConnected(gScanner.link))
        SaneClose(gScanner.link, gScanner.handle);
    gScanner.open = false;
    gScanner.options.clear();
    gScanner.havePreview = false;
}

static void OfferModes()
{
    std::vector<std::string> modes;
    int mode = OptionIndex("mode");
    if (mode >= 0)
        modes = gScanner.options[mode].strings;
    int colour = 0;
    for (size_t i = 0; i < modes.size(); i++)
        if (modes[i] == "Color")
            colour = (int)i;
    if (modes.empty())
        modes.push_back("(the device's)");
    FillCombo(ID_SCAN_MODE, modes, colour);
}

bool OpenDevice(int index)
{
    CloseDevice();
    const SaneDevice &d = gScanner.devices[index];
    if (!SaneOpen(gScanner.link, d.name.c_str(), &gScanner.handle) ||
        !SaneGetOptions(gScanner.link, gScanner.handle, &gScanner.options)) {
        SetStatus("Scanner " + d.name + ": " + gScanner.link->error);
        return false;
    }
    gScanner.open = true;
    std::string error;
    if (!ScanReadGeometry(gScanner.options, &gScanner.geometry, &error)) {
        SetStatus(error);
        CloseDevice();
        return false;
    }
    gScanner.bed = {gScanner.geometry.bedWidth, gScanner.geometry.bedHeight};
    OfferModes();
    char text[160];
    snprintf(text, sizeof text, "Scanner %s (%s %s) open, bed %.1f x %.1f mm", d.name.c_str(),
             d.vendor.c_str(), d.model.c_str(),
             gScanner.bed.cx / SCAN_UNITS_PER_INCH * SCAN_MM_PER_INCH,
             gScanner.bed.cy / SCAN_UNITS_PER_INCH * SCAN_MM_PER_INCH);
    SetStatus(text);
    ShowBed();
    return true;
}

bool SplitHostPort(const std::string &hostPort, std::string *host, int *port)
{
    *host = hostPort;
    *port = SANE_DEFAULT_PORT;
    size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos) {
        *host = hostPort.substr(0, colon);
        *port = atoi(hostPort.c_str() + colon + 1);
    }
    return !host->empty() && *port > 0 && *port < 65536;
}

static bool ListDevices(const std::string &hostPort)
{
    std::string host;
    int port = 0;
    if (!SplitHostPort(hostPort, &host, &port)) {
        SetStatus("Scanner: give the scanner's server as HOST or HOST:PORT");
        return false;
    }
    SaneLink *link = gScanner.link;
    if (!SaneConnect(link, host.c_str(), port) || !SaneGetDevices(link, &gScanner.devices)) {
        SetStatus("Scanner: " + link->error);
        return false;
    }
    if (gScanner.devices.empty()) {
        SetStatus("Scanner: the server at " + hostPort + " shares no devices");
        return false;
    }
    std::vector<std::string> names;
    for (const SaneDevice &d : gScanner.devices)
        names.push_back(d.name + " (" + d.model + ")");
    FillCombo(ID_SCAN_DEVICE, names, 0);
    ScannerLog("connected to %s, %u devices", hostPort.c_str(), (unsigned)gScanner.devices.size());
    return true;
}

bool ScannerConnect(const std::string &hostPort)
{
    if (ScannerBusy())
        return false;
    if (!gScanner.link)
        gScanner.link = new SaneLink();
    CloseDevice();
    SaneDisconnect(gScanner.link);
    SaneInitLink(gScanner.link, CONNECT_TIMEOUT_MS);
    gScanner.link->dataTimeoutMs = DATA_TIMEOUT_MS;
    gScanner.host = hostPort;
    bool ok = ListDevices(hostPort) && OpenDevice(0);
    EnableControls();
    return ok;
}

// ---- jobs

// The lowest resolution that fills the image the component asks for.
static int PreviewResolution(SIZE size)
{
    double ppiX = size.cx * SCAN_UNITS_PER_INCH / gScanner.bed.cx;
    double ppiY = size.cy * SCAN_UNITS_PER_INCH / gScanner.bed.cy;
    return (int)ceil((ppiX > ppiY ? ppiX : ppiY) - 1e-9);
}

static ScanSettings JobSettings(ScanJobKind kind)
{
    ScanSettings s;
    s.kind = kind;
    s.mode = ComboText(ID_SCAN_MODE);
    if (s.mode.empty() || s.mode[0] == '(')
        s.mode.clear();
    RECT f = gDemo.frame;
    if (kind == SCAN_JOB_PREVIEW) {
        SIZE size;
        gDemo.table->GetImageSize(&size);
        s.resolution = PreviewResolution(size);
        f = {0, 0, gScanner.bed.cx, gScanner.bed.cy};
        gScanner.outcome.askedWidth = size.cx;
    } else {
        s.resolution = ChosenResolution();
    }
    s.frame[0] = f.left;
    s.frame[1] = f.top;
    s.frame[2] = f.right;
    s.frame[3] = f.bottom;
    return s;
}

// The link and the device's options go with the job; the session has neither until it is done.
void StartJob(ScanJobKind kind)
{
    if (ScannerBusy())
        return;
    if (!gScanner.open || !SaneConnected(gScanner.link)) {
        SetStatus("Scanner: not connected; give its server and press Connect");
        return;
    }
    gScanner.outcome = ScanOutcome();
    ScanJob *job = new ScanJob();
    job->settings = JobSettings(kind);
    job->notify = gDemo.dialog;
    job->link = gScanner.link;
    job->handle = gScanner.handle;
    job->options.swap(gScanner.options);
    gScanner.outcome.resolution = job->settings.resolution;
    ShowScanProgress(0, 1);
    char text[160];
    snprintf(text, sizeof text, "%s at %d dpi, %s...",
             kind == SCAN_JOB_PREVIEW ? "Previewing the whole bed" : "Scanning the frame",
             job->settings.resolution,
             job->settings.mode.empty() ? "the device's mode" : job->settings.mode.c_str());
    SetStatus(text);
    if (!StartScanJob(job, &gScanner.thread)) {
        gScanner.options.swap(job->options);
        delete job;
        SetStatus("Scanner: no thread for the scan");
        return;
    }
    gScanner.link = nullptr;
    gScanner.job = job;
    EnableControls();
}

void CancelJob()
{
    if (!ScannerBusy())
        return;
    CancelScanJob(gScanner.job);
    SetStatus("Cancelling the scan...");
}

void OnJobProgress(size_t bytes, size_t expected)
{
    gScanner.outcome.bytes = bytes;
    ShowScanProgress(bytes, expected);
}

// ---- results

struct Resample {
    const Picture *picture;
    int width, height;
};

static COLORREF PreviewPixel(int x, int y, void *context)
{
    const Resample *r = (const Resample *)context;
    int sx = (int)((long long)x * r->picture->width / r->width);
    int sy = (int)((long long)y * r->picture->height / r->height);
    return r->picture->At(sx, sy);
}

ImageHandle *ScannerPreviewImage(int width, int height)
{
    if (!gScanner.havePreview || gDemo.docWidth != gScanner.bed.cx ||
        gDemo.docHeight != gScanner.bed.cy || width <= 0 || height <= 0)
        return NULL;
    Resample r = {&gScanner.lastPreview, width, height};
    return MakeImage24(width, height, PreviewPixel, &r);
}

static void FinishPreview(const Picture &picture, const ScanSettings &s)
{
    gScanner.lastPreview = picture;
    gScanner.havePreview = true;
    gDemo.previewStale = true;
    if (gDemo.docWidth != gScanner.bed.cx || gDemo.docHeight != gScanner.bed.cy)
        ShowBed();
    else
        RefreshImages();
    SIZE size;
    gDemo.table->GetImageSize(&size);
    char text[200];
    snprintf(text, sizeof text, "Preview: %d x %d px scanned at %d dpi, shown at %ld x %ld px",
             picture.width, picture.height, s.resolution, size.cx, size.cy);
    SetStatus(text);
}

static void FinishScan(const Picture &picture, const ScanSettings &s)
{
    char name[64];
    snprintf(name, sizeof name, "scan-%02d.png", ++gScanner.scanNumber);
    std::string path = gScanner.folder.empty() ? name : gScanner.folder + "\\" + name;
    std::string error;
    if (!SavePng(picture, path, &error)) {
        SetStatus("Scan of " + std::to_string(picture.width) + " x " +
                  std::to_string(picture.height) + " px not saved: " + error);
        gScanner.outcome.ok = false;
        return;
    }
    gScanner.outcome.savedPath = path;
    char text[400];
    snprintf(text, sizeof text, "Scanned %d x %d px at %d dpi, %s, saved to %s", picture.width,
             picture.height, s.resolution, s.mode.empty() ? "the device's mode" : s.mode.c_str(),
             path.c_str());
    SetStatus(text);
}

// The link comes back with the job; a link the failure closed leaves the device closed too.
static void TakeBack(ScanJob *job)
{
    WaitForSingleObject(gScanner.thread, INFINITE);
    CloseHandle(gScanner.thread);
    gScanner.thread = NULL;
    gScanner.job = nullptr;
    gScanner.link = job->link;
    gScanner.options.swap(job->options);
    if (!SaneConnected(gScanner.link))
        gScanner.open = false;
}

// The component is left as it was: nothing of a failed scan reaches it.
static void ReportFailure(ScanJobKind kind, const std::string &error)
{
    std::string text = (kind == SCAN_JOB_PREVIEW ? "Preview failed: " : "Scan failed: ") + error;
    if (!gScanner.open)
        text += "; connect again";
    SetStatus(text);
}

static void Finish(const ScanSettings &s, ScanPicture *decoded)
{
    Picture picture;
    picture.width = decoded->width;
    picture.height = decoded->height;
    picture.bgr.swap(decoded->bgr);
    gScanner.outcome.width = picture.width;
    gScanner.outcome.height = picture.height;
    if (s.kind == SCAN_JOB_PREVIEW)
        FinishPreview(picture, s);
    else
        FinishScan(picture, s);
}

void OnJobDone(ScanJob *job)
{
    if (job != gScanner.job)
        return;
    TakeBack(job);
    ScanOutcome &o = gScanner.outcome;
    for (int i = 0; job->ok && i < 4; i++)
        o.areaMm[i] = ScanFromWord(gScanner.options[job->geometry.index[i]], job->areaWords[i]);
    o.done = true;
    o.ok = job->ok;
    o.failure = job->failure;
    o.status = job->status;
    o.error = job->error;
    ScanPicture decoded;
    if (o.ok && !ScanDecode(job->image, &decoded, &o.error)) {
        o.ok = false;
        o.failure = SANE_FAILED_UNSUPPORTED;
    }
    EndScanProgress(o.ok);
    if (o.ok)
        Finish(job->settings, &decoded);
    else
        ReportFailure(job->settings.kind, o.error);
    delete job;
    EnableControls();
}

// The scan thread may be inside a call on the link: the job is cancelled and the window's
// messages are pumped while it ends. A thread that does not end in time keeps its job and link;
// the link is closed only when it is back.
void DetachScannerPanel()
{
    if (gScanner.job) {
        CancelScanJob(gScanner.job);
        bool quit = false;
        int exitCode = 0;
        DWORD start = GetTickCount();
        while (gScanner.job && GetTickCount() - start < (DWORD)DETACH_WAIT_MS) {
            MsgWaitForMultipleObjects(1, &gScanner.thread, FALSE, 100, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // The program's own loop is to see it: put back once the wait is over.
                    quit = true;
                    exitCode = (int)msg.wParam;
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (quit)
            PostQuitMessage(exitCode);
    }
    if (!gScanner.job && gScanner.link) {
        CloseDevice();
        SaneDisconnect(gScanner.link);
    }
    gScanner.attached = false;
}
