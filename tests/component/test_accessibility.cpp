// UI Automation as an assistive program meets the component: names and control types through
// Wine's automation client; the frame's place, its words and the transform through the
// providers the windows hand out (Wine 8's client reads neither a provider's bounding rectangle
// nor its patterns); the events of each change; and providers held past Destroy.
#include "automation_client.h"
#include "fixture.h"

namespace
{

// Loaded once, while the program's globals are initialised, and shared by every test here. SetUp
// asserts two of its functions, so a client that could not load stops each test before its body
// runs.
UiaClient gClient = LoadUiaClient();

// Takes ownership of the string: it is copied, then freed, so the caller must not touch it again.
// A null BSTR gives an empty string, and SysFreeString accepts null too.
std::wstring Text(BSTR text)
{
    std::wstring s = text ? text : L"";
    SysFreeString(text);
    return s;
}

// A UiaRect holds a corner and a size in doubles, a RECT two corners with right and bottom
// exclusive. The sum is taken before the cast: left 10.5 and width 20.5 give right 31, where
// casting each first would give 30.
RECT ToRect(const UiaRect &r)
{
    RECT out = {(LONG)r.left, (LONG)r.top, (LONG)(r.left + r.width), (LONG)(r.top + r.height)};
    return out;
}

// RECT has no comparison operator, so the tests compare rectangles as text; a failure then prints
// all four sides of both at once.
std::string Show(const RECT &r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

class AccessibilityTest : public PreviewTest
{
  protected:
    // The record of UI Automation calls is cleared last, so whatever the set-up itself caused is
    // not counted against the test.
    void SetUp() override
    {
        PreviewTest::SetUp();
        CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(gClient.NodeFromHandle && gClient.GetPropertyValue);
        UiaCalls().clear();
    }
    // Undoes SetUp in reverse: the client's nodes go first, while COM is still initialised in this
    // thread, and COM itself goes last.
    void TearDown() override
    {
        for (UiaNode n : nodes)
            gClient.NodeRelease(n);
        nodes.clear();
        PreviewTest::TearDown();
        CoUninitialize();
    }

    // The node is remembered for TearDown, so a test must not release it. A failed call is
    // recorded as a failure but does not stop the test, which then goes on with whatever the call
    // left in n.
    UiaNode NodeOf(HWND window)
    {
        UiaNode n = NULL;
        EXPECT_EQ(gClient.NodeFromHandle(window, &n), S_OK);
        nodes.push_back(n);
        return n;
    }
    // For an element that is reached through a provider and not through a window handle, as the
    // frame is.
    UiaNode NodeOf(IRawElementProviderSimple *provider)
    {
        UiaNode n = NULL;
        EXPECT_EQ(gClient.NodeFromProvider(provider, &n), S_OK);
        nodes.push_back(n);
        return n;
    }
    std::wstring String(UiaNode n, PROPERTYID id)
    {
        VARIANT v;
        VariantInit(&v);
        gClient.GetPropertyValue(n, id, &v);
        return v.vt == VT_BSTR ? Text(v.bstrVal) : (VariantClear(&v), L"<none>");
    }
    // -1 stands for a missing value or one of another type; no control type has that number.
    LONG Int(UiaNode n, PROPERTYID id)
    {
        VARIANT v;
        VariantInit(&v);
        gClient.GetPropertyValue(n, id, &v);
        return v.vt == VT_I4 ? v.lVal : -1;
    }

    // Asks the image window again on every call. The tests compare the results by address, so they
    // count on an element keeping the same provider object for as long as the component exists.
    IRawElementProviderSimple *FrameProvider()
    {
        return FrameElementOf(AskForProvider(ImageWnd()));
    }
    IRawElementProviderFragment *FrameFragment() { return FragmentOf(FrameProvider()); }
    TransformProvider *Transform() { return TransformPatternOf(FrameProvider()); }

    std::wstring ValueText(IRawElementProviderSimple *p)
    {
        BSTR text = NULL;
        ValueProvider *value = ValuePatternOf(p);
        if (!value || value->get_Value(&text) != S_OK)
            return L"<none>";
        return Text(text);
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. Without a frame provider the result is the zero rectangle, next
    // to the recorded failure.
    RECT Bounds()
    {
        UiaRect r = {};
        IRawElementProviderFragment *frame = FrameFragment();
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_EQ(frame->get_BoundingRectangle(&r), S_OK);
        }
        return ToRect(r);
    }

    // The frame's visible part on the screen, from what the host can read: the frame in pixels
    // of the magnified image, the scroll positions, the client area and the image's size.
    RECT ExpectedBounds()
    {
        // Works out independently what the provider should answer. With a scroll of 40, a frame
        // from 100 to 300 in the magnified image lies at 60 to 260 in the window; a client area
        // 200 wide cuts that to 60 to 200.
        RECT frame = FrameRect();
        SIZE image = ImageSize();
        int sx = ScrollPos(SB_HORZ), sy = ScrollPos(SB_VERT);
        RECT shown = {-sx, -sy, image.cx - sx, image.cy - sy};
        RECT client = ImageClient();
        OffsetRect(&frame, -sx, -sy);
        RECT visible, part;
        // An image smaller than its window ends before the client area does, so the visible region
        // is what both share. If they share nothing, visible becomes empty and the next
        // intersection fails as well.
        IntersectRect(&visible, &client, &shown);
        // Returned before the mapping to the screen: mapping would shift the zero rectangle to the
        // window's position, and it would no longer equal the zero bounds of a frame that is out
        // of view.
        if (!IntersectRect(&part, &frame, &visible))
            return RECT{0, 0, 0, 0};
        // A RECT is laid out as two POINTs, so both corners are converted in one call; NULL as the
        // target means screen coordinates.
        MapWindowPoints(ImageWnd(), NULL, (POINT *)&part, 2);
        return part;
    }

    // One way of changing the frame, or its place or words, for each cause the host or the user
    // has.
    enum Cause {
        BY_SET_FRAME,
        BY_SCROLL,
        BY_ZOOM_CLICK,
        BY_DRAG,
        BY_DOUBLE_CLICK,
        BY_SET_DOCUMENT,
        BY_TRANSFORM,
        BY_UNIT,
        BY_KEY
    };
    // Needs a created component. Several cases replace the whole flag word and so switch off
    // whatever was set before, which is why each cause should get a Create of its own.
    void ChangeFrame(Cause cause)
    {
        // Document units, 9600 to the inch: the frame starts 2 inches from the left and the top,
        // and the new document is 10 by 8 inches.
        RECT frame = {19200, 19200, 40000, 30000};
        SIZE size = {96000, 76800};
        switch (cause) {
        case BY_SET_FRAME: T()->SetFrame(&frame); break;
        case BY_SCROLL: ScrollTo(SB_VERT, 40); break;
        // The zoom tool replaces the frame-edit flag, so the press and release act as a click on
        // the image and not as an edit of the frame.
        case BY_ZOOM_CLICK:
            T()->SetFlags(PF_ZOOM_TOOL);
            Mouse(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
            Mouse(WM_LBUTTONUP, 10, 10, 0);
            break;
        case BY_DRAG: Drag(80, 80, 100, 90); break;
        case BY_DOUBLE_CLICK: Mouse(WM_LBUTTONDBLCLK, 80, 80, MK_LBUTTON); break;
        case BY_SET_DOCUMENT: T()->SetDocument(&size, NULL); break;
        case BY_TRANSFORM: Transform()->Resize(50, 50); break;
        // The frame itself stays where it is; only the words of its value change, from the unit in
        // use to centimetres.
        case BY_UNIT: T()->SetFlags(PF_FRAME_EDIT | PF_UNIT_CM); break;
        // The key message goes straight to the window, so the case does not depend on which window
        // has the focus; the keyboard flag has to be set first for the key to count.
        case BY_KEY:
            T()->SetFlags(PF_FRAME_EDIT | PF_KEYBOARD);
            SendMessageA(ImageWnd(), WM_KEYDOWN, VK_RIGHT, 1);
            break;
        }
    }

    // Filled by both NodeOf overloads; TearDown releases the entries and empties the list.
    std::vector<UiaNode> nodes;
};

// A frame-style static keeps no text under Wine: the image placeholder becomes a text static
// in the same place.
void NamePlaceholder(HWND dialog, const char *text)
{
    // Has to run before Create. The replacement keeps the ID and the rectangle, so GetDlgItem
    // finds it like the first one, and a second call replaces the static made by the call before.
    DestroyWindow(GetDlgItem(dialog, IMAGE_ID));
    const RECT &r = IMAGE_PLACEHOLDER;
    CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                    r.bottom - r.top, dialog, (HMENU)(INT_PTR)IMAGE_ID, GetModuleHandleA(NULL),
                    NULL);
}

TEST_F(AccessibilityTest, WindowIsANamedPaneWithHelpOnlyForTheKeyboard)
{
    // An empty placeholder text must give the built-in name, any other text is taken as the name,
    // and only the keyboard flag brings a help text.
    struct Case {
        const char *placeholderText;
        DWORD flags;
        const wchar_t *name;
        bool help;
    } cases[] = {
        {"", PF_FRAME_EDIT, L"Scan preview", false},
        {"Glass of the flatbed", PF_FRAME_EDIT, L"Glass of the flatbed", false},
        {"", PF_FRAME_EDIT | PF_KEYBOARD, L"Scan preview", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.placeholderText);
        NamePlaceholder(dialog, c.placeholderText);
        setup.flags = c.flags;
        ASSERT_TRUE(Create());
        UiaNode window = NodeOf(ImageWnd());
        EXPECT_EQ(String(window, NAME), c.name);
        EXPECT_EQ(Int(window, CONTROL_TYPE), PANE);
        EXPECT_EQ(String(window, LOCALIZED_TYPE), L"scan preview");
        std::wstring help = String(window, HELP_TEXT);
        if (c.help)
            EXPECT_NE(help.find(L"Arrow keys"), std::wstring::npos) << help.size();
        else
            EXPECT_EQ(help, L"<none>");
        // Each pass ends with its own Destroy so that the next Create starts afresh with the new
        // text and flags.
        Destroy();
    }
}

TEST_F(AccessibilityTest, FrameIsTheWindowsOneChildAndRulersArePanes)
{
    ASSERT_TRUE(Create());
    IRawElementProviderSimple *frame = FrameProvider();
    ASSERT_NE(frame, nullptr);
    UiaNode node = NodeOf(frame);
    EXPECT_EQ(Int(node, CONTROL_TYPE), CUSTOM);
    EXPECT_EQ(String(node, LOCALIZED_TYPE), L"scan area");
    void *pattern = NULL;
    // A pattern must be the same object whether it is reached by QueryInterface on the element or
    // through the pattern helpers.
    EXPECT_EQ(frame->QueryInterface(VALUE_PROVIDER_IID, &pattern), S_OK);
    EXPECT_EQ(pattern, (void *)ValuePatternOf(frame));
    EXPECT_EQ(frame->QueryInterface(TRANSFORM_PROVIDER_IID, &pattern), S_OK);
    EXPECT_EQ(pattern, (void *)Transform());
    IRawElementProviderSimple *window = AskForProvider(ImageWnd());
    // The value and the transform belong to the frame alone; a window provider that offered them
    // too would show a client two editable elements.
    EXPECT_EQ(window->QueryInterface(VALUE_PROVIDER_IID, &pattern), E_NOINTERFACE);
    EXPECT_EQ(window->QueryInterface(TRANSFORM_PROVIDER_IID, &pattern), E_NOINTERFACE);
    EXPECT_EQ(ValuePatternOf(window), nullptr);

    IRawElementProviderFragment *fragment = FrameFragment(), *parent = NULL, *sibling = NULL;
    ASSERT_EQ(fragment->Navigate(NavigateDirection_Parent, &parent), S_OK);
    IRawElementProviderSimple *parentSimple = NULL;
    ASSERT_NE(parent, nullptr);
    // The parent comes back as a fragment interface. Two interface pointers of one object may
    // differ in address, so the comparison is made on the same interface type that AskForProvider
    // returns.
    parent->QueryInterface(IID_IRawElementProviderSimple, (void **)&parentSimple);
    EXPECT_EQ(parentSimple, AskForProvider(ImageWnd()));
    EXPECT_EQ(fragment->Navigate(NavigateDirection_NextSibling, &sibling), S_OK);
    EXPECT_EQ(sibling, nullptr);

    struct Ruler {
        HWND window;
        const wchar_t *name;
    } rulers[] = {{RulerXWnd(), L"Horizontal ruler"}, {RulerYWnd(), L"Vertical ruler"}};
    for (const Ruler &r : rulers) {
        UiaNode ruler = NodeOf(r.window);
        EXPECT_EQ(String(ruler, NAME), r.name);
        EXPECT_EQ(Int(ruler, CONTROL_TYPE), PANE);
    }
}

TEST_F(AccessibilityTest, BoundsAreTheFramesVisiblePartAtEveryZoomAndScroll)
{
    // From 1 to 6.5 inches across and from 2 to 9 inches down: large enough that a magnified view
    // cuts the frame off on different sides as it scrolls.
    SetRect(&setup.frame, 9600, 19200, 62400, 86400);
    for (WORD zoom : {1, 2, 3, 8}) {
        setup.zoom = zoom;
        ASSERT_TRUE(Create());
        for (int at : {0, 1, 2}) { // the start, the middle and the end of each bar's range
            // Multiplied before it is divided: a maximum of 101 gives 0, 50 and 101, whereas at /
            // 2 on its own would turn the middle position into 0. A bar without a range stays at 0
            // in all three passes.
            ScrollTo(SB_HORZ, ScrollMax(SB_HORZ) * at / 2);
            ScrollTo(SB_VERT, ScrollMax(SB_VERT) * at / 2);
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", scrolled " + std::to_string(at) +
                         "/2");
            RECT expected = ExpectedBounds();
            EXPECT_EQ(Show(Bounds()), Show(expected));
        }
        Destroy();
    }
}

TEST_F(AccessibilityTest, HiddenFrameHasNoBounds)
{
    setup.flags |= PF_HIDE_FRAME;
    ASSERT_TRUE(Create());
    EXPECT_EQ(Show(Bounds()), Show(RECT{0, 0, 0, 0}));
    // SetFlags replaces the flags as a whole, so leaving out the hide bit shows the frame again.
    T()->SetFlags(PF_FRAME_EDIT);
    RECT shown = ExpectedBounds();
    // Guards the comparison after it: if the expected rectangle were empty, a frame still hidden
    // would pass.
    EXPECT_FALSE(IsRectEmpty(&shown));
    EXPECT_EQ(Show(Bounds()), Show(shown));
}

TEST_F(AccessibilityTest, ValueReadsTheFrameInTheRulersUnit)
{
    // At 9600 units to the inch and 1200 dpi one pixel is 8 units, so left 100 is 12.5 and reads
    // 13, while top 50 is 6.25 and reads 6. A height of 4848 units is 0.505 inch and reads 0.51.
    struct Case {
        DWORD unit;
        DWORD unitDpi;
        RECT frame;
        const wchar_t *text;
    } cases[] = {
        {PF_UNIT_INCH,
         300,
         {9600, 19200, 38400, 57600},
         L"left 1.00 in, top 2.00 in, width 3.00 in, height 4.00 in"},
        {PF_UNIT_CM,
         300,
         {9600, 19200, 38400, 57600},
         L"left 2.54 cm, top 5.08 cm, width 7.62 cm, height 10.16 cm"},
        {PF_UNIT_PIXEL,
         300,
         {9600, 19200, 38400, 57600},
         L"left 300 px, top 600 px, width 900 px, height 1200 px"},
        {PF_UNIT_PIXEL,
         1200,
         {100, 50, 9700, 9650},
         L"left 13 px, top 6 px, width 1200 px, height 1200 px"},
        // 0.0104 in, 0.0264 cm: the last digit rounds half up.
        {PF_UNIT_INCH,
         300,
         {100, 0, 4900, 4848},
         L"left 0.01 in, top 0.00 in, width 0.50 in, "
         L"height 0.51 in"},
        {PF_UNIT_CM,
         300,
         {100, 0, 4900, 4848},
         L"left 0.03 cm, top 0.00 cm, width 1.27 cm, "
         L"height 1.28 cm"},
    };
    for (const Case &c : cases) {
        setup.flags = PF_FRAME_EDIT | c.unit;
        setup.unitDpi = c.unitDpi;
        setup.frame = c.frame;
        ASSERT_TRUE(Create());
        IRawElementProviderSimple *frame = FrameProvider();
        EXPECT_EQ(ValueText(frame), c.text);
        // Starts as the opposite of the expected answer, so the check passes only if the call
        // really writes its result.
        BOOL readOnly = FALSE;
        ASSERT_NE(ValuePatternOf(frame), nullptr);
        EXPECT_EQ(ValuePatternOf(frame)->get_IsReadOnly(&readOnly), S_OK);
        EXPECT_TRUE(readOnly);
        // A well-formed text is refused just the same: the value can be read by a client but not
        // set.
        EXPECT_EQ(ValuePatternOf(frame)->SetValue(L"left 0.00 in"), INVALID_OPERATION);
        Destroy();
    }
}

// The unit and the part of the document in view along each ruler.
TEST_F(AccessibilityTest, RulersReadTheirUnitAndTheVisibleRange)
{
    // With the fixture's own settings the whole page, 8.5 by 11 inches, is in view, so both ranges
    // run from end to end.
    ASSERT_TRUE(Create());
    EXPECT_EQ(ValueText(AskForProvider(RulerXWnd())), L"inches, 0.00 in to 8.50 in");
    EXPECT_EQ(ValueText(AskForProvider(RulerYWnd())), L"inches, 0.00 in to 11.00 in");
    Destroy();

    setup.flags = PF_FRAME_EDIT | PF_UNIT_CM;
    setup.zoom = 4;
    ASSERT_TRUE(Create());
    ScrollTo(SB_VERT, ScrollMax(SB_VERT));
    // Scrolled to the end, the view ends at the page's bottom edge.
    std::wstring vertical = ValueText(AskForProvider(RulerYWnd()));
    // Only the unit and the end are compared, since where the view starts depends on the size of
    // the window. 27.94 cm is the page height of 11 inches times 2.54.
    EXPECT_EQ(vertical.substr(0, 13), L"centimetres, ");
    EXPECT_NE(vertical.find(L" to 27.94 cm"), std::wstring::npos) << vertical.size();
    EXPECT_EQ(ValueText(AskForProvider(RulerXWnd())).substr(0, 24), L"centimetres, 0.00 cm to ");

    // Changed without a new Create: the rulers must put their words together from the current
    // settings each time they are asked.
    T()->SetFlags(PF_FRAME_EDIT | PF_UNIT_PIXEL);
    T()->SetUnitDpi(100);
    EXPECT_EQ(ValueText(AskForProvider(RulerXWnd())).substr(0, 32),
              L"scan pixels at 100 dpi, 0 px to ");
}

TEST_F(AccessibilityTest, MoveAndResizeCommitAsTheUsersOwnAction)
{
    ASSERT_TRUE(Create());
    TransformProvider *transform = Transform();
    ASSERT_NE(transform, nullptr);
    // Each answer starts out opposite to what is expected, so a call that writes nothing is
    // noticed.
    BOOL canMove = FALSE, canResize = FALSE, canRotate = TRUE;
    EXPECT_EQ(transform->get_CanMove(&canMove), S_OK);
    EXPECT_EQ(transform->get_CanResize(&canResize), S_OK);
    EXPECT_EQ(transform->get_CanRotate(&canRotate), S_OK);
    EXPECT_TRUE(canMove);
    EXPECT_TRUE(canResize);
    EXPECT_FALSE(canRotate);

    RECT before = Bounds();
    RECT docBefore = setup.frame;
    Notifications().clear();
    // The transform takes screen pixels, the same coordinates as the bounds, while the
    // notification carries document units.
    EXPECT_EQ(transform->Move(before.left + 20, before.top + 10), S_OK);
    ASSERT_EQ(Notifications().size(), 1u);
    // Copied, because the list is cleared before the next step and a reference into it would not
    // survive.
    const Notification moved = Notifications()[0];
    EXPECT_EQ(moved.code, PN_FRAME_MOVED);
    // Compared in document units, where a move that rounded each edge on its own would show up as
    // a changed size.
    EXPECT_EQ(moved.frame.right - moved.frame.left, docBefore.right - docBefore.left);
    EXPECT_EQ(moved.frame.bottom - moved.frame.top, docBefore.bottom - docBefore.top);
    RECT after = Bounds();
    EXPECT_EQ(after.left, before.left + 20);
    EXPECT_EQ(after.top, before.top + 10);
    EXPECT_EQ(Show(after), Show(ExpectedBounds()));

    Notifications().clear();
    EXPECT_EQ(transform->Resize(60, 40), S_OK);
    ASSERT_EQ(Notifications().size(), 1u);
    const Notification resized = Notifications()[0];
    // A resize is announced with another code than a move, and the top left corner must stay
    // exactly where the move put it.
    EXPECT_EQ(resized.code, PN_FRAME_SET);
    EXPECT_EQ(resized.frame.left, moved.frame.left);
    EXPECT_EQ(resized.frame.top, moved.frame.top);
    RECT sized = Bounds();
    EXPECT_EQ(Show(sized), Show(RECT{after.left, after.top, after.left + 60, after.top + 40}));

    // The rules of a committed frame: a move past the document's corner stops at its border
    // with the size kept; a resize below the minimum grows to it.
    Notifications().clear();
    // Far beyond any screen: the frame is pushed back until its right and bottom edges lie on the
    // document's, and is not cut off there.
    EXPECT_EQ(transform->Move(100000, 100000), S_OK);
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_EQ(Notifications()[0].frame.right, setup.docWidth);
    EXPECT_EQ(Notifications()[0].frame.bottom, setup.docHeight);
    EXPECT_EQ(Notifications()[0].frame.right - Notifications()[0].frame.left,
              resized.frame.right - resized.frame.left);
    Notifications().clear();
    EXPECT_EQ(transform->Resize(1, 1), S_OK);
    ASSERT_EQ(Notifications().size(), 1u);
    // The default minimum, 1.27 cm, is 4800 document units.
    EXPECT_EQ(Notifications()[0].frame.right - Notifications()[0].frame.left, 4800);
    EXPECT_EQ(Notifications()[0].frame.bottom - Notifications()[0].frame.top, 4800);
    EXPECT_EQ(transform->Rotate(90), INVALID_OPERATION);
}

TEST_F(AccessibilityTest, TransformRefusedWhereTheMouseCouldNotEdit)
{
    struct Case {
        const char *what;
        DWORD flags;
        bool disable;
    } cases[] = {
        {"zoom tool", PF_ZOOM_TOOL, false},
        {"frozen", PF_FRAME_EDIT | PF_FROZEN, false},
        {"input locked", PF_FRAME_EDIT | PF_INPUT_LOCKED, false},
        {"disabled by flag", PF_FRAME_EDIT | PF_DISABLED, false},
        {"disabled by Enable", PF_FRAME_EDIT, true},
        {"hidden", PF_FRAME_EDIT | PF_HIDE_FRAME, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Create());
        // Applied after Create, so the refusal has to follow the current state and not the one the
        // component started with.
        T()->SetFlags(c.flags);
        if (c.disable)
            T()->Enable(FALSE);
        TransformProvider *transform = Transform();
        ASSERT_NE(transform, nullptr);
        BOOL canMove = TRUE, canResize = TRUE;
        EXPECT_EQ(transform->get_CanMove(&canMove), S_OK);
        EXPECT_EQ(transform->get_CanResize(&canResize), S_OK);
        EXPECT_FALSE(canMove);
        EXPECT_FALSE(canResize);
        RECT frame;
        // Read after the flags and the disabling have taken effect, so any difference later on can
        // only come from the two refused calls.
        T()->GetFrameRect(&frame);
        Notifications().clear();
        EXPECT_EQ(transform->Move(300, 300), INVALID_OPERATION);
        EXPECT_EQ(transform->Resize(80, 80), INVALID_OPERATION);
        // A refusal must be silent as well: the host hears nothing, and the frame compared below
        // is unchanged.
        EXPECT_TRUE(Notifications().empty());
        RECT still;
        T()->GetFrameRect(&still);
        EXPECT_EQ(Show(still), Show(frame));
        Destroy();
    }
}

// Every cause of a changed frame raises the two property events with the new bounds and
// words, and the window event for the system's accessibility hooks.
TEST_F(AccessibilityTest, FrameChangesRaiseTheirEvents)
{
    struct Case {
        const char *what;
        Cause cause;
    } cases[] = {
        {"SetFrame", BY_SET_FRAME},
        {"scroll", BY_SCROLL},
        {"zoom click", BY_ZOOM_CLICK},
        {"drag", BY_DRAG},
        {"double click", BY_DOUBLE_CLICK},
        {"SetDocument", BY_SET_DOCUMENT},
        {"transform", BY_TRANSFORM},
        {"unit", BY_UNIT},
        {"arrow key", BY_KEY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Magnified, so that the vertical bar has a range for the scroll case to move in.
        setup.zoom = 2;
        ASSERT_TRUE(Create());
        // Must come before the change: until a provider has been asked for, the component raises
        // no automation events at all. The records are cleared after it, so that only the change
        // itself is counted.
        IRawElementProviderSimple *frame = FrameProvider();
        ASSERT_NE(frame, nullptr);
        UiaCalls().clear();
        ClearApiCalls();
        ChangeFrame(c.cause);
        std::vector<UiaCall> events = UiaCallsNamed("UiaRaiseAutomationPropertyChangedEvent");
        const UiaCall *bounds = NULL, *value = NULL;
        // A cause may raise the same property more than once, as the zoom click does by setting
        // flags first. The last event of each kind is kept, since that is the one that has to
        // match the final state.
        for (const UiaCall &e : events) {
            EXPECT_EQ(e.provider, frame);
            if (e.id == BOUNDING_RECTANGLE)
                bounds = &e;
            if (e.id == VALUE_VALUE)
                value = &e;
        }
        ASSERT_NE(bounds, nullptr);
        ASSERT_NE(value, nullptr);
        RECT expected = ExpectedBounds();
        // The rectangle travels as four doubles, left, top, width and height, and not as two
        // corners.
        ASSERT_EQ(bounds->numbers.size(), 4u);
        EXPECT_EQ(Show(ToRect(UiaRect{bounds->numbers[0], bounds->numbers[1], bounds->numbers[2],
                                      bounds->numbers[3]})),
                  Show(expected));
        EXPECT_EQ(value->text, ValueText(frame));
        bool located = false;
        // The system's hook event names the object by a negative ID, hence the signed cast before
        // the comparison.
        for (const ApiCall &call : ApiCallsNamed("NotifyWinEvent"))
            located |= call.a == EVENT_OBJECT_LOCATIONCHANGE && call.window == ImageWnd() &&
                       (LONG)call.b == OBJID_CLIENT;
        EXPECT_TRUE(located);
        Destroy();
    }
}

// Enable, which sets and clears PF_DISABLED through the same path as SetFlags, raises none of
// the frame's events; SetFlags raises them for the same bit, as for every change of the flags.
TEST_F(AccessibilityTest, EnableRaisesNoFrameEventsAndSetFlagsDoes)
{
    ASSERT_TRUE(Create());
    // Asked for first, since otherwise the silence expected below would prove nothing.
    ASSERT_NE(FrameProvider(), nullptr);
    // Reads the record anew on each call, so it tells only what has happened since the latest
    // ClearApiCalls.
    auto located = [this] {
        for (const ApiCall &call : ApiCallsNamed("NotifyWinEvent"))
            if (call.a == EVENT_OBJECT_LOCATIONCHANGE && call.window == ImageWnd())
                return true;
        return false;
    };
    // FALSE comes first, so the second pass really clears the bit that the first one set.
    for (BOOL enable : {FALSE, TRUE}) {
        SCOPED_TRACE(enable ? "Enable(TRUE)" : "Enable(FALSE)");
        UiaCalls().clear();
        ClearApiCalls();
        T()->Enable(enable);
        EXPECT_TRUE(UiaCallsNamed("UiaRaiseAutomationPropertyChangedEvent").empty());
        EXPECT_FALSE(located());
    }
    UiaCalls().clear();
    ClearApiCalls();
    T()->SetFlags(setup.flags | PF_DISABLED);
    // Exactly two: one for the bounding rectangle and one for the value.
    EXPECT_EQ(UiaCallsNamed("UiaRaiseAutomationPropertyChangedEvent").size(), 2u);
    EXPECT_TRUE(located());
}

// A point on the frame's visible part finds the frame; elsewhere the window itself (null).
TEST_F(AccessibilityTest, PointsFindTheFrameWhereItShows)
{
    ASSERT_TRUE(Create());
    IRawElementProviderSimple *window = AskForProvider(ImageWnd());
    IRawElementProviderFragmentRoot *root = NULL;
    ASSERT_EQ(window->QueryInterface(IID_IRawElementProviderFragmentRoot, (void **)&root), S_OK);
    RECT frame = Bounds();
    IRawElementProviderFragment *found = NULL;
    // Right and bottom are exclusive: the pixel at right - 1, bottom - 1 still belongs to the
    // frame, the one at right no longer does.
    struct Point {
        LONG x, y;
        bool onFrame;
    } points[] = {{frame.left, frame.top, true},
                  {frame.right - 1, frame.bottom - 1, true},
                  {frame.right, frame.top, false},
                  {frame.left - 1, frame.bottom - 1, false}};
    for (const Point &p : points) {
        // A miss is not an error: the call succeeds and hands back null.
        EXPECT_EQ(root->ElementProviderFromPoint((double)p.x, (double)p.y, &found), S_OK);
        EXPECT_EQ(found, p.onFrame ? FrameFragment() : nullptr) << p.x << ", " << p.y;
    }
}

// The element takes the focus for the keys only where the keys work.
TEST_F(AccessibilityTest, FocusFollowsTheKeyboardFlag)
{
    for (DWORD flags : {(DWORD)PF_FRAME_EDIT, (DWORD)(PF_FRAME_EDIT | PF_KEYBOARD)}) {
        setup.flags = flags;
        ASSERT_TRUE(Create());
        // Moves the focus away from the image window first, so that finding it there afterwards
        // can only be the provider's doing.
        SetFocus(dialog);
        UiaNode window = NodeOf(ImageWnd());
        VARIANT v;
        VariantInit(&v);
        gClient.GetPropertyValue(window, IS_KEYBOARD_FOCUSABLE, &v);
        EXPECT_EQ(v.vt, VT_BOOL);
        // A true VARIANT_BOOL is -1 and not 1, so the value is tested against VARIANT_FALSE.
        EXPECT_EQ(v.boolVal != VARIANT_FALSE, (flags & PF_KEYBOARD) != 0);
        // Succeeds in both cases; without the keyboard flag the request simply leaves the focus
        // where it was.
        EXPECT_EQ(FrameFragment()->SetFocus(), S_OK);
        EXPECT_EQ(GetFocus() == ImageWnd(), (flags & PF_KEYBOARD) != 0);
        Destroy();
    }
}

// Until an assistive program asks for a provider, nothing of UI Automation is called.
TEST_F(AccessibilityTest, NoAutomationEventsBeforeAProviderIsAskedFor)
{
    ASSERT_TRUE(Create());
    RECT f = {19200, 19200, 40000, 30000};
    // A changed frame and a newly focused window both raise events once a provider has been handed
    // out, as other tests here show; before that, neither may.
    T()->SetFrame(&f);
    SetFocus(ImageWnd());
    EXPECT_TRUE(UiaCalls().empty());
}

TEST_F(AccessibilityTest, FocusRaisesTheFocusEvent)
{
    ASSERT_TRUE(Create());
    IRawElementProviderSimple *window = AskForProvider(ImageWnd());
    // Windows sends no focus message to a window that already has the focus, so it is parked on
    // another control before the record is cleared.
    SetFocus(GetDlgItem(dialog, RULER_X_ID));
    UiaCalls().clear();
    SetFocus(ImageWnd());
    std::vector<UiaCall> events = UiaCallsNamed("UiaRaiseAutomationEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, FOCUS_CHANGED);
    EXPECT_EQ(events[0].provider, window);
}

// OBJID_CLIENT requests go to UI Automation too, which bridges them to MSAA clients.
TEST_F(AccessibilityTest, ClientObjectRequestsGoThroughUiAutomation)
{
    ASSERT_TRUE(Create());
    SendMessageA(ImageWnd(), WM_GETOBJECT, 0, (LPARAM)OBJID_CLIENT);
    std::vector<UiaCall> answers = UiaCallsNamed("UiaReturnRawElementProvider");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, OBJID_CLIENT);
    EXPECT_EQ(answers[0].window, ImageWnd());
    UiaCalls().clear();
    // The request for the window object is the counterpart: it must not reach UI Automation, so
    // the system's own answer for the window's border and title remains.
    SendMessageA(ImageWnd(), WM_GETOBJECT, 0, (LPARAM)OBJID_WINDOW);
    EXPECT_TRUE(UiaCalls().empty());
}

// Held providers, their patterns and a client's node, after Destroy and after the host closed
// its dialog first: each call fails with UIA_E_ELEMENTNOTAVAILABLE, and reads no freed state.
TEST_F(AccessibilityTest, HeldElementsFailCleanlyOnceTheWindowsGo)
{
    // The order matters: the second pass destroys the dialog, after which no further Create could
    // be placed in it.
    for (bool dialogFirst : {false, true}) {
        SCOPED_TRACE(dialogFirst ? "dialog closed first" : "Destroy");
        ASSERT_TRUE(Create());
        IRawElementProviderSimple *window = AskForProvider(ImageWnd());
        IRawElementProviderSimple *ruler = AskForProvider(RulerXWnd());
        IRawElementProviderSimple *frame = FrameProvider();
        IRawElementProviderFragment *fragment = FrameFragment();
        ValueProvider *value = ValuePatternOf(frame);
        TransformProvider *transform = Transform();
        ASSERT_TRUE(window && ruler && frame && fragment && value && transform);
        UiaNode node = NodeOf(ImageWnd());
        ASSERT_EQ(String(node, NAME), L"Scan preview");
        UiaCalls().clear();
        if (dialogFirst) {
            DestroyWindow(dialog);
            // Cleared so that no later step uses the handle of a window that is gone.
            dialog = NULL;
        } else {
            Destroy();
            // The test itself obtained three providers, the image window's, one ruler's and the
            // frame's; Destroy has to disconnect four, not just those the client holds.
            EXPECT_EQ(UiaCallsNamed("UiaDisconnectProvider").size(), 4u);
        }

        VARIANT v;
        VariantInit(&v);
        IUnknown *pattern = NULL;
        IRawElementProviderSimple *host = NULL;
        for (IRawElementProviderSimple *p : {window, ruler, frame}) {
            EXPECT_EQ(p->GetPropertyValue(NAME, &v), ELEMENT_NOT_AVAILABLE);
            // A failing call must still leave its output defined: here an empty variant, further
            // down a null pointer, a null string and FALSE.
            EXPECT_EQ(v.vt, VT_EMPTY);
            EXPECT_EQ(p->GetPatternProvider(VALUE_PATTERN, &pattern), ELEMENT_NOT_AVAILABLE);
            EXPECT_EQ(p->get_HostRawElementProvider(&host), ELEMENT_NOT_AVAILABLE);
        }
        UiaRect r;
        EXPECT_EQ(fragment->get_BoundingRectangle(&r), ELEMENT_NOT_AVAILABLE);
        IRawElementProviderFragment *next = NULL;
        EXPECT_EQ(fragment->Navigate(NavigateDirection_Parent, &next), ELEMENT_NOT_AVAILABLE);
        EXPECT_EQ(next, nullptr);
        BSTR text = NULL;
        EXPECT_EQ(value->get_Value(&text), ELEMENT_NOT_AVAILABLE);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(transform->Move(10, 10), ELEMENT_NOT_AVAILABLE);
        BOOL can = TRUE;
        EXPECT_EQ(transform->get_CanMove(&can), ELEMENT_NOT_AVAILABLE);
        EXPECT_FALSE(can);
        // The client's node outlives the window as well and must then read as having no name, not
        // return the old one.
        EXPECT_EQ(String(node, NAME), L"<none>");
        // The windows went with the dialog, but the component still has to be told to end.
        if (dialogFirst)
            Destroy();
    }
}

} // namespace
