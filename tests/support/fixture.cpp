/*
 * Builds a host dialog with three placeholders for each test, starts the component in it, and
 * drives and reads its windows through messages, function-table calls and pixels. SetUp resets the
 * recordings and fakes and fills setup; a test may then change setup or swap the dialog before it
 * calls Create. TearDown destroys the component before the dialog that holds its windows. The
 * loaded table in gKelvo and the recordings outlive a test, which is why SetUp clears what it can.
 * Mouse, scroll and timer input is sent, not posted, so its direct effects are complete when a
 * helper returns.
 */
#include "fixture.h"

KelvoLibrary gKelvo;

bool operator==(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PrintTo(const RECT &r, std::ostream *os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

RECT Rect(LONG l, LONG t, LONG r, LONG b)
{
    RECT rect = {l, t, r, b};
    return rect;
}

const RECT IMAGE_PLACEHOLDER = {40, 40, 444, 344};
const RECT RULER_X_PLACEHOLDER = {40, 0, 444, 40};
const RECT RULER_Y_PLACEHOLDER = {0, 40, 40, 344};
void *const TEST_CONTEXT = (void *)0x5A5A1234;

HostSetup DefaultSetup(HWND dialog)
{
    HostSetup s = {};
    s.dialog = dialog;
    s.flags = PF_FRAME_EDIT;
    s.rulerXId = RULER_X_ID;
    s.rulerYId = RULER_Y_ID;
    s.imageId = IMAGE_ID;
    s.imageService = RecordingImageService();
    s.maxZoom = 8;
    s.zoom = 1;
    // Document units are 1/9600 inch: 8.5 x 9600 = 81600 and 11 x 9600 = 105600. The frame below
    // therefore runs from 1 inch to 5 inches on both axes.
    s.docWidth = 81600;
    s.docHeight = 105600;
    SetRect(&s.frame, 9600, 9600, 48000, 48000);
    s.notify = RecordNotification;
    s.backColor = RGB(0, 0, 128);
    s.disabledBackColor = RGB(128, 128, 128);
    s.context = TEST_CONTEXT;
    s.unitDpi = 300;
    return s;
}

static WNDPROC gRepaintingNext = NULL;
static const bool *gRepaintingActive = NULL;

static LRESULT CALLBACK RepaintingDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam names the event and lParam holds the new child. The image window may
    // not exist yet, and its own creation is left out, so only a later sibling triggers the
    // repaint.
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && *gRepaintingActive) {
        HWND image = FindWindowExA(window, NULL, IMAGE_WINDOW_CLASS, NULL);
        if (image && (HWND)lParam != image)
            RedrawWindow(image, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    return CallWindowProcA(gRepaintingNext, window, message, wParam, lParam);
}

void RepaintImageWindowAtEachCreation(HWND dialog, const bool *active)
{
    gRepaintingActive = active;
    // Once per dialog: a second subclassing would call itself as the next procedure.
    if ((WNDPROC)GetWindowLongPtrA(dialog, GWLP_WNDPROC) != RepaintingDialog)
        gRepaintingNext =
            (WNDPROC)SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)RepaintingDialog);
}

static HWND MakeDialog(int width, int height, const RECT &image, const RECT &rulerX,
                       const RECT &rulerY)
{
    // One borderless top-level window at screen (0, 0) for the whole program; each test's dialog
    // is a child of it at (0, 0), so dialog client and screen coordinates still agree.
    static HWND desk = NULL;
    if (!desk)
        desk = CreateHostDialog(0, 0, 1024, 768, NULL, 0);
    Placeholder p[3] = {{RULER_X_ID, rulerX}, {RULER_Y_ID, rulerY}, {IMAGE_ID, image}};
    return CreateHostDialogIn(desk, 0, 0, width, height, p, 3);
}

void PreviewTest::SetUp()
{
    ASSERT_NE(gKelvo.table, nullptr);
    dialog = MakeDialog(600, 500, IMAGE_PLACEHOLDER, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    setup = DefaultSetup(dialog);
    SetServiceMode(SERVICE_EXTRACT);
    SetNotificationHook(NULL);
    SetNotificationResult(0);
    ClearFakeCursorPos();
    SetFakeDialogDpi(0);
    // Pump before clearing, so that messages left from the dialog's creation are not counted as
    // the test's own.
    PumpMessages();
    Notifications().clear();
    ServiceCalls().clear();
    ClearApiCalls();
}

void PreviewTest::UseDialog(int width, int height, const RECT &image, const RECT &rulerX,
                            const RECT &rulerY)
{
    DestroyWindow(dialog);
    dialog = MakeDialog(width, height, image, rulerX, rulerY);
    // Setup still holds the destroyed dialog's handle until this line, so the swap belongs before
    // Create.
    setup.dialog = dialog;
    PumpMessages();
}

void PreviewTest::TearDown()
{
    if (created)
        Destroy();
    ReleaseCapture();
    ClipCursor(NULL);
    DestroyWindow(dialog);
    PumpMessages();
    SetNotificationHook(NULL);
    ClearFakeCursorPos();
    SetFakeDialogDpi(0);
}

BOOL PreviewTest::Create()
{
    T()->CheckVersion(&INTERFACE_VERSION);
    // Set before the call, so that TearDown runs the component's Destroy even after a Create that
    // failed.
    created = true;
    BOOL ok = T()->Create(&setup);
    PumpMessages();
    return ok;
}

int PreviewTest::Destroy()
{
    // Cleared first, so that TearDown does not destroy a second time.
    created = false;
    int result = T()->Destroy(0);
    PumpMessages();
    return result;
}

HWND PreviewTest::ImageWnd() const { return FindWindowExA(dialog, NULL, IMAGE_WINDOW_CLASS, NULL); }
HWND PreviewTest::RulerXWnd() const { return FindWindowExA(dialog, NULL, RULER_X_CLASS, NULL); }
HWND PreviewTest::RulerYWnd() const { return FindWindowExA(dialog, NULL, RULER_Y_CLASS, NULL); }

LRESULT PreviewTest::Mouse(UINT message, int x, int y, WPARAM keys)
{
    // The casts keep negative coordinates: -3 becomes 0xFFFD in its half of lParam and reads back
    // as -3 when taken as a signed 16-bit value.
    return SendMessageA(ImageWnd(), message, keys, MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y));
}

void PreviewTest::Drag(int x0, int y0, int x1, int y1)
{
    Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
    // The release carries no MK_LBUTTON, because the button is already up when the system sends
    // this message.
    Mouse(WM_LBUTTONUP, x1, y1, 0);
}

void PreviewTest::Tick() { SendMessageA(ImageWnd(), WM_TIMER, ANTS_TIMER_ID, 0); }

void PreviewTest::Repaint(HWND window)
{
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

RECT PreviewTest::ImageClient() const
{
    RECT r = {};
    GetClientRect(ImageWnd(), &r);
    return r;
}

RECT PreviewTest::FrameRect()
{
    RECT r = {-1, -1, -1, -1};
    T()->GetFrameRect(&r);
    return r;
}

SIZE PreviewTest::ImageSize()
{
    SIZE s = {-1, -1};
    T()->GetImageSize(&s);
    return s;
}

int PreviewTest::ScrollPos(int bar) const { return GetScrollPos(ImageWnd(), bar); }

int PreviewTest::ScrollMax(int bar) const
{
    int low = -1, high = -1;
    GetScrollRange(ImageWnd(), bar, &low, &high);
    return high;
}

void PreviewTest::ScrollTo(int bar, int pos)
{
    // The position travels in the 16-bit high word of wParam, so pos must fit there.
    SendMessageA(ImageWnd(), bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
}

COLORREF PreviewTest::PixelNoPaint(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

COLORREF PreviewTest::Pixel(HWND window, int x, int y)
{
    // The ants draw between paints; repainting first gives a pixel that does not depend on earlier
    // ticks. PixelNoPaint reads what is there now.
    Repaint(window);
    return PixelNoPaint(window, x, y);
}

std::vector<Notification> PreviewTest::NotificationsWith(int code) const
{
    std::vector<Notification> out;
    for (const Notification &n : Notifications())
        if (n.code == code)
            out.push_back(n);
    return out;
}

std::vector<HCURSOR> CursorsSet()
{
    std::vector<HCURSOR> out;
    for (const ApiCall &c : ApiCallsNamed("SetCursor"))
        out.push_back((HCURSOR)c.a);
    return out;
}
