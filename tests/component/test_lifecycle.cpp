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
                RepaintImageWindowAtEachCreation(dialog, &gInOuterCreate);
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

// The host's call from inside the image service during a press's first repaint, once.
void (*gCallInService)() = NULL;

ImageHandle *KELVO_CALL ExtractThenCall(ImageHandle *source, const RECT *region, DWORD a, DWORD b,
                                        DWORD c)
{
    void (*call)() = gCallInService;
    gCallInService = NULL;
    if (call)
        call();
    return RecordingImageService()->ExtractRegion(source, region, a, b, c);
}

// The repaint that starts a press runs the host's image service, which may end the press
// (disabling the component, or flags that stop the mouse): the press then confines nothing
// and holds no capture.
TEST_F(LifecycleTest, APressTheImageServiceEndsLeavesNoClip)
{
    struct Case {
        const char *name;
        void (*call)();
    };
    const Case cases[] = {
        {"Enable(FALSE)", [] { gKelvo.table->Enable(FALSE); }},
        {"zoom tool", [] { gKelvo.table->SetFlags(PF_ZOOM_TOOL); }},
        {"frozen", [] { gKelvo.table->SetFlags(PF_FRAME_EDIT | PF_FROZEN); }},
    };
    // At zoom 2 the window shows part of the preview, which the service cuts out.
    ImageHandle *preview = MakeSolidImage24(464, 600, RGB(10, 200, 30));
    ImageService service = *RecordingImageService();
    service.ExtractRegion = ExtractThenCall;
    for (const Case &c : cases)
        for (int x : {FRAME_RIGHT, FRAME_RIGHT - 20}) { // an edge, and inside for a move
            SCOPED_TRACE(::testing::Message() << c.name << " at x " << x);
            setup = DefaultSetup(dialog);
            setup.imageService = &service;
            setup.previewImage = preview;
            setup.zoom = 2;
            ASSERT_TRUE(Create());
            Repaint(ImageWnd());
            ClearApiCalls();
            gCallInService = c.call;
            Press(x, FRAME_MIDDLE);
            EXPECT_EQ(gCallInService, nullptr) << "the press's repaint did not ask the service";
            gCallInService = NULL;
            EXPECT_FALSE(PointerLeftConfined());
            EXPECT_EQ(GetCapture(), (HWND)NULL);
            Release(x + 10, FRAME_MIDDLE);
            EXPECT_FALSE(PointerLeftConfined());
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

// What the host guide tells a host that lays its dialog out again: it counts the zoom from its
// own HostSetup.zoom and the image size around each PN_ZOOM_CHANGED, reads the scroll position
// from the image window's bars before Destroy, and after Create with that zoom scrolls to the
// same document position with WM_HSCROLL and WM_VSCROLL. In a dialog of the same size the view
// comes back pixel for pixel; in a larger one the same document point is at its top-left.
class ViewAcrossCreateTest : public LifecycleTest
{
  protected:
    static COLORREF Pattern(int x, int y, void *)
    {
        return RGB(x % 251, y % 241, (x / 64 + y / 64) * 37 % 256);
    }

    // The host's answer to PN_ZOOM_CHANGED and after Create: a preview at the new size.
    void NewPreview()
    {
        if (preview) {
            T()->SetImages(NULL, NULL);
            FreeImage(preview);
        }
        SIZE size = ImageSize();
        preview = MakeImage24(size.cx, size.cy, Pattern, NULL);
        T()->SetImages(preview, NULL);
        Repaint(ImageWnd());
    }

    // A zoom click as the host sees it: one step, in or out by the image size.
    void ZoomClick(UINT down, UINT up)
    {
        LONG before = ImageSize().cx;
        Notifications().clear();
        Mouse(down, 10, 10, 0);
        Mouse(up, 10, 10, 0);
        if (NotificationsWith(PN_ZOOM_CHANGED).empty())
            return;
        hostZoom += ImageSize().cx > before ? 1 : -1;
        NewPreview();
    }

    // Zoomed in three steps and out one, then scrolled.
    void ZoomAndScroll()
    {
        ASSERT_TRUE(Create());
        NewPreview();
        for (int i = 0; i < 3; i++)
            ZoomClick(WM_LBUTTONDOWN, WM_LBUTTONUP);
        ZoomClick(WM_RBUTTONDOWN, WM_RBUTTONUP);
        ScrollTo(SB_HORZ, 230);
        ScrollTo(SB_VERT, 170);
        Repaint(ImageWnd());
    }

    // The document point at the view's top-left corner, as the host computes it.
    POINT ViewOrigin()
    {
        SIZE size = ImageSize();
        POINT p = {MulDiv(ScrollPos(SB_HORZ), setup.docWidth, size.cx),
                   MulDiv(ScrollPos(SB_VERT), setup.docHeight, size.cy)};
        return p;
    }

    // Destroy before the host lays its dialog out anew.
    void DestroyPreview()
    {
        T()->SetImages(NULL, NULL);
        Destroy();
        FreeImage(preview);
        preview = NULL;
    }

    // Create with the zoom the host counted, and the view scrolled to origin.
    void CreateAndScrollTo(POINT origin)
    {
        setup.zoom = (WORD)hostZoom;
        ASSERT_TRUE(Create());
        NewPreview();
        SIZE size = ImageSize();
        ScrollTo(SB_HORZ, MulDiv(origin.x, size.cx, setup.docWidth));
        ScrollTo(SB_VERT, MulDiv(origin.y, size.cy, setup.docHeight));
        Repaint(ImageWnd());
    }

    void TearDown() override
    {
        if (created)
            T()->SetImages(NULL, NULL);
        LifecycleTest::TearDown();
        FreeImage(preview);
    }

    ImageHandle *preview = NULL;
    int hostZoom = 1;
};

TEST_F(ViewAcrossCreateTest, SameDialogShowsTheSameView)
{
    setup.flags = PF_ZOOM_TOOL;
    ZoomAndScroll();
    ASSERT_EQ(hostZoom, 3);
    SIZE size = ImageSize();
    int h = ScrollPos(SB_HORZ), v = ScrollPos(SB_VERT);
    ASSERT_EQ(h, 230);
    ASSERT_EQ(v, 170);
    WindowPixels before = CaptureWindow(ImageWnd());
    POINT origin = ViewOrigin();

    DestroyPreview();
    CreateAndScrollTo(origin);
    EXPECT_EQ(ImageSize().cx, size.cx);
    EXPECT_EQ(ImageSize().cy, size.cy);
    EXPECT_EQ(ScrollPos(SB_HORZ), h);
    EXPECT_EQ(ScrollPos(SB_VERT), v);
    WindowPixels after = CaptureWindow(ImageWnd());
    ASSERT_GT(before.width, 0);
    EXPECT_TRUE(before.pixels == after.pixels);
}

TEST_F(ViewAcrossCreateTest, LargerDialogKeepsTheDocumentPointAtTheTopLeft)
{
    setup.flags = PF_ZOOM_TOOL;
    ZoomAndScroll();
    POINT origin = ViewOrigin();
    SIZE small = ImageSize();

    const RECT image = {40, 40, 644, 494}, rulerX = {40, 0, 644, 40}, rulerY = {0, 40, 40, 494};
    DestroyPreview();
    UseDialog(700, 520, image, rulerX, rulerY);
    CreateAndScrollTo(origin);
    SIZE large = ImageSize();
    // Zoom 3 in a window half as large again: an image half as large again.
    EXPECT_NEAR(large.cx, small.cx * 1.5, 2);
    POINT now = ViewOrigin();
    // Within one pixel of the new view.
    EXPECT_NEAR(now.x, origin.x, setup.docWidth / (double)large.cx + 1);
    EXPECT_NEAR(now.y, origin.y, setup.docHeight / (double)large.cy + 1);
    EXPECT_GT(ScrollPos(SB_HORZ), 230);
}
