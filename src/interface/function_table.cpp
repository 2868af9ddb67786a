// The library's boundary: DllMain, the one exported function and the fourteen entry points
// of the table the host drives the component through.
#include "accessibility/accessibility.h"
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "image_window/image_window.h"
#include "interface/child_windows.h"
#include "interface/component.h"
#include "interface/notify.h"
#include "interface/trace.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

// The default minimum frame size, 1.27 cm held in single precision: 1.2699999809265137.
const double DEFAULT_MIN_FRAME_CM = (double)1.27f;

static BOOL KELVO_CALL CheckVersion(const InterfaceVersion *version)
{
    gPreview.minFrameWidthCm = DEFAULT_MIN_FRAME_CM;
    gPreview.minFrameHeightCm = DEFAULT_MIN_FRAME_CM;
    BOOL accepted = version->w0 == KELVO_VERSION_W0 && version->w1 == KELVO_VERSION_W1 &&
                    version->w2 == KELVO_VERSION_W2 && version->w3 == KELVO_VERSION_W3;
    if (Tracing())
        TraceCheckVersion(version, accepted);
    return accepted;
}

static BOOL KELVO_CALL Create(const HostSetup *setup)
{
    ReadTraceSwitch();
    if (Tracing())
        TraceCreate(setup);
    BOOL created = CreateComponent(setup);
    if (Tracing())
        TraceCreateResult(setup, created);
    return created;
}

static int KELVO_CALL Destroy(int unused)
{
    if (Tracing())
        TraceDestroy(unused);
    return DestroyComponent();
}

static void KELVO_CALL Reserved()
{
    if (Tracing())
        TraceLine("Reserved()");
}

static void KELVO_CALL SetFlags(DWORD flags)
{
    if (Tracing())
        TraceLine("SetFlags(0x%lx)", (unsigned long)flags);
    DWORD old = gPreview.setup.flags;
    ApplyFlags(flags, (flags & PF_DISABLED) == 0);
    // The frame's words and whether it can be moved follow the flags. Enable tells assistive
    // programs nothing: they learn of it from the windows' own enabled state.
    if (old != flags)
        AccessibleFrameChanged();
}

static void KELVO_CALL SetImages(ImageHandle *preview, ImageHandle *overlay)
{
    if (Tracing())
        TraceImages(preview, overlay);
    if (preview)
        gPreview.setup.previewImage = preview;
    if ((gPreview.setup.flags & PF_HIDE_FRAME) || overlay) {
        gPreview.setup.overlayImage = overlay;
        RepaintImageWindow();
    }
}

static RECT *KELVO_CALL GetFrameRect(RECT *out)
{
    out->left = SaturatedSum(gPreview.frameWndRect.left, gPreview.hScrollPos);
    out->right = SaturatedSum(gPreview.frameWndRect.right, gPreview.hScrollPos);
    out->top = SaturatedSum(gPreview.frameWndRect.top, gPreview.vScrollPos);
    out->bottom = SaturatedSum(gPreview.frameWndRect.bottom, gPreview.vScrollPos);
    if (Tracing())
        TraceRect("GetFrameRect() = ", out);
    return out;
}

static void KELVO_CALL SetFrame(const RECT *frame)
{
    if (Tracing())
        TraceRect("SetFrame", frame);
    gPreview.setup.frame = *frame;
    PlaceFrameInWindow();
    if (Tracing())
        TraceFrameCorrection(frame);
    RepaintImageWindow();
}

static SIZE *KELVO_CALL GetImageSize(SIZE *out)
{
    out->cx = ImageExtentWidth();
    out->cy = ImageExtentHeight();
    if (Tracing())
        TraceLine("GetImageSize() = %ld x %ld", (long)out->cx, (long)out->cy);
    return out;
}

// The component does not release them: they are the host's.
static void ForgetImages()
{
    gPreview.setup.previewImage = NULL;
    gPreview.setup.overlayImage = NULL;
}

// The old document's images go before the layout, so that nothing drawn at the new scale shows
// them, and again after the rulers' requests: a sent message can run other code before it
// returns (a handle that a closed dialog left behind may name another window), and the new
// document starts without images until the host gives its own.
static int KELVO_CALL SetDocument(const SIZE *size, const RECT *frame)
{
    if (Tracing())
        TraceDocument(size, frame);
    gPreview.setup.docWidth = size->cx;
    gPreview.setup.docHeight = size->cy;
    ForgetImages();
    LayoutView();
    RequestRulersRefresh();
    if (frame) {
        gPreview.setup.frame = *frame;
    } else {
        RECT whole = {0, 0, gPreview.setup.docWidth, gPreview.setup.docHeight};
        gPreview.setup.frame = whole;
    }
    PlaceFrameInWindow();
    if (Tracing() && frame)
        TraceFrameCorrection(frame);
    ForgetImages();
    RepaintImageWindow();
    return NotifyHost(PN_FRAME_SET, &gPreview.setup.frame);
}

static void KELVO_CALL SetMinFrameSize(double widthInches, double heightInches)
{
    if (Tracing())
        TraceLine("SetMinFrameSize(%g, %g)", widthInches, heightInches);
    gPreview.minFrameWidthCm = widthInches * CM_PER_INCH_F;
    gPreview.minFrameHeightCm = heightInches * CM_PER_INCH_F;
}

static void KELVO_CALL Enable(BOOL enable)
{
    if (Tracing())
        TraceLine("Enable(%d)", enable);
    DWORD flags = gPreview.setup.flags;
    ApplyFlags(enable ? flags & ~PF_DISABLED : flags | PF_DISABLED, enable);
}

static void KELVO_CALL SetUnitDpi(DWORD dpi)
{
    if (Tracing())
        TraceLine("SetUnitDpi(%lu)", (unsigned long)dpi);
    gPreview.setup.unitDpi = dpi;
    if ((gPreview.setup.flags & PF_UNIT_MASK) == PF_UNIT_PIXEL) {
        RequestRulersRefresh();
        AccessibleFrameChanged();
    }
}

static void KELVO_CALL Show(int command)
{
    if (Tracing())
        TraceLine("Show(%d)", command);
    ShowChildWindows(command);
}

extern "C" FunctionTable *KELVO_CALL Kelvo_GetFunctionTable()
{
    FunctionTable &t = gPreview.functionTable;
    t.CheckVersion = CheckVersion;
    t.Create = Create;
    t.Destroy = Destroy;
    t.Reserved = Reserved;
    t.SetFlags = SetFlags;
    t.SetImages = SetImages;
    t.GetFrameRect = GetFrameRect;
    t.SetFrame = SetFrame;
    t.GetImageSize = GetImageSize;
    t.SetDocument = SetDocument;
    t.SetMinFrameSize = SetMinFrameSize;
    t.Enable = Enable;
    t.SetUnitDpi = SetUnitDpi;
    t.Show = Show;
    return &t;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        gPreview.moduleInstance = instance;
        ReadTraceSwitch();
    }
    return TRUE;
}
