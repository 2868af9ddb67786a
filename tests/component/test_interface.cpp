// The host interface and lifecycle: the version handshake, the set-up record, the three child
// windows over the placeholders, and the fourteen entry points.
#include <cstring>
#include <sstream>

#include "fixture.h"

namespace
{

// What the system was asked to create, seen by a CBT hook on the test's thread.
struct WindowCreation {
    // Both strings are copies, because the pointers in the creation record are good only while the
    // hook runs. A class passed as an atom is stored as "#atom" and a null title as "(null)",
    // which keeps a null title apart from an empty one.
    std::string className;
    std::string title;
    DWORD style;
    DWORD exStyle;
    HWND parent;
    // Taken from the menu field of the creation record, which holds the control id when the window
    // is a child.
    INT_PTR id;
    HINSTANCE instance;
    void *params;
    int x, y, width, height;
};

// Filled by the hook in creation order. The list survives StopRecordingCreations, so tests stop
// recording first and then read it; the next RecordCreations empties it.
std::vector<WindowCreation> gCreations;
// Not NULL exactly while recording is on; TearDown relies on this to find a hook that a failed
// test left behind.
HHOOK gCreationHook = NULL;

// Runs inside the system's create call, before the window receives its first message, so it sees
// the arguments as they were passed and not what the window or a later call made of them. It
// changes nothing and hands each code on, so creation goes ahead as usual.
LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA *cs = ((const CBT_CREATEWNDA *)lParam)->lpcs;
        WindowCreation c;
        // An atom travels in the pointer's low word and is no address, so building a string from
        // it would read invalid memory.
        c.className = IS_INTRESOURCE(cs->lpszClass) ? "#atom" : cs->lpszClass;
        c.title = cs->lpszName ? cs->lpszName : "(null)";
        c.style = (DWORD)cs->style;
        c.exStyle = cs->dwExStyle;
        c.parent = cs->hwndParent;
        c.id = (INT_PTR)cs->hMenu;
        c.instance = cs->hInstance;
        c.params = cs->lpCreateParams;
        c.x = cs->x;
        c.y = cs->y;
        c.width = cs->cx;
        c.height = cs->cy;
        gCreations.push_back(c);
    }
    return CallNextHookEx(gCreationHook, code, wParam, lParam);
}

// Hooks the calling thread only, which is why no module handle is needed. There is one slot for
// the hook handle, so each call must be paired with StopRecordingCreations before the next one.
void RecordCreations()
{
    gCreations.clear();
    gCreationHook = SetWindowsHookExA(WH_CBT, RecordCreation, NULL, GetCurrentThreadId());
}

void StopRecordingCreations()
{
    UnhookWindowsHookEx(gCreationHook);
    gCreationHook = NULL;
}

// Keeps the order in which the calls were made. The handle is compared by value, so a NULL window
// picks out the calls made with a null handle.
std::vector<ApiCall> CallsOn(const char *name, HWND window)
{
    std::vector<ApiCall> out;
    for (const ApiCall &c : ApiCallsNamed(name))
        if (c.window == window)
            out.push_back(c);
    return out;
}

// "window:a:b:x" for each call (for SendMessageA: message, wParam, lParam), for comparing
// sequences with readable failures.
std::string Sequence(const std::vector<ApiCall> &calls, HWND x, HWND y, HWND image)
{
    std::ostringstream s;
    for (const ApiCall &c : calls) {
        const char *who = c.window == x       ? "rulerX"
                          : c.window == y     ? "rulerY"
                          : c.window == image ? "image"
                                              : "other";
        // Each entry ends in a space, the last one too, so the literals compared with this text
        // need the trailing space. No calls at all give an empty string.
        s << who << ":" << c.a << ":" << c.b << ":" << c.x << " ";
    }
    return s.str();
}

// Takes in every recorded SendMessageA, not just those to the rulers: a message to another window
// appears as "other" and makes a comparison fail. Clear the recorded calls first, or older
// requests are counted as well.
std::string RulerRequests(HWND x, HWND y)
{
    return Sequence(ApiCallsNamed("SendMessageA"), x, y, NULL);
}

// 1024 is WM_USER in decimal, the way the stream prints it. The text also fixes the order,
// horizontal ruler first, and one request for each ruler.
const std::string BOTH_RULERS_RENDER = "rulerX:1024:0:0 rulerY:1024:0:0 ";

// The recorded creations of GDI objects whose handle no later deletion gave back.
std::string UndeletedObjects()
{
    // Replays the calls in order instead of comparing two sets, because the system may give a
    // freed handle value to a later object. Create, delete, create with one and the same value
    // leaves one entry, as it should. Deleting something made before the calls were cleared
    // matches nothing and is ignored.
    std::vector<std::pair<UINT_PTR, std::string>> live;
    for (const ApiCall &c : ApiCalls()) {
        if (c.name == "DeleteObject" || c.name == "DeleteDC") {
            for (size_t i = 0; i < live.size(); i++)
                if (live[i].first == c.a) {
                    // One deletion cancels one creation. Leaving the loop at once also matters
                    // because the erase shifts the later entries down.
                    live.erase(live.begin() + i);
                    break;
                }
        } else if (c.name.compare(0, 6, "Create") == 0) {
            live.push_back(std::make_pair(c.a, c.name));
        }
    }
    std::ostringstream s;
    s << "not deleted since the calls were last cleared:";
    for (const std::pair<UINT_PTR, std::string> &object : live)
        s << " " << object.second;
    return s.str();
}

// The result is in the dialog's client coordinates, the ones a child is created with, wherever the
// dialog is on the screen. A RECT has the layout of two POINTs, so mapping two points converts
// both corners.
RECT WindowRectInDialog(HWND window, HWND dialog)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(NULL, dialog, (POINT *)&r, 2);
    return r;
}

// Rectangles are compared as text throughout these tests, so a failure prints all four edges of
// both sides.
std::string Str(const RECT &r)
{
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    return s.str();
}

const DWORD DEFAULT_FLAGS = PF_FRAME_EDIT;
const COLORREF BACK = RGB(0, 0, 128);
const COLORREF DISABLED_BACK = RGB(128, 128, 128);
// What the document area shows when no preview image is set.
const COLORREF WHITE = RGB(255, 255, 255);

// Default layout: the 8.5 x 11 inch document fits as 232 x 300 pixels into the 400 x 300
// window, so pixelsPerCm = 232 / (8.5 x 2.54) = 10.75 and the default frame
// (9600, 9600, 48000, 48000) lies at (27, 27, 136, 136). A minimum of 1.27 cm is then
// 14 pixels and one of 2.54 cm 28 pixels.
const RECT DEFAULT_FRAME_PX = {27, 27, 136, 136};
// These three points hold for the default layout at zoom 1. This one lies on the 232 x 300 image
// but past the frame's edges at 136, so it shows the preview and not the overlay.
const POINT OUTSIDE_FRAME = {180, 250};
// Between 27 and 136 in both directions, so the overlay shows here if there is one.
const POINT INSIDE_FRAME = {80, 80};
// x = 300 is past the image's width of 232 but inside the 400 pixel window, so this point shows
// the background, whose colour tells enabled from disabled.
const POINT BESIDE_IMAGE = {300, 100};

class InterfaceTest : public PreviewTest
{
  protected:
    // A failed ASSERT leaves the test at once and skips its StopRecordingCreations. The hook is
    // taken out here, before the base class tears its windows down, so it can't carry over into
    // the next test.
    void TearDown() override
    {
        if (gCreationHook)
            StopRecordingCreations();
        PreviewTest::TearDown();
    }

    // The frame a click on an empty spot of the image makes: its minimum size, in pixels.
    SIZE ClickedFrameSize()
    {
        // The frame is first moved to the top left corner, one inch square (27 pixels by default),
        // so that (120, 200) is free and the click makes a new frame instead of grabbing the old
        // one. That spot lies on both image sizes used here, 232 x 300 and 200 x 300. The call
        // replaces the current frame, and the click sends the host a PN_FRAME_SET, so read the
        // frame and count notifications before it.
        RECT corner = {0, 0, 9600, 9600};
        T()->SetFrame(&corner);
        Mouse(WM_LBUTTONDOWN, 120, 200, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, 120, 200, 0);
        RECT r;
        T()->GetFrameRect(&r);
        SIZE s = {r.right - r.left, r.bottom - r.top};
        return s;
    }

    // The placeholder control itself: GetDlgItem finds the component's window first, which
    // carries the same id and lies above it.
    HWND Placeholder(int id) const
    {
        // Searching by class skips the component's windows, which have classes of their own. Each
        // step continues after the previous match, and the result is NULL when no static control
        // has the id.
        for (HWND w = FindWindowExA(dialog, NULL, "Static", NULL); w;
             w = FindWindowExA(dialog, w, "Static", NULL))
            if (GetDlgCtrlID(w) == id)
                return w;
        return NULL;
    }

    // Replaces the fixture's dialog by one at a chosen screen position.
    void UseDialogAt(int x, int y, int width, int height, const RECT &image, const RECT &rulerX,
                     const RECT &rulerY)
    {
        // Call this before Create, which takes the dialog from the setup record. Destroying the
        // old dialog takes its placeholders with it. The leading :: below is needed because the
        // member function Placeholder hides the type of that name.
        DestroyWindow(dialog);
        ::Placeholder p[3] = {{RULER_X_ID, rulerX}, {RULER_Y_ID, rulerY}, {IMAGE_ID, image}};
        dialog = CreateHostDialog(x, y, width, height, p, 3);
        setup.dialog = dialog;
        PumpMessages();
    }
};

} // namespace

TEST_F(InterfaceTest, CreatesTheThreeWindowsOverThePlaceholders)
{
    ASSERT_TRUE(Create());
    ASSERT_NE(ImageWnd(), nullptr);
    ASSERT_NE(RulerXWnd(), nullptr);
    ASSERT_NE(RulerYWnd(), nullptr);
    EXPECT_EQ(Str(WindowRectInDialog(ImageWnd(), dialog)), "(42,42,442,342)");
    EXPECT_EQ(Str(WindowRectInDialog(RulerXWnd(), dialog)), "(42,2,442,38)");
    EXPECT_EQ(Str(WindowRectInDialog(RulerYWnd(), dialog)), "(2,42,38,342)");
    // The image window keeps the size it was created with, all of it client area.
    RECT client;
    GetClientRect(ImageWnd(), &client);
    EXPECT_EQ(Str(client), "(0,0,400,300)");
    SIZE image;
    T()->GetImageSize(&image);
    EXPECT_EQ(image.cx, 232);
    EXPECT_EQ(image.cy, 300);
}

// A version passes only when all four words match; a last word that is one higher is refused like
// a lower one. The minimum frame size goes back to its default in either case, so a host that is
// turned down has still changed it.
TEST_F(InterfaceTest, CheckVersionAcceptsOnlyItsVersionAndAlwaysSetsTheMinimumFrameSize)
{
    ASSERT_TRUE(Create());
    T()->SetMinFrameSize(1.0, 1.0);
    SIZE before = ClickedFrameSize();
    // Without this the loop would prove nothing, since 14 pixels could then come from either
    // minimum. One inch is 2.54 x 10.75 = 27.3 pixels and is taken up to 28; the default gives
    // 13.7, taken up to 14.
    ASSERT_EQ(before.cx, 28) << "a minimum of 1 inch must differ from the default";

    struct Case {
        InterfaceVersion version;
        BOOL accepted;
    } cases[] = {
        {{0, 9, 1, 0}, TRUE},  {{0, 9, 1, 1}, FALSE}, {{1, 9, 1, 0}, FALSE},
        {{0, 8, 1, 0}, FALSE}, {{0, 9, 0, 0}, FALSE}, {{0, 0, 0, 0}, FALSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.version.w0 << "." << c.version.w1 << "."
                                          << c.version.w2 << "." << c.version.w3);
        // The one inch minimum is set again for each case, so a clicked frame of 14 pixels can
        // only come from this round's CheckVersion.
        T()->SetMinFrameSize(1.0, 1.0);
        EXPECT_EQ(T()->CheckVersion(&c.version), c.accepted);
        SIZE s = ClickedFrameSize();
        EXPECT_EQ(s.cx, 14);
        EXPECT_EQ(s.cy, 14);
    }
}

// Width comes first, then height: half an inch gives 14 pixels across and one inch gives 28 down.
// The new minimum counts for frames made afterwards, so the current frame is read before
// ClickedFrameSize replaces it.
TEST_F(InterfaceTest, SetMinFrameSizeTakesInchesAndLeavesTheCurrentFrame)
{
    ASSERT_TRUE(Create());
    T()->SetMinFrameSize(0.5, 1.0);
    RECT frame;
    T()->GetFrameRect(&frame);
    EXPECT_EQ(Str(frame), Str(DEFAULT_FRAME_PX));
    EXPECT_TRUE(NotificationsWith(PN_FRAME_SET).empty());
    SIZE s = ClickedFrameSize();
    EXPECT_EQ(s.cx, 14);
    EXPECT_EQ(s.cy, 28);
}

TEST_F(InterfaceTest, ReservedWordsOfTheSetupChangeNothing)
{
    const DWORD words[][4] = {{0, 0, 0, 0}, {0xFFFFFFFF, 0xDEADBEEF, 1, 0x80000000}};
    std::string seen[2];
    for (int i = 0; i < 2; i++) {
        // A fresh record for each round leaves the reserved words as the one difference between
        // the two runs. All that can be observed goes into one string per run, and the strings
        // must be equal.
        setup = DefaultSetup(dialog);
        memcpy(setup.reserved, words[i], sizeof setup.reserved);
        ASSERT_TRUE(Create());
        std::ostringstream s;
        SIZE image;
        RECT frame;
        T()->GetImageSize(&image);
        T()->GetFrameRect(&frame);
        s << image.cx << "x" << image.cy << " " << Str(frame) << " " << std::hex
          << Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y) << " "
          << Pixel(ImageWnd(), OUTSIDE_FRAME.x, OUTSIDE_FRAME.y) << std::dec;
        // Drops what came before, so the string holds only the notifications caused by the click,
        // with their codes, frames and contexts.
        Notifications().clear();
        SIZE clicked = ClickedFrameSize();
        s << " " << clicked.cx << "x" << clicked.cy;
        for (const Notification &n : Notifications())
            s << " " << n.code << Str(n.frame) << n.context;
        seen[i] = s.str();
        Destroy();
    }
    EXPECT_EQ(seen[0], seen[1]);
}

// Create has to copy what it needs. Each later step uses another part of the record: the colours,
// the document size, the notification callback and its context. With every byte overwritten by
// 0xCD, a value still read from the host's memory would come out visibly wrong.
TEST_F(InterfaceTest, TheHostsRecordIsNotReadAfterCreate)
{
    ASSERT_TRUE(Create());
    // The host reuses its record for something else.
    memset(&setup, 0xCD, sizeof setup);

    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), BACK);
    SIZE image;
    T()->GetImageSize(&image);
    EXPECT_EQ(image.cx, 232);
    EXPECT_EQ(image.cy, 300);
    SIZE clicked = ClickedFrameSize();
    EXPECT_EQ(clicked.cx, 14);
    ASSERT_EQ(NotificationsWith(PN_FRAME_SET).size(), 1u);
    EXPECT_EQ(NotificationsWith(PN_FRAME_SET)[0].context, TEST_CONTEXT);

    SIZE document = {81600, 105600};
    // The host's answer to the notification is what SetDocument returns, so the 5 shows that the
    // callback is still reached after the record was overwritten.
    SetNotificationResult(5);
    EXPECT_EQ(T()->SetDocument(&document, NULL), 5);
    EXPECT_EQ(Notifications().back().context, TEST_CONTEXT);
    T()->Enable(FALSE);
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), DISABLED_BACK);
}

TEST_F(InterfaceTest, APlaceholderGivesAChildInsetByTwoPixelsInDialogCoordinates)
{
    // The dialog away from the screen origin, so screen and client coordinates differ.
    const RECT image = {10, 10, 110, 50}, rulerX = {10, 60, 110, 100}, rulerY = {120, 10, 160, 50};
    // With the dialog at (70, 50), a rectangle left in screen coordinates would put the windows
    // too far right and down. Each edge moves in by two: (10, 10, 110, 50) becomes (12, 12, 108,
    // 48), which leaves 96 x 36 pixels.
    UseDialogAt(70, 50, 300, 200, image, rulerX, rulerY);
    ASSERT_TRUE(Create());
    EXPECT_EQ(Str(WindowRectInDialog(ImageWnd(), dialog)), "(12,12,108,48)");
    EXPECT_EQ(Str(WindowRectInDialog(RulerXWnd(), dialog)), "(12,62,108,98)");
    EXPECT_EQ(Str(WindowRectInDialog(RulerYWnd(), dialog)), "(122,12,158,48)");
    RECT client;
    GetClientRect(ImageWnd(), &client);
    EXPECT_EQ(Str(client), "(0,0,96,36)");

    // The rectangle is taken once: placeholders moved and resized later leave the windows.
    for (int id : {IMAGE_ID, RULER_X_ID, RULER_Y_ID})
        SetWindowPos(Placeholder(id), NULL, 200, 100, 80, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    EXPECT_EQ(Str(WindowRectInDialog(ImageWnd(), dialog)), "(12,12,108,48)");
    EXPECT_EQ(Str(WindowRectInDialog(RulerXWnd(), dialog)), "(12,62,108,98)");
    EXPECT_EQ(Str(WindowRectInDialog(RulerYWnd(), dialog)), "(122,12,158,48)");
}

TEST_F(InterfaceTest, WindowsAreCreatedWithTheirClassesStylesAndPlaceholderIds)
{
    RecordCreations();
    ASSERT_TRUE(Create());
    StopRecordingCreations();

    // 0x40300000 is WS_CHILD with WS_HSCROLL and WS_VSCROLL, and 0x40000000 is WS_CHILD alone.
    // WS_VISIBLE is in neither, so the windows must be shown by a later call.
    struct Expected {
        const char *className;
        DWORD style;
        int id;
        RECT rect;
        UINT classStyle;
    } expected[] = {
        // Created hidden and shown once placed above their placeholders.
        {IMAGE_WINDOW_CLASS, 0x40300000, IMAGE_ID, {42, 42, 442, 342}, CS_DBLCLKS},
        {RULER_X_CLASS, 0x40000000, RULER_X_ID, {42, 2, 442, 38}, 0},
        {RULER_Y_CLASS, 0x40000000, RULER_Y_ID, {2, 42, 38, 342}, 0},
    };
    // An ASSERT, because the loop indexes the list. The order is part of the check: image,
    // horizontal ruler, vertical ruler. The partly built state after a failed Create depends on
    // it.
    ASSERT_EQ(gCreations.size(), 3u);
    for (int i = 0; i < 3; i++) {
        const Expected &e = expected[i];
        const WindowCreation &c = gCreations[i];
        SCOPED_TRACE(e.className);
        EXPECT_EQ(c.className, e.className);
        EXPECT_EQ(c.title, "");
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.exStyle, 0u);
        EXPECT_EQ(c.parent, dialog);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.instance, (HINSTANCE)gKelvo.module);
        EXPECT_EQ(c.params, nullptr);
        EXPECT_EQ(c.x, e.rect.left);
        EXPECT_EQ(c.y, e.rect.top);
        EXPECT_EQ(c.width, e.rect.right - e.rect.left);
        EXPECT_EQ(c.height, e.rect.bottom - e.rect.top);

        HWND window = FindWindowExA(dialog, NULL, e.className, NULL);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetDlgCtrlID(window), e.id);
        EXPECT_EQ(GetClassLongA(window, GCL_STYLE), e.classStyle);
        EXPECT_EQ((HCURSOR)GetClassLongPtrA(window, GCLP_HCURSOR), LoadCursorA(NULL, IDC_ARROW));
        EXPECT_EQ((HGDIOBJ)GetClassLongPtrA(window, GCLP_HBRBACKGROUND),
                  GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(GetClassLongPtrA(window, GCLP_HICON), 0u);
        EXPECT_EQ(GetClassLongA(window, GCL_CBCLSEXTRA), 0u);
        EXPECT_EQ(GetClassLongA(window, GCL_CBWNDEXTRA), 0u);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_TRUE(IsWindowEnabled(window));
    }
    // Both scroll bars of the image window are hidden once it exists.
    DWORD style = GetWindowLongA(ImageWnd(), GWL_STYLE);
    // The creation style had both bits, so they were cleared afterwards. At zoom 1 the image fits
    // the window and there is nothing to scroll.
    EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), 0u);
    // The stored flags already equal the ones applied at the end of Create.
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), "");
}

// The host's controls are left changed on purpose of this contract: they stay visible but disabled
// after Destroy, and a host that wants to use them again has to enable them itself.
TEST_F(InterfaceTest, PlaceholdersAreDisabledByCreateAndStayDisabledAfterDestroy)
{
    const int ids[] = {IMAGE_ID, RULER_X_ID, RULER_Y_ID};
    for (int id : ids)
        ASSERT_TRUE(IsWindowEnabled(Placeholder(id)));
    ASSERT_TRUE(Create());
    for (int id : ids) {
        EXPECT_FALSE(IsWindowEnabled(Placeholder(id))) << id;
        EXPECT_TRUE(IsWindowVisible(Placeholder(id))) << id;
    }
    EXPECT_NE(Destroy(), 0);
    EXPECT_EQ(ImageWnd(), nullptr);
    EXPECT_EQ(RulerXWnd(), nullptr);
    EXPECT_EQ(RulerYWnd(), nullptr);
    for (int id : ids)
        EXPECT_FALSE(IsWindowEnabled(Placeholder(id))) << id;
}

TEST_F(InterfaceTest, CreateUnderPfDisabledCreatesTheWindowsThenDisablesAllThree)
{
    setup.flags = PF_FRAME_EDIT | PF_DISABLED;
    RecordCreations();
    ASSERT_TRUE(Create());
    StopRecordingCreations();
    ASSERT_EQ(gCreations.size(), 3u);
    // None of the windows is created disabled. The state comes from EnableWindow calls afterwards,
    // which is why the calls are looked at next.
    for (const WindowCreation &c : gCreations)
        EXPECT_EQ(c.style & WS_DISABLED, 0u) << c.className;
    EXPECT_FALSE(IsWindowEnabled(ImageWnd()));
    EXPECT_FALSE(IsWindowEnabled(RulerXWnd()));
    EXPECT_FALSE(IsWindowEnabled(RulerYWnd()));
    std::vector<ApiCall> enables = ApiCallsNamed("EnableWindow");
    // Create also disables the placeholders, so other EnableWindow calls may come before the three
    // of interest. Only the last three are compared, and this check keeps end() - 3 inside the
    // vector.
    ASSERT_GE(enables.size(), 3u);
    std::vector<ApiCall> last(enables.end() - 3, enables.end());
    EXPECT_EQ(Sequence(last, RulerXWnd(), RulerYWnd(), ImageWnd()),
              "rulerX:0:0:0 rulerY:0:0:0 image:0:0:0 ");
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), DISABLED_BACK);
}

TEST_F(InterfaceTest, SetFlagsRendersBothRulersOnlyWhenABitOfTheSecondByteChanges)
{
    // The second byte is the bits 0x100 to 0x8000. A change to any of them asks both rulers to
    // render again, in either direction and even for bits without a name here, such as 0x800. When
    // two bits change at once, as from PF_UNIT_CM to PF_UNIT_PIXEL, there is still one request per
    // ruler. Bits outside that byte, such as 0x80 or 0x80000000, cause none.
    struct Case {
        DWORD from, to;
        bool rulers;
    } cases[] = {
        {PF_FRAME_EDIT, PF_FRAME_EDIT, false},
        {PF_FRAME_EDIT, 0, false},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_ZOOM_TOOL, false},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_HIDE_FRAME, false},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_INPUT_LOCKED, false},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | 0x40 | 0x80 | 0x80000000, false},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_UNIT_CM, true},
        {PF_FRAME_EDIT | PF_UNIT_CM, PF_FRAME_EDIT | PF_UNIT_PIXEL, true},
        {PF_FRAME_EDIT | PF_UNIT_PIXEL, PF_FRAME_EDIT, true},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | 0x800, true},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_FROZEN, true},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_NO_RULER_MARKS, true},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | 0x4000, true},
        {PF_FRAME_EDIT | 0x8000, PF_FRAME_EDIT, true},
        {PF_FRAME_EDIT, PF_FRAME_EDIT | PF_KEYBOARD, false},
        {PF_FRAME_EDIT | PF_KEYBOARD, PF_FRAME_EDIT, false},
    };
    ASSERT_TRUE(Create());
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.from << " -> " << c.to);
        // Brings the component to the starting flags first. The calls this makes are cleared
        // before the change under test, as this step may itself render the rulers.
        T()->SetFlags(c.from);
        PumpMessages();
        ClearApiCalls();
        T()->SetFlags(c.to);
        EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), c.rulers ? BOTH_RULERS_RENDER : "");
        // A change of flags doesn't invalidate the image, not even PF_HIDE_FRAME, so the new state
        // of the frame shows at the next repaint that something else causes.
        EXPECT_TRUE(CallsOn("InvalidateRect", ImageWnd()).empty());
        EXPECT_TRUE(IsWindowEnabled(ImageWnd()));
    }
}

// The rulers are disabled before the image, and they are not asked to render again. PF_DISABLED is
// applied in both directions, so a host that passes a complete set of flags without it enables
// windows that Enable(FALSE) had disabled.
TEST_F(InterfaceTest, SetFlagsWithPfDisabledDisablesAndWithoutItEnablesTheWindows)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    T()->SetFlags(PF_FRAME_EDIT | PF_DISABLED);
    EXPECT_EQ(Sequence(ApiCallsNamed("EnableWindow"), RulerXWnd(), RulerYWnd(), ImageWnd()),
              "rulerX:0:0:0 rulerY:0:0:0 image:0:0:0 ");
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), "");
    EXPECT_FALSE(IsWindowEnabled(RulerXWnd()));
    EXPECT_FALSE(IsWindowEnabled(RulerYWnd()));
    EXPECT_FALSE(IsWindowEnabled(ImageWnd()));
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), DISABLED_BACK);

    T()->SetFlags(PF_FRAME_EDIT);
    EXPECT_TRUE(IsWindowEnabled(RulerXWnd()));
    EXPECT_TRUE(IsWindowEnabled(RulerYWnd()));
    EXPECT_TRUE(IsWindowEnabled(ImageWnd()));
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), BACK);
}

TEST_F(InterfaceTest, EnableSetsOrClearsPfDisabledAndPassesItsArgumentOn)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    T()->Enable(FALSE);
    EXPECT_EQ(Sequence(ApiCallsNamed("EnableWindow"), RulerXWnd(), RulerYWnd(), ImageWnd()),
              "rulerX:0:0:0 rulerY:0:0:0 image:0:0:0 ");
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), "");
    EXPECT_FALSE(IsWindowEnabled(ImageWnd()));
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), DISABLED_BACK);

    ClearApiCalls();
    // Any value other than zero enables. The 2 must reach EnableWindow as it is, not turned into
    // 1, which shows up as the first number of each entry.
    T()->Enable(2);
    EXPECT_EQ(Sequence(ApiCallsNamed("EnableWindow"), RulerXWnd(), RulerYWnd(), ImageWnd()),
              "rulerX:2:0:0 rulerY:2:0:0 image:2:0:0 ");
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), "");
    EXPECT_TRUE(IsWindowEnabled(ImageWnd()));
    EXPECT_TRUE(IsWindowEnabled(RulerXWnd()));
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), BACK);
}

TEST_F(InterfaceTest, ShowActsOnTheThreeWindowsAndLeavesThePlaceholders)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    // SW_HIDE is 0, hence the zeros in the text below.
    T()->Show(SW_HIDE);
    EXPECT_EQ(Sequence(ApiCallsNamed("ShowWindow"), RulerXWnd(), RulerYWnd(), ImageWnd()),
              "rulerX:0:0:0 rulerY:0:0:0 image:0:0:0 ");
    EXPECT_FALSE(IsWindowVisible(ImageWnd()));
    EXPECT_FALSE(IsWindowVisible(RulerXWnd()));
    EXPECT_FALSE(IsWindowVisible(RulerYWnd()));
    for (int id : {IMAGE_ID, RULER_X_ID, RULER_Y_ID}) {
        EXPECT_TRUE(IsWindowVisible(Placeholder(id))) << id;
        EXPECT_FALSE(IsWindowEnabled(Placeholder(id))) << id;
    }
    T()->Show(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(ImageWnd()));
    EXPECT_TRUE(IsWindowVisible(RulerXWnd()));
    EXPECT_TRUE(IsWindowVisible(RulerYWnd()));
}

TEST_F(InterfaceTest, SetImagesStoresWhatItIsGivenAndRepaintsWhenTheOverlayIsReplaced)
{
    const COLORREF BLUE = RGB(0, 0, 255), RED = RGB(255, 0, 0), YELLOW = RGB(255, 255, 0),
                   GREEN = RGB(0, 255, 0);
    ImageHandle *p0 = MakeSolidImage24(232, 300, BLUE);
    ImageHandle *p1 = MakeSolidImage24(232, 300, RED);
    ImageHandle *o0 = MakeSolidImage24(200, 200, YELLOW);
    ImageHandle *o1 = MakeSolidImage24(200, 200, GREEN);
    // A null preview keeps the old one in each case. A null overlay keeps the old one only while
    // the frame is shown; under PF_HIDE_FRAME it is stored and the overlay is gone. That is why
    // "new preview, hidden frame" ends with RED inside the frame as well, while "new preview"
    // still has YELLOW there. The repaint follows the overlay: a new preview alone is stored but
    // not painted.
    struct Case {
        const char *name;
        DWORD flags;
        ImageHandle *preview, *overlay;
        bool repaints;
        COLORREF outside, inside; // once repainted, with PF_HIDE_FRAME clear again
    } cases[] = {
        {"new preview", DEFAULT_FLAGS, p1, NULL, false, RED, YELLOW},
        {"new preview, hidden frame", DEFAULT_FLAGS | PF_HIDE_FRAME, p1, NULL, true, RED, RED},
        {"new overlay", DEFAULT_FLAGS, NULL, o1, true, BLUE, GREEN},
        {"new overlay, hidden frame", DEFAULT_FLAGS | PF_HIDE_FRAME, NULL, o1, true, BLUE, GREEN},
        {"nothing", DEFAULT_FLAGS, NULL, NULL, false, BLUE, YELLOW},
        {"nothing, hidden frame", DEFAULT_FLAGS | PF_HIDE_FRAME, NULL, NULL, true, BLUE, BLUE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setup = DefaultSetup(dialog);
        setup.flags = c.flags;
        setup.previewImage = p0;
        setup.overlayImage = o0;
        ASSERT_TRUE(Create());
        ASSERT_EQ(Pixel(ImageWnd(), OUTSIDE_FRAME.x, OUTSIDE_FRAME.y), BLUE);
        ClearApiCalls();
        T()->SetImages(c.preview, c.overlay);
        std::vector<ApiCall> invalidations = CallsOn("InvalidateRect", ImageWnd());
        EXPECT_EQ(invalidations.size(), c.repaints ? 1u : 0u);
        // One repaint of the whole window without erasing, since no rectangle is given and the
        // erase argument is FALSE.
        if (!invalidations.empty()) {
            EXPECT_FALSE(invalidations[0].hasRect);
            EXPECT_EQ(invalidations[0].a, (UINT_PTR)FALSE);
        }
        EXPECT_EQ(CallsOn("UpdateWindow", ImageWnd()).size(), c.repaints ? 1u : 0u);
        // Reads what SetImages itself left on the window. In the cases without a repaint this is
        // still the old preview, although the new one is already stored.
        EXPECT_EQ(PixelNoPaint(ImageWnd(), OUTSIDE_FRAME.x, OUTSIDE_FRAME.y),
                  c.repaints ? c.outside : BLUE);
        // Clears PF_HIDE_FRAME, so the overlay can show again and the inner point tells whether
        // one is still stored.
        T()->SetFlags(DEFAULT_FLAGS);
        EXPECT_EQ(Pixel(ImageWnd(), OUTSIDE_FRAME.x, OUTSIDE_FRAME.y), c.outside);
        EXPECT_EQ(Pixel(ImageWnd(), INSIDE_FRAME.x, INSIDE_FRAME.y), c.inside);
        Destroy();
    }
    // The images belong to the caller. p0 and o0 go into every round, so Destroy must leave them
    // alive, and they are freed only when the last round has destroyed the component.
    FreeImage(p0);
    FreeImage(p1);
    FreeImage(o0);
    FreeImage(o1);
}

// SetFrame repaints before it returns and tells the host nothing: the overlay already shows
// at the new frame, and the old frame's place shows the preview again.
TEST_F(InterfaceTest, SetFrameRepaintsAtOnceAndSendsNoNotification)
{
    const COLORREF BLUE = RGB(0, 0, 255), YELLOW = RGB(255, 255, 0);
    ImageHandle *preview = MakeSolidImage24(232, 300, BLUE);
    ImageHandle *overlay = MakeSolidImage24(200, 200, YELLOW);
    setup.previewImage = preview;
    setup.overlayImage = overlay;
    ASSERT_TRUE(Create());
    ASSERT_EQ(Pixel(ImageWnd(), INSIDE_FRAME.x, INSIDE_FRAME.y), YELLOW);
    ASSERT_EQ(Pixel(ImageWnd(), OUTSIDE_FRAME.x, OUTSIDE_FRAME.y), BLUE);
    EXPECT_TRUE(Notifications().empty()) << "Create sends no notification either";
    ClearApiCalls();
    // 5 to 8 inches across, 6 to 10 down: (136, 164, 218, 273) at 300 / 11 pixels per inch,
    // around OUTSIDE_FRAME and clear of INSIDE_FRAME.
    RECT frame = {48000, 57600, 76800, 96000};
    T()->SetFrame(&frame);
    EXPECT_TRUE(Notifications().empty());
    EXPECT_EQ(CallsOn("InvalidateRect", ImageWnd()).size(), 1u);
    EXPECT_EQ(CallsOn("UpdateWindow", ImageWnd()).size(), 1u);
    EXPECT_EQ(PixelNoPaint(ImageWnd(), OUTSIDE_FRAME.x, OUTSIDE_FRAME.y), YELLOW);
    EXPECT_EQ(PixelNoPaint(ImageWnd(), INSIDE_FRAME.x, INSIDE_FRAME.y), BLUE);
    RECT px;
    T()->GetFrameRect(&px);
    EXPECT_EQ(Str(px), Str(Rect(136, 164, 218, 273)));
    // The component draws from the caller's images, so it is destroyed before they are freed.
    Destroy();
    FreeImage(preview);
    FreeImage(overlay);
}

TEST_F(InterfaceTest, SetDocumentWithoutAFrameSelectsTheWholeDocumentAndReturnsTheResult)
{
    ImageHandle *preview = MakeSolidImage24(232, 300, RGB(255, 0, 0));
    ImageHandle *overlay = MakeSolidImage24(200, 200, RGB(0, 255, 0));
    setup.previewImage = preview;
    setup.overlayImage = overlay;
    ASSERT_TRUE(Create());
    ClearApiCalls();
    ServiceCalls().clear();
    // A negative answer shows that the host's result is passed through unchanged and not reduced
    // to true or false.
    SetNotificationResult(-7);
    SIZE document = {38400, 57600}; // 4 x 6 inches: 200 x 300 pixels
    EXPECT_EQ(T()->SetDocument(&document, NULL), -7);

    ASSERT_EQ(Notifications().size(), 1u);
    const Notification &n = Notifications()[0];
    EXPECT_EQ(n.code, PN_FRAME_SET);
    EXPECT_TRUE(n.hasFrame);
    // With no frame given, the selection is the full document in document units, 9600 to the inch.
    // In pixels it is the full image: 300 / 6 inches = 50 pixels per inch, so 4 inches are 200.
    EXPECT_EQ(Str(n.frame), "(0,0,38400,57600)");
    EXPECT_EQ(n.context, TEST_CONTEXT);
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), BOTH_RULERS_RENDER);
    EXPECT_EQ(CallsOn("UpdateWindow", ImageWnd()).size(), 1u);

    SIZE image;
    RECT frame;
    T()->GetImageSize(&image);
    T()->GetFrameRect(&frame);
    EXPECT_EQ(image.cx, 200);
    EXPECT_EQ(image.cy, 300);
    EXPECT_EQ(Str(frame), "(0,0,200,300)");
    // Both images are forgotten: the document shows white, and nothing is asked of the host.
    EXPECT_EQ(Pixel(ImageWnd(), 100, 150), WHITE);
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), BACK);
    EXPECT_TRUE(ServiceCalls().empty());
    Destroy();
    FreeImage(preview);
    FreeImage(overlay);
}

// A frame is moved back, not cut, so it keeps its size if it fits. In the second case the right
// edge is 40000 - 38400 = 1600 too far, so the left goes from 30000 to 28400. In the third the
// frame is wider than the document: moving it back by 11600 would put its left edge at -10600, so
// it stops at 0 and the frame spans the full width.
TEST_F(InterfaceTest, SetDocumentPullsAFramePassingAFarEdgeBackInside)
{
    SIZE document = {38400, 57600};
    struct Case {
        RECT given;
        const char *stored;
    } cases[] = {
        {{9600, 9600, 19200, 19200}, "(9600,9600,19200,19200)"},
        {{30000, 1000, 40000, 5000}, "(28400,1000,38400,5000)"},
        {{1000, 0, 50000, 100}, "(0,0,38400,100)"},
        {{100, 50000, 200, 60000}, "(100,47600,200,57600)"},
    };
    ASSERT_TRUE(Create());
    for (const Case &c : cases) {
        SCOPED_TRACE(Str(c.given));
        Notifications().clear();
        SetNotificationResult(3);
        RECT given = c.given;
        EXPECT_EQ(T()->SetDocument(&document, &given), 3);
        EXPECT_EQ(Str(given), Str(c.given)) << "the host's rectangle is left alone";
        ASSERT_EQ(Notifications().size(), 1u);
        EXPECT_EQ(Notifications()[0].code, PN_FRAME_SET);
        EXPECT_EQ(Str(Notifications()[0].frame), c.stored);
    }
}

TEST_F(InterfaceTest, SetDocumentWhileZoomedKeepsTheZoomAndShowsTheTopLeftCorner)
{
    // Twice the fitted size, 464 x 600, is larger than the 400 x 300 window in both directions, so
    // both axes can scroll.
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    SIZE image;
    T()->GetImageSize(&image);
    EXPECT_EQ(image.cx, 464);
    EXPECT_EQ(image.cy, 600);
    RECT before, after;
    T()->GetFrameRect(&before);
    SendMessageA(ImageWnd(), WM_HSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(ImageWnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    // The view must really have moved, or the zeros at the end would hold without SetDocument
    // doing anything.
    ASSERT_GT(GetScrollPos(ImageWnd(), SB_HORZ), 0);
    ASSERT_GT(GetScrollPos(ImageWnd(), SB_VERT), 0);
    // The frame in pixels of the displayed image does not move with the view.
    T()->GetFrameRect(&after);
    EXPECT_EQ(Str(after), Str(before));

    SIZE document = {81600, 105600};
    T()->SetDocument(&document, NULL);
    T()->GetImageSize(&image);
    EXPECT_EQ(image.cx, 464);
    EXPECT_EQ(image.cy, 600);
    EXPECT_EQ(GetScrollPos(ImageWnd(), SB_HORZ), 0);
    EXPECT_EQ(GetScrollPos(ImageWnd(), SB_VERT), 0);
}

TEST_F(InterfaceTest, GetFrameRectAndGetImageSizeFillAndReturnTheirArgument)
{
    ASSERT_TRUE(Create());
    // Starting values that no result can have, so a field left unwritten shows.
    RECT frame = {-1, -1, -1, -1};
    SIZE image = {-1, -1};
    EXPECT_EQ(T()->GetFrameRect(&frame), &frame);
    EXPECT_EQ(T()->GetImageSize(&image), &image);
    EXPECT_EQ(Str(frame), Str(DEFAULT_FRAME_PX));
    EXPECT_EQ(image.cx, 232);
    EXPECT_EQ(image.cy, 300);
    // Reserved must have no effect; here that means no recorded system call at all.
    ClearApiCalls();
    T()->Reserved();
    EXPECT_TRUE(ApiCalls().empty());
}

// The resolution matters to the rulers only while they count pixels, so in the default unit the
// new value is taken without rendering them again.
TEST_F(InterfaceTest, SetUnitDpiRendersTheRulersAgainOnlyInThePixelUnit)
{
    ASSERT_TRUE(Create());
    ClearApiCalls();
    T()->SetUnitDpi(600);
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), "");
    T()->SetFlags(PF_FRAME_EDIT | PF_UNIT_PIXEL);
    // The switch to pixels itself renders both rulers. Those requests are dropped, so what follows
    // is due to SetUnitDpi alone.
    ClearApiCalls();
    T()->SetUnitDpi(1200);
    EXPECT_EQ(RulerRequests(RulerXWnd(), RulerYWnd()), BOTH_RULERS_RENDER);
}

// The result of Destroy reflects the vertical ruler's bitmap, not success. Calling it before any
// Create or a second time is allowed and gives 0.
TEST_F(InterfaceTest, DestroyReportsWhetherAVerticalRulerBitmapExisted)
{
    EXPECT_EQ(T()->Destroy(0), 0) << "nothing was created";
    ASSERT_TRUE(Create());
    EXPECT_NE(Destroy(), 0);
    EXPECT_EQ(T()->Destroy(0), 0) << "a second Destroy";
}

TEST_F(InterfaceTest, WithoutWindowsTheCallsActOnNothing)
{
    ASSERT_TRUE(Create());
    Destroy();
    ClearApiCalls();
    T()->Show(SW_HIDE);
    T()->Enable(FALSE);
    T()->Enable(TRUE);
    T()->SetFlags(PF_FRAME_EDIT | PF_DISABLED);
    // PF_HIDE_FRAME is set so that the SetImages call below takes the path that repaints even when
    // both images are null. The SetFrame call repaints too when there are windows, so both would
    // reach InvalidateRect if the missing window were not checked for.
    T()->SetFlags(PF_FRAME_EDIT | PF_HIDE_FRAME);
    T()->SetImages(NULL, NULL);
    RECT frame = {0, 0, 9600, 9600};
    T()->SetFrame(&frame);
    SIZE document = {81600, 105600};
    T()->SetDocument(&document, NULL);
    EXPECT_TRUE(ApiCallsNamed("EnableWindow").empty());
    EXPECT_TRUE(ApiCallsNamed("ShowWindow").empty());
    // A null window would stand for every window on the screen.
    EXPECT_TRUE(ApiCallsNamed("InvalidateRect").empty());
}

// The minimum frame size belongs to the component and outlives Destroy, while document, frame,
// colours and context come from the new record. The frame of two inches gives 100 pixels at 50 per
// inch.
TEST_F(InterfaceTest, CreateAgainAfterDestroyUsesTheNewSetupAndKeepsTheMinimumFrameSize)
{
    ASSERT_TRUE(Create());
    T()->SetMinFrameSize(0.5, 1.0);
    EXPECT_NE(Destroy(), 0);

    void *const otherContext = (void *)0x0BADF00D;
    setup = DefaultSetup(dialog);
    setup.docWidth = 38400; // 4 x 6 inches: 200 x 300 pixels, pixelsPerCm 19.7
    setup.docHeight = 57600;
    SetRect(&setup.frame, 0, 0, 19200, 19200);
    setup.context = otherContext;
    setup.backColor = RGB(0, 128, 0);
    // Without CheckVersion, which would set the default minimum again.
    created = true;
    ASSERT_TRUE(T()->Create(&setup));
    PumpMessages();
    ASSERT_NE(ImageWnd(), nullptr);
    SIZE image;
    RECT frame;
    T()->GetImageSize(&image);
    T()->GetFrameRect(&frame);
    EXPECT_EQ(image.cx, 200);
    EXPECT_EQ(image.cy, 300);
    EXPECT_EQ(Str(frame), "(0,0,100,100)");
    EXPECT_EQ(Pixel(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), RGB(0, 128, 0));
    // 1.27 cm -> 25 pixels, 2.54 cm -> 50 pixels.
    SIZE clicked = ClickedFrameSize();
    EXPECT_EQ(clicked.cx, 25);
    EXPECT_EQ(clicked.cy, 50);
    ASSERT_FALSE(NotificationsWith(PN_FRAME_SET).empty());
    // The notification has to carry the second context, so nothing of the first setup is left in
    // use.
    EXPECT_EQ(NotificationsWith(PN_FRAME_SET).back().context, otherContext);
}

TEST_F(InterfaceTest, CreateAndDestroyGiveBackEveryGdiObjectAndDeviceContext)
{
    int objects = LiveGdiObjects();
    int contexts = LiveDeviceContexts();
    ImageHandle *preview = MakeSolidImage24(232, 300, RGB(255, 0, 0));
    setup.previewImage = preview;
    ASSERT_TRUE(Create());
    // Shows that Create really makes objects that are counted; otherwise the equal counts at the
    // end would mean nothing.
    EXPECT_GT(LiveGdiObjects(), objects) << "the font and the ruler bitmaps";
    // Reading a pixel from each window, then changing the unit and the enabled state, takes the
    // component through painting and through replacing its ruler bitmaps. An object lost on one of
    // those paths would show in the counts below.
    Pixel(ImageWnd(), 10, 10);
    Pixel(RulerXWnd(), 10, 10);
    Pixel(RulerYWnd(), 10, 10);
    T()->SetFlags(PF_FRAME_EDIT | PF_UNIT_CM);
    T()->Enable(FALSE);
    PumpMessages();
    T()->Enable(TRUE);
    PumpMessages();
    EXPECT_NE(Destroy(), 0);
    // The preview image is still alive here, and it doesn't disturb the comparison with the count
    // taken before it was made. On failure the message names the creations without a matching
    // deletion.
    EXPECT_EQ(LiveGdiObjects(), objects) << UndeletedObjects();
    EXPECT_EQ(LiveDeviceContexts(), contexts);
    FreeImage(preview);
}

TEST_F(InterfaceTest, DestroyAfterTheHostDestroyedItsDialogTouchesOnlyWhatIsItsOwn)
{
    int objects = LiveGdiObjects();
    int contexts = LiveDeviceContexts();
    ASSERT_TRUE(Create());
    // Takes the component's three child windows with it, without the component being told through
    // its own interface.
    DestroyWindow(dialog);
    PumpMessages();
    // The host goes on with new windows, which may take over handle values.
    ::Placeholder p[3] = {{RULER_X_ID, RULER_X_PLACEHOLDER},
                          {RULER_Y_ID, RULER_Y_PLACEHOLDER},
                          {IMAGE_ID, IMAGE_PLACEHOLDER}};
    dialog = CreateHostDialog(0, 0, 600, 500, p, 3);
    // Stand for windows that may have received the old handle values. If Destroy went by the
    // handles it once held, it could destroy one of these.
    HWND others[] = {
        dialog,
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dialog, NULL,
                        GetModuleHandleA(NULL), NULL),
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, dialog, NULL,
                        GetModuleHandleA(NULL), NULL),
    };
    PumpMessages();
    ClearApiCalls();

    // The windows are gone, but the bitmaps and the font are still the component's to delete, so
    // the result is not zero even now.
    EXPECT_NE(Destroy(), 0) << "the ruler bitmaps outlive the windows";
    for (HWND w : others)
        EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(LiveGdiObjects(), objects) << UndeletedObjects();
    EXPECT_EQ(LiveDeviceContexts(), contexts);
    EXPECT_EQ(T()->Destroy(0), 0);

    // The component serves the host's next dialog.
    setup = DefaultSetup(dialog);
    ASSERT_TRUE(Create());
    EXPECT_NE(ImageWnd(), nullptr);
    EXPECT_NE(RulerXWnd(), nullptr);
    EXPECT_NE(RulerYWnd(), nullptr);
}

// Create stops at the first placeholder it can't find and leaves what it has built: nothing, the
// image window, or the image and the horizontal ruler. The host must still call Destroy after a
// failed Create to be rid of these windows and their objects.
TEST_F(InterfaceTest, APlaceholderTheDialogLacksMakesCreateFail)
{
    struct Case {
        const char *name;
        INT HostSetup::*id;
        bool image, rulerX; // windows built before the failure
    } cases[] = {
        {"image", &HostSetup::imageId, false, false},
        {"rulerX", &HostSetup::rulerXId, true, false},
        {"rulerY", &HostSetup::rulerYId, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int objects = LiveGdiObjects();
        int contexts = LiveDeviceContexts();
        setup = DefaultSetup(dialog);
        // An id that none of the dialog's controls has, written to whichever field this case
        // names.
        setup.*c.id = 4242;
        RecordCreations();
        EXPECT_FALSE(Create());
        StopRecordingCreations();
        // The two flags add up to the number of windows built: 0, 1 or 2.
        EXPECT_EQ(gCreations.size(), (size_t)c.image + c.rulerX);
        EXPECT_EQ(ImageWnd() != NULL, c.image);
        EXPECT_EQ(RulerXWnd() != NULL, c.rulerX);
        EXPECT_EQ(RulerYWnd(), nullptr);
        EXPECT_EQ(Destroy(), 0) << "no vertical ruler was rendered";
        EXPECT_EQ(ImageWnd(), nullptr);
        EXPECT_EQ(RulerXWnd(), nullptr);
        EXPECT_EQ(LiveGdiObjects(), objects) << UndeletedObjects();
        EXPECT_EQ(LiveDeviceContexts(), contexts);
    }
}

// After a Create that failed for want of a ruler's placeholder, scrolling and zooming repaint
// what exists; a null handle would stand for every window on the screen.
TEST_F(InterfaceTest, ARulerThatCreateNeverMadeIsNotRepaintedAsTheScreen)
{
    // Gestures on the image window that also concern the rulers. A missing image is not tried, as
    // there would be no window to send them to.
    struct Gesture {
        const char *name;
        UINT message;
        WPARAM wParam;
    } gestures[] = {
        {"horizontal scroll", WM_HSCROLL, SB_LINEDOWN},
        {"vertical scroll", WM_VSCROLL, SB_LINEDOWN},
        {"zoom click", WM_LBUTTONUP, 0},
    };
    for (INT HostSetup::*missing : {&HostSetup::rulerXId, &HostSetup::rulerYId})
        for (const Gesture &g : gestures) {
            SCOPED_TRACE(std::string(missing == &HostSetup::rulerXId ? "rulerX, " : "rulerY, ") +
                         g.name);
            setup = DefaultSetup(dialog);
            setup.flags = PF_ZOOM_TOOL;
            // At twice the size the image is larger than the window, so there is something to
            // scroll.
            setup.zoom = 2;
            setup.*missing = 4242;
            EXPECT_FALSE(Create());
            ASSERT_NE(ImageWnd(), nullptr);
            // A zoom click needs the button pressed first. The press is sent before the calls are
            // cleared, so only the effect of the release is examined.
            if (g.message == WM_LBUTTONUP)
                Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
            ClearApiCalls();
            SendMessageA(ImageWnd(), g.message, g.wParam, MAKELPARAM(50, 50));
            // Makes sure the gesture did repaint the image. If it had done nothing, the search for
            // null handles below would pass without testing anything.
            bool imageRepainted = false;
            for (const ApiCall &call : ApiCallsNamed("UpdateWindow"))
                imageRepainted = imageRepainted || call.window == ImageWnd();
            EXPECT_TRUE(imageRepainted);
            for (const char *name : {"InvalidateRect", "UpdateWindow"})
                for (const ApiCall &call : ApiCallsNamed(name))
                    EXPECT_NE(call.window, nullptr) << name;
            Destroy();
        }
}

// Each window lies directly above its placeholder in the sibling order, the dialog's other
// controls keeping theirs. So placeholders that paint their interior and clip their siblings
// (black rectangles here) leave the preview alone when they repaint.
TEST_F(InterfaceTest, WindowsLieDirectlyAboveTheirPlaceholders)
{
    // The placeholders are made anew, one by one with buttons between them, so the sibling order
    // is known in full. A window put at the top or bottom of the whole order, and not next to its
    // placeholder, would then show up in the list.
    for (int id : {IMAGE_ID, RULER_X_ID, RULER_Y_ID})
        DestroyWindow(Placeholder(id));
    auto control = [this](const char *cls, DWORD style, const RECT &r, int id) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, dialog, (HMENU)(INT_PTR)id, NULL,
                               NULL);
    };
    // A black rectangle fills its whole area, and WS_CLIPSIBLINGS keeps it from drawing over
    // siblings that lie above it. Both are needed to make the order visible in pixels.
    const DWORD painting = SS_BLACKRECT | WS_CLIPSIBLINGS;
    RECT corner = {500, 400, 510, 410};
    HWND first = control("BUTTON", 0, corner, 2001);
    HWND image = control("STATIC", painting, IMAGE_PLACEHOLDER, IMAGE_ID);
    HWND second = control("BUTTON", 0, corner, 2002);
    HWND rulerX = control("STATIC", painting, RULER_X_PLACEHOLDER, RULER_X_ID);
    HWND rulerY = control("STATIC", painting, RULER_Y_PLACEHOLDER, RULER_Y_ID);
    HWND last = control("BUTTON", 0, corner, 2003);
    ImageHandle *preview = MakeSolidImage24(232, 300, RGB(200, 40, 90));
    setup.previewImage = preview;
    ASSERT_TRUE(Create());

    std::vector<HWND> order;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the list runs from top
    // to bottom and each window must come just before its placeholder.
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        order.push_back(w);
    std::vector<HWND> expected = {first,  ImageWnd(),  image,  second, RulerXWnd(),
                                  rulerX, RulerYWnd(), rulerY, last};
    EXPECT_EQ(order, expected);

    // The preview is painted first and the placeholders afterwards. In the other order the preview
    // would cover any black they had drawn and hide a wrong sibling order.
    Repaint(ImageWnd());
    ASSERT_EQ(PixelNoPaint(ImageWnd(), 10, 10), RGB(200, 40, 90));
    for (HWND placeholder : {image, rulerX, rulerY})
        RedrawWindow(placeholder, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpMessages();
    EXPECT_EQ(PixelNoPaint(ImageWnd(), 10, 10), RGB(200, 40, 90));
    EXPECT_EQ(PixelNoPaint(ImageWnd(), BESIDE_IMAGE.x, BESIDE_IMAGE.y), BACK);
    // The placeholder painted (a black rectangle takes the dark shadow colour): its border,
    // outside the window, shows it.
    HDC dc = GetDC(dialog);
    EXPECT_EQ(GetPixel(dc, IMAGE_PLACEHOLDER.left, IMAGE_PLACEHOLDER.top),
              GetSysColor(COLOR_3DDKSHADOW));
    ReleaseDC(dialog, dc);
    Destroy();
    FreeImage(preview);
}

namespace
{

// What the screen shows at a point of the fixture's dialog, children included: the top-level
// window's own surface, read without clipping out its children.
COLORREF ScreenPixel(HWND dialog, int x, int y)
{
    // The device context covers the whole window, so the point counts from the corner of the
    // top-level window. No clipping flag is passed, which is what lets the pixels of child windows
    // be read through the parent.
    HWND root = GetAncestor(dialog, GA_ROOT);
    HDC dc = GetDCEx(root, NULL, DCX_WINDOW | DCX_CACHE);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(root, dc);
    return c;
}

// Paints the window and all its children before RedrawWindow returns; the pump then deals with
// messages still waiting, so pixels can be read right after the call.
void RedrawAll(HWND window)
{
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
}

} // namespace

// Placeholders that paint their interior, in the fixture's WS_CLIPCHILDREN dialog: repainted
// after the component's windows, they leave the preview on top; once the component is hidden
// their own painting takes its place. An etched frame paints no interior, so there nothing but
// the component shows while it is visible.
TEST_F(InterfaceTest, AnyPlaceholderStyleShowsThePreviewAndHidesItCleanly)
{
    const COLORREF preview = RGB(20, 200, 40);
    ImageHandle *image = MakeSolidImage24(232, 300, preview);
    // An etched frame has no fill, so its border colour says nothing about its inside. The last
    // field keeps that style out of the comparison made while the component is hidden.
    const struct {
        const char *what;
        DWORD style;
        bool paintsInterior;
    } styles[] = {
        {"plain static", SS_LEFT, true},           {"SS_BLACKRECT", SS_BLACKRECT, true},
        {"SS_GRAYRECT", SS_GRAYRECT, true},        {"SS_WHITERECT", SS_WHITERECT, true},
        {"SS_ETCHEDFRAME", SS_ETCHEDFRAME, false},
    };
    for (const auto &s : styles) {
        SCOPED_TRACE(s.what);
        for (int id : {IMAGE_ID, RULER_X_ID, RULER_Y_ID}) {
            HWND old = Placeholder(id);
            RECT r;
            // Read before the old control is destroyed. The screen rectangle is passed on as
            // dialog coordinates, and the two agree only while the dialog's client area starts at
            // the screen's origin.
            GetWindowRect(old, &r);
            DestroyWindow(old);
            CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | s.style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, dialog, (HMENU)(INT_PTR)id,
                            GetModuleHandleA(NULL), NULL);
        }
        HWND placeholder = Placeholder(IMAGE_ID);
        // Painted before Create, so the colour sampled next is the placeholder's own. Column 41 is
        // in its left border, as the image window starts at 42.
        RedrawAll(dialog);
        // The placeholder's own painting, in the two pixels it shows around the image window.
        COLORREF own = ScreenPixel(dialog, 41, 200);
        setup.previewImage = image;
        ASSERT_TRUE(Create());
        // Create adds this style to the host's control. Without it the control's repaint would
        // draw across the image window above it.
        EXPECT_TRUE(GetWindowLongA(placeholder, GWL_STYLE) & WS_CLIPSIBLINGS);
        RedrawAll(dialog);
        // The placeholder is painted once more on its own, after everything else, which is the
        // order most likely to cover the preview.
        RedrawWindow(placeholder, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpMessages();
        // The point (142, 192) is (100, 150) in the image window: on the 232 x 300 image and below
        // the default frame, which ends at 136.
        EXPECT_EQ(ScreenPixel(dialog, 142, 192), preview);

        T()->Show(SW_HIDE);
        RedrawAll(dialog);
        if (s.paintsInterior) {
            EXPECT_EQ(ScreenPixel(dialog, 142, 192), own);
        }
        T()->Show(SW_SHOW);
        RedrawAll(dialog);
        EXPECT_EQ(ScreenPixel(dialog, 142, 192), preview);

        Destroy();
        // The control was created without WS_CLIPSIBLINGS, so Destroy has to take the bit away
        // again. The disabled state, by contrast, is not undone.
        EXPECT_FALSE(GetWindowLongA(placeholder, GWL_STYLE) & WS_CLIPSIBLINGS)
            << "the placeholder's own style comes back";
    }
    FreeImage(image);
}
