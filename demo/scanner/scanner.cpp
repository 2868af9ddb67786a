// The demo's scanner session: connecting, the device's options, the preview of the whole bed
// handed to the component and the scan of the frame saved as a PNG. Scans run on a thread of their
// own so the dialog stays usable and Cancel can reach the device; the thread owns the connection
// until it posts WM_SCANNER_DONE.
#include <cmath>
#include <cstdarg>

#include "session.h"

#include <commctrl.h>

static const int CONNECT_TIMEOUT_MS = 5000;
// A scanner may warm up or move its head before the first data, and a slow one between records.
static const int DATA_TIMEOUT_MS = 60000;
static const int SERVER_STOP_WAIT_MS = 20000;
static const double MM_PER_INCH = 25.4;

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
bool ScannerBusy() { return gScanner.thread != NULL; }
SIZE ScannerBedSize() { return gScanner.bed; }
void SetScanFolder(const std::string &folder) { gScanner.folder = folder; }
void SetScannerHost(const std::string &host) { gScanner.host = host; }
bool ScannerPanelAttached() { return gScanner.attached; }
void RequestServerStopDuringNextScan(const std::string &folder) { gScanner.stopFolder = folder; }

// ---- options

static bool IsFixed(const SaneOption &o) { return o.type == SANE_TYPE_FIXED; }

static int OptionIndex(const char *name) { return SaneFindOption(gScanner.options, name); }

static bool Settable(int index)
{
    if (index < 0)
        return false;
    const SaneOption &o = gScanner.options[index];
    return (o.cap & SANE_CAP_SOFT_SELECT) && !(o.cap & SANE_CAP_INACTIVE);
}

// A number in the option's unit as the word the device takes.
static int ToWord(const SaneOption &o, double v)
{
    return (int)floor(v * (IsFixed(o) ? 65536.0 : 1.0) + 0.5);
}

static double FromWord(const SaneOption &o, int w) { return IsFixed(o) ? w / 65536.0 : w; }

// The word nearest v on the option's range and quantisation, v rounded down or up onto the grid.
static int OnGrid(const SaneOption &o, double v, bool up)
{
    double raw = v * (IsFixed(o) ? 65536.0 : 1.0);
    if (o.constraint == SANE_CONSTRAINT_WORD_LIST && !o.words.empty()) {
        // The nearest listed value on the asked side, else the nearest on the other.
        int best = o.words[0];
        bool found = false;
        for (int w : o.words) {
            bool side = up ? w >= raw - 1e-6 : w <= raw + 1e-6;
            bool closer = !found || fabs(w - raw) < fabs(best - raw);
            if (side && closer) {
                best = w;
                found = true;
            } else if (!found && fabs(w - raw) < fabs(best - raw)) {
                best = w;
            }
        }
        return best;
    }
    if (o.constraint != SANE_CONSTRAINT_RANGE)
        return (int)(up ? ceil(raw - 1e-6) : floor(raw + 1e-6));
    double q = o.quant > 0 ? o.quant : 1;
    double steps = (raw - o.min) / q;
    steps = up ? ceil(steps - 1e-6) : floor(steps + 1e-6);
    double w = o.min + steps * q;
    if (w < o.min)
        w = o.min;
    if (w > o.max)
        w = o.max;
    return (int)w;
}

static bool SetWords(int index, int word)
{
    std::vector<int> words(1, word);
    int info = 0;
    return SaneControl(&gScanner.link, gScanner.handle, &gScanner.options, index,
                       SANE_ACTION_SET_VALUE, &words, NULL, &info);
}

static bool SetText(int index, const std::string &value)
{
    std::string text = value;
    int info = 0;
    return SaneControl(&gScanner.link, gScanner.handle, &gScanner.options, index,
                       SANE_ACTION_SET_VALUE, NULL, &text, &info);
}

bool ScannerSetOption(const char *name, const char *value)
{
    int index = OptionIndex(name);
    if (ScannerBusy() || !gScanner.open || index < 0) {
        SetStatus(std::string("the scanner has no option ") + name + " to set now");
        return false;
    }
    const SaneOption &o = gScanner.options[index];
    bool ok = o.type == SANE_TYPE_STRING ? SetText(index, value)
                                         : SetWords(index, ToWord(o, atof(value)));
    if (!ok)
        SetStatus("Scanner: " + gScanner.link.error);
    else
        ScannerLog("option %s set to %s", name, value);
    return ok;
}

// Geometry in mm converts at 25.4 mm an inch; in pixels at the scan resolution.
static double UnitsPerDocUnit(const SaneOption &o, int resolution)
{
    return o.unit == SANE_UNIT_PIXEL ? resolution / 9600.0 : MM_PER_INCH / 9600.0;
}

double ScannerQuantInches()
{
    int x = gScanner.geometry[0];
    if (x < 0)
        return 0;
    const SaneOption &o = gScanner.options[x];
    double q = FromWord(o, o.quant);
    return o.unit == SANE_UNIT_MM ? q / MM_PER_INCH : 0;
}

// The bed from the ranges of the geometry options: from the top-left's minimum to the
// bottom-right's maximum.
static bool ReadGeometry()
{
    const char *names[] = {"tl-x", "tl-y", "br-x", "br-y"};
    for (int i = 0; i < 4; i++) {
        gScanner.geometry[i] = OptionIndex(names[i]);
        if (gScanner.geometry[i] < 0 ||
            gScanner.options[gScanner.geometry[i]].constraint != SANE_CONSTRAINT_RANGE) {
            SetStatus("the scanner does not describe its scan area (no range for " +
                      std::string(names[i]) + ")");
            return false;
        }
    }
    const SaneOption &l = gScanner.options[gScanner.geometry[0]];
    const SaneOption &t = gScanner.options[gScanner.geometry[1]];
    const SaneOption &r = gScanner.options[gScanner.geometry[2]];
    const SaneOption &b = gScanner.options[gScanner.geometry[3]];
    if (l.unit != SANE_UNIT_MM) {
        SetStatus("the scanner gives its scan area in pixels; the bed's size is not known");
        return false;
    }
    double w = FromWord(r, r.max) - FromWord(l, l.min), h = FromWord(b, b.max) - FromWord(t, t.min);
    gScanner.bed.cx = (LONG)floor(w / MM_PER_INCH * 9600 + 0.5);
    gScanner.bed.cy = (LONG)floor(h / MM_PER_INCH * 9600 + 0.5);
    return gScanner.bed.cx > 0 && gScanner.bed.cy > 0;
}

// The frame as the scan area's four words, rounded outward onto the options' grids.
static void AreaWords(const RECT &frame, int resolution, int words[4])
{
    LONG edges[4] = {frame.left, frame.top, frame.right, frame.bottom};
    for (int i = 0; i < 4; i++) {
        const SaneOption &o = gScanner.options[gScanner.geometry[i]];
        const SaneOption &origin = gScanner.options[gScanner.geometry[i % 2]];
        double v = FromWord(origin, origin.min) + edges[i] * UnitsPerDocUnit(o, resolution);
        words[i] = OnGrid(o, v, i >= 2);
    }
}

// ---- connecting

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
    if (gScanner.open && SaneConnected(&gScanner.link))
        SaneClose(&gScanner.link, gScanner.handle);
    gScanner.open = false;
    gScanner.options.clear();
    gScanner.havePreview = false;
}

bool OpenDevice(int index)
{
    CloseDevice();
    const SaneDevice &d = gScanner.devices[index];
    if (!SaneOpen(&gScanner.link, d.name.c_str(), &gScanner.handle) ||
        !SaneGetOptions(&gScanner.link, gScanner.handle, &gScanner.options)) {
        SetStatus("Scanner " + d.name + ": " + gScanner.link.error);
        return false;
    }
    gScanner.open = true;
    if (!ReadGeometry()) {
        CloseDevice();
        return false;
    }
    std::vector<std::string> modes;
    int mode = OptionIndex("mode");
    if (mode >= 0)
        modes = gScanner.options[mode].strings;
    if (modes.empty())
        modes.push_back("(the device's)");
    int colour = 0;
    for (size_t i = 0; i < modes.size(); i++)
        if (modes[i] == "Color")
            colour = (int)i;
    FillCombo(ID_SCAN_MODE, modes, colour);
    char text[160];
    snprintf(text, sizeof text, "Scanner %s (%s %s) open, bed %.1f x %.1f mm", d.name.c_str(),
             d.vendor.c_str(), d.model.c_str(), gScanner.bed.cx / 9600.0 * MM_PER_INCH,
             gScanner.bed.cy / 9600.0 * MM_PER_INCH);
    SetStatus(text);
    ShowBed();
    return true;
}

bool ScannerConnect(const std::string &hostPort)
{
    if (ScannerBusy())
        return false;
    if (!gScanner.linkReady)
        SaneInitLink(&gScanner.link, CONNECT_TIMEOUT_MS);
    gScanner.linkReady = true;
    CloseDevice();
    SaneDisconnect(&gScanner.link);
    gScanner.host = hostPort;
    std::string host = hostPort;
    int port = SANE_DEFAULT_PORT;
    size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        port = atoi(hostPort.c_str() + colon + 1);
    }
    gScanner.port = port;
    bool ok = !host.empty() && port > 0 && port < 65536;
    if (!ok)
        SetStatus("Scanner: give the scanner's server as HOST or HOST:PORT");
    SaneInitLink(&gScanner.link, CONNECT_TIMEOUT_MS);
    gScanner.link.dataTimeoutMs = DATA_TIMEOUT_MS;
    if (ok && !SaneConnect(&gScanner.link, host.c_str(), port)) {
        SetStatus("Scanner: " + gScanner.link.error);
        ok = false;
    }
    if (ok && !SaneGetDevices(&gScanner.link, &gScanner.devices)) {
        SetStatus("Scanner: " + gScanner.link.error);
        ok = false;
    }
    if (ok && gScanner.devices.empty()) {
        SetStatus("Scanner: the server at " + hostPort + " shares no devices");
        ok = false;
    }
    if (ok) {
        std::vector<std::string> names;
        for (const SaneDevice &d : gScanner.devices)
            names.push_back(d.name + " (" + d.model + ")");
        FillCombo(ID_SCAN_DEVICE, names, 0);
        ScannerLog("connected to %s, %u devices", hostPort.c_str(),
                   (unsigned)gScanner.devices.size());
        ok = OpenDevice(0);
    }
    EnableControls();
    return ok;
}

// ---- the scan thread

static bool OnScanProgress(void *, size_t bytes)
{
    const SaneParameters &p = gScanner.job.image.params;
    size_t total = p.lines > 0 ? (size_t)p.bytesPerLine * p.lines : 0;
    PostMessageA(gDemo.dialog, WM_SCANNER_PROGRESS, (WPARAM)bytes, (LPARAM)total);
    if (!gScanner.stopFolder.empty() && bytes > 0) {
        // The scripted run's lost server: the script stops the daemon on this file's cue; the
        // thread holds the scan here until the server is gone, so the rest of the image can
        // only come from what was already sent.
        std::string cue = gScanner.stopFolder + "\\stop-server";
        gScanner.stopFolder.clear();
        FILE *f = fopen(cue.c_str(), "w");
        if (f)
            fclose(f);
        gScanner.outcome.stopServerRequested = true;
        for (int waited = 0; waited < SERVER_STOP_WAIT_MS; waited += 100) {
            if (!SaneServerListening(gScanner.link.host.c_str(), gScanner.port, 1000))
                break;
            Sleep(100);
        }
    }
    return InterlockedCompareExchange(&gScanner.cancel, 0, 0) != 0;
}

static bool ApplyJobOptions(ScanJob *job)
{
    int mode = OptionIndex("mode");
    if (Settable(mode) && !job->mode.empty() && job->mode[0] != '(' && !SetText(mode, job->mode))
        return false;
    int res = OptionIndex("resolution");
    if (Settable(res)) {
        const SaneOption &o = gScanner.options[res];
        if (!SetWords(res, OnGrid(o, job->resolution, true)))
            return false;
    }
    AreaWords(job->frame, job->resolution, job->areaWords);
    for (int i = 0; i < 4; i++)
        if (!SetWords(gScanner.geometry[i], job->areaWords[i]))
            return false;
    return true;
}

static DWORD WINAPI ScanThread(void *)
{
    ScanJob *job = &gScanner.job;
    job->ok = ApplyJobOptions(job) &&
              SaneScan(&gScanner.link, gScanner.handle, &job->image, OnScanProgress, NULL);
    job->error = gScanner.link.error;
    job->status = gScanner.link.status;
    PostMessageA(gDemo.dialog, WM_SCANNER_DONE, 0, 0);
    return 0;
}

void StartJob(JobKind kind)
{
    if (ScannerBusy())
        return;
    if (!gScanner.open || !SaneConnected(&gScanner.link)) {
        SetStatus("Scanner: not connected; give its server and press Connect");
        return;
    }
    ScanJob &job = gScanner.job;
    job = ScanJob();
    job.kind = kind;
    gScanner.outcome = ScanOutcome();
    if (kind == JOB_PREVIEW) {
        // The lowest resolution that fills the image the component asks for.
        SIZE size;
        gDemo.table->GetImageSize(&size);
        double ppiX = size.cx * 9600.0 / gScanner.bed.cx, ppiY = size.cy * 9600.0 / gScanner.bed.cy;
        job.resolution = (int)ceil((ppiX > ppiY ? ppiX : ppiY) - 1e-9);
        job.mode = ComboText(ID_SCAN_MODE);
        job.frame = {0, 0, gScanner.bed.cx, gScanner.bed.cy};
        gScanner.outcome.askedWidth = size.cx;
        gScanner.outcome.askedHeight = size.cy;
    } else {
        job.resolution = ChosenResolution();
        job.mode = ComboText(ID_SCAN_MODE);
        job.frame = gDemo.frame;
    }
    gScanner.outcome.resolution = job.resolution;
    InterlockedExchange(&gScanner.cancel, 0);
    HWND bar = GetDlgItem(gDemo.dialog, ID_SCAN_PROGRESS);
    SendMessageA(bar, PBM_SETRANGE32, 0, 1000);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    char text[160];
    snprintf(text, sizeof text, "%s at %d dpi, %s...",
             kind == JOB_PREVIEW ? "Previewing the whole bed" : "Scanning the frame",
             job.resolution, job.mode.c_str());
    SetStatus(text);
    gScanner.thread = CreateThread(NULL, 0, ScanThread, NULL, 0, NULL);
    EnableControls();
}

void CancelJob()
{
    if (!ScannerBusy())
        return;
    InterlockedExchange(&gScanner.cancel, 1);
    SetStatus("Cancelling the scan...");
}

// ---- results

// The device's rows as a top-down 24-bit picture.
static bool ToPicture(const SaneImage &image, Picture *out)
{
    const SaneParameters &p = image.params;
    out->width = p.pixelsPerLine;
    out->height = image.lines;
    out->bgr.assign((size_t)out->width * out->height * 3, 0);
    int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    for (int y = 0; y < out->height; y++) {
        const unsigned char *row = &image.data[(size_t)y * p.bytesPerLine];
        for (int x = 0; x < out->width; x++) {
            BYTE c[3];
            for (int k = 0; k < channels; k++) {
                int i = x * channels + k;
                if (p.depth == 1)
                    c[k] = (row[i / 8] >> (7 - i % 8)) & 1 ? 0 : 255;
                else if (p.depth == 16)
                    c[k] = row[i * 2 + 1];
                else
                    c[k] = row[i];
            }
            if (channels == 1)
                c[1] = c[2] = c[0];
            BYTE *q = &out->bgr[((size_t)y * out->width + x) * 3];
            q[0] = c[2];
            q[1] = c[1];
            q[2] = c[0];
        }
    }
    return out->width > 0 && out->height > 0;
}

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

static void FinishPreview(const Picture &picture)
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
             picture.width, picture.height, gScanner.job.resolution, size.cx, size.cy);
    SetStatus(text);
}

static void FinishScan(const Picture &picture)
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
             picture.height, gScanner.job.resolution, gScanner.job.mode.c_str(), path.c_str());
    SetStatus(text);
}

void OnJobDone()
{
    WaitForSingleObject(gScanner.thread, INFINITE);
    CloseHandle(gScanner.thread);
    gScanner.thread = NULL;
    ScanJob &job = gScanner.job;
    ScanOutcome &o = gScanner.outcome;
    o.done = true;
    o.ok = job.ok;
    o.status = job.status;
    o.error = job.error;
    EndScanProgress(job.ok);
    Picture picture;
    if (job.ok && !ToPicture(job.image, &picture)) {
        o.ok = false;
        o.error = "the scan came back empty";
    }
    if (!o.ok) {
        // The component is left as it was: nothing of a failed scan reaches it.
        const char *what = job.kind == JOB_PREVIEW ? "Preview" : "Scan";
        std::string text = std::string(what) + " failed: " + o.error;
        if (!SaneConnected(&gScanner.link)) {
            gScanner.open = false;
            text += "; connect again";
        }
        SetStatus(text);
    } else {
        o.width = picture.width;
        o.height = picture.height;
        if (job.kind == JOB_PREVIEW)
            FinishPreview(picture);
        else
            FinishScan(picture);
    }
    job.image.data.clear();
    EnableControls();
}

void DetachScannerPanel()
{
    if (gScanner.thread) {
        InterlockedExchange(&gScanner.cancel, 1);
        WaitForSingleObject(gScanner.thread, DATA_TIMEOUT_MS + SERVER_STOP_WAIT_MS);
        CloseHandle(gScanner.thread);
        gScanner.thread = NULL;
    }
    if (gScanner.linkReady) {
        CloseDevice();
        SaneDisconnect(&gScanner.link);
    }
    gScanner.attached = false;
}
