// The preview image window: its message table (timer, cursor, zoom clicks, the mouse-ignore
// flags) and its double-buffered painting of the host's images through the image service.
#include <climits>
#include <cstdlib>
#include <sstream>

#include "fixture.h"

namespace
{

// Marks pixels that the paint did not touch. The images' blue parts stay below 0xFF, and neither
// white nor the background colours equal this one, so a missed pixel cannot look right by chance.
const COLORREF SENTINEL = RGB(255, 0, 255);
const COLORREF WHITE = RGB(255, 255, 255);

// Colours that tell every position apart within a few hundred pixels, and the preview from
// the overlay by their blue part.
COLORREF PreviewColor(int x, int y, void *)
{
    // For example, (10, 300) gives RGB(10, 44, 0x44) while (10, 44) gives RGB(10, 44, 0x40): the
    // blue part tells apart two rows that are 256 apart. Within a 464 x 600 preview blue stays at
    // or below 0x58, well under the overlay's 0xE0.
    return RGB(x & 255, y & 255, 0x40 + (x >> 8) * 16 + (y >> 8) * 4);
}
COLORREF OverlayColor(int x, int y, void *) { return RGB(x & 255, y & 255, 0xE0); }
// The index wraps at 256, and a step right and a step down change it by 1 and 3. The overlay's
// formula uses 2 and 1 instead, so the two images also differ in how they change from pixel to
// pixel.
BYTE PreviewIndex(int x, int y, void *) { return (BYTE)(x + 3 * y); }
BYTE OverlayIndex(int x, int y, void *) { return (BYTE)(2 * x + y); }

ImageHandle *MakePreview(int width, int height, bool eightBit)
{
    if (!eightBit)
        return MakeImage24(width, height, PreviewColor, NULL);
    COLORREF palette[256];
    // All 256 entries differ, and their blue part of 0x30 does not occur in the 24-bit preview or
    // in either overlay.
    for (int i = 0; i < 256; i++)
        palette[i] = RGB(i, 255 - i, 0x30);
    return MakeImage8(width, height, palette, 256, PreviewIndex, NULL);
}

ImageHandle *MakeOverlay(int width, int height, bool eightBit)
{
    if (!eightBit)
        return MakeImage24(width, height, OverlayColor, NULL);
    COLORREF palette[256];
    for (int i = 0; i < 256; i++)
        palette[i] = RGB(255 - i, i, 0xF0);
    return MakeImage8(width, height, palette, 256, OverlayIndex, NULL);
}

// The client area's pixels, read back in one copy.
typedef WindowPixels Screen;

// Draws straight on the window and not in answer to WM_PAINT, so the colour stays until the
// component paints over it.
void FillClient(HWND window, COLORREF color)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// A COLORREF holds red in its lowest byte, so the number reads blue, green, red: RGB(0, 0, 128)
// prints as 0x800000.
std::string Hex(COLORREF c)
{
    std::ostringstream s;
    s << std::hex << "0x" << c;
    return s.str();
}

std::string Text(const RECT &r)
{
    std::ostringstream s;
    s << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
    return s.str();
}

// What a paint should show: the preview shifted by the scroll offsets and cut at its own size,
// the overlay from the frame's top-left corner cut at its own size, over the background. Both
// are drawn once the update rectangle touches the image extent, and over all of it.
struct Scene {
    // The magnified image's size, measured from client (0, 0). A size of 0 x 0 makes the whole
    // scene background.
    SIZE extent;
    COLORREF back;
    // Null means that the extent is white instead of showing an image.
    const ImageHandle *preview;
    // False where a preview is set but cannot be drawn, as when the service answers null: the
    // extent then shows the background and not white.
    bool previewDrawn;
    // The preview's column and row that appear at client (0, 0). They may be negative, and the
    // columns or rows before the image then show the background.
    int sx, sy;
    const ImageHandle *overlay; // null when the overlay is not drawn
    // In client coordinates, so the scroll position is already taken off.
    RECT frame;
};

// Looks at the layers from the top down: the overlay where it reaches, then the preview or the
// white that stands for a missing one, then the background.
COLORREF ExpectedPixel(const Scene &s, const RECT &update, int x, int y)
{
    RECT extent = {0, 0, s.extent.cx, s.extent.cy}, touched;
    // IntersectRect gives false for an empty rectangle too, so a scene with a 0 x 0 extent is
    // background everywhere.
    if (!IntersectRect(&touched, &extent, &update))
        return s.back;
    if (s.overlay) {
        int ox = x - s.frame.left, oy = y - s.frame.top;
        POINT p = {x, y};
        // PtInRect leaves out the right and bottom edges, as the drawing does. It also keeps ox
        // and oy from being negative, so only the upper limits need a test against the overlay's
        // size.
        if (PtInRect(&s.frame, p) && ox < s.overlay->dib->width && oy < s.overlay->dib->height)
            return ImagePixel(s.overlay, ox, oy);
    }
    if (!s.preview)
        return x < s.extent.cx && y < s.extent.cy ? WHITE : s.back;
    // With sx = 40, client column 10 shows the preview's column 50. A column at or past the
    // preview's width shows the background even inside the extent.
    int px = x + s.sx, py = y + s.sy;
    if (!s.previewDrawn || px < 0 || py < 0 || px >= s.preview->dib->width ||
        py >= s.preview->dib->height)
        return s.back;
    return ImagePixel(s.preview, px, py);
}

// Inside the update rectangle the scene, outside it the sentinel the test drew before.
::testing::AssertionResult ScreenShows(const Screen &screen, const RECT &update, const Scene &s)
{
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < screen.height; y++)
        for (int x = 0; x < screen.width; x++) {
            POINT p = {x, y};
            // Pixels outside the update rectangle must still hold the sentinel, so a paint that
            // spills over fails here as surely as one that draws wrongly inside.
            COLORREF want = PtInRect(&update, p) ? ExpectedPixel(s, update, x, y) : SENTINEL;
            COLORREF got = screen.At(x, y);
            // The right-hand test counts each wrong pixel and is true only for the first, so the
            // message names one position and the total.
            if (got != want && wrong++ == 0)
                first << "(" << x << "," << y << ") is " << Hex(got) << ", expected " << Hex(want);
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " wrong pixels, first " << first.str();
}

std::string Describe(const std::vector<ServiceCall> &calls)
{
    std::ostringstream s;
    for (const ServiceCall &c : calls) {
        if (c.extract)
            s << "Extract(" << c.image << ", " << Text(c.region) << ", " << c.trailing[0] << ","
              << c.trailing[1] << "," << c.trailing[2] << ") ";
        else
            s << "Release(" << c.image << ") ";
    }
    return s.str();
}

// An extraction of region from image, each followed by the release of what it returned.
struct Expected {
    ImageHandle *image;
    RECT region;
};

void ExpectExtractedAndReleased(const std::vector<Expected> &expected)
{
    const std::vector<ServiceCall> &calls = ServiceCalls();
    SCOPED_TRACE("service calls: " + Describe(calls));
    // Stops here on a wrong count, because the loop indexes two recorded calls for each expected
    // entry: entry 0 uses calls 0 and 1, entry 1 uses calls 2 and 3.
    ASSERT_EQ(expected.size() * 2, calls.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const ServiceCall &e = calls[2 * i];
        const ServiceCall &r = calls[2 * i + 1];
        EXPECT_TRUE(e.extract);
        EXPECT_EQ(expected[i].image, e.image);
        EXPECT_TRUE(EqualRect(&expected[i].region, &e.region))
            << Text(e.region) << " asked, " << Text(expected[i].region) << " expected";
        EXPECT_EQ(0u, e.trailing[0]);
        EXPECT_EQ(0u, e.trailing[1]);
        EXPECT_EQ(0u, e.trailing[2]);
        EXPECT_FALSE(r.extract);
        // The release must name the image that the extraction returned, not the host's source
        // image, which the component does not own.
        EXPECT_EQ(e.result, r.image);
    }
    EXPECT_EQ(0, OutstandingImages());
}

// Every memory context, bitmap and brush that the paint created is deleted after its creation,
// the memory bitmap covers exactly the update rectangle and one BitBlt puts it there.
void ExpectBalancedPaint(const RECT &u)
{
    // Works on the recorded calls alone, so the recording must hold a single paint:
    // PaintAndCapture clears it just before. A second paint would break the counts of one bitmap
    // and one BitBlt below.
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = 0; i < calls.size(); i++) {
        const std::string &n = calls[i].name;
        if (n != "CreateCompatibleDC" && n != "CreateCompatibleBitmap" && n != "CreateSolidBrush")
            continue;
        const char *deleter = n == "CreateCompatibleDC" ? "DeleteDC" : "DeleteObject";
        bool deleted = false;
        // Looks only at later calls, since a handle value can come back for a new object after its
        // first owner was deleted.
        for (size_t j = i + 1; j < calls.size() && !deleted; j++)
            deleted = calls[j].name == deleter && calls[j].a == calls[i].a;
        EXPECT_TRUE(deleted) << n << " #" << i << " is never deleted";
    }
    std::vector<ApiCall> bitmaps = ApiCallsNamed("CreateCompatibleBitmap");
    // Fatal, because the lines below read element 0.
    ASSERT_EQ(1u, bitmaps.size());
    EXPECT_EQ(u.right - u.left, bitmaps[0].x);
    EXPECT_EQ(u.bottom - u.top, bitmaps[0].y);
    std::vector<ApiCall> blits = ApiCallsNamed("BitBlt");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(u.left, blits[0].x);
    EXPECT_EQ(u.top, blits[0].y);
    EXPECT_EQ((UINT_PTR)(u.right - u.left), blits[0].a);
    EXPECT_EQ((UINT_PTR)(u.bottom - u.top), blits[0].b);
}

HCURSOR gCursorAtZoomNotice;
void NoteCursorAtZoom(int code, const RECT *)
{
    // Runs inside the notification, while the component is still handling the click, so it sees
    // the cursor that is shown during the zoom and not the one put back afterwards.
    if (code == PN_ZOOM_CHANGED)
        gCursorAtZoomNotice = GetCursor();
}

// UnregisterClassA is not among the recorded calls: this test patches it in the component's
// import table itself for as long as it runs.
struct Unregistration {
    std::string name;
    HINSTANCE instance;
    bool windowAlive; // asked while the image window still existed: from its own messages
};
std::vector<Unregistration> gUnregistered;
// Set before Destroy, so that RecordUnregister can ask whether this window still exists at the
// moment of each call.
HWND gDyingWindow;
typedef BOOL(WINAPI *UnregisterProc)(LPCSTR, HINSTANCE);
// Must hold the real address before the import slot is redirected, since RecordUnregister calls
// through it.
UnregisterProc gRealUnregister;
BOOL WINAPI RecordUnregister(LPCSTR name, HINSTANCE instance)
{
    gUnregistered.push_back(
        {IS_INTRESOURCE(name) ? "#atom" : name, instance, IsWindow(gDyingWindow) != FALSE});
    return gRealUnregister(name, instance);
}

// Walks the loaded module's import descriptors to the given library and returns the address of the
// slot through which the module calls the named function, or null if it does not import it by
// name. The module must be mapped by the loader, as offsets are added directly to its base.
void **ImportSlot(HMODULE module, const char *dll, const char *name)
{
    BYTE *base = (BYTE *)module;
    IMAGE_NT_HEADERS *nt = (IMAGE_NT_HEADERS *)(base + ((IMAGE_DOS_HEADER *)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (IMAGE_IMPORT_DESCRIPTOR *imp = (IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress);
         dir.VirtualAddress && imp->Name; imp++) {
        // The comparison ignores case, because the import table may spell the library's name as
        // USER32.dll.
        if (lstrcmpiA((const char *)(base + imp->Name), dll) != 0)
            continue;
        // The first table keeps the names and the second holds the addresses that the loader
        // filled in. Entries with the same index belong together, so both pointers must advance in
        // step.
        IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + imp->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + imp->FirstThunk);
        // An import by ordinal has no name record, so this test must come before the name is read.
        for (; names->u1.AddressOfData; names++, slots++)
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) &&
                strcmp(
                    (const char *)((IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData))->Name,
                    name) == 0)
                return (void **)&slots->u1.Function;
    }
    return NULL;
}

void WriteSlot(void **slot, void *value)
{
    DWORD old;
    // The page that holds the import table may be read-only. It is opened for the write, and the
    // protection found there is put back afterwards.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

// Messages the host dialog receives, to see what the image window passed on: the default
// handling of a child forwards WM_SETCURSOR and WM_CONTEXTMENU to its parent.
WNDPROC gDialogProc;
std::vector<UINT> gDialogMessages;
// Notes the message and passes it on unchanged, so the dialog behaves as before.
LRESULT CALLBACK RecordDialogMessage(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SETCURSOR || m == WM_CONTEXTMENU)
        gDialogMessages.push_back(m);
    return CallWindowProcA(gDialogProc, w, m, wp, lp);
}

// A message with its wParam, or with SET_FLAGS a call of SetFlags(keys).
const UINT SET_FLAGS = 0;
struct Step {
    UINT message;
    WPARAM keys;
};

} // namespace

// Adds to the common fixture the images a test owns, the scene it expects and a repaint that is
// checked and read back. Tests that go through several cases change setup and call Recreate, as
// the settings reach the component in Create.
class ImageWindowTest : public PreviewTest
{
  protected:
    void TearDown() override
    {
        // Disarm sends a message to the image window, so it must run while that window exists. The
        // images are freed last, because the component may use their handles until the base class
        // has destroyed it.
        if (created)
            Disarm();
        SetNotificationHook(NULL);
        PreviewTest::TearDown();
        for (ImageHandle *image : images)
            FreeImage(image);
    }

    // Takes ownership until the end of the test. Pass an image once only, since TearDown frees
    // each entry of the list.
    ImageHandle *Keep(ImageHandle *image)
    {
        images.push_back(image);
        return image;
    }

    void Recreate()
    {
        if (created) {
            // An armed press would survive Destroy and change the next case's clicks, so it is
            // consumed before the windows go.
            Disarm();
            Destroy();
        }
        // A failure here leaves only this helper, not the calling test, which carries on unless it
        // checks for itself.
        ASSERT_TRUE(Create());
    }

    // The press state lives in the module, past Destroy: a zoom-tool release with Shift held
    // consumes an armed press without zooming, so no test leaves one to the next.
    void Disarm()
    {
        // The flags set before are lost, so call this just before destroying the component.
        T()->SetFlags(PF_ZOOM_TOOL);
        Mouse(WM_LBUTTONUP, 0, 0, MK_SHIFT);
    }

    SIZE ImageSize()
    {
        SIZE s;
        T()->GetImageSize(&s);
        return s;
    }
    int Zoom() { return ImageSize().cy / 300; } // the default document is 300 pixels high
    RECT ClientRect()
    {
        RECT r;
        GetClientRect(ImageWnd(), &r);
        return r;
    }
    // The frame in client coordinates: GetFrameRect counts from the document's corner.
    RECT FrameInWindow()
    {
        RECT r;
        T()->GetFrameRect(&r);
        // With a frame edge at 54 in the magnified image and the bar at 40, the edge lies at
        // client 14. Where a bar does not scroll its position is 0 and nothing moves.
        OffsetRect(&r, -GetScrollPos(ImageWnd(), SB_HORZ), -GetScrollPos(ImageWnd(), SB_VERT));
        return r;
    }

    // Draws the sentinel over the client area, repaints update (null: all of it) and reads the
    // window back, checking that the paint left no GDI object or device context behind.
    Screen PaintAndCapture(const RECT *update)
    {
        HWND window = ImageWnd();
        RECT u = update ? *update : ClientRect();
        // The sentinel goes down before the recordings are cleared and the objects counted, so the
        // checks below concern the repaint alone.
        FillClient(window, SENTINEL);
        ClearApiCalls();
        ServiceCalls().clear();
        int objects = LiveGdiObjects();
        int contexts = LiveDeviceContexts();
        // No erasing is asked for, so the sentinel survives outside the update rectangle.
        // UpdateWindow delivers WM_PAINT before it returns, which lets the counts be compared at
        // once.
        InvalidateRect(window, update, FALSE);
        UpdateWindow(window);
        EXPECT_EQ(objects, LiveGdiObjects());
        EXPECT_EQ(contexts, LiveDeviceContexts());
        ExpectBalancedPaint(u);
        EXPECT_TRUE(ApiCallsNamed("SetPixel").empty()) << "the ants drew during the paint";
        return CaptureWindow(window);
    }

    // Describes an unscrolled image without its overlay. Tests that scroll set sx and sy, and
    // tests that expect the overlay set it, before they compare.
    Scene BaseScene(const ImageHandle *preview)
    {
        Scene s = {};
        s.extent = ImageSize();
        s.back = setup.backColor;
        s.preview = preview;
        s.previewDrawn = true;
        s.frame = FrameInWindow();
        return s;
    }

    LRESULT SetCursorAt(int x, int y)
    {
        // WM_SETCURSOR carries no coordinates, so the position is supplied through the faked
        // cursor position, in screen coordinates. The hit-test code is HTCLIENT even for points on
        // a bar or outside the window; the choice of cursor must therefore come from the position.
        POINT p = {x, y};
        ClientToScreen(ImageWnd(), &p);
        SetFakeCursorPos(p.x, p.y);
        return SendMessageA(ImageWnd(), WM_SETCURSOR, (WPARAM)ImageWnd(),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }

    std::vector<ImageHandle *> images;
};

TEST_F(ImageWindowTest, CreateStartsTheAntsTimerAt200ms)
{
    ASSERT_TRUE(Create());
    std::vector<ApiCall> timers = ApiCallsNamed("SetTimer");
    int onImage = 0;
    // Counts this window's timers only, so a timer on another window does not disturb the result.
    for (const ApiCall &t : timers)
        if (t.window == ImageWnd()) {
            onImage++;
            EXPECT_EQ(ANTS_TIMER_ID, t.a);
            EXPECT_EQ(200u, t.b);
        }
    EXPECT_EQ(1, onImage);
}

TEST_F(ImageWindowTest, EnableRestartsTheTimerAt200msAndDisableKillsIt)
{
    ASSERT_TRUE(Create());
    HWND w = ImageWnd();
    // After a frame drag the ants run at 100 ms.
    Drag(60, 60, 90, 90);
    // Proves the starting point: a timer already at 200 ms would make the restart below impossible
    // to see.
    ASSERT_EQ(100u, ApiCallsNamed("SetTimer").back().b);
    // Runs both directions twice, beginning with disable, so the period is seen to return to 200
    // ms each time and not only after the drag.
    for (WPARAM enable : {0, 1, 0, 1}) {
        SCOPED_TRACE(enable ? "enable" : "disable");
        ClearApiCalls();
        EXPECT_EQ(0, SendMessageA(w, WM_ENABLE, enable, 0));
        // The order is checked as well as the calls: the timer first, then the invalidation of the
        // whole window, then the immediate update. The size test protects the three indexed reads.
        std::vector<ApiCall> calls = ApiCalls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(enable ? "SetTimer" : "KillTimer", calls[0].name);
        EXPECT_EQ(w, calls[0].window);
        EXPECT_EQ(ANTS_TIMER_ID, calls[0].a);
        EXPECT_EQ(enable ? 200u : 0u, calls[0].b);
        EXPECT_EQ("InvalidateRect", calls[1].name);
        EXPECT_EQ(w, calls[1].window);
        // No rectangle means that the whole client area is invalidated, not just the frame.
        EXPECT_FALSE(calls[1].hasRect);
        EXPECT_EQ(0u, calls[1].a) << "repaints without erasing";
        EXPECT_EQ("UpdateWindow", calls[2].name);
        EXPECT_EQ(1u, ApiCallsNamed("BitBlt").size()) << "the repaint happens at once";
    }
    // Through the host's Enable the same: disabled and enabled again, the period is 200 ms.
    Drag(60, 60, 80, 80);
    ClearApiCalls();
    T()->Enable(FALSE);
    T()->Enable(TRUE);
    std::vector<ApiCall> timers = ApiCallsNamed("SetTimer");
    ASSERT_FALSE(timers.empty());
    EXPECT_EQ(w, timers.back().window);
    EXPECT_EQ(200u, timers.back().b);
}

TEST_F(ImageWindowTest, DestroyAndNcDestroyEachKillTheTimerAndUnregisterTheClass)
{
    ASSERT_TRUE(Create());
    HWND w = ImageWnd();
    // The slot is found before Destroy and restored directly after it, ahead of the counting, so a
    // failed check cannot leave the component calling the recorder.
    void **slot = ImportSlot(gKelvo.module, "user32.dll", "UnregisterClassA");
    ASSERT_NE(slot, nullptr);
    gRealUnregister = (UnregisterProc)*slot;
    WriteSlot(slot, (void *)RecordUnregister);
    gUnregistered.clear();
    gDyingWindow = w;
    ClearApiCalls();
    Destroy();
    WriteSlot(slot, (void *)gRealUnregister);

    int kills = 0;
    for (const ApiCall &k : ApiCallsNamed("KillTimer"))
        if (k.window == w) {
            kills++;
            EXPECT_EQ(ANTS_TIMER_ID, k.a);
        }
    EXPECT_EQ(2, kills) << "WM_DESTROY and WM_NCDESTROY";
    int imageClass = 0;
    // Only calls made while the image window still existed count, which leaves out an
    // unregistration made once the window was gone. The name test leaves out the rulers' classes.
    for (const Unregistration &u : gUnregistered)
        if (u.name == IMAGE_WINDOW_CLASS && u.windowAlive) {
            imageClass++;
            EXPECT_EQ((HINSTANCE)gKelvo.module, u.instance);
        }
    // Both messages ask, so the count is two although a class can be unregistered only once.
    EXPECT_EQ(2, imageClass);
}

TEST_F(ImageWindowTest, AntsTickDrawsOnlyForItsOwnTimerAndWhenTheFrameShows)
{
    ASSERT_TRUE(Create());
    struct {
        DWORD flags;
        WPARAM id;
        // Whether the tick should draw the ants. Hiding, disabling or freezing stops them, while
        // locked input does not, as the last case shows.
        bool draws;
    } cases[] = {
        {PF_FRAME_EDIT, ANTS_TIMER_ID, true},
        {PF_FRAME_EDIT, ANTS_TIMER_ID + 1, false},
        {PF_FRAME_EDIT | PF_HIDE_FRAME, ANTS_TIMER_ID, false},
        {PF_FRAME_EDIT | PF_DISABLED, ANTS_TIMER_ID, false},
        {PF_FRAME_EDIT | PF_FROZEN, ANTS_TIMER_ID, false},
        {PF_ZOOM_TOOL | PF_INPUT_LOCKED, ANTS_TIMER_ID, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << std::hex << c.flags << " id " << c.id);
        T()->SetFlags(c.flags);
        // Cleared after SetFlags, so that calls made by the change of flags do not count as the
        // tick's.
        ClearApiCalls();
        EXPECT_EQ(0, SendMessageA(ImageWnd(), WM_TIMER, c.id, 0));
        EXPECT_EQ(c.draws, !ApiCallsNamed("SetPixel").empty());
        // A tick that draws nothing must make no recorded call at all, which is stricter than
        // making no SetPixel call.
        EXPECT_TRUE(c.draws || ApiCalls().empty());
    }
}

TEST_F(ImageWindowTest, HandledMessagesWhoseConditionFailsReturnZeroAndAreNotPassedOn)
{
    ASSERT_TRUE(Create());
    HWND w = ImageWnd();
    // Replaces the dialog's procedure so that messages passed up by the image window can be seen.
    // It is put back at the end, since TearDown still uses the dialog.
    gDialogProc = (WNDPROC)SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)RecordDialogMessage);
    struct {
        const char *name;
        DWORD flags;
        UINT message;
        WPARAM wParam;
        LRESULT result;
    } cases[] = {
        {"right release, frame edit", PF_FRAME_EDIT, WM_RBUTTONUP, 0, 0},
        {"right release, zoom tool, not armed", PF_ZOOM_TOOL, WM_RBUTTONUP, 0, 0},
        {"right release, frozen", PF_ZOOM_TOOL | PF_FROZEN, WM_RBUTTONUP, 0, 0},
        {"right press, frame edit", PF_FRAME_EDIT, WM_RBUTTONDOWN, MK_RBUTTON, 0},
        {"cancel mode, frozen", PF_FRAME_EDIT | PF_FROZEN, WM_CANCELMODE, 0, 0},
        {"cancel mode, zoom tool, not armed", PF_ZOOM_TOOL, WM_CANCELMODE, 0, 0},
        {"cancel mode, neither mode", 0, WM_CANCELMODE, 0, 0},
        {"left release, input locked", PF_ZOOM_TOOL | PF_INPUT_LOCKED, WM_LBUTTONUP, 0, 0},
        {"double click, zoom tool", PF_ZOOM_TOOL, WM_LBUTTONDBLCLK, MK_LBUTTON, 0},
        {"timer of another id", PF_FRAME_EDIT, WM_TIMER, 77, 0},
        {"set cursor, nothing to set", PF_FRAME_EDIT, WM_SETCURSOR, (WPARAM)w, TRUE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        T()->SetFlags(c.flags);
        // Capture is taken anew for each case, because the default handling of WM_CANCELMODE would
        // release it. Finding it still held afterwards shows that the message went no further.
        SetCapture(w);
        gDialogMessages.clear();
        SetFakeCursorPos(100, 100);
        // WM_SETCURSOR needs a hit-test code and a mouse message in lParam, while the other
        // messages take a client position there.
        LPARAM lp =
            c.message == WM_SETCURSOR ? MAKELPARAM(HTCLIENT, WM_MOUSEMOVE) : MAKELPARAM(50, 50);
        EXPECT_EQ(c.result, SendMessageA(w, c.message, c.wParam, lp));
        EXPECT_TRUE(gDialogMessages.empty()) << "the default handling reached the dialog";
        EXPECT_EQ(w, GetCapture()) << "the default handling of WM_CANCELMODE releases capture";
        ReleaseCapture();
    }
    // The detector itself: a message the window does not handle reaches the dialog.
    gDialogMessages.clear();
    // Without this check, an empty list in the cases above could also mean that the recorder was
    // not connected.
    SendMessageA(w, WM_CONTEXTMENU, (WPARAM)w, MAKELPARAM(60, 60));
    EXPECT_EQ(1u, gDialogMessages.size());
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)gDialogProc);
}

TEST_F(ImageWindowTest, ZoomClicks)
{
    const WPARAM L = MK_LBUTTON, R = MK_RBUTTON;
    // Each case sends its steps at one position and gives the zoom and the number of notices
    // afterwards. An accepted release moves one step, and the released button picks the direction.
    // At zoom 3 of 4 the first click gives 4 with a notice, and the second finds the limit and
    // gives none. In the double-click case the first click goes from 1 to 2; the second press
    // arrives as WM_LBUTTONDBLCLK, which arms nothing, so the last release is ignored.
    struct Case {
        const char *name;
        DWORD flags;
        WORD zoom, maxZoom;
        std::vector<Step> steps;
        int zoomAfter;
        int zoomNotices;
    } cases[] = {
        {"left click zooms in", PF_ZOOM_TOOL, 1, 8, {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}}, 2, 1},
        {"right click zooms out",
         PF_ZOOM_TOOL,
         3,
         8,
         {{WM_RBUTTONDOWN, R}, {WM_RBUTTONUP, 0}},
         2,
         1},
        {"left click at the largest zoom",
         PF_ZOOM_TOOL,
         8,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}},
         8,
         0},
        {"right click at zoom 1",
         PF_ZOOM_TOOL,
         1,
         8,
         {{WM_RBUTTONDOWN, R}, {WM_RBUTTONUP, 0}},
         1,
         0},
        {"zoom 3 of 4: two clicks, one step",
         PF_ZOOM_TOOL,
         3,
         4,
         {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}},
         4,
         1},
        {"shift at the release drops the click and disarms",
         PF_ZOOM_TOOL,
         1,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, MK_SHIFT}, {WM_LBUTTONUP, 0}},
         1,
         0},
        {"ctrl at the release drops the click and disarms",
         PF_ZOOM_TOOL,
         2,
         8,
         {{WM_RBUTTONDOWN, R}, {WM_RBUTTONUP, MK_CONTROL}, {WM_RBUTTONUP, 0}},
         2,
         0},
        {"another button held at the release",
         PF_ZOOM_TOOL,
         2,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_RBUTTONDOWN, L | R}, {WM_RBUTTONUP, L}, {WM_LBUTTONUP, 0}},
         2,
         0},
        {"left press, right release zooms out",
         PF_ZOOM_TOOL,
         3,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_RBUTTONUP, 0}},
         2,
         1},
        {"right press, left release zooms in",
         PF_ZOOM_TOOL,
         3,
         8,
         {{WM_RBUTTONDOWN, R}, {WM_LBUTTONUP, 0}},
         4,
         1},
        {"a release without a press",
         PF_ZOOM_TOOL,
         2,
         8,
         {{WM_LBUTTONUP, 0}, {WM_RBUTTONUP, 0}, {WM_CANCELMODE, 0}},
         2,
         0},
        {"a press whose release was lost zooms at the next release",
         PF_ZOOM_TOOL,
         2,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_MOUSEMOVE, 0}, {WM_TIMER, 0}, {WM_RBUTTONUP, 0}},
         1,
         1},
        {"cancel mode while armed zooms in",
         PF_ZOOM_TOOL,
         2,
         8,
         {{WM_RBUTTONDOWN, R}, {WM_CANCELMODE, 0}},
         3,
         1},
        {"a double click zooms one step",
         PF_ZOOM_TOOL,
         1,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, L}, {WM_LBUTTONUP, 0}},
         2,
         1},
        {"neither mode: a left press arms nothing",
         0,
         2,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}, {SET_FLAGS, PF_ZOOM_TOOL}, {WM_RBUTTONUP, 0}},
         2,
         0},
        {"neither mode: a right press does not arm",
         0,
         2,
         8,
         {{WM_RBUTTONDOWN, R}, {SET_FLAGS, PF_ZOOM_TOOL}, {WM_RBUTTONUP, 0}},
         2,
         0},
        {"both modes: the right button zooms out",
         PF_FRAME_EDIT | PF_ZOOM_TOOL,
         2,
         8,
         {{WM_RBUTTONDOWN, R}, {WM_RBUTTONUP, 0}},
         1,
         1},
        {"both modes: the left button edits the frame",
         PF_FRAME_EDIT | PF_ZOOM_TOOL,
         2,
         8,
         {{WM_LBUTTONDOWN, L}, {WM_LBUTTONUP, 0}},
         2,
         0},
    };
    HCURSOR wait = LoadCursorA(NULL, IDC_WAIT);
    // A cursor that differs from the wait cursor, so that its return after the zoom can be
    // recognised.
    HCURSOR before = LoadCursorA(NULL, IDC_CROSS);
    SetNotificationHook(NoteCursorAtZoom);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setup.flags = c.flags;
        setup.zoom = c.zoom;
        setup.maxZoom = c.maxZoom;
        Recreate();
        ASSERT_EQ(c.zoom, Zoom());
        // True for any case without frame editing, including those that start in neither mode.
        bool pureZoomTool = (c.flags & PF_FRAME_EDIT) == 0;
        // Cleared after Recreate, so that notices and calls from creating the component are not
        // counted with the clicks.
        Notifications().clear();
        ClearApiCalls();
        SetCursor(before);
        gCursorAtZoomNotice = NULL;
        // A SET_FLAGS step goes through the function table and must not be sent as a message. The
        // remaining steps are sent, and the window has to answer 0 to each of them.
        for (const Step &s : c.steps)
            if (s.message == SET_FLAGS)
                T()->SetFlags((DWORD)s.keys);
            else
                EXPECT_EQ(0, Mouse(s.message, 150, 120, s.keys));
        EXPECT_EQ(c.zoomAfter, Zoom());
        std::vector<Notification> zooms = NotificationsWith(PN_ZOOM_CHANGED);
        // Fatal on a wrong count. The notices that do exist must carry the host's context and no
        // frame rectangle.
        ASSERT_EQ((size_t)c.zoomNotices, zooms.size());
        for (const Notification &n : zooms) {
            EXPECT_FALSE(n.hasFrame);
            EXPECT_EQ(TEST_CONTEXT, n.context);
        }
        // In frame-edit mode each left release ends a frame edit, which the host hears of.
        size_t frameEdits = 0;
        // Only left releases count, and only with frame editing on. In the case with both modes
        // and the left button there is one frame notice and no zoom, so the total below is 1.
        for (const Step &s : c.steps)
            frameEdits += !pureZoomTool && s.message == WM_LBUTTONUP;
        EXPECT_EQ(zooms.size() + frameEdits, Notifications().size());
        EXPECT_EQ(frameEdits, NotificationsWith(PN_FRAME_SET).size() +
                                  NotificationsWith(PN_FRAME_MOVED).size());

        std::vector<ApiCall> cursors = ApiCallsNamed("SetCursor");
        int waits = 0;
        for (const ApiCall &k : cursors)
            waits += k.a == (UINT_PTR)wait;
        EXPECT_EQ(c.zoomNotices, waits);
        if (c.zoomNotices > 0) {
            // The notice is given between the two cursor changes, which the hook's saved value
            // proves; the cursor after the click has to be the earlier one again.
            EXPECT_EQ(wait, gCursorAtZoomNotice) << "the wait cursor shows while zooming";
            EXPECT_EQ(before, GetCursor()) << "the previous cursor comes back";
            // The exact count holds only without frame editing, where the wait cursor and its
            // undoing are the only cursor changes allowed.
            if (pureZoomTool) {
                ASSERT_EQ(2u, cursors.size());
                EXPECT_EQ((UINT_PTR)wait, cursors[0].a);
                EXPECT_EQ((UINT_PTR)before, cursors[1].a);
            }
            bool repainted = false;
            for (const ApiCall &k : ApiCallsNamed("UpdateWindow"))
                repainted |= k.window == ImageWnd();
            EXPECT_TRUE(repainted);
        } else if (pureZoomTool) {
            EXPECT_TRUE(cursors.empty());
            EXPECT_TRUE(ApiCallsNamed("InvalidateRect").empty()) << "no repaint";
            EXPECT_TRUE(ApiCallsNamed("UpdateWindow").empty()) << "no repaint";
        }
    }
}

// Disabling the window sends it WM_CANCELMODE, which would otherwise count as the armed click's
// release; disabling must not zoom.
TEST_F(ImageWindowTest, DisablingWhileAZoomClickIsArmedDoesNotZoom)
{
    setup.flags = PF_ZOOM_TOOL;
    ASSERT_TRUE(Create());
    // The same armed press is tried against both ways to disable, as each can reach the window by
    // its own path.
    for (int how = 0; how < 2; how++) {
        SCOPED_TRACE(how == 0 ? "Enable(FALSE)" : "SetFlags(PF_DISABLED)");
        Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
        // Cleared after the press, so that only notices caused by disabling remain.
        Notifications().clear();
        if (how == 0)
            T()->Enable(FALSE);
        else
            T()->SetFlags(PF_ZOOM_TOOL | PF_DISABLED);
        PumpMessages();
        EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
        // Both calls run in either round: one undoes Enable(FALSE) and the other drops
        // PF_DISABLED, so the second round starts from the same state as the first.
        T()->Enable(TRUE);
        T()->SetFlags(PF_ZOOM_TOOL);
        // The click was dropped: a release alone zooms nothing.
        Mouse(WM_LBUTTONUP, 50, 50, 0);
        EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
    }
}

TEST_F(ImageWindowTest, FrozenOrInputLockedIgnoresTheMouseButScrollsPointsAndPaints)
{
    // At zoom 2 the image is 464 x 600 and the window 400 x 300, so there is something to scroll.
    // The preview made below has exactly the extent's size.
    setup.zoom = 2;
    setup.zoomCursor = LoadCursorA(NULL, IDC_HAND);
    setup.previewImage = Keep(MakePreview(464, 600, false));
    for (DWORD ignore : {PF_FROZEN, PF_INPUT_LOCKED}) {
        for (DWORD mode : {PF_ZOOM_TOOL, PF_FRAME_EDIT}) {
            SCOPED_TRACE(::testing::Message() << "flags " << std::hex << (ignore | mode));
            setup.flags = mode;
            // Created with the mouse free and locked afterwards, so the frame and zoom to compare
            // with come from a working component.
            Recreate();
            RECT frameBefore;
            T()->GetFrameRect(&frameBefore);
            T()->SetFlags(mode | ignore);
            Notifications().clear();
            ClearApiCalls();
            // The list holds full clicks of both buttons, a double click and a press followed by
            // WM_CANCELMODE, which would zoom or edit the frame if the mouse were heard.
            for (UINT m :
                 {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN,
                  WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_CANCELMODE})
                EXPECT_EQ(0, Mouse(m, 60, 60, 0));
            EXPECT_TRUE(Notifications().empty());
            // The first call's name is read only when the check fails, and then the list is not
            // empty.
            EXPECT_TRUE(ApiCalls().empty()) << ApiCalls()[0].name;
            RECT frameAfter;
            T()->GetFrameRect(&frameAfter);
            EXPECT_TRUE(EqualRect(&frameBefore, &frameAfter));
            EXPECT_EQ(2, Zoom());

            // The ignored presses armed nothing: with the mouse free a release does nothing.
            T()->SetFlags(mode);
            // A press that was ignored but remembered would show here as a zoom or a frame notice
            // once the flag is gone.
            Mouse(WM_LBUTTONUP, 60, 60);
            EXPECT_EQ(2, Zoom());
            EXPECT_TRUE(Notifications().empty());
            T()->SetFlags(mode | ignore);

            EXPECT_EQ(0, SendMessageA(ImageWnd(), WM_HSCROLL, SB_LINEDOWN, 0));
            // One scroll line is one pixel, which is also the shift the scene below expects.
            EXPECT_EQ(1, GetScrollPos(ImageWnd(), SB_HORZ));
            ClearApiCalls();
            EXPECT_EQ(TRUE, SetCursorAt(20, 20));
            // In frame-edit mode this point calls for no cursor of its own, so only the TRUE
            // result above is checked.
            if (mode == PF_ZOOM_TOOL) {
                ASSERT_EQ(1u, ApiCallsNamed("SetCursor").size());
                EXPECT_EQ((UINT_PTR)setup.zoomCursor, ApiCallsNamed("SetCursor")[0].a);
            }
            Screen s = PaintAndCapture(NULL);
            Scene scene = BaseScene(setup.previewImage);
            scene.sx = 1; // the preview moves by the scroll position
            EXPECT_TRUE(ScreenShows(s, ClientRect(), scene));
        }
    }
}

TEST_F(ImageWindowTest, CursorChoice)
{
    // Positions are worked out from the client area after each Recreate, since the bars, and with
    // them the client size, depend on the zoom and the document.
    enum Spot {
        CENTER,
        OUTSIDE_LEFT,   // left of the window
        RIGHT_EDGE,     // x = client width: just outside the client area
        RIGHT_STRIP,    // last column of the client area
        RIGHT_STRIP_IN, // first column of the strip beside the vertical bar
        RIGHT_INSIDE,   // the column before it
        BOTTOM_STRIP,
        BOTTOM_INSIDE,
        ON_VERTICAL_BAR,
        ON_HORIZONTAL_BAR,
    };
    // NONE means that no SetCursor call is made, although the message still answers TRUE.
    enum Want { NONE, ZOOM, ARROW };
    // With the zoom tool the client area gets the zoom cursor and the rest the arrow. Otherwise
    // the arrow depends on the bars: at zoom 1 a point outside gets no cursor, at zoom 2 it gets
    // the arrow, and so does a strip inside the client area next to a bar. The wide document has
    // no vertical bar, so its right strip gets none.
    struct Case {
        DWORD flags;
        WORD zoom;
        // Fitted to 400 pixels of width, 11 x 2 inches is about 73 pixels high; doubled, it is 800
        // x 145, which is too wide for the window but not too high.
        bool wideDocument; // 11 x 2 inches: at zoom 2 only the horizontal bar
        bool hostZoomCursor, hostArrow;
        Spot spot;
        Want want;
    } cases[] = {
        {PF_ZOOM_TOOL, 1, false, true, true, CENTER, ZOOM},
        {PF_ZOOM_TOOL, 1, false, false, true, CENTER, ZOOM}, // a null zoom cursor, unchanged
        {PF_ZOOM_TOOL, 2, false, true, true, RIGHT_STRIP, ZOOM},
        {PF_ZOOM_TOOL, 1, false, true, true, OUTSIDE_LEFT, ARROW},
        {PF_ZOOM_TOOL, 1, false, true, true, RIGHT_EDGE, ARROW},
        {PF_ZOOM_TOOL, 2, false, true, false, ON_VERTICAL_BAR, ARROW},
        {PF_FRAME_EDIT, 1, false, true, true, CENTER, NONE},
        {PF_FRAME_EDIT, 1, false, true, true, OUTSIDE_LEFT, NONE},
        {PF_FRAME_EDIT, 1, false, true, true, RIGHT_EDGE, NONE},
        {PF_FRAME_EDIT, 2, false, true, true, CENTER, NONE},
        {PF_FRAME_EDIT, 2, false, true, true, RIGHT_STRIP, ARROW},
        {PF_FRAME_EDIT, 2, false, true, true, RIGHT_STRIP_IN, ARROW},
        {PF_FRAME_EDIT, 2, false, true, true, RIGHT_INSIDE, NONE},
        {PF_FRAME_EDIT, 2, false, true, false, BOTTOM_STRIP, ARROW},
        {PF_FRAME_EDIT, 2, false, true, true, BOTTOM_INSIDE, NONE},
        {PF_FRAME_EDIT, 2, false, true, true, ON_VERTICAL_BAR, ARROW},
        {PF_FRAME_EDIT, 2, false, true, true, ON_HORIZONTAL_BAR, ARROW},
        {PF_FRAME_EDIT, 2, false, true, true, OUTSIDE_LEFT, ARROW},
        {0, 2, false, true, true, RIGHT_STRIP, ARROW},
        {PF_FRAME_EDIT, 2, true, true, true, RIGHT_STRIP, NONE},
        {PF_FRAME_EDIT, 2, true, true, true, BOTTOM_STRIP, ARROW},
    };
    // Three different system cursors, so the recorded handle shows which source was used.
    HCURSOR zoomCursor = LoadCursorA(NULL, IDC_HAND);
    HCURSOR hostArrow = LoadCursorA(NULL, IDC_IBEAM);
    HCURSOR stockArrow = LoadCursorA(NULL, IDC_ARROW);
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " zoom " << c.zoom << " wide "
                                          << c.wideDocument << " spot " << c.spot);
        setup.flags = c.flags;
        setup.zoom = c.zoom;
        setup.docWidth = c.wideDocument ? 105600 : 81600;
        setup.docHeight = c.wideDocument ? 19200 : 105600;
        setup.zoomCursor = c.hostZoomCursor ? zoomCursor : NULL;
        setup.arrowCursor = c.hostArrow ? hostArrow : NULL;
        Recreate();
        RECT a = ClientRect();
        POINT p = {0, 0};
        switch (c.spot) {
        case CENTER: p = {a.right / 2, a.bottom / 2}; break;
        case OUTSIDE_LEFT: p = {-3, 20}; break;
        case RIGHT_EDGE: p = {a.right, 20}; break;
        case RIGHT_STRIP: p = {a.right - 1, 20}; break;
        // The strip is one pixel wider than the bar. With a client width of 383 and a 17-pixel bar
        // it begins at 383 - 17 - 1 = 365, and the last column without the arrow is 364.
        case RIGHT_STRIP_IN: p = {a.right - cx - 1, 20}; break;
        case RIGHT_INSIDE: p = {a.right - cx - 2, 20}; break;
        case BOTTOM_STRIP: p = {20, a.bottom - 1}; break;
        case BOTTOM_INSIDE: p = {20, a.bottom - cy - 2}; break;
        // The client area ends where the bar begins, so half a bar's width past a.right falls in
        // the middle of the bar.
        case ON_VERTICAL_BAR: p = {a.right + cx / 2, 20}; break;
        case ON_HORIZONTAL_BAR: p = {20, a.bottom + cy / 2}; break;
        }
        ClearApiCalls();
        EXPECT_EQ(TRUE, SetCursorAt(p.x, p.y));
        std::vector<ApiCall> set = ApiCallsNamed("SetCursor");
        // Leaves the loop body here, because there is no recorded call to compare.
        if (c.want == NONE) {
            EXPECT_TRUE(set.empty());
            continue;
        }
        ASSERT_EQ(1u, set.size());
        // A null zoom cursor from the host is expected to be passed on as null, while a null arrow
        // is replaced by the system's.
        HCURSOR want = c.want == ZOOM ? setup.zoomCursor : c.hostArrow ? hostArrow : stockArrow;
        EXPECT_EQ((UINT_PTR)want, set[0].a);
    }
}

TEST_F(ImageWindowTest, DisabledPaintsOnlyTheDisabledColour)
{
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    // Both images are set, so a paint that ignored the disabled state would show one of them.
    T()->SetImages(NULL, Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false)));
    T()->SetFlags(PF_FRAME_EDIT | PF_DISABLED);
    Scene scene = {};
    // With an empty extent ExpectedPixel returns the background for each point, which is the
    // disabled colour here.
    scene.extent.cx = scene.extent.cy = 0;
    scene.back = setup.disabledBackColor;
    // Begins inside the 109-pixel frame and runs past its right edge, so it covers both images and
    // the area beside them.
    RECT across = {f.left + 5, f.top + 5, f.left + 200, f.top + 60};
    for (const RECT *u : {(const RECT *)NULL, (const RECT *)&across}) {
        Screen s = PaintAndCapture(u);
        EXPECT_TRUE(ScreenShows(s, u ? *u : ClientRect(), scene));
        EXPECT_TRUE(ServiceCalls().empty());
        EXPECT_TRUE(ApiCallsNamed("StretchDIBits").empty());
    }
}

TEST_F(ImageWindowTest, WithoutPreviewTheExtentIsWhite)
{
    ASSERT_TRUE(Create());
    // 300 pixels for 105600 units of height give 81600 x 300 / 105600 = 231.8 pixels of width,
    // rounded to 232.
    ASSERT_EQ(232, ImageSize().cx);
    // Crosses the extent's right edge at 232, so a single paint must show white to the left of it
    // and the background to the right.
    RECT inside = {100, 20, 300, 120};
    for (const RECT *u : {(const RECT *)NULL, (const RECT *)&inside}) {
        Screen s = PaintAndCapture(u);
        EXPECT_TRUE(ScreenShows(s, u ? *u : ClientRect(), BaseScene(NULL)));
        EXPECT_TRUE(ServiceCalls().empty());
    }
}

TEST_F(ImageWindowTest, TheStripBesideTheImageGetsTheBackgroundOnly)
{
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    T()->SetImages(NULL, Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false)));
    // The first strip starts exactly at the extent's right edge. Right edges are exclusive, so it
    // touches the image without overlapping it, and nothing may be extracted or drawn.
    for (RECT strip : {RECT{232, 0, 400, 300}, RECT{260, 40, 390, 200}}) {
        SCOPED_TRACE(Text(strip));
        Screen s = PaintAndCapture(&strip);
        EXPECT_TRUE(ScreenShows(s, strip, BaseScene(setup.previewImage)));
        EXPECT_TRUE(ServiceCalls().empty());
        EXPECT_TRUE(ApiCallsNamed("StretchDIBits").empty());
    }
}

TEST_F(ImageWindowTest, AnExactlyFittingPreviewIsDrawnFromItsOwnHandle)
{
    for (bool eightBit : {false, true}) {
        SCOPED_TRACE(eightBit ? "8-bit" : "24-bit");
        Recreate();
        // The size is taken from the component, so the preview matches the extent exactly and no
        // part has to be cut out.
        SIZE size = ImageSize();
        ImageHandle *preview = Keep(MakePreview(size.cx, size.cy, eightBit));
        // Set to non-zero values beforehand, so that a change to any of the bits shows in the last
        // check.
        preview->flags = 0x8 | 0x2;
        T()->SetImages(preview, NULL);
        Screen s = PaintAndCapture(NULL);
        EXPECT_TRUE(ScreenShows(s, ClientRect(), BaseScene(preview)));
        // The whole image is needed, so it is drawn without an extraction and there is nothing to
        // release.
        EXPECT_TRUE(ServiceCalls().empty());
        std::vector<ApiCall> draws = ApiCallsNamed("StretchDIBits");
        ASSERT_EQ(1u, draws.size());
        RECT whole = {0, 0, size.cx, size.cy};
        // The rectangle and the two sizes recorded for the draw must agree; a difference would
        // mean scaling or a shifted start.
        EXPECT_TRUE(EqualRect(&whole, &draws[0].rect)) << "unscaled, from the image's corner";
        EXPECT_EQ((UINT_PTR)size.cx, draws[0].a);
        EXPECT_EQ((UINT_PTR)size.cy, draws[0].b);
        EXPECT_EQ(0x8u | 0x2u, preview->flags) << "the preview's flags are not touched";
    }
}

TEST_F(ImageWindowTest, ScrolledRepaintsAskForTheVisibleRegionAndReleaseIt)
{
    struct Case {
        const char *name;
        std::vector<Step> scrolls; // WM_HSCROLL or WM_VSCROLL with their wParam
        // A preview smaller than the extent lets the far-corner cases reach past its right and
        // bottom edges.
        int shrinkW, shrinkH;      // the preview is this much smaller than the extent
        bool eightBit;
        // Given in client coordinates. The empty rectangle stands for the whole window because a
        // real update rectangle cannot be empty.
        RECT update; // empty: the whole window
    } cases[] = {
        {"one line right", {{WM_HSCROLL, SB_LINEDOWN}}, 0, 0, false, {}},
        {"one page down", {{WM_VSCROLL, SB_PAGEDOWN}}, 0, 0, true, {}},
        {"both thumbs",
         {{WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40)},
          {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100)}},
         0,
         0,
         false,
         {}},
        {"far corner, smaller image",
         {{WM_HSCROLL, SB_BOTTOM}, {WM_VSCROLL, SB_BOTTOM}},
         30,
         50,
         false,
         {}},
        {"a few lines, part of the window",
         {{WM_HSCROLL, SB_LINEDOWN},
          {WM_HSCROLL, SB_LINEDOWN},
          {WM_HSCROLL, SB_LINEDOWN},
          {WM_VSCROLL, SB_LINEDOWN},
          {WM_VSCROLL, SB_LINEDOWN}},
         0,
         0,
         false,
         {30, 40, 130, 90}},
        {"far corner, smaller 8-bit image, part of the window",
         {{WM_HSCROLL, SB_BOTTOM}, {WM_VSCROLL, SB_BOTTOM}},
         30,
         50,
         true,
         {250, 180, 380, 280}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setup.zoom = 2;
        Recreate();
        SIZE extent = ImageSize();
        // Fixes the sizes that the cases were written for: twice 232 x 300.
        ASSERT_EQ(464, extent.cx);
        ASSERT_EQ(600, extent.cy);
        ImageHandle *preview =
            Keep(MakePreview(extent.cx - c.shrinkW, extent.cy - c.shrinkH, c.eightBit));
        T()->SetImages(preview, NULL);
        for (const Step &s : c.scrolls)
            EXPECT_EQ(0, SendMessageA(ImageWnd(), s.message, s.keys, 0));
        HWND w = ImageWnd();
        RECT client = ClientRect();
        // Read back from the bars and not worked out from the steps, because the component limits
        // the position at the far corner.
        int hPos = GetScrollPos(w, SB_HORZ), vPos = GetScrollPos(w, SB_VERT);
        Scene scene = BaseScene(preview);
        // The preview moves by the scroll position, the same offset that places the frame.
        scene.sx = hPos;
        scene.sy = vPos;
        // Guards against a case that did not scroll and would then test only the unscrolled paint.
        ASSERT_TRUE(scene.sx > 0 || scene.sy > 0);

        bool whole = IsRectEmpty(&c.update);
        RECT u = whole ? client : c.update;
        Screen s = PaintAndCapture(whole ? NULL : &c.update);
        // The region is the update rectangle moved by the scroll position and then cut at the
        // preview's own size. Three lines right and two down turn {30, 40, 130, 90} into {33, 42,
        // 133, 92}. For the smaller images the cut is at 434 and 550.
        RECT g = {scene.sx + u.left, scene.sy + u.top, scene.sx + u.right, scene.sy + u.bottom};
        g.right = g.right < preview->dib->width ? g.right : preview->dib->width;
        g.bottom = g.bottom < preview->dib->height ? g.bottom : preview->dib->height;
        // One extraction and its release: there is no overlay here, so a second pair would be an
        // error.
        ExpectExtractedAndReleased({{preview, g}});
        EXPECT_TRUE(ScreenShows(s, u, scene));
    }
}

TEST_F(ImageWindowTest, AServiceAnsweringWithTheSourceOrWithNullGetsNoRelease)
{
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    ImageHandle *overlay = Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false));
    T()->SetImages(NULL, overlay);
    // Lies inside the frame, so both images are wanted. The second rectangle is the same area
    // counted from the frame's corner, which is how the overlay's region is expressed.
    RECT u = {f.left + 10, f.top + 10, f.left + 60, f.top + 50};
    RECT v = {10, 10, 60, 50};
    for (ServiceMode mode : {SERVICE_RETURN_SOURCE, SERVICE_RETURN_NULL}) {
        SCOPED_TRACE(mode == SERVICE_RETURN_SOURCE ? "source" : "null");
        SetServiceMode(mode);
        Screen s = PaintAndCapture(&u);
        const std::vector<ServiceCall> &calls = ServiceCalls();
        // Two extractions and nothing else: the source belongs to the host and a null result names
        // no image, so neither may be released.
        ASSERT_EQ(2u, calls.size()) << Describe(calls);
        EXPECT_TRUE(calls[0].extract && calls[1].extract) << Describe(calls);
        EXPECT_EQ(setup.previewImage, calls[0].image);
        EXPECT_TRUE(EqualRect(&u, &calls[0].region)) << Text(calls[0].region);
        EXPECT_EQ(overlay, calls[1].image);
        EXPECT_TRUE(EqualRect(&v, &calls[1].region)) << Text(calls[1].region);
        // The source handle is still an image that can be drawn, so each layer is drawn once. A
        // null answer leaves both layers out.
        EXPECT_EQ(mode == SERVICE_RETURN_SOURCE ? 2u : 0u, ApiCallsNamed("StretchDIBits").size());
        if (mode == SERVICE_RETURN_NULL) {
            Scene nothing = BaseScene(setup.previewImage);
            // A failed extraction shows the background where the preview would be; white would
            // mean that no preview was set at all.
            nothing.previewDrawn = false;
            EXPECT_TRUE(ScreenShows(s, u, nothing));
        }
    }
}

TEST_F(ImageWindowTest, OverlayCoversTheFrameFromItsTopLeftCorner)
{
    // The default frame is 109 x 109 pixels at zoom 1; update rectangles count from its corner.
    struct Case {
        const char *name;
        int width, height; // of the overlay
        RECT update;       // empty: the whole window
        bool hidden;
        // Whether the overlay needs cutting. When the whole window is painted it is drawn from its
        // own handle, even if it is smaller than the frame.
        bool region; // an ExtractRegion of v for the overlay
        // The update rectangle cut to the frame and to the overlay's own size: {-8, -5, 20, 30}
        // becomes {0, 0, 20, 30}, and {90, 95, 130, 120} becomes {90, 95, 109, 109}.
        RECT v;
        // An overlay can be tried and still not drawn: a 20 x 20 image has nothing to show for an
        // update that starts at (50, 50) in the frame. Outside the update rectangle or hidden, it
        // is not even tried.
        bool drawn, tried;
    } cases[] = {
        {"exact, whole window", 109, 109, {}, false, false, {}, true, true},
        {"exact, inside the frame",
         109,
         109,
         {10, 6, 60, 41},
         false,
         true,
         {10, 6, 60, 41},
         true,
         true},
        {"exact, across the top-left corner",
         109,
         109,
         {-8, -5, 20, 30},
         false,
         true,
         {0, 0, 20, 30},
         true,
         true},
        {"exact, across the bottom-right corner",
         109,
         109,
         {90, 95, 130, 120},
         false,
         true,
         {90, 95, 109, 109},
         true,
         true},
        {"smaller, whole window", 79, 89, {}, false, false, {}, true, true},
        {"smaller, across its own edge",
         79,
         89,
         {60, 70, 100, 100},
         false,
         true,
         {60, 70, 79, 89},
         true,
         true},
        {"smaller than the offset into the frame",
         20,
         20,
         {50, 50, 70, 70},
         false,
         false,
         {},
         false,
         true},
        {"outside the update rectangle",
         109,
         109,
         {115, 115, 150, 150},
         false,
         false,
         {},
         false,
         false},
        {"hidden, whole window", 109, 109, {}, true, false, {}, false, false},
        {"hidden, inside the frame", 109, 109, {10, 6, 60, 41}, true, false, {}, false, false},
    };
    for (bool eightBit : {false, true}) {
        setup.previewImage = Keep(MakePreview(232, 300, eightBit));
        Recreate();
        RECT f = FrameInWindow();
        // The frame is 38400 units on each side, and 38400 x 300 / 105600 = 109.1 pixels. The
        // numbers in the cases depend on this size.
        ASSERT_EQ(109, f.right - f.left);
        ASSERT_EQ(109, f.bottom - f.top);
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (eightBit ? ", 8-bit" : ", 24-bit"));
            T()->SetFlags(c.hidden ? PF_FRAME_EDIT | PF_HIDE_FRAME : PF_FRAME_EDIT);
            ImageHandle *overlay = Keep(MakeOverlay(c.width, c.height, eightBit));
            T()->SetImages(NULL, overlay);
            // Written after SetImages and just before the paint, so the check below shows what
            // painting did to the flags.
            overlay->flags = 0x80000109;
            bool whole = IsRectEmpty(&c.update);
            RECT u = c.update;
            OffsetRect(&u, f.left, f.top);
            if (whole)
                u = ClientRect();
            Screen s = PaintAndCapture(whole ? NULL : &u);

            // Trying the overlay clears the bit 0x8 and keeps the others. An overlay that was not
            // tried keeps its flags whole.
            EXPECT_EQ(c.tried ? 0x80000101u : 0x80000109u, overlay->flags);
            std::vector<Expected> calls;
            // A partial update needs a cut preview, and its extraction comes before the overlay's
            // because the preview lies underneath. A full repaint uses the preview's own handle
            // and asks for nothing.
            if (!whole)
                calls.push_back({setup.previewImage, u});
            if (c.region)
                calls.push_back({overlay, c.v});
            ExpectExtractedAndReleased(calls);
            Scene scene = BaseScene(setup.previewImage);
            scene.overlay = c.drawn ? overlay : NULL;
            EXPECT_TRUE(ScreenShows(s, u, scene));
        }
    }
}

TEST_F(ImageWindowTest, AnEmptyOrInvertedRegionAsksNothingAndDrawsNothing)
{
    // Each update rectangle touches the extent but misses the smaller preview. In the first case
    // the right edge is cut to 100 while the left stays at 150, so the region is inverted; in the
    // second both are 100, so it is empty.
    struct Case {
        const char *name;
        int width, height; // of the preview, smaller than the 232 x 300 extent
        RECT update;
    } cases[] = {
        {"starting beyond a narrow preview", 100, 300, {150, 10, 200, 50}},
        {"starting at a narrow preview's right edge", 100, 300, {100, 10, 200, 50}},
        {"starting below a short preview", 232, 120, {10, 150, 60, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setup.previewImage = Keep(MakePreview(c.width, c.height, false));
        Recreate();
        Screen s = PaintAndCapture(&c.update);
        EXPECT_TRUE(ServiceCalls().empty()) << Describe(ServiceCalls());
        EXPECT_TRUE(ApiCallsNamed("StretchDIBits").empty());
        // The area past the preview is background although it lies inside the extent.
        EXPECT_TRUE(ScreenShows(s, c.update, BaseScene(setup.previewImage)));
    }
}

TEST_F(ImageWindowTest, ThePreviewRegionComesFromTheUpdateRectangleNotFromTheExtent)
{
    // A preview wider than the 232-pixel extent reaches past it wherever the update rectangle
    // does; only the image's own size cuts the region.
    setup.previewImage = Keep(MakePreview(300, 280, false));
    ASSERT_TRUE(Create());
    // Reaches past the extent at 232 and past the preview at 300 and 280. The region must stop at
    // the preview's edges, so columns 232 to 299 show the image and not the background.
    RECT across = {200, 250, 330, 300};
    Screen s = PaintAndCapture(&across);
    ExpectExtractedAndReleased({{setup.previewImage, {200, 250, 300, 280}}});
    EXPECT_TRUE(ScreenShows(s, across, BaseScene(setup.previewImage)));
}

TEST_F(ImageWindowTest, WithoutAnImageServiceOnlyWholeImagesAreDrawn)
{
    // The host may leave the service out; parts of an image then cannot be cut.
    setup.imageService = NULL;
    setup.previewImage = Keep(MakePreview(232, 300, false));
    ASSERT_TRUE(Create());
    RECT f = FrameInWindow();
    ImageHandle *overlay = Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false));
    T()->SetImages(NULL, overlay);

    // A full repaint at zoom 1 needs both images whole, so both appear without the service.
    Screen all = PaintAndCapture(NULL);
    Scene scene = BaseScene(setup.previewImage);
    scene.overlay = overlay;
    EXPECT_TRUE(ScreenShows(all, ClientRect(), scene));

    // Starts 10 pixels left of the frame and ends inside it, so both images would have to be cut.
    // Neither can be, and the scene expects background alone.
    RECT across = {f.left - 10, f.top + 10, f.left + 40, f.top + 50};
    Screen part = PaintAndCapture(&across);
    scene.previewDrawn = false;
    scene.overlay = NULL;
    EXPECT_TRUE(ScreenShows(part, across, scene));
    EXPECT_TRUE(ServiceCalls().empty());
}

TEST_F(ImageWindowTest, AHandleWithoutABlockPaintsAsNoImage)
{
    struct Case {
        const char *name;
        bool blocklessPreview, blocklessOverlay;
    } cases[] = {
        {"preview", true, false},
        {"overlay", false, true},
        {"both, one handle", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recreate();
        // Zeroed memory gives a handle whose image block pointer is null.
        ImageHandle *blockless = Keep((ImageHandle *)calloc(1, sizeof(ImageHandle)));
        ImageHandle *preview = c.blocklessPreview ? blockless : Keep(MakePreview(232, 300, false));
        T()->SetImages(preview, c.blocklessOverlay ? blockless : NULL);
        Screen s = PaintAndCapture(NULL);
        // A preview without a block counts as none, so the extent is white and not background. An
        // overlay without a block leaves the preview visible.
        EXPECT_TRUE(ScreenShows(s, ClientRect(), BaseScene(c.blocklessPreview ? NULL : preview)));
        EXPECT_TRUE(ServiceCalls().empty());
    }
}

// The host widens the image window past the 464-pixel image and drags the thumb: the view's
// offset can then lie left of the image. The region asked for stays inside the image, and the
// columns left of it show the background.
TEST_F(ImageWindowTest, ARegionReachingPastTheImageIsCutAndTheRestShowsTheBackground)
{
    // The wider dialog leaves room for the image window, which ends at 42 + 700 = 742 after it is
    // widened.
    UseDialog(800, 500, IMAGE_PLACEHOLDER, RULER_X_PLACEHOLDER, RULER_Y_PLACEHOLDER);
    setup.zoom = 2;
    setup.previewImage = Keep(MakePreview(464, 600, false));
    ASSERT_TRUE(Create());
    MoveWindow(ImageWnd(), 42, 42, 700, 300, TRUE);
    SendMessageA(ImageWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    Screen s = PaintAndCapture(NULL);
    std::vector<ApiCall> draws = ApiCallsNamed("StretchDIBits");
    ASSERT_FALSE(draws.empty());
    // Starts as the whole image, because a draw without an extraction uses the preview's own
    // handle. An extraction replaces it with the region asked for.
    RECT region = {0, 0, 464, 600}; // drawn from its own handle unless the service was asked
    for (const ServiceCall &call : ServiceCalls()) {
        if (!call.extract)
            continue;
        EXPECT_TRUE(RegionInsideImage(call.image, &call.region)) << Text(call.region);
        region = call.region;
    }
    Scene scene = BaseScene(setup.previewImage);
    // The offset is taken from the draw and not fixed by the test. If the image's column 0 is
    // drawn at client x 10, sx is -10 and the client columns 0 to 9 must be background.
    scene.sx = region.left - draws[0].x; // the image's column shown at client x 0
    scene.sy = region.top - draws[0].y;
    EXPECT_TRUE(ScreenShows(s, ClientRect(), scene));
}

// Width and height fields that disagree with the block's header or lie outright: every region
// asked for is non-empty and inside what the fields claim.
TEST_F(ImageWindowTest, LyingImageSizesAskOnlyRegionsInsideThem)
{
    struct Case {
        bool overlay; // the lying image is the overlay, else the preview
        // Written over the true size in the image block. They cover negative, zero and extreme
        // values, and a size that is merely too small.
        LONG width, height;
    } cases[] = {
        {false, INT_MIN, 300},
        {false, 232, INT_MIN},
        {false, -5, -5},
        {false, 0, 0},
        {false, INT_MAX, INT_MAX},
        {false, 100, 50},
        {true, INT_MIN, 40},
        {true, -5, -5},
        {true, 0, 0},
        {true, INT_MAX, INT_MAX},
    };
    RECT update = {40, 40, 200, 150}; // inside the frame's top-left corner
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.overlay ? "overlay " : "preview ") + std::to_string(c.width) +
                     " x " + std::to_string(c.height));
        Recreate();
        // Both images are made at their true size first, and one is changed afterwards, so the
        // pixel data is real while the fields disagree with it.
        ImageHandle *preview = Keep(MakePreview(232, 300, false));
        RECT f = FrameInWindow();
        ImageHandle *overlay = Keep(MakeOverlay(f.right - f.left, f.bottom - f.top, false));
        ImageHandle *liar = c.overlay ? overlay : preview;
        liar->dib->width = c.width;
        liar->dib->height = c.height;
        T()->SetImages(preview, overlay);
        // The picture is not compared, as no scene fits sizes that disagree with the data. The
        // checks inside the helper still apply: one balanced paint and no objects left behind.
        PaintAndCapture(&update);
        for (const ServiceCall &call : ServiceCalls()) {
            if (call.extract) {
                // Judged against the changed fields, since these are the only size the component
                // is told.
                EXPECT_TRUE(RegionInsideImage(call.image, &call.region)) << Text(call.region);
            }
        }
        // Whatever was extracted must have been released, also when an odd size cuts a draw short.
        EXPECT_EQ(0, OutstandingImages());
    }
}
