// The preview image window's message table: the ants timer, the cursor, zoom clicks and the
// mouse-ignore flags, as the system and a user send them.
#include "image_window_fixture.h"

namespace
{

// Set by the hook below while the host is being told of a zoom. The zoom test clears it to NULL
// before its steps, so NULL afterwards means that no notice came.
HCURSOR gCursorAtZoomNotice;
// Notification hook for the zoom-click tests. It samples the cursor inside the PN_ZOOM_CHANGED
// call, because once the message has been handled the previous cursor is back and the wait cursor
// can't be seen any more.
void NoteCursorAtZoom(int code, const RECT *)
{
    if (code == PN_ZOOM_CHANGED)
        gCursorAtZoomNotice = GetCursor();
}

// UnregisterClassA is not among the recorded calls: this test patches it in the component's
// import table itself for as long as it runs.
struct Unregistration {
    // Holds "#atom" when the class was given as an atom instead of by name.
    std::string name;
    HINSTANCE instance;
    bool windowAlive; // asked while the image window still existed
};
// In call order. It covers each class the component unregisters while the patch is in place, so
// the test picks out the image window's class by name.
std::vector<Unregistration> gUnregistered;
// Handle saved before the destruction, so that the recorder can ask at each call whether that
// window still exists.
HWND gDyingWindow;
typedef BOOL(WINAPI *UnregisterProc)(LPCSTR, HINSTANCE);
// Has to be filled from the import slot before the slot is patched, because RecordUnregister
// forwards through it.
UnregisterProc gRealUnregister;
// Takes the place of UnregisterClassA in the import table. It notes the call before forwarding it,
// so windowAlive describes the moment at which the component asked.
BOOL WINAPI RecordUnregister(LPCSTR name, HINSTANCE instance)
{
    // An atom arrives as a small integer in the pointer argument. Building a std::string from it
    // would read an invalid address, hence the IS_INTRESOURCE test first.
    gUnregistered.push_back(
        {IS_INTRESOURCE(name) ? "#atom" : name, instance, IsWindow(gDyingWindow) != FALSE});
    // The real call is still made: the test checks afterwards that the class is gone from the
    // system.
    return gRealUnregister(name, instance);
}

// Walks the import table of a loaded PE module and returns the address of the pointer through
// which that module calls the function. Returns NULL when the module doesn't import the function
// by name from that DLL. Only calls made through this module's table are affected by writing to
// the slot.
void **ImportSlot(HMODULE module, const char *dll, const char *name)
{
    BYTE *base = (BYTE *)module;
    // In a loaded module the offsets in the headers count from the module handle, which is the
    // load address; e_lfanew leads from the DOS header to the NT headers.
    IMAGE_NT_HEADERS *nt = (IMAGE_NT_HEADERS *)(base + ((IMAGE_DOS_HEADER *)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array ends with an entry whose Name is 0. A VirtualAddress of 0 means there
    // is no import table; it is tested first, so that imp, which then points at the module's own
    // DOS header, is not read as a descriptor.
    for (IMAGE_IMPORT_DESCRIPTOR *imp = (IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress);
         dir.VirtualAddress && imp->Name; imp++) {
        // The spelling of a DLL name in an import table varies in case, so "USER32.dll" has to
        // match "user32.dll".
        if (lstrcmpiA((const char *)(base + imp->Name), dll) != 0)
            continue;
        // Two parallel arrays: OriginalFirstThunk still leads to the names, while the loader has
        // overwritten FirstThunk with function addresses. Entry n of one belongs to entry n of the
        // other, so both pointers must advance together.
        IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + imp->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + imp->FirstThunk);
        // An import by ordinal has no name record; following its value as an offset would read a
        // wrong address, so such entries are skipped. An entry of 0 ends the list.
        for (; names->u1.AddressOfData; names++, slots++)
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) &&
                strcmp(
                    (const char *)((IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData))->Name,
                    name) == 0)
                return (void **)&slots->u1.Function;
    }
    return NULL;
}

// Replaces one import pointer. The page holding the table may be read-only, so it is made writable
// for the store and then gets its former protection back. Used both to patch and to restore.
void WriteSlot(void **slot, void *value)
{
    DWORD old;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    // VirtualProtect fails without a valid place for the former protection, so old is passed a
    // second time just to receive it.
    VirtualProtect(slot, sizeof *slot, old, &old);
}

// Messages the host dialog receives, to see what the image window passed on: the default
// handling of a child forwards WM_SETCURSOR and WM_CONTEXTMENU to its parent.
WNDPROC gDialogProc;
// Only the four message kinds filtered below are kept, in order of arrival; tests clear it before
// each message they send.
std::vector<UINT> gDialogMessages;
// Subclass procedure for the host dialog. It records and then passes everything on, so the dialog
// behaves as before. Tests install it with SetWindowLongPtrA, keep the returned procedure in
// gDialogProc and put that back at their end.
LRESULT CALLBACK RecordDialogMessage(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SETCURSOR || m == WM_CONTEXTMENU || m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL)
        gDialogMessages.push_back(m);
    // The value SetWindowLongPtrA returns may be a handle rather than a plain address, so it has
    // to be called through CallWindowProcA.
    return CallWindowProcA(gDialogProc, w, m, wp, lp);
}

// With SET_FLAGS as its message, a step is a call of SetFlags(keys).
const UINT SET_FLAGS = 0;

} // namespace

// Timers of other windows are ignored; on the image window exactly one SetTimer call is accepted,
// so a second start during creation fails the test too.
TEST_F(ImageWindowTest, CreateStartsTheAntsTimerAt200ms)
{
    ASSERT_TRUE(Create());
    std::vector<ApiCall> timers = ApiCallsNamed("SetTimer");
    int onImage = 0;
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
    // Makes sure the period differs from 200 ms before the loop; otherwise a restart that merely
    // kept the current period would pass.
    ASSERT_EQ(100u, ApiCallsNamed("SetTimer").back().b);
    // Two rounds of disable and enable, so the restart has to work again after a timer that was
    // itself started by WM_ENABLE.
    for (WPARAM enable : {0, 1, 0, 1}) {
        SCOPED_TRACE(enable ? "enable" : "disable");
        ClearApiCalls();
        EXPECT_EQ(0, SendMessageA(w, WM_ENABLE, enable, 0));
        std::vector<ApiCall> calls = ApiCalls();
        // Guards the indexing of calls[0] to calls[2] below: timer first, then invalidation, then
        // the forced repaint.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(enable ? "SetTimer" : "KillTimer", calls[0].name);
        EXPECT_EQ(w, calls[0].window);
        EXPECT_EQ(ANTS_TIMER_ID, calls[0].a);
        EXPECT_EQ(enable ? 200u : 0u, calls[0].b);
        EXPECT_EQ("InvalidateRect", calls[1].name);
        EXPECT_EQ(w, calls[1].window);
        // No rectangle means the whole client area is invalidated.
        EXPECT_FALSE(calls[1].hasRect);
        EXPECT_EQ(0u, calls[1].a) << "repaints without erasing";
        EXPECT_EQ("UpdateWindow", calls[2].name);
        // The recorded calls were fetched right after SendMessageA, with no message loop in
        // between, so a BitBlt here can only come from a paint made inside the message.
        EXPECT_EQ(1u, ApiCallsNamed("BitBlt").size()) << "the repaint happens at once";
    }
    // Through the host's Enable the same: disabled and enabled again, the period is 200 ms.
    Drag(60, 60, 80, 80);
    // The second drag has put the ants off the 200 ms period again. Only the last SetTimer call
    // counts here, since Enable may lead to more than one.
    ClearApiCalls();
    T()->Enable(FALSE);
    T()->Enable(TRUE);
    std::vector<ApiCall> timers = ApiCallsNamed("SetTimer");
    ASSERT_FALSE(timers.empty());
    EXPECT_EQ(w, timers.back().window);
    EXPECT_EQ(200u, timers.back().b);
}

// The class goes once, after its window: a class cannot go while a window of it exists.
TEST_F(ImageWindowTest, DestroyAndNcDestroyEachKillTheTimerAndTheClassGoesAfterTheWindow)
{
    ASSERT_TRUE(Create());
    HWND w = ImageWnd();
    // The slot belongs to the component's module, so the test's own calls and those of other
    // modules are not recorded.
    void **slot = ImportSlot(gKelvo.module, "user32.dll", "UnregisterClassA");
    ASSERT_NE(slot, nullptr);
    gRealUnregister = (UnregisterProc)*slot;
    WriteSlot(slot, (void *)RecordUnregister);
    gUnregistered.clear();
    gDyingWindow = w;
    ClearApiCalls();
    Destroy();
    // Restored before any result is checked, and there is no ASSERT between patch and restore, so
    // a failing check can't leave the recorder in the table for later tests.
    WriteSlot(slot, (void *)gRealUnregister);

    int kills = 0;
    for (const ApiCall &k : ApiCallsNamed("KillTimer"))
        if (k.window == w) {
            kills++;
            EXPECT_EQ(ANTS_TIMER_ID, k.a);
        }
    EXPECT_EQ(2, kills) << "WM_DESTROY and WM_NCDESTROY";
    int imageClass = 0;
    for (const Unregistration &u : gUnregistered)
        if (u.name == IMAGE_WINDOW_CLASS) {
            imageClass++;
            // Windows refuses to unregister a class while a window of it exists, so the order
            // matters: the window first, then the class.
            EXPECT_FALSE(u.windowAlive);
            EXPECT_EQ((HINSTANCE)gKelvo.module, u.instance);
        }
    EXPECT_EQ(1, imageClass);
    WNDCLASSA info;
    // Shows that the unregistration succeeded, not just that it was requested.
    EXPECT_FALSE(GetClassInfoA((HINSTANCE)gKelvo.module, IMAGE_WINDOW_CLASS, &info));
}

// Each case sets the flags, sends one WM_TIMER and looks for SetPixel calls, the sign that ants
// were drawn. PF_FROZEN stops them but PF_INPUT_LOCKED does not: it locks the mouse, not the
// display.
TEST_F(ImageWindowTest, AntsTickDrawsOnlyForItsOwnTimerAndWhenTheFrameShows)
{
    ASSERT_TRUE(Create());
    struct {
        DWORD flags;
        WPARAM id;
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
        // After SetFlags, so that a repaint caused by the flag change isn't mistaken for the
        // tick's drawing.
        ClearApiCalls();
        EXPECT_EQ(0, SendMessageA(ImageWnd(), WM_TIMER, c.id, 0));
        EXPECT_EQ(c.draws, !ApiCallsNamed("SetPixel").empty());
        // A tick that must not draw has to leave no recorded call at all, not merely no SetPixel.
        EXPECT_TRUE(c.draws || ApiCalls().empty());
    }
}

// A message the window handles must not fall through to the default handling even when there is
// nothing to do. Two signs would give that away: a message arriving at the dialog, and a lost
// mouse capture.
TEST_F(ImageWindowTest, HandledMessagesWhoseConditionFailsReturnZeroAndAreNotPassedOn)
{
    ASSERT_TRUE(Create());
    HWND w = ImageWnd();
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
        // Capture is taken by hand for each case, because the default handling of WM_CANCELMODE is
        // only noticeable when there is a capture to release.
        SetCapture(w);
        gDialogMessages.clear();
        SetFakeCursorPos(100, 100);
        // WM_SETCURSOR carries the hit-test code and the triggering mouse message in lParam; the
        // other messages carry a client position there.
        LPARAM lp =
            c.message == WM_SETCURSOR ? MAKELPARAM(HTCLIENT, WM_MOUSEMOVE) : MAKELPARAM(50, 50);
        EXPECT_EQ(c.result, SendMessageA(w, c.message, c.wParam, lp));
        EXPECT_TRUE(gDialogMessages.empty()) << "the default handling reached the dialog";
        EXPECT_EQ(w, GetCapture()) << "the default handling of WM_CANCELMODE releases capture";
        // Each case starts without capture, whatever the one before it did.
        ReleaseCapture();
    }
    // The detector itself: a message the window does not handle reaches the dialog.
    gDialogMessages.clear();
    SendMessageA(w, WM_CONTEXTMENU, (WPARAM)w, MAKELPARAM(60, 60));
    // Without this check the empty lists above would prove little, since a recorder that was not
    // installed would give the same result.
    EXPECT_EQ(1u, gDialogMessages.size());
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)gDialogProc);
}

// The wheel is the host's: the image window leaves both wheels to the default handling, which
// passes them on to the dialog, and scrolls nothing itself, so a host that scrolls the preview
// on the wheel does not scroll it twice.
TEST_F(ImageWindowTest, WheelMessagesGoToTheDialogAndScrollNothing)
{
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    HWND w = ImageWnd();
    // Both positions are moved off 0 first. At 0 a scroll up or left could not move anything, so a
    // window that wrongly scrolled on the wheel might go unnoticed.
    SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(w, WM_HSCROLL, SB_LINEDOWN, 0);
    int h = GetScrollPos(w, SB_HORZ), v = GetScrollPos(w, SB_VERT);
    ASSERT_GT(h, 0);
    ASSERT_GT(v, 0);
    // Subclassed only after the ASSERTs, which return from the test at once when they fail and
    // would skip the restore at the end.
    gDialogProc = (WNDPROC)SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)RecordDialogMessage);
    POINT p = {100, 100};
    // Wheel messages carry screen coordinates, unlike the other mouse messages.
    ClientToScreen(w, &p);
    for (UINT wheel : {WM_MOUSEWHEEL, WM_MOUSEHWHEEL})
        for (short delta : {(short)WHEEL_DELTA, (short)-WHEEL_DELTA}) {
            SCOPED_TRACE(::testing::Message() << std::hex << wheel << " " << std::dec << delta);
            gDialogMessages.clear();
            // The delta goes into the high word and the key state into the low one. A negative
            // delta keeps its 16-bit pattern and is read back as signed.
            SendMessageA(w, wheel, MAKEWPARAM(0, delta), MAKELPARAM(p.x, p.y));
            // Windows' default handling passes the tilt wheel up too; Wine's keeps it.
            if (wheel == WM_MOUSEWHEEL) {
                EXPECT_EQ(std::vector<UINT>{wheel}, gDialogMessages);
            }
            EXPECT_EQ(h, GetScrollPos(w, SB_HORZ));
            EXPECT_EQ(v, GetScrollPos(w, SB_VERT));
        }
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)gDialogProc);
}

namespace
{

// Mouse messages at the zoom-click spot with their key state, and a switch to the zoom tool.
const Step L_DOWN = {WM_LBUTTONDOWN, MK_LBUTTON}, L_UP = {WM_LBUTTONUP, 0};
const Step R_DOWN = {WM_RBUTTONDOWN, MK_RBUTTON}, R_UP = {WM_RBUTTONUP, 0};
// A modifier key still held at the release; the clicks using these steps must be dropped.
const Step L_UP_SHIFT = {WM_LBUTTONUP, MK_SHIFT}, R_UP_CTRL = {WM_RBUTTONUP, MK_CONTROL};
const Step R_DOWN_L = {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON}; // the left button still held
const Step R_UP_L = {WM_RBUTTONUP, MK_LBUTTON};
const Step L_DBLCLK = {WM_LBUTTONDBLCLK, MK_LBUTTON}, R_DBLCLK = {WM_RBUTTONDBLCLK, MK_RBUTTON};
const Step MOVE = {WM_MOUSEMOVE, 0}, TICK = {WM_TIMER, 0}, CANCEL = {WM_CANCELMODE, 0};
// Lets a case press under one set of flags and release under another.
const Step TO_ZOOM_TOOL = {SET_FLAGS, PF_ZOOM_TOOL};
const DWORD BOTH_MODES = PF_FRAME_EDIT | PF_ZOOM_TOOL;

// Steps sent at (150, 120) to a component created with flags at zoom of maxZoom, the zoom
// after them and the number of PN_ZOOM_CHANGED the host hears.
struct ZoomClick {
    // Also becomes the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char *name;
    DWORD flags;
    WORD zoom, maxZoom;
    std::vector<Step> steps;
    int zoomAfter;
    int zoomNotices;
};

// The press arms and the released button picks the direction: right press and left release goes
// from 3 to 4. A dropped release also disarms, so the plain release after it does nothing.
// WM_CANCELMODE counts as a zoom-in, even after a right press (2 to 3). At a limit there is
// neither a step nor a notice: two left clicks from 3 with a maximum of 4 give 4 and one notice.
// The cases ending in TO_ZOOM_TOOL and R_UP would show 1 instead of 2 had the earlier press armed
// anything.
const ZoomClick ZOOM_CLICKS[] = {
    {"LeftClickZoomsIn", PF_ZOOM_TOOL, 1, 8, {L_DOWN, L_UP}, 2, 1},
    {"RightClickZoomsOut", PF_ZOOM_TOOL, 3, 8, {R_DOWN, R_UP}, 2, 1},
    {"LeftClickAtTheLargestZoom", PF_ZOOM_TOOL, 8, 8, {L_DOWN, L_UP}, 8, 0},
    {"RightClickAtZoom1", PF_ZOOM_TOOL, 1, 8, {R_DOWN, R_UP}, 1, 0},
    {"Zoom3Of4TwoClicksOneStep", PF_ZOOM_TOOL, 3, 4, {L_DOWN, L_UP, L_DOWN, L_UP}, 4, 1},
    {"ShiftAtTheReleaseDropsAndDisarms", PF_ZOOM_TOOL, 1, 8, {L_DOWN, L_UP_SHIFT, L_UP}, 1, 0},
    {"CtrlAtTheReleaseDropsAndDisarms", PF_ZOOM_TOOL, 2, 8, {R_DOWN, R_UP_CTRL, R_UP}, 2, 0},
    {"AnotherButtonHeldAtTheRelease", PF_ZOOM_TOOL, 2, 8, {L_DOWN, R_DOWN_L, R_UP_L, L_UP}, 2, 0},
    {"LeftPressRightReleaseZoomsOut", PF_ZOOM_TOOL, 3, 8, {L_DOWN, R_UP}, 2, 1},
    {"RightPressLeftReleaseZoomsIn", PF_ZOOM_TOOL, 3, 8, {R_DOWN, L_UP}, 4, 1},
    {"AReleaseWithoutAPress", PF_ZOOM_TOOL, 2, 8, {L_UP, R_UP, CANCEL}, 2, 0},
    {"ALostReleaseZoomsAtTheNextRelease", PF_ZOOM_TOOL, 2, 8, {L_DOWN, MOVE, TICK, R_UP}, 1, 1},
    {"CancelModeWhileArmedZoomsIn", PF_ZOOM_TOOL, 2, 8, {R_DOWN, CANCEL}, 3, 1},
    // Two quick clicks arrive as a click and a double click: two steps.
    {"ALeftDoubleClickZoomsInTwoSteps", PF_ZOOM_TOOL, 1, 8, {L_DOWN, L_UP, L_DBLCLK, L_UP}, 3, 2},
    {"ARightDoubleClickZoomsOutTwoSteps", PF_ZOOM_TOOL, 4, 8, {R_DOWN, R_UP, R_DBLCLK, R_UP}, 2, 2},
    {"ADoubleClickStopsAtTheLargestZoom", PF_ZOOM_TOOL, 7, 8, {L_DOWN, L_UP, L_DBLCLK, L_UP}, 8, 1},
    {"BothModesARightDoubleClickZoomsOutTwice",
     BOTH_MODES,
     3,
     8,
     {R_DOWN, R_UP, R_DBLCLK, R_UP},
     1,
     2},
    {"BothModesALeftDoubleClickSelectsAndDoesNotZoom",
     BOTH_MODES,
     2,
     8,
     {L_DOWN, L_UP, L_DBLCLK, L_UP},
     2,
     0},
    {"NeitherModeALeftPressArmsNothing", 0, 2, 8, {L_DOWN, L_UP, TO_ZOOM_TOOL, R_UP}, 2, 0},
    {"NeitherModeARightPressDoesNotArm", 0, 2, 8, {R_DOWN, TO_ZOOM_TOOL, R_UP}, 2, 0},
    {"BothModesTheRightButtonZoomsOut", BOTH_MODES, 2, 8, {R_DOWN, R_UP}, 1, 1},
    {"BothModesTheLeftButtonEditsTheFrame", BOTH_MODES, 2, 8, {L_DOWN, L_UP}, 2, 0},
};

class ZoomClickTest : public ImageWindowTest, public ::testing::WithParamInterface<ZoomClick>
{
};

} // namespace

// Runs one table row and checks the resulting zoom, the notices, the cursor sequence and the
// repaint. Where no zoom is expected, the strict checks make sure that nothing visible happened
// either.
TEST_P(ZoomClickTest, ZoomsNotifiesAndShowsTheWaitCursor)
{
    const ZoomClick &c = GetParam();
    // With a NULL instance LoadCursorA returns shared system cursors, so the handles can be
    // compared directly. The cross differs from the wait cursor, which makes the restore visible.
    HCURSOR wait = LoadCursorA(NULL, IDC_WAIT);
    HCURSOR before = LoadCursorA(NULL, IDC_CROSS);
    SetNotificationHook(NoteCursorAtZoom);
    setup.flags = c.flags;
    setup.zoom = c.zoom;
    setup.maxZoom = c.maxZoom;
    ASSERT_TRUE(Create());
    ASSERT_EQ(c.zoom, Zoom());
    // Taken from the flags at creation, so it is also true for the rows with neither mode. Where
    // frame editing is on, it may set cursors and repaint by itself, so the exact call counts are
    // checked only without it.
    bool pureZoomTool = (c.flags & PF_FRAME_EDIT) == 0;
    Notifications().clear();
    ClearApiCalls();
    SetCursor(before);
    gCursorAtZoomNotice = NULL;
    for (const Step &s : c.steps)
        if (s.message == SET_FLAGS)
            T()->SetFlags((DWORD)s.keys);
        else
            EXPECT_EQ(0, Mouse(s.message, 150, 120, s.keys));
    EXPECT_EQ(c.zoomAfter, Zoom());
    std::vector<Notification> zooms = NotificationsWith(PN_ZOOM_CHANGED);
    ASSERT_EQ((size_t)c.zoomNotices, zooms.size());
    for (const Notification &n : zooms) {
        EXPECT_FALSE(n.hasFrame);
        EXPECT_EQ(TEST_CONTEXT, n.context);
    }
    // In frame-edit mode each left release ends a frame edit, which the host hears of.
    size_t frameEdits = 0;
    // Counts left releases, and only when frame editing is on. The double-click row with both
    // modes has two of them, so it expects two frame notices and no zoom notice.
    for (const Step &s : c.steps)
        frameEdits += !pureZoomTool && s.message == WM_LBUTTONUP;
    // The total leaves no room for a notice of any other kind.
    EXPECT_EQ(zooms.size() + frameEdits, Notifications().size());
    // Each frame edit may end as a newly set or as a moved frame; the sum accepts both.
    EXPECT_EQ(frameEdits,
              NotificationsWith(PN_FRAME_SET).size() + NotificationsWith(PN_FRAME_MOVED).size());

    std::vector<ApiCall> cursors = ApiCallsNamed("SetCursor");
    int waits = 0;
    for (const ApiCall &k : cursors)
        waits += k.a == (UINT_PTR)wait;
    EXPECT_EQ(c.zoomNotices, waits);
    if (c.zoomNotices > 0) {
        EXPECT_EQ(wait, gCursorAtZoomNotice) << "the wait cursor shows while zooming";
        EXPECT_EQ(before, GetCursor()) << "the previous cursor comes back";
        if (pureZoomTool) {
            // Wait and restore must alternate, once per step: a double click that zooms twice
            // gives wait, before, wait, before, which is four calls. A click at the limit must not
            // even flash the wait cursor.
            ASSERT_EQ(2u * c.zoomNotices, cursors.size());
            for (size_t i = 0; i < cursors.size(); i += 2) {
                EXPECT_EQ((UINT_PTR)wait, cursors[i].a);
                EXPECT_EQ((UINT_PTR)before, cursors[i + 1].a);
            }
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

INSTANTIATE_TEST_SUITE_P(ZoomClicks, ZoomClickTest, ::testing::ValuesIn(ZOOM_CLICKS),
                         [](const ::testing::TestParamInfo<ZoomClick> &info) {
                             // Replaces the numeric suffix, so a failing row is reported by its
                             // name.
                             return std::string(info.param.name);
                         });

// Disabling the window sends it WM_CANCELMODE, which would otherwise count as the armed click's
// release; disabling must not zoom.
TEST_F(ImageWindowTest, DisablingWhileAZoomClickIsArmedDoesNotZoom)
{
    setup.flags = PF_ZOOM_TOOL;
    ASSERT_TRUE(Create());
    // Both ways of disabling are tried, each with a freshly armed click.
    for (int how = 0; how < 2; how++) {
        SCOPED_TRACE(how == 0 ? "Enable(FALSE)" : "SetFlags(PF_DISABLED)");
        Mouse(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
        Notifications().clear();
        if (how == 0)
            T()->Enable(FALSE);
        else
            T()->SetFlags(PF_ZOOM_TOOL | PF_DISABLED);
        // Delivers whatever is still queued, so that a cancel arriving late would be caught as
        // well.
        PumpMessages();
        EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
        // Both calls are made in both rounds, which undoes either way of disabling before the
        // release is tried.
        T()->Enable(TRUE);
        T()->SetFlags(PF_ZOOM_TOOL);
        // The click was dropped: a release alone zooms nothing.
        Mouse(WM_LBUTTONUP, 50, 50, 0);
        EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
    }
}

// Found by the soak. With both mode flags the right button zooms while the left one drags
// the frame. A right release during the drag took the press's buttonDown for a zoom click, and
// the left release then found no press: the capture and the pointer clip stayed.
TEST_F(ImageWindowTest, RightReleaseDuringAFrameDragLeavesThePressToTheLeftRelease)
{
    setup.flags = PF_FRAME_EDIT | PF_ZOOM_TOOL;
    setup.zoom = 2;
    ASSERT_TRUE(Create());
    Mouse(WM_LBUTTONDOWN, 272, 160, MK_LBUTTON); // the frame's right edge
    ASSERT_EQ(GetCapture(), ImageWnd());
    // The right button is pressed and released twice during the drag: first with the left button
    // reported as held at the release, then with no button reported. A zoom click needs no other
    // button held, so the second release is the one that could pass for it.
    Mouse(WM_RBUTTONDOWN, 272, 160, MK_LBUTTON | MK_RBUTTON);
    Mouse(WM_RBUTTONUP, 272, 160, MK_LBUTTON);
    Mouse(WM_RBUTTONDOWN, 272, 160, MK_LBUTTON | MK_RBUTTON);
    Mouse(WM_RBUTTONUP, 272, 160, 0);
    EXPECT_TRUE(NotificationsWith(PN_ZOOM_CHANGED).empty());
    // The drag must still own the mouse here; the move and the left release below depend on it.
    EXPECT_EQ(GetCapture(), ImageWnd());
    Mouse(WM_MOUSEMOVE, 300, 160, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 300, 160, 0);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    std::vector<ApiCall> clips = ApiCallsNamed("ClipCursor");
    ASSERT_FALSE(clips.empty());
    // ClipCursor without a rectangle frees the pointer, so the last call has to be of that kind.
    EXPECT_FALSE(clips.back().hasRect);
    ASSERT_EQ(NotificationsWith(PN_FRAME_SET).size(), 1u);
    EXPECT_GT(NotificationsWith(PN_FRAME_SET)[0].frame.right, 48000);
}

// Covers both ignoring flags in both modes. The component is created in the plain mode and the
// flag is added afterwards, so the check applies to a running window.
TEST_F(ImageWindowTest, FrozenOrInputLockedIgnoresTheMouseButScrollsPointsAndPaints)
{
    setup.zoom = 2;
    setup.zoomCursor = LoadCursorA(NULL, IDC_HAND);
    setup.previewImage = Keep(MakePreview(464, 600, false));
    for (DWORD ignore : {PF_FROZEN, PF_INPUT_LOCKED}) {
        for (DWORD mode : {PF_ZOOM_TOOL, PF_FRAME_EDIT}) {
            SCOPED_TRACE(::testing::Message() << "flags " << std::hex << (ignore | mode));
            setup.flags = mode;
            Recreate();
            RECT frameBefore;
            T()->GetFrameRect(&frameBefore);
            T()->SetFlags(mode | ignore);
            Notifications().clear();
            ClearApiCalls();
            // The sequence holds a left click, a right click, a double click and a press ended by
            // WM_CANCELMODE; each would have some effect in one of the two modes.
            for (UINT m :
                 {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONDOWN,
                  WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_CANCELMODE})
                EXPECT_EQ(0, Mouse(m, 60, 60, 0));
            EXPECT_TRUE(Notifications().empty());
            // The streamed text is evaluated only when the check fails, so ApiCalls()[0] is not
            // reached with an empty list.
            EXPECT_TRUE(ApiCalls().empty()) << ApiCalls()[0].name;
            RECT frameAfter;
            T()->GetFrameRect(&frameAfter);
            EXPECT_TRUE(EqualRect(&frameBefore, &frameAfter));
            EXPECT_EQ(2, Zoom());

            // The ignored presses armed nothing: with the mouse free a release does nothing.
            T()->SetFlags(mode);
            Mouse(WM_LBUTTONUP, 60, 60);
            EXPECT_EQ(2, Zoom());
            EXPECT_TRUE(Notifications().empty());
            // The ignoring flag goes back on, because scrolling, cursor and painting below have to
            // work while it is set.
            T()->SetFlags(mode | ignore);

            EXPECT_EQ(0, SendMessageA(ImageWnd(), WM_HSCROLL, SB_LINEDOWN, 0));
            // One line from position 0 gives 1, the same amount by which the expected picture is
            // shifted below.
            EXPECT_EQ(1, GetScrollPos(ImageWnd(), SB_HORZ));
            ClearApiCalls();
            EXPECT_EQ(TRUE, SetCursorAt(20, 20));
            if (mode == PF_ZOOM_TOOL) {
                ASSERT_EQ(1u, ApiCallsNamed("SetCursor").size());
                EXPECT_EQ((UINT_PTR)setup.zoomCursor, ApiCallsNamed("SetCursor")[0].a);
            }
            Screen s = PaintAndCapture(NULL);
            Scene scene = BaseScene(setup.previewImage);
            scene.sx = 1; // the preview moves by the scroll position
            EXPECT_TRUE(ScreenShows(s, ImageClient(), scene));
        }
    }
}

// Recreates the window for each case, places the cursor at a spot and checks which cursor, if any,
// gets set. The zoom cursor covers the whole client area, the strips included; with the zoom tool
// off, the strips beside the scroll bars show the arrow and the inside is left alone.
TEST_F(ImageWindowTest, CursorChoice)
{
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
    // NONE means that WM_SETCURSOR is answered with TRUE but no cursor is set.
    enum Want { NONE, ZOOM, ARROW };
    struct Case {
        DWORD flags;
        WORD zoom;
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
    HCURSOR zoomCursor = LoadCursorA(NULL, IDC_HAND);
    // An I-beam serves as the host's arrow so that its handle differs from the stock arrow, which
    // is expected when the host gives none.
    HCURSOR hostArrow = LoadCursorA(NULL, IDC_IBEAM);
    HCURSOR stockArrow = LoadCursorA(NULL, IDC_ARROW);
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " zoom " << c.zoom << " wide "
                                          << c.wideDocument << " spot " << c.spot);
        setup.flags = c.flags;
        setup.zoom = c.zoom;
        // The sizes are in 1/9600 inch: 11 inches are 105600 and 2 inches 19200, so the other
        // document is 8.5 x 11 inches.
        setup.docWidth = c.wideDocument ? 105600 : 81600;
        setup.docHeight = c.wideDocument ? 19200 : 105600;
        setup.zoomCursor = c.hostZoomCursor ? zoomCursor : NULL;
        setup.arrowCursor = c.hostArrow ? hostArrow : NULL;
        Recreate();
        RECT a = ImageClient();
        POINT p = {0, 0};
        switch (c.spot) {
        case CENTER: p = {a.right / 2, a.bottom / 2}; break;
        case OUTSIDE_LEFT: p = {-3, 20}; break;
        case RIGHT_EDGE: p = {a.right, 20}; break;
        case RIGHT_STRIP: p = {a.right - 1, 20}; break;
        // The strip is one column wider than the scroll bar. With a client width of 300 and cx of
        // 17 it covers columns 282 to 299, so 282 shows the arrow and 281, the next spot, is
        // already inside. The bottom strip is measured the same way with cy.
        case RIGHT_STRIP_IN: p = {a.right - cx - 1, 20}; break;
        case RIGHT_INSIDE: p = {a.right - cx - 2, 20}; break;
        case BOTTOM_STRIP: p = {20, a.bottom - 1}; break;
        case BOTTOM_INSIDE: p = {20, a.bottom - cy - 2}; break;
        // Scroll bars lie outside the client area, so half a bar width past its edge is the middle
        // of the bar.
        case ON_VERTICAL_BAR: p = {a.right + cx / 2, 20}; break;
        case ON_HORIZONTAL_BAR: p = {20, a.bottom + cy / 2}; break;
        }
        ClearApiCalls();
        EXPECT_EQ(TRUE, SetCursorAt(p.x, p.y));
        std::vector<ApiCall> set = ApiCallsNamed("SetCursor");
        if (c.want == NONE) {
            EXPECT_TRUE(set.empty());
            continue;
        }
        ASSERT_EQ(1u, set.size());
        // For ZOOM the host's value is expected as it is, even NULL; only the arrow has a stock
        // fallback.
        HCURSOR want = c.want == ZOOM ? setup.zoomCursor : c.hostArrow ? hostArrow : stockArrow;
        EXPECT_EQ((UINT_PTR)want, set[0].a);
    }
}
