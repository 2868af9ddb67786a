// Create and Destroy: the label font, the three windows, the first layout of the view and the
// flags, and the release of all of it, also where the host's dialog went first.
#include "interface/component.h"
#include "accessibility/accessibility.h"
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "image_window/image_window.h"
#include "image_window/keys.h"
#include "interface/child_windows.h"
#include "interface/dpi.h"
#include "rulers/rulers.h"
#include "state/preview_state.h"

void ApplyFlags(DWORD flags, BOOL enable)
{
    DWORD old = gPreview.setup.flags;
    gPreview.setup.flags = flags;
    // A frame-edit press that the new flags cut off would never see its release.
    AbandonDragIfCutOff();
    EnableChildWindows(enable);
    ApplyKeyboardFlag();
    if ((old ^ flags) & PF_RULER_BITS)
        RequestRulersRefresh();
}

static int ReleaseComponent();

static BOOL BuildComponent(const HostSetup *setup)
{
    // A Create that failed, or one that no Destroy followed, left its font and windows behind;
    // they would stay for good, the windows in a dialog the component no longer serves.
    if (gPreview.labelFont || gPreview.imageWnd || gPreview.rulerXWnd || gPreview.rulerYWnd ||
        gPreview.placeholderCount)
        ReleaseComponent();
    gPreview.setup = *setup;
    CreateLabelFont();
    gPreview.imageWndRect = PlaceholderRect(gPreview.setup.imageId);
    if (!CreateChildAtPlaceholder(gPreview.setup.imageId, &gPreview.imageWndRect, ImageWndProc,
                                  IMAGE_WINDOW_CLASS))
        return FALSE;
    // The image window keeps the size it was created with: the fit, the scroll ranges, the
    // painting and the mouse handling all expect imageWndRect.
    LayoutView();
    DocToWindow(&gPreview.setup.frame, &gPreview.frameWndRect);
    ShowWindow(gPreview.imageWnd, SW_SHOW);
    RECT rulerX = PlaceholderRect(gPreview.setup.rulerXId);
    if (!CreateChildAtPlaceholder(gPreview.setup.rulerXId, &rulerX, RulerXWndProc, RULER_X_CLASS))
        return FALSE;
    RECT rulerY = PlaceholderRect(gPreview.setup.rulerYId);
    if (!CreateChildAtPlaceholder(gPreview.setup.rulerYId, &rulerY, RulerYWndProc, RULER_Y_CLASS))
        return FALSE;
    ApplyFlags(gPreview.setup.flags, (gPreview.setup.flags & PF_DISABLED) == 0);
    return TRUE;
}

// The host's image service and notifications run inside Create (the first paint, a press the
// flags end): a Create or Destroy from there would pull the half-built component away under
// the Create that is building it, and leave windows no handle names. Both are refused there.
BOOL CreateComponent(const HostSetup *setup)
{
    if (gPreview.creating)
        return FALSE;
    gPreview.creating = true;
    BOOL built = BuildComponent(setup);
    gPreview.creating = false;
    return built;
}

// A handle still names the component's window only while a window of the component's class
// from this module has it: the host may have destroyed its dialog, and the handle been reused.
static BOOL IsOwnWindow(HWND window, const char *className)
{
    char name[32];
    if (!window || !IsWindow(window))
        return FALSE;
    if (!GetClassNameA(window, name, sizeof name) || lstrcmpA(name, className) != 0)
        return FALSE;
    return (HINSTANCE)GetWindowLongPtrA(window, GWLP_HINSTANCE) == gPreview.moduleInstance;
}

static void DestroyOwnWindow(HWND *window, const char *className)
{
    if (!*window)
        return;
    if (IsOwnWindow(*window, className))
        DestroyWindow(*window);
    *window = NULL;
}

static BOOL DeleteRulerBitmap(HBITMAP *bitmap)
{
    if (!*bitmap)
        return FALSE;
    BOOL deleted = DeleteObject(*bitmap);
    *bitmap = NULL;
    return deleted;
}

// Windows of the component's classes that no handle names any more (a host that created them
// with the component's class names, or a Create that went wrong): their procedures live in this
// library, which the host may unload after Destroy.
static BOOL CALLBACK DestroyIfOwn(HWND window, LPARAM)
{
    if (IsOwnWindow(window, RULER_X_CLASS) || IsOwnWindow(window, RULER_Y_CLASS) ||
        IsOwnWindow(window, IMAGE_WINDOW_CLASS))
        DestroyWindow(window);
    return TRUE;
}

static int ReleaseComponent()
{
    DisconnectAccessibility();
    DeleteLabelFont();
    DestroyOwnWindow(&gPreview.rulerXWnd, RULER_X_CLASS);
    DestroyOwnWindow(&gPreview.rulerYWnd, RULER_Y_CLASS);
    DestroyOwnWindow(&gPreview.imageWnd, IMAGE_WINDOW_CLASS);
    if (gPreview.setup.dialog && IsWindow(gPreview.setup.dialog))
        EnumChildWindows(gPreview.setup.dialog, DestroyIfOwn, 0);
    RestorePlaceholders();
    // Also when the image window was gone already, or its handle no longer named it.
    ReleasePointerClip();
    // The one place the classes go: a class cannot while a window of it exists, so not before
    // the windows are gone, however they went. Then no class is left with a window procedure in
    // a library the host may unload.
    UnregisterClassA(RULER_X_CLASS, gPreview.moduleInstance);
    UnregisterClassA(RULER_Y_CLASS, gPreview.moduleInstance);
    UnregisterClassA(IMAGE_WINDOW_CLASS, gPreview.moduleInstance);
    DeleteRulerBitmap(&gPreview.rulerXBitmap);
    return DeleteRulerBitmap(&gPreview.rulerYBitmap);
}

int DestroyComponent()
{
    if (gPreview.creating)
        return 0;
    return ReleaseComponent();
}
