// Lifecycle faults a host can cause: its dialog gone before Destroy, Destroy twice or without
// Create, Create again after a failed Create, Destroy while a press holds the mouse or from
// inside a notification, and the library unloaded and loaded again. After each, nothing of the
// component may be left: no window, no class, no GDI object, no capture, no pointer clip.
#include "fixture.h"

namespace
{

const char *const CLASSES[] = {IMAGE_WINDOW_CLASS, RULER_X_CLASS, RULER_Y_CLASS};

// The default frame, (9600, 9600, 48000, 48000) at 300 / 11 pixels per inch.
const int FRAME_RIGHT = 136, FRAME_MIDDLE = 80;

int ComponentWindowsIn(HWND dialog)
{
    int count = 0;
    for (const char *name : CLASSES)
        for (HWND w = FindWindowExA(dialog, NULL, name, NULL); w;
             w = FindWindowExA(dialog, w, name, NULL))
            count++;
    return count;
}

int ClassesRegistered(HMODULE module)
{
    int count = 0;
    WNDCLASSA wc;
    for (const char *name : CLASSES)
        count += GetClassInfoA(module, name, &wc) ? 1 : 0;
    return count;
}

// The component's latest ClipCursor call confined the pointer.
bool PointerLeftConfined()
{
    std::vector<ApiCall> clips = ApiCallsNamed("ClipCursor");
    return !clips.empty() && clips.back().hasRect;
}

// The default dialog, or one whose placeholder missingId has another id.
HWND DialogWithout(int missingId)
{
    Placeholder p[3] = {{RULER_X_ID, RULER_X_PLACEHOLDER},
                        {RULER_Y_ID, RULER_Y_PLACEHOLDER},
                        {IMAGE_ID, IMAGE_PLACEHOLDER}};
    for (Placeholder &placeholder : p)
        if (placeholder.id == missingId)
            placeholder.id = missingId + 100;
    return CreateHostDialog(0, 0, 600, 500, p, 3);
}

// Without a window manager Wine waits 2 s for a shown top-level window to be unmapped; one
// marked invisible first goes at once.
void CloseDialog(HWND dialog)
{
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(dialog);
}

class LifecycleTest : public PreviewTest
{
  protected:
    // Nothing of the component is left in dialog or in the process.
    void ExpectNothingLeft(HWND inDialog)
    {
        EXPECT_EQ(ComponentWindowsIn(inDialog), 0);
        EXPECT_EQ(ClassesRegistered(gKelvo.module), 0);
        EXPECT_EQ(LiveGdiObjects(), 0);
        EXPECT_EQ(LiveDeviceContexts(), 0);
        EXPECT_EQ(GetCapture(), (HWND)NULL);
        EXPECT_FALSE(PointerLeftConfined());
    }

    void NewDialog()
    {
        UseDialog(600, 500, IMAGE_PLACEHOLDER, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    }

  public:
    void Press(int x, int y) { Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
    void MoveTo(int x, int y) { Mouse(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
    void Release(int x, int y) { Mouse(WM_LBUTTONUP, x, y, 0); }
    void DoubleClick(int x, int y) { Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON); }
};

TEST_F(LifecycleTest, DestroyTwiceAndDestroyWithoutCreate)
{
    EXPECT_EQ(Destroy(), 0);
    ASSERT_TRUE(Create());
    EXPECT_NE(Destroy(), 0);
    EXPECT_EQ(Destroy(), 0);
    ExpectNothingLeft(dialog);
}

// The three child windows go with the host's dialog; Destroy then deletes the font and the
// bitmaps, acts on no window, and leaves no class registered.
TEST_F(LifecycleTest, HostDestroysItsDialogBeforeDestroy)
{
    ASSERT_TRUE(Create());
    CloseDialog(dialog);
    PumpMessages();
    EXPECT_NE(Destroy(), 0);
    ExpectNothingLeft(dialog);

    NewDialog();
    ASSERT_TRUE(Create());
    EXPECT_EQ(ComponentWindowsIn(dialog), 3);
}

// A press on the frame's right edge captures the mouse and confines the pointer; the host then
// closes its dialog, or calls Destroy, before the release.
TEST_F(LifecycleTest, PressHeldWhileTheWindowsGo)
{
    for (bool hostClosesDialog : {false, true}) {
        SCOPED_TRACE(hostClosesDialog ? "host closes its dialog" : "Destroy");
        ASSERT_TRUE(Create());
        Mouse(WM_LBUTTONDOWN, FRAME_RIGHT, FRAME_MIDDLE, MK_LBUTTON);
        ASSERT_EQ(GetCapture(), ImageWnd());
        ASSERT_TRUE(PointerLeftConfined());
        if (hostClosesDialog)
            CloseDialog(dialog);
        Destroy();
        ExpectNothingLeft(dialog);

        // The next component starts without a press: its first click makes a frame.
        NewDialog();
        ASSERT_TRUE(Create());
        Notifications().clear();
        Mouse(WM_LBUTTONDOWN, 200, 250, MK_LBUTTON);
        EXPECT_EQ(GetCapture(), ImageWnd());
        Mouse(WM_LBUTTONUP, 200, 250, 0);
        ASSERT_EQ(NotificationsWith(PN_FRAME_SET).size(), 1u);
        EXPECT_NE(NotificationsWith(PN_FRAME_SET)[0].frame.left, 9600);
        Destroy();
    }
}

// A placeholder id the dialog lacks: Create returns FALSE without placing a window from an
// undefined rectangle. The host may Create again, with or without the Destroy it owes.
TEST_F(LifecycleTest, CreateAgainAfterAFailedCreate)
{
    for (int missing : {IMAGE_ID, RULER_X_ID, RULER_Y_ID}) {
        for (bool destroyBetween : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "missing " << missing << (destroyBetween ? ", Destroy between" : ""));
            HWND broken = DialogWithout(missing);
            setup.dialog = broken;
            EXPECT_FALSE(Create());
            EXPECT_EQ(ComponentWindowsIn(broken), missing == IMAGE_ID     ? 0
                                                  : missing == RULER_X_ID ? 1
                                                                          : 2);
            if (destroyBetween)
                Destroy();

            setup.dialog = dialog;
            ASSERT_TRUE(Create());
            EXPECT_EQ(ComponentWindowsIn(broken), 0);
            EXPECT_EQ(ComponentWindowsIn(dialog), 3);
            EXPECT_LE(LiveGdiObjects(), 3); // the label font and the two ruler bitmaps
            Destroy();
            ExpectNothingLeft(dialog);
            CloseDialog(broken);
        }
    }
}

// The host calls Destroy from inside a notification; the rest of the handling that sent it
// runs on a destroyed component.
int gDestroyOn = 0;

void DestroyFromNotification(int code, const RECT *)
{
    if (code == gDestroyOn) {
        gDestroyOn = 0;
        gKelvo.table->Destroy(0);
    }
}

void DragRightEdge(LifecycleTest *t)
{
    t->Press(FRAME_RIGHT, FRAME_MIDDLE);
    t->MoveTo(FRAME_RIGHT + 20, FRAME_MIDDLE);
    t->MoveTo(FRAME_RIGHT + 30, FRAME_MIDDLE);
    t->Release(FRAME_RIGHT + 30, FRAME_MIDDLE);
}

void MoveFrame(LifecycleTest *t)
{
    t->Press(FRAME_MIDDLE, FRAME_MIDDLE);
    t->MoveTo(FRAME_MIDDLE + 10, FRAME_MIDDLE + 10);
    t->MoveTo(FRAME_MIDDLE + 20, FRAME_MIDDLE + 20);
    t->Release(FRAME_MIDDLE + 20, FRAME_MIDDLE + 20);
}

void DoubleClickFrame(LifecycleTest *t) { t->DoubleClick(FRAME_MIDDLE, FRAME_MIDDLE); }

void ZoomClick(LifecycleTest *t)
{
    t->Press(50, 50);
    t->Release(50, 50);
}

TEST_F(LifecycleTest, DestroyFromInsideANotification)
{
    const struct {
        const char *name;
        int code;
        DWORD flags;
        void (*gesture)(LifecycleTest *);
    } cases[] = {
        {"sizing", PN_FRAME_SIZING, PF_FRAME_EDIT, DragRightEdge},
        {"release of a resize", PN_FRAME_SET, PF_FRAME_EDIT, DragRightEdge},
        {"moving", PN_FRAME_MOVING, PF_FRAME_EDIT, MoveFrame},
        {"release of a move", PN_FRAME_MOVED, PF_FRAME_EDIT, MoveFrame},
        {"double click", PN_FRAME_SET, PF_FRAME_EDIT, DoubleClickFrame},
        {"zoom click", PN_ZOOM_CHANGED, PF_ZOOM_TOOL, ZoomClick},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setup.flags = c.flags;
        ASSERT_TRUE(Create());
        ClearApiCalls();
        gDestroyOn = c.code;
        SetNotificationHook(DestroyFromNotification);
        c.gesture(this);
        SetNotificationHook(NULL);
        created = false;
        EXPECT_EQ(gDestroyOn, 0) << "the notification did not come";
        PumpMessages();
        ExpectNothingLeft(dialog);
    }
}

// The host's image service calls the table again from inside ExtractRegion or ReleaseImage: a
// Create or a Destroy there runs while Create is building the component.
enum ReentryCall { REENTER_NONE, REENTER_CREATE, REENTER_DESTROY };
ReentryCall gReentryCall = REENTER_NONE;
HostSetup gReentrySetup;
bool gInOuterCreate = false;
int gReentries = 0, gReentriesInCreate = 0;
BOOL gReentryCreated = FALSE;

void Reenter()
{
    if (gReentryCall == REENTER_NONE)
        return;
    ReentryCall call = gReentryCall;
    gReentryCall = REENTER_NONE;
    gReentries++;
    gReentriesInCreate += gInOuterCreate ? 1 : 0;
    gKelvo.table->SetFlags(PF_FRAME_EDIT);
    if (call == REENTER_CREATE)
        gReentryCreated = gKelvo.table->Create(&gReentrySetup);
    else
        gKelvo.table->Destroy(0);
}

ImageHandle *KELVO_CALL ReenteringExtract(ImageHandle *source, const RECT *region, DWORD a, DWORD b,
                                          DWORD c)
{
    Reenter();
    return RecordingImageService()->ExtractRegion(source, region, a, b, c);
}

ImageHandle *KELVO_CALL ExtractOnly(ImageHandle *source, const RECT *region, DWORD a, DWORD b,
                                    DWORD c)
{
    return RecordingImageService()->ExtractRegion(source, region, a, b, c);
}

void KELVO_CALL ReenteringRelease(ImageHandle *image)
{
    RecordingImageService()->ReleaseImage(image);
    Reenter();
}

// The host's dialog hears of each window the component creates (WM_PARENTNOTIFY, inside the
// creation) and repaints the image window there, which runs the image service inside Create.
WNDPROC gDialogProc = NULL;

LRESULT CALLBACK RepaintingDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && gInOuterCreate) {
        HWND image = FindWindowExA(window, NULL, IMAGE_WINDOW_CLASS, NULL);
        if (image && (HWND)lParam != image)
            RedrawWindow(image, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    return CallWindowProcA(gDialogProc, window, message, wParam, lParam);
}

// A Create or Destroy from inside the image service during Create is refused, whatever the
// placeholder ids; the outer Create completes, and one Destroy leaves nothing of the component.
TEST_F(LifecycleTest, CreateOrDestroyFromTheImageServiceDuringCreateIsRefused)
{
    // At zoom 2 the window shows part of the preview, which the service cuts out.
    ImageHandle *preview = MakeSolidImage24(464, 600, RGB(10, 200, 30));
    for (bool fromRelease : {false, true})
        for (ReentryCall call : {REENTER_CREATE, REENTER_DESTROY})
            for (bool duplicateIds : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << (fromRelease ? "ReleaseImage" : "ExtractRegion") << ", "
                             << (call == REENTER_CREATE ? "Create" : "Destroy")
                             << (duplicateIds ? ", ids 1001, 1002, 1001" : ""));
                ImageService service = *RecordingImageService();
                service.ExtractRegion = fromRelease ? ExtractOnly : ReenteringExtract;
                if (fromRelease)
                    service.ReleaseImage = ReenteringRelease;
                setup = DefaultSetup(dialog);
                setup.imageService = &service;
                setup.previewImage = preview;
                setup.zoom = 2;
                gReentrySetup = setup;
                if (duplicateIds)
                    setup.imageId = RULER_X_ID;
                gReentryCall = call;
                gReentries = gReentriesInCreate = 0;
                gReentryCreated = TRUE;
                gDialogProc =
                    (WNDPROC)SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)RepaintingDialog);
                gInOuterCreate = true;
                T()->CheckVersion(&INTERFACE_VERSION);
                created = true;
                EXPECT_TRUE(T()->Create(&setup));
                gInOuterCreate = false;
                PumpMessages();
                gReentryCall = REENTER_NONE;
                ASSERT_EQ(gReentriesInCreate, 1) << "the service was not called during Create";
                if (call == REENTER_CREATE) {
                    EXPECT_FALSE(gReentryCreated);
                }

                Press(FRAME_RIGHT, FRAME_MIDDLE);
                T()->Enable(FALSE);
                Release(FRAME_RIGHT + 10, FRAME_MIDDLE);
                Destroy();
                ExpectNothingLeft(dialog);
                NewDialog();
            }
    FreeImage(preview);
}

// Outside Create the same calls from a notification complete: the new component replaces the
// old one, and Destroy leaves nothing.
void CreateFromNotification(int code, const RECT *)
{
    if (code == PN_FRAME_SET && gReentryCall == REENTER_CREATE) {
        gReentryCall = REENTER_NONE;
        gReentryCreated = gKelvo.table->Create(&gReentrySetup);
    }
}

TEST_F(LifecycleTest, CreateFromInsideANotificationReplacesTheComponent)
{
    ASSERT_TRUE(Create());
    gReentrySetup = setup;
    gReentryCall = REENTER_CREATE;
    gReentryCreated = FALSE;
    SetNotificationHook(CreateFromNotification);
    DragRightEdge(this);
    SetNotificationHook(NULL);
    EXPECT_TRUE(gReentryCreated);
    PumpMessages();
    EXPECT_EQ(ComponentWindowsIn(dialog), 3);
    Destroy();
    ExpectNothingLeft(dialog);
}

// FreeLibrary and LoadLibrary again: the old module left no class behind whose window
// procedure lies in unloaded code, and the new one starts from a zero state.
TEST_F(LifecycleTest, UnloadAndLoadTheLibraryAgain)
{
    ASSERT_TRUE(Create());
    Destroy();
    HMODULE old = gKelvo.module;
    RemoveApiRecorder();
    UnloadKelvo(&gKelvo);
    EXPECT_EQ(ClassesRegistered(old), 0);

    gKelvo = LoadKelvo();
    ASSERT_NE(gKelvo.table, nullptr);
    InstallApiRecorder(gKelvo.module);
    ClearApiCalls();
    EXPECT_EQ(T()->Destroy(0), 0);
    ASSERT_TRUE(Create());
    EXPECT_EQ(ComponentWindowsIn(dialog), 3);
    Mouse(WM_LBUTTONDOWN, FRAME_RIGHT, FRAME_MIDDLE, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, FRAME_RIGHT + 20, FRAME_MIDDLE, 0);
    EXPECT_EQ(NotificationsWith(PN_FRAME_SET).size(), 1u);
    Destroy();
    ExpectNothingLeft(dialog);
}

} // namespace
