// A randomized soak: random host set-ups at Create, then thousands of random host calls and
// window messages, and after every step the promises a host relies on: every call returns
// soon, every frame the component works out lies within the document, no capture and no pointer
// clip outlive a press, no window call takes a null handle for the whole screen, every region
// asked of the image service lies inside its image, no exception is raised, and the component
// holds no GDI object beyond its font and two ruler bitmaps, none at all after Destroy. Each run
// is seeded and reproducible; a failure names its seed and step. KELVO_SOAK_SEEDS ("1-200",
// "7,12" or "7") and KELVO_SOAK_STEPS widen the run.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation_client.h"
#include "fixture.h"

namespace
{

const unsigned DEFAULT_SEEDS[] = {1, 2, 3, 4};
const int DEFAULT_STEPS = 2000;
// A hang detector, not a benchmark: an ordinary call takes a few milliseconds.
const double CALL_LIMIT_MS = 2000.0;
// A call still running after this long is taken for a hang: the run is stopped and named.
const DWORD WATCHDOG_MS = 30000;

// splitmix64: the same stream for the same seed on every machine.
struct Random {
    unsigned long long state;
    unsigned long long Next()
    {
        unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 0 ? 0 : (int)(Next() % (unsigned long long)n); }
    int Between(int lo, int hi) { return lo + (int)(Next() % ((unsigned long long)hi - lo + 1)); }
    bool Chance(int percent) { return Below(100) < percent; }
    LONG Any32() { return (LONG)(DWORD)Next(); }
};

enum Layout {
    LAYOUT_DEFAULT,
    LAYOUT_EMPTY,    // placeholders of 4 x 4: windows of 0 x 0
    LAYOUT_INVERTED, // placeholders of 2 x 2: rectangles inverted by the inset
    LAYOUT_LARGE,    // an image window of 1000 x 800
    LAYOUT_THIN,     // an image window 400 x 3
    // A placeholder id is not in the dialog: Create fails part-way.
    LAYOUT_MISSING_IMAGE,
    LAYOUT_MISSING_RULER_X,
    LAYOUT_MISSING_RULER_Y,
    LAYOUT_COUNT
};

struct Soak {
    Random rng;
    unsigned seed = 0;
    int step = 0;
    std::string action;
    std::vector<std::string> details; // the messages and calls of the current step
    std::vector<std::string> recent;  // the last steps, for the failure message
    std::string fault;                // the first broken promise of this run

    HWND dialog = NULL;
    Layout layout = LAYOUT_DEFAULT;
    bool created = false;     // Create called and no Destroy since
    bool mustDestroy = false; // Create failed: the host owes a Destroy
    DWORD flags = 0;          // the flags as the component holds them
    LONG docW = 0, docH = 0;  // the document as the component holds it
    bool clipHeld = false;    // the component's last ClipCursor call confined the pointer

    std::vector<ImageHandle *> images; // host-owned, freed at the end of the run
    int hookPlan = -1;                 // what the next notification does, -1 for nothing
    int hookCode = 0;                  // the code it waits for, 0 for any
    bool planInService = false;        // the plan runs at the next image-service call instead
    bool inCreate = false;             // inside the host's Create call
    bool repaintInCreate = false;      // the dialog repaints the image window as windows come
    int hookDepth = 0;
    int echoDepth = 0; // the hook depth at which SetDocument's PN_FRAME_SET echoes the host's frame
    RECT echoFrame = {};
    // The frame the component holds as the host last learned it (Create, SetFrame, a report),
    // and the hook depth at which a flag change's PN_FRAME_SET reports it for a press cut off.
    RECT heldFrame = {};
    int cutOffDepth = 0;
};

// What the runs did, to show that the soak reaches what it is meant to.
struct Counts {
    int creates, failedCreates, closedDialogs, reentries, presses, notifications, windowsMoved,
        capturesTaken, keys;
};

Soak gSoak;
Counts gCounts;
volatile LONG gCallRunning = 0;
volatile DWORD gCallStarted = 0;

FunctionTable *T() { return gKelvo.table; }

std::string Describe()
{
    char head[64];
    snprintf(head, sizeof head, "seed %u step %d", gSoak.seed, gSoak.step);
    std::string s = std::string(head) + " (" + gSoak.action + ")";
    return s;
}

std::string RecentHistory()
{
    std::string s;
    for (const std::string &line : gSoak.recent)
        s += "\n  " + line;
    for (const std::string &line : gSoak.details)
        s += "\n  " + line;
    return s;
}

void Fault(const std::string &what)
{
    if (gSoak.fault.empty())
        gSoak.fault = Describe() + ": " + what;
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS *info)
{
    fprintf(stderr, "\nsoak crashed with exception 0x%08lx at %s; recent steps:%s\n",
            info->ExceptionRecord->ExceptionCode, Describe().c_str(), RecentHistory().c_str());
    fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Sees every exception first, also one that a window procedure's caller would swallow: any
// error-class exception (an access violation, a division by zero) fails the step it comes in.
LONG WINAPI NoteException(EXCEPTION_POINTERS *info)
{
    DWORD code = info->ExceptionRecord->ExceptionCode;
    if ((code & 0xF0000000u) == 0xC0000000u) {
        char text[96];
        snprintf(text, sizeof text, "exception 0x%08lx at %p", code,
                 info->ExceptionRecord->ExceptionAddress);
        Fault(text);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI Watchdog(void *)
{
    for (;;) {
        Sleep(500);
        if (gCallRunning && GetTickCount() - gCallStarted > WATCHDOG_MS) {
            fprintf(stderr, "\nsoak hung for %lu ms in %s; recent steps:%s\n", WATCHDOG_MS,
                    Describe().c_str(), RecentHistory().c_str());
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
}

// Every call into the component, and every message it handles, goes through here.
template <typename F> void Timed(const char *what, F call)
{
    LARGE_INTEGER start, end;
    gCallStarted = GetTickCount();
    gCallRunning = 1;
    QueryPerformanceCounter(&start);
    call();
    QueryPerformanceCounter(&end);
    gCallRunning = 0;
    double ms = Milliseconds(start, end);
    if (ms > CALL_LIMIT_MS) {
        char text[128];
        snprintf(text, sizeof text, "%s took %.0f ms", what, ms);
        Fault(text);
    }
}

HWND ImageWindow()
{
    return gSoak.dialog ? FindWindowExA(gSoak.dialog, NULL, IMAGE_WINDOW_CLASS, NULL) : NULL;
}

int ComponentWindows()
{
    if (!gSoak.dialog || !IsWindow(gSoak.dialog))
        return 0;
    int count = 0;
    const char *classes[] = {IMAGE_WINDOW_CLASS, RULER_X_CLASS, RULER_Y_CLASS};
    for (const char *name : classes)
        for (HWND w = FindWindowExA(gSoak.dialog, NULL, name, NULL); w;
             w = FindWindowExA(gSoak.dialog, w, name, NULL))
            count++;
    return count;
}

// Messages the system queued: posted ones are dispatched, real mouse input and the real ants
// timer are dropped, so that a run depends on its seed only; the soak sends its own.
void DrainQueue()
{
    Timed("dispatching queued messages", [] {
        MSG msg;
        for (int guard = 0; guard < 10000 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); guard++) {
            if (msg.message == WM_TIMER ||
                (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    });
}

// ---- random host input

LONG RandomExtent()
{
    Random &r = gSoak.rng;
    switch (r.Below(14)) {
    case 0: return 0;
    case 1: return -r.Between(1, 200000);
    case 2: return 1;
    case 3: return INT_MAX;
    case 4: return INT_MIN;
    case 5: return r.Between(2, 300);
    case 6: return r.Any32();
    case 7: return 81600;
    case 8: return 105600;
    default: return r.Between(2400, 400000);
    }
}

LONG RandomEdge(LONG extent)
{
    Random &r = gSoak.rng;
    switch (r.Below(10)) {
    case 0: return INT_MIN + r.Below(3);
    case 1: return INT_MAX - r.Below(3);
    case 2: return r.Any32();
    case 3: return -r.Between(1, 20000);
    case 4: return extent + r.Between(0, 20000);
    case 5: return 0;
    case 6: return extent;
    default: return extent > 0 ? r.Between(0, extent) : r.Between(-1000, 1000);
    }
}

RECT RandomDocFrame(LONG w, LONG h)
{
    Random &r = gSoak.rng;
    RECT f;
    if (r.Chance(60) && w > 1 && h > 1) {
        LONG l = r.Between(0, w - 1), t = r.Between(0, h - 1);
        SetRect(&f, l, t, r.Between(l, w), r.Between(t, h));
    } else {
        SetRect(&f, RandomEdge(w), RandomEdge(h), RandomEdge(w), RandomEdge(h));
    }
    return f;
}

DWORD RandomFlags()
{
    Random &r = gSoak.rng;
    DWORD f = 0;
    if (r.Chance(75))
        f |= PF_FRAME_EDIT;
    if (r.Chance(35))
        f |= PF_ZOOM_TOOL;
    if (r.Chance(10))
        f |= PF_HIDE_FRAME;
    if (r.Chance(10))
        f |= PF_DISABLED;
    f |= (DWORD)(r.Chance(85) ? r.Below(3) : r.Below(8)) << 8;
    if (r.Chance(6))
        f |= PF_FROZEN;
    if (r.Chance(10))
        f |= PF_NO_RULER_MARKS;
    if (r.Chance(6))
        f |= PF_INPUT_LOCKED;
    if (r.Chance(50))
        f |= PF_KEYBOARD;
    if (r.Chance(5))
        f |= (DWORD)r.Next() & ~(PF_FRAME_EDIT | PF_ZOOM_TOOL | PF_HIDE_FRAME | PF_DISABLED |
                                 PF_UNIT_MASK | PF_FROZEN | PF_NO_RULER_MARKS | PF_INPUT_LOCKED);
    return f;
}

WORD RandomZoom(WORD maxZoom)
{
    Random &r = gSoak.rng;
    switch (r.Below(9)) {
    case 0: return 0;
    case 1: return 65535;
    case 2: return (WORD)(maxZoom + 1);
    case 3: return maxZoom;
    case 4: return (WORD)r.Between(2, 40);
    default: return (WORD)r.Between(1, 4);
    }
}

WORD RandomMaxZoom()
{
    Random &r = gSoak.rng;
    switch (r.Below(6)) {
    case 0: return 0;
    case 1: return 65535;
    case 2: return 1;
    default: return (WORD)r.Between(2, 12);
    }
}

DWORD RandomDpi()
{
    Random &r = gSoak.rng;
    switch (r.Below(6)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 0xFFFFFFFFu;
    case 3: return (DWORD)r.Next();
    default: return (DWORD)r.Between(50, 1200);
    }
}

COLORREF Shade(int x, int y, void *) { return RGB(x * 7, y * 5, (x + y) * 3); }
BYTE Index(int x, int y, void *) { return (BYTE)(x ^ y); }

LONG RandomLie(LONG honest)
{
    Random &r = gSoak.rng;
    switch (r.Below(7)) {
    case 0: return 0;
    case 1: return -1;
    case 2: return -r.Between(2, 1000);
    case 3: return INT_MIN;
    case 4: return INT_MAX;
    case 5: return 1 << 30;
    default: return honest + r.Between(-300, 300);
    }
}

// A host image of some size, seldom the size the component expects: of any bit depth, top-down
// or bottom-up, without a block, or with width and height fields that disagree with the block's
// header. The header itself always describes the block's own rows.
ImageHandle *RandomImage()
{
    Random &r = gSoak.rng;
    if (r.Chance(15))
        return NULL;
    if (gSoak.images.size() >= 24 || r.Chance(30))
        return gSoak.images.empty() ? NULL : gSoak.images[r.Below((int)gSoak.images.size())];
    ImageHandle *image;
    SIZE extent = {0, 0};
    if (gSoak.created)
        T()->GetImageSize(&extent);
    switch (r.Below(9)) {
    case 0: image = MakeSolidImage24(1, 1, RGB(200, 0, 0)); break;
    case 1: image = MakeSolidImage24(0, 0, RGB(0, 200, 0)); break;
    case 2: {
        static const COLORREF palette[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0),
                                            RGB(0, 0, 255)};
        image = MakeImage8(r.Between(1, 500), r.Between(1, 500), palette, 4, Index, NULL);
        break;
    }
    case 3:
        if (extent.cx > 0 && extent.cy > 0 && extent.cx <= 1500 && extent.cy <= 1500) {
            image = MakeImage24(extent.cx, extent.cy, Shade, NULL);
            break;
        }
        // fall through
    case 4: image = MakeImage24(r.Between(1, 700), r.Between(1, 700), Shade, NULL); break;
    case 5: image = (ImageHandle *)calloc(1, sizeof(ImageHandle)); break;
    default: {
        static const int depths[] = {1, 4, 8, 16, 24, 32};
        int height = r.Between(1, 600);
        image = MakePatternImage(r.Between(1, 700), r.Chance(30) ? -height : height,
                                 depths[r.Below(6)]);
        break;
    }
    }
    if (image->dib && r.Chance(25)) {
        if (r.Chance(70))
            image->dib->width = RandomLie(image->dib->width);
        if (r.Chance(70))
            image->dib->height = RandomLie(image->dib->height);
    }
    gSoak.images.push_back(image);
    return image;
}

HCURSOR RandomCursor(LPCSTR id) { return gSoak.rng.Chance(50) ? NULL : LoadCursorA(NULL, id); }

// ---- the dialog and the lifecycle

HWND MakeDialog(Layout layout)
{
    RECT image = IMAGE_PLACEHOLDER, rulerX = RULER_X_PLACEHOLDER, rulerY = RULER_Y_PLACEHOLDER;
    int imageId = IMAGE_ID, rulerXId = RULER_X_ID, rulerYId = RULER_Y_ID;
    int width = 600, height = 500;
    switch (layout) {
    case LAYOUT_EMPTY:
        SetRect(&image, 40, 40, 44, 44);
        SetRect(&rulerX, 40, 0, 44, 4);
        SetRect(&rulerY, 0, 40, 4, 44);
        break;
    case LAYOUT_INVERTED:
        SetRect(&image, 40, 40, 42, 42);
        SetRect(&rulerX, 40, 0, 42, 2);
        SetRect(&rulerY, 0, 40, 2, 42);
        break;
    case LAYOUT_LARGE:
        SetRect(&image, 40, 40, 1044, 844);
        SetRect(&rulerX, 40, 0, 1044, 40);
        SetRect(&rulerY, 0, 40, 40, 844);
        width = 1100;
        height = 900;
        break;
    case LAYOUT_THIN: SetRect(&image, 40, 40, 444, 47); break;
    case LAYOUT_MISSING_IMAGE: imageId = IMAGE_ID + 100; break;
    case LAYOUT_MISSING_RULER_X: rulerXId = RULER_X_ID + 100; break;
    case LAYOUT_MISSING_RULER_Y: rulerYId = RULER_Y_ID + 100; break;
    default: break;
    }
    Placeholder p[3] = {{rulerXId, rulerX}, {rulerYId, rulerY}, {imageId, image}};
    HWND dialog = CreateHostDialog(0, 0, width, height, p, 3);
    // The dialog hears of each window the component creates; a host that repaints there runs the
    // image service, and with it the planned calls, inside Create.
    RepaintImageWindowAtEachCreation(dialog, &gSoak.repaintInCreate);
    return dialog;
}

// Without a window manager, Wine waits 2 s for a shown top-level window to be unmapped; one
// marked invisible first is destroyed at once.
void CloseDialog(HWND dialog)
{
    if (!dialog || !IsWindow(dialog))
        return;
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(dialog);
}

void NewDialog()
{
    CloseDialog(gSoak.dialog);
    Random &r = gSoak.rng;
    gSoak.layout = r.Chance(60) ? LAYOUT_DEFAULT : (Layout)r.Below(LAYOUT_COUNT);
    gSoak.dialog = MakeDialog(gSoak.layout);
    DrainQueue();
}

enum HookPlan {
    PLAN_SET_FRAME,
    PLAN_SET_FRAME_EXTREME,
    PLAN_SET_DOCUMENT,
    PLAN_DESTROY,
    PLAN_SET_FLAGS,
    PLAN_DISABLE,
    PLAN_SET_IMAGES,
    PLAN_DESTROY_AND_CREATE,
    PLAN_PRESS,             // a new press, as a host forwarding a click might send
    PLAN_PRESS_AND_DESTROY, // a new press, then Destroy
    PLAN_COUNT
};

void RunServicePlan();

ImageHandle *KELVO_CALL SoakExtract(ImageHandle *source, const RECT *region, DWORD a, DWORD b,
                                    DWORD c)
{
    RunServicePlan();
    return RecordingImageService()->ExtractRegion(source, region, a, b, c);
}

void KELVO_CALL SoakRelease(ImageHandle *image)
{
    RecordingImageService()->ReleaseImage(image);
    RunServicePlan();
}

// The recording service, whose calls may also call the table back.
ImageService *SoakService()
{
    static ImageService service;
    service = *RecordingImageService();
    service.ExtractRegion = SoakExtract;
    service.ReleaseImage = SoakRelease;
    return &service;
}

HostSetup RandomSetup()
{
    Random &r = gSoak.rng;
    HostSetup s = DefaultSetup(gSoak.dialog);
    s.imageService = SoakService();
    s.flags = RandomFlags();
    s.maxZoom = RandomMaxZoom();
    s.zoom = r.Chance(50) ? 1 : RandomZoom(s.maxZoom);
    if (r.Chance(50)) {
        s.docWidth = RandomExtent();
        s.docHeight = RandomExtent();
    }
    s.frame = RandomDocFrame(s.docWidth, s.docHeight);
    s.previewImage = RandomImage();
    s.overlayImage = RandomImage();
    s.zoomCursor = RandomCursor(IDC_HAND);
    s.arrowCursor = RandomCursor(IDC_ARROW);
    s.newFrameCursor = RandomCursor(IDC_CROSS);
    s.moveCursor = RandomCursor(IDC_SIZEALL);
    for (DWORD &word : s.reserved)
        word = (DWORD)r.Next();
    s.unitDpi = r.Chance(70) ? 300 : RandomDpi();
    return s;
}

void DoCreate()
{
    HostSetup s = RandomSetup();
    char text[200];
    snprintf(
        text, sizeof text,
        "Create layout %d flags 0x%lx zoom %u of %u doc %ld x %ld frame {%ld,%ld,%ld,%ld} dpi %lu",
        gSoak.layout, s.flags, s.zoom, s.maxZoom, s.docWidth, s.docHeight, s.frame.left,
        s.frame.top, s.frame.right, s.frame.bottom, s.unitDpi);
    gSoak.action = text;
    gSoak.created = true;
    gSoak.flags = s.flags;
    gSoak.docW = s.docWidth;
    gSoak.docH = s.docHeight;
    gSoak.heldFrame = s.frame;
    // Now and then the host calls back from inside Create: its dialog repaints the image window
    // as the windows come, and the image service runs a plan.
    Random &r = gSoak.rng;
    gSoak.repaintInCreate = r.Chance(20);
    if (gSoak.repaintInCreate && r.Chance(50)) {
        gSoak.hookPlan = r.Below(PLAN_COUNT);
        gSoak.planInService = true;
        gSoak.action += " with plan " + std::to_string(gSoak.hookPlan) + " in the service";
    }
    BOOL ok = FALSE;
    Timed("Create", [&] {
        T()->CheckVersion(&INTERFACE_VERSION);
        gSoak.inCreate = true;
        ok = T()->Create(&s);
        gSoak.inCreate = false;
        gSoak.repaintInCreate = false;
    });
    gSoak.mustDestroy = !ok;
    gCounts.creates++;
    gCounts.failedCreates += ok ? 0 : 1;
    bool missing = gSoak.layout >= LAYOUT_MISSING_IMAGE && gSoak.layout <= LAYOUT_MISSING_RULER_Y;
    if (!ok && !missing)
        Fault("Create failed over a dialog that has all three placeholders");
    if (ok && missing)
        Fault("Create succeeded without one of its placeholders");
}

void DoDestroy()
{
    gSoak.created = false;
    gSoak.mustDestroy = false;
    Timed("Destroy", [] { T()->Destroy(0); });
}

// ---- host calls, also made from inside a notification

void CallSetFrame(bool extreme)
{
    RECT f;
    if (extreme)
        SetRect(&f, RandomEdge(INT_MAX), RandomEdge(INT_MAX), RandomEdge(INT_MAX),
                RandomEdge(INT_MAX));
    else
        f = RandomDocFrame(gSoak.docW, gSoak.docH);
    gSoak.heldFrame = f;
    T()->SetFrame(&f);
}

void CallSetDocument()
{
    Random &r = gSoak.rng;
    SIZE size = {81600, 105600};
    if (r.Chance(70)) {
        size.cx = RandomExtent();
        size.cy = RandomExtent();
    }
    RECT frame = RandomDocFrame(size.cx, size.cy);
    bool withFrame = r.Chance(70);
    if (!withFrame)
        SetRect(&frame, 0, 0, size.cx, size.cy);
    gSoak.docW = size.cx;
    gSoak.docH = size.cy;
    RECT savedFrame = gSoak.echoFrame;
    int savedDepth = gSoak.echoDepth;
    gSoak.echoFrame = frame;
    gSoak.echoDepth = gSoak.hookDepth + 1;
    T()->SetDocument(&size, withFrame ? &frame : NULL);
    gSoak.echoDepth = savedDepth;
    gSoak.echoFrame = savedFrame;
}

// A flag change or Esc that cuts off a press reports the frame the component holds.
template <typename Call> void CuttingOff(Call call)
{
    int savedDepth = gSoak.cutOffDepth;
    gSoak.cutOffDepth = gSoak.hookDepth + 1;
    call();
    gSoak.cutOffDepth = savedDepth;
}

void CallSetFlags(DWORD flags)
{
    gSoak.flags = flags;
    CuttingOff([flags] { T()->SetFlags(flags); });
}

void CallEnable(BOOL enable)
{
    gSoak.flags = enable ? gSoak.flags & ~PF_DISABLED : gSoak.flags | PF_DISABLED;
    CuttingOff([enable] { T()->Enable(enable); });
}

void CallSetImages()
{
    ImageHandle *preview = RandomImage();
    ImageHandle *overlay = gSoak.rng.Chance(15) ? preview : RandomImage();
    T()->SetImages(preview, overlay);
}

// A frame-edit press can be held only while the mouse reaches frame editing. Disabling ends a
// held press; a press sent to the disabled window afterwards, as only another program could,
// is handled as any other.
bool MouseReachesFrameEditing()
{
    DWORD f = gSoak.flags;
    return gSoak.created && (f & PF_FRAME_EDIT) && !(f & (PF_FROZEN | PF_INPUT_LOCKED));
}

// ---- the notification: frames are checked, and planned calls go back into the table

// The component pulls a frame the host hands over into the document across its far edges only,
// one axis at a time. The properties checked: where the host's far edge lies within the
// document, the frame comes back as the host gave it, so a frame within the document comes back
// unchanged and within it; where the far edge passes the document's, the frame comes back ending
// on the document's edge, moved without a change of size where it fits and spanning the whole
// extent where it does not.
bool AxisPulledIn(LONG hostNear, LONG hostFar, LONG nearEdge, LONG farEdge, LONG extent)
{
    if (hostFar <= extent)
        return nearEdge == hostNear && farEdge == hostFar;
    long long hostSize = (long long)hostFar - hostNear;
    long long size = (long long)farEdge - nearEdge;
    return farEdge == extent && (hostSize <= extent ? size == hostSize : nearEdge == 0);
}

bool PulledIn(const RECT &host, const RECT &reported)
{
    return AxisPulledIn(host.left, host.right, reported.left, reported.right, gSoak.docW) &&
           AxisPulledIn(host.top, host.bottom, reported.top, reported.bottom, gSoak.docH);
}

// Every edge between 0 and the extent. A frame the host gave inverted may come back inverted.
bool WithinDocument(const RECT &f)
{
    return 0 <= f.left && f.left <= gSoak.docW && 0 <= f.right && f.right <= gSoak.docW &&
           0 <= f.top && f.top <= gSoak.docH && 0 <= f.bottom && f.bottom <= gSoak.docH;
}

std::string RectText(const RECT &r)
{
    char text[96];
    snprintf(text, sizeof text, "{%ld,%ld,%ld,%ld}", r.left, r.top, r.right, r.bottom);
    return text;
}

void CheckReportedFrame(int code, const RECT *frame)
{
    if (code == PN_ZOOM_CHANGED) {
        if (frame)
            Fault("PN_ZOOM_CHANGED with a frame");
        return;
    }
    if (!frame) {
        Fault("notification " + std::to_string(code) + " without a frame");
        return;
    }
    RECT known = gSoak.heldFrame;
    if (code == PN_FRAME_SET || code == PN_FRAME_MOVED)
        gSoak.heldFrame = *frame;
    if (gSoak.docW <= 0 || gSoak.docH <= 0)
        return;
    // A press cut off without a commit hands back the frame the host already had, which may be
    // one of its own outside the document; a commit (disabling) must lie within it.
    if (code == PN_FRAME_SET && gSoak.hookDepth == gSoak.cutOffDepth && PulledIn(known, *frame))
        return;
    if (code == PN_FRAME_SET && gSoak.hookDepth == gSoak.echoDepth) {
        // SetDocument hands the host's own frame back, pulled in.
        if (!PulledIn(gSoak.echoFrame, *frame))
            Fault("SetDocument reported " + RectText(*frame) + " for the host's " +
                  RectText(gSoak.echoFrame) + " in " + std::to_string(gSoak.docW) + " x " +
                  std::to_string(gSoak.docH));
        return;
    }
    if (!WithinDocument(*frame))
        Fault("notification " + std::to_string(code) + " reported " + RectText(*frame) +
              " outside the document " + std::to_string(gSoak.docW) + " x " +
              std::to_string(gSoak.docH));
}

void DoCreateInPlace();
void PressFromInside();

// A Destroy from the host's callbacks; inside Create it is refused and the component stays.
void HostDestroys()
{
    int result = T()->Destroy(0);
    if (gSoak.inCreate) {
        if (result != 0)
            Fault("a Destroy inside Create was not refused");
        return;
    }
    gSoak.created = false;
    gSoak.mustDestroy = false;
}

void RunHookPlan(int plan)
{
    switch (plan) {
    case PLAN_SET_FRAME: CallSetFrame(false); break;
    case PLAN_SET_FRAME_EXTREME: CallSetFrame(true); break;
    case PLAN_SET_DOCUMENT: CallSetDocument(); break;
    case PLAN_DESTROY: HostDestroys(); break;
    case PLAN_SET_FLAGS: CallSetFlags(RandomFlags()); break;
    case PLAN_DISABLE: CallEnable(FALSE); break;
    case PLAN_SET_IMAGES: CallSetImages(); break;
    case PLAN_DESTROY_AND_CREATE:
        HostDestroys();
        DoCreateInPlace();
        break;
    case PLAN_PRESS: PressFromInside(); break;
    case PLAN_PRESS_AND_DESTROY:
        PressFromInside();
        HostDestroys();
        break;
    }
}

void SoakHook(int code, const RECT *frame)
{
    gSoak.hookDepth++;
    gCounts.notifications++;
    CheckReportedFrame(code, frame);
    // The host calls back once per plan, and not from a notification its own call caused.
    if (gSoak.hookDepth == 1 && gSoak.hookPlan >= 0 && !gSoak.planInService &&
        (gSoak.hookCode == 0 || gSoak.hookCode == code)) {
        int plan = gSoak.hookPlan;
        gSoak.hookPlan = -1;
        gCounts.reentries++;
        gSoak.details.push_back("  inside notification " + std::to_string(code) + ": plan " +
                                std::to_string(plan));
        RunHookPlan(plan);
    }
    gSoak.hookDepth--;
}

// The planned calls from inside the image service, once, and not from a service call they cause.
void RunServicePlan()
{
    if (!gSoak.planInService || gSoak.hookPlan < 0 || gSoak.hookDepth != 0)
        return;
    int plan = gSoak.hookPlan;
    gSoak.hookPlan = -1;
    gSoak.planInService = false;
    gCounts.reentries++;
    gSoak.details.push_back("  inside the image service: plan " + std::to_string(plan));
    gSoak.hookDepth++;
    RunHookPlan(plan);
    gSoak.hookDepth--;
}

// Create from inside a notification, in the same dialog.
void DoCreateInPlace()
{
    HostSetup s = RandomSetup();
    if (gSoak.inCreate) {
        if (T()->Create(&s))
            Fault("a Create inside Create was not refused");
        return;
    }
    gSoak.created = true;
    gSoak.flags = s.flags;
    gSoak.docW = s.docWidth;
    gSoak.docH = s.docHeight;
    gSoak.heldFrame = s.frame;
    gSoak.mustDestroy = !T()->Create(&s);
}

// ---- window messages

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    Timed("a window message", [&] { result = SendMessageA(window, message, wParam, lParam); });
    return result;
}

// The frame in client pixels: GetFrameRect measures from the image's corner.
RECT FrameInClient(HWND image)
{
    RECT f;
    T()->GetFrameRect(&f);
    LONG style = GetWindowLongA(image, GWL_STYLE);
    int sx = (style & WS_HSCROLL) ? GetScrollPos(image, SB_HORZ) : 0;
    int sy = (style & WS_VSCROLL) ? GetScrollPos(image, SB_VERT) : 0;
    OffsetRect(&f, -sx, -sy);
    return f;
}

// Near the frame's edges and corners, anywhere in the window, or far outside it.
POINT RandomPoint(HWND image)
{
    Random &r = gSoak.rng;
    RECT client;
    GetClientRect(image, &client);
    POINT p;
    int kind = r.Below(20);
    if (kind < 9) {
        RECT f = FrameInClient(image);
        long long xs[3] = {f.left, f.right, ((long long)f.left + f.right) / 2};
        long long ys[3] = {f.top, f.bottom, ((long long)f.top + f.bottom) / 2};
        long long x = xs[r.Below(3)] + r.Between(-8, 8);
        long long y = ys[r.Below(3)] + r.Between(-8, 8);
        p.x = (LONG)(x < -40000 ? -40000 : x > 40000 ? 40000 : x);
        p.y = (LONG)(y < -40000 ? -40000 : y > 40000 ? 40000 : y);
    } else if (kind < 18) {
        p.x = r.Between(-6, client.right + 6);
        p.y = r.Between(-6, client.bottom + 6);
    } else {
        p.x = r.Between(-40000, 40000);
        p.y = r.Between(-40000, 40000);
    }
    return p;
}

LPARAM At(POINT p) { return MAKELPARAM((WORD)(SHORT)p.x, (WORD)(SHORT)p.y); }

WPARAM RandomKeys(WPARAM usual)
{
    Random &r = gSoak.rng;
    if (r.Chance(85))
        return usual;
    const WPARAM keys[] = {0, MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL, MK_SHIFT | MK_LBUTTON};
    return keys[r.Below(6)];
}

void Mouse(HWND image, UINT message, POINT p, WPARAM keys)
{
    char text[96];
    snprintf(text, sizeof text, "message 0x%x at (%ld,%ld) keys 0x%x", message, p.x, p.y,
             (unsigned)keys);
    gSoak.details.push_back("  " + std::string(text));
    gCounts.presses += message == WM_LBUTTONDOWN ? 1 : 0;
    Send(image, message, keys, At(p));
}

void PressFromInside()
{
    HWND image = ImageWindow();
    if (image)
        Mouse(image, WM_LBUTTONDOWN, RandomPoint(image), MK_LBUTTON);
}

void Drag(HWND image)
{
    Random &r = gSoak.rng;
    POINT p = RandomPoint(image);
    Mouse(image, WM_LBUTTONDOWN, p, RandomKeys(MK_LBUTTON));
    int moves = r.Between(0, 6);
    for (int i = 0; i < moves; i++) {
        if (r.Chance(80)) {
            p.x += r.Between(-60, 60);
            p.y += r.Between(-60, 60);
        } else {
            p = RandomPoint(image);
        }
        Mouse(image, WM_MOUSEMOVE, p, RandomKeys(MK_LBUTTON));
    }
    int end = r.Below(10);
    if (end < 7)
        Mouse(image, WM_LBUTTONUP, p, RandomKeys(0));
    else if (end < 8)
        Mouse(image, WM_CANCELMODE, p, 0);
    // otherwise the press is left held for later steps
}

// Posted as another program posts them: the pointer clip does not hold for these. Each is taken
// from the queue as soon as it is posted, and only it, so real input plays no part.
void Post(HWND image, UINT message, POINT p, WPARAM keys)
{
    char text[96];
    snprintf(text, sizeof text, "posted 0x%x at (%ld,%ld) keys 0x%x", message, p.x, p.y,
             (unsigned)keys);
    gSoak.details.push_back("  " + std::string(text));
    LPARAM at = At(p);
    Timed("a posted mouse message", [&] {
        PostMessageA(image, message, keys, at);
        MSG msg;
        for (int guard = 0;
             guard < 100 && PeekMessageA(&msg, image, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
             guard++)
            if (msg.message == message && msg.wParam == keys && msg.lParam == at) {
                DispatchMessageA(&msg);
                break;
            }
    });
}

void PostedDrag(HWND image)
{
    Random &r = gSoak.rng;
    POINT p = RandomPoint(image);
    Post(image, WM_LBUTTONDOWN, p, MK_LBUTTON);
    int moves = r.Between(1, 4);
    for (int i = 0; i < moves && IsWindow(image); i++) {
        p.x += r.Between(-900, 900);
        p.y += r.Between(-900, 900);
        Post(image, WM_MOUSEMOVE, p, MK_LBUTTON);
    }
    if (IsWindow(image))
        Post(image, WM_LBUTTONUP, p, 0);
}

void ScrollRequest(HWND image)
{
    Random &r = gSoak.rng;
    int bar = r.Below(2);
    int code = r.Chance(90) ? r.Below(9) : r.Between(9, 65535);
    int lo = 0, hi = 0;
    GetScrollRange(image, bar ? SB_VERT : SB_HORZ, &lo, &hi);
    int thumb = r.Chance(80) ? r.Between(0, hi > 0 ? hi : 0) : r.Between(0, 65535);
    char text[64];
    snprintf(text, sizeof text, "%s code %d thumb %d", bar ? "WM_VSCROLL" : "WM_HSCROLL", code,
             thumb);
    gSoak.action += std::string(" ") + text;
    Send(image, bar ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, thumb), 0);
}

// A key as the user presses it, with Ctrl and Shift in the thread's key state: an arrow, a page
// key, Esc or Tab, or + or - as characters; sometimes the dialog manager's question first, and
// sometimes the focus goes to the window before.
void KeyPress(HWND image)
{
    Random &r = gSoak.rng;
    const WPARAM keys[] = {VK_LEFT, VK_RIGHT, VK_UP,     VK_DOWN, VK_PRIOR, VK_NEXT,
                           VK_HOME, VK_END,   VK_ESCAPE, VK_TAB,  VK_SPACE};
    bool character = r.Chance(15);
    WPARAM key = character ? (WPARAM)(r.Chance(50) ? '+' : '-') : keys[r.Below(11)];
    bool ctrl = r.Chance(30), shift = r.Chance(30);
    char text[96];
    snprintf(text, sizeof text, " %s 0x%x%s%s", character ? "WM_CHAR" : "WM_KEYDOWN", (unsigned)key,
             ctrl ? " ctrl" : "", shift ? " shift" : "");
    gSoak.action += text;
    if (r.Chance(20))
        SetFocus(image);
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    MSG msg = {image, (UINT)(character ? WM_CHAR : WM_KEYDOWN), key, 1, 0, {0, 0}};
    if (r.Chance(30))
        Send(image, WM_GETDLGCODE, key, (LPARAM)&msg);
    int repeats = r.Chance(20) ? r.Between(2, 30) : 1; // auto-repeat
    for (int i = 0; i < repeats; i++) {
        if (key == VK_ESCAPE && !character)
            CuttingOff([&] { Send(image, msg.message, key, 1); });
        else
            Send(image, msg.message, key, 1);
    }
    gCounts.keys += repeats;
    state[VK_CONTROL] = 0;
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
}

// An assistive program asks one of the windows for its provider, with the object id a screen
// reader, an MSAA client or any program sends; from the image window's provider it reads the
// frame and may move or resize it, as voice control does.
void AssistiveStep(HWND image)
{
    Random &r = gSoak.rng;
    HWND window = image;
    if (r.Chance(30))
        window =
            FindWindowExA(gSoak.dialog, NULL, r.Chance(50) ? RULER_X_CLASS : RULER_Y_CLASS, NULL);
    if (!window)
        return;
    const LONG others[] = {OBJID_CLIENT, OBJID_WINDOW, r.Any32()};
    LONG id = r.Chance(50) ? ROOT_OBJECT_ID : others[r.Below(3)];
    if (id != ROOT_OBJECT_ID) {
        Send(window, WM_GETOBJECT, 0, (LPARAM)id);
        return;
    }
    IRawElementProviderSimple *element = NULL;
    Timed("WM_GETOBJECT", [&] { element = AskForProvider(window); });
    IRawElementProviderSimple *frame = window == image ? FrameElementOf(element) : element;
    ValueProvider *value = ValuePatternOf(frame);
    BSTR text = NULL;
    if (value && value->get_Value(&text) == S_OK)
        SysFreeString(text);
    TransformProvider *transform = window == image ? TransformPatternOf(frame) : NULL;
    if (!transform || r.Chance(50))
        return;
    RECT shown = FrameInClient(image);
    MapWindowPoints(image, NULL, (POINT *)&shown, 2);
    int dx = r.Between(-40, 40), dy = r.Between(-40, 40);
    gSoak.details.push_back("  transform " + std::to_string(dx) + ", " + std::to_string(dy));
    if (r.Chance(50))
        Timed("a move", [&] { transform->Move(shown.left + dx, shown.top + dy); });
    else
        Timed("a resize", [&] {
            transform->Resize(shown.right - shown.left + dx, shown.bottom - shown.top + dy);
        });
}

// ---- one step

void WindowStep(HWND image)
{
    Random &r = gSoak.rng;
    int pick = r.Below(110);
    if (pick < 25) {
        gSoak.action = "drag";
        Drag(image);
    } else if (pick < 30) {
        gSoak.action = "posted drag";
        PostedDrag(image);
    } else if (pick < 40) {
        gSoak.action = "move";
        Mouse(image, WM_MOUSEMOVE, RandomPoint(image), RandomKeys(0));
    } else if (pick < 46) {
        gSoak.action = "release";
        Mouse(image, r.Chance(80) ? WM_LBUTTONUP : WM_CANCELMODE, RandomPoint(image),
              RandomKeys(0));
    } else if (pick < 50) {
        gSoak.action = "press";
        Mouse(image, WM_LBUTTONDOWN, RandomPoint(image), RandomKeys(MK_LBUTTON));
    } else if (pick < 55) {
        gSoak.action = "double click";
        POINT p = RandomPoint(image);
        Mouse(image, WM_LBUTTONDOWN, p, MK_LBUTTON);
        Mouse(image, WM_LBUTTONUP, p, 0);
        Mouse(image, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
        Mouse(image, WM_LBUTTONUP, p, 0);
    } else if (pick < 63) {
        gSoak.action = "right click";
        POINT p = RandomPoint(image);
        if (r.Chance(85))
            Mouse(image, WM_RBUTTONDOWN, p, MK_RBUTTON);
        Mouse(image, WM_RBUTTONUP, p, RandomKeys(0));
    } else if (pick < 73) {
        gSoak.action = "scroll";
        ScrollRequest(image);
    } else if (pick < 81) {
        gSoak.action = "assistive program";
        AssistiveStep(image);
    } else if (pick < 85) {
        gSoak.action = "tick";
        Send(image, WM_TIMER, r.Chance(95) ? ANTS_TIMER_ID : 77, 0);
    } else if (pick < 92) {
        gSoak.action = "set cursor";
        POINT p = RandomPoint(image);
        ClientToScreen(image, &p);
        SetFakeCursorPos(p.x, p.y);
        Send(image, WM_SETCURSOR, (WPARAM)image, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        ClearFakeCursorPos();
    } else if (pick < 96) {
        gSoak.action = "paint";
        BOOL erase = r.Chance(50);
        Timed("a repaint", [&] {
            InvalidateRect(image, NULL, erase);
            UpdateWindow(image);
        });
    } else if (pick >= 100) {
        gSoak.action = "key";
        KeyPress(image);
    } else {
        gSoak.action = "ruler render request";
        HWND ruler =
            FindWindowExA(gSoak.dialog, NULL, r.Chance(50) ? RULER_X_CLASS : RULER_Y_CLASS, NULL);
        if (ruler)
            Send(ruler, WM_USER, 0, 0);
    }
}

// The host moves, resizes, hides or shows one of the component's windows, as its own layout code
// might; the component keeps the room it took at Create.
void HostHandlesAWindow()
{
    Random &r = gSoak.rng;
    const char *classes[] = {IMAGE_WINDOW_CLASS, RULER_X_CLASS, RULER_Y_CLASS};
    const char *name = classes[r.Below(3)];
    HWND window = gSoak.dialog ? FindWindowExA(gSoak.dialog, NULL, name, NULL) : NULL;
    int x = r.Between(-40, 600), y = r.Between(-40, 500);
    int w = r.Chance(10) ? 0 : r.Between(1, 900), h = r.Chance(10) ? 0 : r.Between(1, 700);
    int kind = r.Below(4);
    char text[160];
    const char *kinds[] = {"moves and resizes", "resizes", "hides", "shows"};
    snprintf(text, sizeof text, "host %s %s to (%d,%d) %d x %d", kinds[kind], name, x, y, w, h);
    gSoak.action = text;
    if (!window)
        return;
    gCounts.windowsMoved++;
    Timed("the host's change of a component window", [&] {
        switch (kind) {
        case 0: MoveWindow(window, x, y, w, h, TRUE); break;
        case 1: SetWindowPos(window, NULL, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER); break;
        case 2: ShowWindow(window, SW_HIDE); break;
        default: ShowWindow(window, SW_SHOW); break;
        }
    });
}

// The host captures the mouse for its dialog, during a press or not, may cancel modes as the
// system does when a box comes up, and lets the capture go now or in a later step.
void HostTakesTheCapture(HWND image)
{
    Random &r = gSoak.rng;
    bool cancel = image && r.Chance(50);
    bool keep = r.Chance(40);
    gSoak.action = std::string("host takes the capture") + (cancel ? ", cancels modes" : "") +
                   (keep ? ", keeps it" : ", lets it go");
    if (!gSoak.dialog)
        return;
    gCounts.capturesTaken++;
    Timed("the host's SetCapture", [] { SetCapture(gSoak.dialog); });
    if (cancel)
        Mouse(image, WM_CANCELMODE, POINT{0, 0}, 0);
    if (!keep && GetCapture() == gSoak.dialog)
        ReleaseCapture();
}

void HostStep()
{
    Random &r = gSoak.rng;
    int pick = r.Below(112);
    char text[160];
    if (pick < 14) {
        DWORD flags = r.Chance(30) ? gSoak.flags ^ (1u << r.Below(18)) : RandomFlags();
        snprintf(text, sizeof text, "SetFlags 0x%lx", flags);
        gSoak.action = text;
        Timed("SetFlags", [&] { CallSetFlags(flags); });
    } else if (pick < 24) {
        BOOL enable = r.Chance(60);
        gSoak.action = enable ? "Enable TRUE" : "Enable FALSE";
        Timed("Enable", [&] { CallEnable(enable); });
    } else if (pick < 36) {
        gSoak.action = "SetDocument";
        Timed("SetDocument", [] { CallSetDocument(); });
        snprintf(text, sizeof text, " %ld x %ld", gSoak.docW, gSoak.docH);
        gSoak.action += text;
    } else if (pick < 50) {
        bool extreme = r.Chance(30);
        gSoak.action = extreme ? "SetFrame extreme" : "SetFrame";
        Timed("SetFrame", [&] { CallSetFrame(extreme); });
    } else if (pick < 60) {
        gSoak.action = "SetImages";
        Timed("SetImages", [] { CallSetImages(); });
    } else if (pick < 65) {
        const double sizes[] = {0.0, 0.5, 1.0, 3.0, -1.0, 1e6, 1e300, NAN, INFINITY, 0.001};
        double w = sizes[r.Below(10)], h = sizes[r.Below(10)];
        snprintf(text, sizeof text, "SetMinFrameSize %g %g", w, h);
        gSoak.action = text;
        Timed("SetMinFrameSize", [&] { T()->SetMinFrameSize(w, h); });
    } else if (pick < 71) {
        DWORD dpi = RandomDpi();
        snprintf(text, sizeof text, "SetUnitDpi %lu", dpi);
        gSoak.action = text;
        Timed("SetUnitDpi", [&] { T()->SetUnitDpi(dpi); });
    } else if (pick < 76) {
        const int commands[] = {SW_HIDE, SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE};
        int command = commands[r.Below(4)];
        snprintf(text, sizeof text, "Show %d", command);
        gSoak.action = text;
        Timed("Show", [&] { T()->Show(command); });
    } else if (pick < 80) {
        gSoak.action = "GetFrameRect, GetImageSize, Reserved";
        Timed("the queries", [] {
            RECT f;
            SIZE s;
            T()->GetFrameRect(&f);
            T()->GetImageSize(&s);
            T()->Reserved();
        });
    } else if (pick < 83) {
        InterfaceVersion v = {(WORD)r.Below(2), (WORD)r.Between(8, 10), 1, (WORD)r.Below(2)};
        gSoak.action = "CheckVersion";
        Timed("CheckVersion", [&] { T()->CheckVersion(&v); });
    } else if (pick < 88) {
        const ServiceMode modes[] = {SERVICE_EXTRACT, SERVICE_RETURN_NULL, SERVICE_RETURN_SOURCE,
                                     SERVICE_WRONG_SIZE, SERVICE_NO_BLOCK};
        int mode = r.Chance(60) ? 0 : r.Between(1, 4);
        snprintf(text, sizeof text, "image service mode %d", mode);
        gSoak.action = text;
        SetServiceMode(modes[mode]);
    } else if (pick < 100) {
        gSoak.hookPlan = r.Below(PLAN_COUNT);
        const int codes[] = {
            0, PN_FRAME_SET, PN_FRAME_SIZING, PN_ZOOM_CHANGED, PN_FRAME_MOVED, PN_FRAME_MOVING};
        gSoak.hookCode = codes[r.Below(6)];
        gSoak.planInService = r.Chance(25);
        snprintf(text, sizeof text, "next %s %d runs plan %d",
                 gSoak.planInService ? "service call, not notification" : "notification",
                 gSoak.hookCode, gSoak.hookPlan);
        gSoak.action = text;
    } else if (pick < 106) {
        HostHandlesAWindow();
    } else {
        HostTakesTheCapture(gSoak.created ? ImageWindow() : NULL);
    }
}

void LifecycleStep()
{
    Random &r = gSoak.rng;
    if (gSoak.created && (gSoak.mustDestroy || !gSoak.dialog || r.Chance(50))) {
        gSoak.action = "Destroy";
        DoDestroy();
        return;
    }
    if (gSoak.created) {
        // The host closes its dialog first; it still owes the component a Destroy.
        gSoak.action = "host destroys its dialog";
        CloseDialog(gSoak.dialog);
        gSoak.dialog = NULL;
        gCounts.closedDialogs++;
        return;
    }
    if (!gSoak.dialog || r.Chance(30))
        NewDialog();
    DoCreate();
}

void Step()
{
    Random &r = gSoak.rng;
    HWND image = gSoak.created ? ImageWindow() : NULL;
    int pick = r.Below(1000);
    bool lifecycle = !gSoak.created ? r.Chance(60)
                                    : pick < 4 || (gSoak.mustDestroy && r.Chance(10)) ||
                                          (!gSoak.dialog && r.Chance(40));
    if (lifecycle)
        LifecycleStep();
    else if (image && pick < 700)
        WindowStep(image);
    else
        HostStep();
    DrainQueue();
}

// ---- the promises checked after every step

// The component's latest ClipCursor call says whether the pointer is still confined. A null
// window given to InvalidateRect or UpdateWindow stands for every window on the screen.
void FollowRecordedCalls()
{
    for (const ApiCall &call : ApiCalls()) {
        if (call.name == "ClipCursor")
            gSoak.clipHeld = call.hasRect;
        else if ((call.name == "InvalidateRect" || call.name == "UpdateWindow") && !call.window)
            Fault(call.name + " with a null window, which repaints the whole screen");
    }
    ClearApiCalls();
}

// Every region asked of the service is non-empty and inside the width and height its source
// claims, however those lie.
void CheckServiceRegions()
{
    for (const ServiceCall &call : ServiceCalls())
        if (call.extract && !RegionInsideImage(call.image, &call.region)) {
            const DibImage *dib = call.image ? call.image->dib : NULL;
            Fault("ExtractRegion asked for " + RectText(call.region) + " of an image of " +
                  (dib ? std::to_string(dib->width) + " x " + std::to_string(dib->height)
                       : std::string("no block")));
        }
}

bool ClassRegistered(const char *name)
{
    WNDCLASSA wc;
    return GetClassInfoA(gKelvo.module, name, &wc) != 0;
}

void CheckPromises(bool releaseDelivered)
{
    FollowRecordedCalls();
    CheckServiceRegions();
    // The host's own capture of its dialog is the host's business.
    HWND capture = GetCapture();
    if (capture && capture == gSoak.dialog)
        capture = NULL;
    HWND image = ImageWindow();
    if (capture && (!image || capture != image))
        Fault("the capture is held by a window that is not the image window");
    if (gSoak.clipHeld && !image)
        Fault(gSoak.created ? "the pointer is left confined after the image window went"
                            : "the pointer is left confined after Destroy");
    else if (gSoak.clipHeld && capture != image)
        Fault("the pointer is left confined while no press holds the capture");
    if (capture && !MouseReachesFrameEditing())
        Fault("the capture is held while the flags rule a press out");
    if (releaseDelivered && (capture || gSoak.clipHeld))
        Fault(std::string("a release in frame-edit mode left ") +
              (capture ? "the capture" : "the pointer clip"));
    if (LiveDeviceContexts() != 0)
        Fault(std::to_string(LiveDeviceContexts()) + " device contexts not released");
    if (OutstandingImages() != 0)
        Fault(std::to_string(OutstandingImages()) + " extracted images not given back");
    int objects = LiveGdiObjects();
    if (gSoak.created && objects > 3)
        Fault(std::to_string(objects) + " GDI objects alive, more than the font and two rulers");
    int windows = ComponentWindows();
    if (gSoak.created && windows > 3)
        Fault(std::to_string(windows) + " component windows in the dialog");
    if (!gSoak.created) {
        if (objects != 0)
            Fault(std::to_string(objects) + " GDI objects alive after Destroy");
        if (windows != 0)
            Fault(std::to_string(windows) + " component windows left after Destroy");
        if (ClassRegistered(IMAGE_WINDOW_CLASS) || ClassRegistered(RULER_X_CLASS) ||
            ClassRegistered(RULER_Y_CLASS))
            Fault("a window class is still registered after Destroy");
    }
    Notifications().clear();
    ServiceCalls().clear();
}

// The step's last mouse message was a release: no press can be held after it.
bool EndsWithRelease()
{
    for (auto a = gSoak.details.rbegin(); a != gSoak.details.rend(); ++a)
        if (a->find("  message ") == 0)
            return a->find("message 0x202 ") == 2 || a->find("message 0x1f ") == 2;
    return false;
}

void FreeImages()
{
    for (ImageHandle *image : gSoak.images)
        FreeImage(image);
    gSoak.images.clear();
}

// One seeded run; returns its first broken promise, or an empty string.
std::string RunSeed(unsigned seed, int steps, bool trace)
{
    gSoak = Soak();
    gSoak.seed = seed;
    gSoak.rng.state = seed * 0x2545F4914F6CDD1Dull + 1;
    SetServiceMode(SERVICE_EXTRACT);
    SetNotificationResult(0);
    SetNotificationHook(SoakHook);
    ClearApiCalls();
    Notifications().clear();
    ServiceCalls().clear();
    for (gSoak.step = 1; gSoak.step <= steps && gSoak.fault.empty(); gSoak.step++) {
        gSoak.details.clear();
        gSoak.action.clear();
        bool reaching = MouseReachesFrameEditing();
        Step();
        bool release = reaching && MouseReachesFrameEditing() && EndsWithRelease();
        std::string line = "step " + std::to_string(gSoak.step) + ": " + gSoak.action;
        for (const std::string &detail : gSoak.details)
            line += "\n  " + detail;
        gSoak.details.clear();
        if (trace)
            printf("%s\n", line.c_str());
        gSoak.recent.push_back(line);
        if (gSoak.recent.size() > 12)
            gSoak.recent.erase(gSoak.recent.begin());
        CheckPromises(release);
    }
    std::string fault = gSoak.fault;
    if (fault.empty()) {
        gSoak.step = steps + 1;
        gSoak.action = "Destroy at the end of the run";
        if (gSoak.created)
            DoDestroy();
        DrainQueue();
        CheckPromises(false);
        fault = gSoak.fault;
    }
    if (!fault.empty())
        fault += "\n  the steps up to it:" + RecentHistory();
    SetNotificationHook(NULL);
    if (gSoak.created)
        T()->Destroy(0);
    gSoak.created = false;
    CloseDialog(gSoak.dialog);
    gSoak.dialog = NULL;
    ReleaseCapture();
    ClipCursor(NULL);
    ClearFakeCursorPos();
    SetServiceMode(SERVICE_EXTRACT);
    FreeImages();
    PumpMessages();
    return fault;
}

std::vector<unsigned> SeedsToRun()
{
    std::vector<unsigned> seeds;
    const char *text = getenv("KELVO_SOAK_SEEDS");
    if (!text || !*text)
        return std::vector<unsigned>(std::begin(DEFAULT_SEEDS), std::end(DEFAULT_SEEDS));
    std::string list = text;
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        std::string item =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = item.find('-');
        unsigned first = (unsigned)strtoul(item.c_str(), NULL, 10);
        unsigned last = dash == std::string::npos
                            ? first
                            : (unsigned)strtoul(item.c_str() + dash + 1, NULL, 10);
        for (unsigned s = first; s <= last; s++)
            seeds.push_back(s);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return seeds;
}

int StepsToRun()
{
    const char *text = getenv("KELVO_SOAK_STEPS");
    int steps = text ? atoi(text) : 0;
    return steps > 0 ? steps : DEFAULT_STEPS;
}

} // namespace

TEST(Soak, RandomHostCallsAndMessagesKeepEveryPromise)
{
    ASSERT_NE(gKelvo.table, nullptr);
    SetUnhandledExceptionFilter(ReportCrash);
    void *exceptions = AddVectoredExceptionHandler(1, NoteException);
    HANDLE watchdog = CreateThread(NULL, 0, Watchdog, NULL, 0, NULL);
    // The automation core hands providers on through COM.
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    bool trace = getenv("KELVO_SOAK_TRACE") != NULL;
    int steps = StepsToRun();
    std::vector<unsigned> seeds = SeedsToRun();
    int failed = 0;
    for (unsigned seed : seeds) {
        std::string fault = RunSeed(seed, steps, trace);
        if (!fault.empty()) {
            ADD_FAILURE() << fault;
            if (++failed >= 5)
                break;
        }
    }
    printf("soak: %u seeds of %d steps, %d failed; %d Creates (%d failed), %d dialogs closed "
           "before Destroy, %d left presses, %d notifications, %d calls back from inside them, "
           "%d component windows changed by the host, %d captures taken by the host, %d keys\n",
           (unsigned)seeds.size(), steps, failed, gCounts.creates, gCounts.failedCreates,
           gCounts.closedDialogs, gCounts.presses, gCounts.notifications, gCounts.reentries,
           gCounts.windowsMoved, gCounts.capturesTaken, gCounts.keys);
    CoUninitialize();
    RemoveVectoredExceptionHandler(exceptions);
    TerminateThread(watchdog, 0);
    CloseHandle(watchdog);
}
