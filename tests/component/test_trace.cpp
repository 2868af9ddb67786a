// The trace switch as a host developer uses it: KELVO_PREVIEW_TRACE=1 makes the component say
// through OutputDebugStringA what the host called, what it was told and why an input was
// refused or changed; unset (or any other value) it says nothing. The lines are read as a
// debugger reads them: OutputDebugStringA raises DBG_PRINTEXCEPTION_C, which a vectored
// exception handler sees first.
#include <string>
#include <vector>

#include "fixture.h"

namespace
{

// Records the component's debug output while a test calls it, then compares the record with the
// exact lines expected. A vectored handler, in place from SetUp to TearDown, appends each line
// with the component's prefix to the shared gLines, which the tests clear just before the calls
// they examine. ReloadWith comes first in every test, because the environment variable has to be
// settled before the library is loaded. Lines are checked in call order where the sequence matters
// and searched for where only one line counts. A second group of globals lets an image service
// callback call back into the component during Create.
const char TRACE_VARIABLE[] = "KELVO_PREVIEW_TRACE";
const char PREFIX[] = "kelvo_preview: ";

std::vector<std::string> gLines;

// Only listens: every path returns EXCEPTION_CONTINUE_SEARCH, so the exception goes on to the
// handler inside OutputDebugStringA and the call ends as usual. Claiming the exception here would
// change how the component's own call finishes.
LONG CALLBACK CaptureDebugString(EXCEPTION_POINTERS *pointers)
{
    const EXCEPTION_RECORD *record = pointers->ExceptionRecord;
    // The exception carries two parameters, the length and then the address of the ANSI text, so
    // the second may be read only when both are there.
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::string text((const char *)record->ExceptionInformation[1]);
    // sizeof counts the terminating null, so 16 - 1 compares the 15 visible characters. Text from
    // other code in the process, or text shorter than the prefix, compares unequal and is left
    // out.
    if (text.compare(0, sizeof PREFIX - 1, PREFIX) == 0)
        gLines.push_back(text);
    return EXCEPTION_CONTINUE_SEARCH;
}

bool StartsWith(const std::string &text, const std::string &start)
{
    // compare clamps the count to the text's length, so a text shorter than start is simply
    // unequal and nothing is read past its end.
    return text.compare(0, start.size(), start) == 0;
}

// Builds the full expected text, line end included, so an equality check also proves that the
// component ends each line with exactly one newline.
std::string Line(const std::string &text) { return PREFIX + text + "\n"; }

std::string Dump(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &line : lines)
        all += line;
    return all;
}

// A Create or Destroy from the image service while Create paints the image window.
bool gInCreate = false;
// Chooses the nested call: true for Create with gReentrySetup, false for Destroy.
bool gReenterWithCreate = false;
bool gReentered = false;
HostSetup gReentrySetup;

// Stands in for ExtractRegion. It makes one nested call while gInCreate is set, then passes the
// request on to the recording service, so that the outer paint still gets its region.
ImageHandle *KELVO_CALL ReenteringExtract(ImageHandle *source, const RECT *region, DWORD a, DWORD b,
                                          DWORD c)
{
    if (gInCreate && !gReentered) {
        // Set before the nested call, so that an extraction caused by that call cannot nest again.
        // The test also reads it afterwards as proof that the callback ran.
        gReentered = true;
        if (gReenterWithCreate)
            gKelvo.table->Create(&gReentrySetup);
        else
            gKelvo.table->Destroy(0);
    }
    return RecordingImageService()->ExtractRegion(source, region, a, b, c);
}

class TraceTest : public PreviewTest
{
  protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // The nonzero first argument puts this handler ahead of the vectored handlers already
        // registered.
        handler = AddVectoredExceptionHandler(1, CaptureDebugString);
        gLines.clear();
    }
    void TearDown() override
    {
        PreviewTest::TearDown();
        RemoveVectoredExceptionHandler(handler);
        // The variable belongs to the whole process, so it is deleted here; otherwise a later test
        // would load the library with tracing on.
        SetEnvironmentVariableA(TRACE_VARIABLE, NULL);
    }

    // The library loaded afresh with the variable so (null: unset), as a host process starts.
    void ReloadWith(const char *value)
    {
        SetEnvironmentVariableA(TRACE_VARIABLE, value);
        // The recorder is installed on a particular module, so it is taken off before that module
        // is unloaded and put on the new one after loading.
        RemoveApiRecorder();
        UnloadKelvo(&gKelvo);
        gKelvo = LoadKelvo();
        ASSERT_NE(gKelvo.table, nullptr);
        InstallApiRecorder(gKelvo.module);
        // Drops whatever was said during the reload, so that index 0 is the first line of the
        // test's own calls.
        gLines.clear();
    }

    // A session that passes through every kind of line: each entry, a frame pulled back into
    // the document, a preview whose block and header disagree, a region the service refuses,
    // a drag's notifications and a refused CheckVersion.
    void ScriptedSession()
    {
        // The order of calls here is the order in which
        // SessionSaysEveryCallNotificationAndCorrection consumes the lines; a call added, removed
        // or moved changes its expectations too.
        ASSERT_TRUE(Create());
        // The right edge is 90000 - 81600 = 8400 past the document, so the frame moves left by
        // 8400 to 61600..81600 and keeps its width of 20000.
        RECT beyond = {70000, 0, 90000, 20000};
        T()->SetFrame(&beyond);
        SIZE size = ImageSize();
        preview = MakeSolidImage24(size.cx, size.cy, RGB(0, 200, 0));
        // Only the block's height is raised; the bitmap header keeps the real one. The one change
        // causes two lines: block against header, and block against the size the view needs.
        preview->dib->height = size.cy + 1;
        T()->SetImages(preview, NULL);
        SetServiceMode(SERVICE_RETURN_NULL);
        RECT part = {10, 10, 20, 20};
        InvalidateRect(ImageWnd(), &part, FALSE);
        // UpdateWindow paints at once instead of waiting for the message loop, so the paint line
        // falls here, while the service still returns null.
        UpdateWindow(ImageWnd());
        SetServiceMode(SERVICE_EXTRACT);
        SIZE a4 = {79370, 112252};
        T()->SetDocument(&a4, NULL);
        Drag(5, 5, 60, 70);
        T()->SetMinFrameSize(0.5, 1.0);
        T()->SetFlags(PF_FRAME_EDIT | PF_UNIT_CM);
        T()->SetUnitDpi(600);
        T()->Enable(FALSE);
        T()->Enable(TRUE);
        T()->Show(SW_HIDE);
        T()->Reserved();
        RECT frame;
        T()->GetFrameRect(&frame);
        InterfaceVersion newer = {0, 9, 1, 1};
        T()->CheckVersion(&newer);
        // The component was handed the preview, so it is destroyed before the image is freed.
        Destroy();
        FreeImage(preview);
        preview = NULL;
    }

    PVOID handler = NULL;

  public:
    // For the cases' routines.
    using PreviewTest::Create;
    using PreviewTest::ImageSize;
    using PreviewTest::ImageWnd;
    using PreviewTest::setup;
    using PreviewTest::T;
    // Belongs to the test, not to the component. It is freed after Destroy and set back to NULL,
    // so that the next round does not free the same image again.
    ImageHandle *preview = NULL;
};

TEST_F(TraceTest, SessionSaysEveryCallNotificationAndCorrection)
{
    ReloadWith("1");
    ScriptedSession();
    SIZE size = {0, 0};
    ASSERT_GE(gLines.size(), 4u) << Dump(gLines);
    EXPECT_EQ(gLines[0], Line("CheckVersion(0.9.1.0) = 1"));
    EXPECT_TRUE(StartsWith(gLines[1], PREFIX + std::string("Create(dialog "))) << gLines[1];
    // The Create line also holds values that differ from run to run, such as the dialog's handle,
    // so its fixed parts are looked for one by one.
    for (const char *part :
         {"flags 0x1,", "placeholders 1001 1002 1003", "zoom 1 of 8", "document 81600 x 105600",
          "frame (9600, 9600, 48000, 48000)", "unitDpi 300)"})
        EXPECT_NE(gLines[1].find(part), std::string::npos) << part << " in " << gLines[1];
    EXPECT_EQ(gLines[2], Line("SetFrame(70000, 0, 90000, 20000)"));
    EXPECT_EQ(gLines[3], Line("frame (70000, 0, 90000, 20000) passes the document's 81600 x "
                              "105600: pulled back to (61600, 0, 81600, 20000)"));
    // Takes the view's size from the trace itself; the expected SetImages lines below are built
    // from it rather than from fixed numbers.
    ASSERT_EQ(
        sscanf(gLines[4].c_str(), "kelvo_preview: GetImageSize() = %ld x %ld", &size.cx, &size.cy),
        2)
        << gLines[4];
    // The image is freed by now; its line is compared by its start.
    std::vector<std::string> rest(gLines.begin() + 5, gLines.end());
    ASSERT_FALSE(rest.empty());
    EXPECT_TRUE(StartsWith(rest[0], PREFIX + std::string("SetImages(preview "))) << rest[0];
    rest.erase(rest.begin());
    char text[256];
    // The header's height is negative because the bitmap is stored top row first. A view 600 high
    // would give 601 for the block and -600 for the header.
    snprintf(text, sizeof text,
             "SetImages: the preview's DibImage says %ld x %ld but its header %ld x %ld: regions "
             "follow the one, drawing the other",
             size.cx, size.cy + 1, size.cx, -size.cy);
    std::vector<std::string> want = {
        Line(text),
        Line("SetImages: the preview is " + std::to_string(size.cx) + " x " +
             std::to_string(size.cy + 1) + ", the view needs " + std::to_string(size.cx) + " x " +
             std::to_string(size.cy)),
        Line("SetImages: no overlay and PF_HIDE_FRAME clear: nothing is repainted, a new preview "
             "shows at the next repaint"),
        Line("paint: preview region (10, 10, 20, 20) not drawn: ExtractRegion returned null"),
        Line("SetDocument(79370 x 112252, whole document)"),
        Line("notify PN_FRAME_SET (0, 0, 79370, 112252)"),
    };
    ASSERT_GE(rest.size(), want.size()) << Dump(rest);
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(rest[i], want[i]) << i;
    rest.erase(rest.begin(), rest.begin() + want.size());

    // The drag: a band reported at each move, the frame set at the release.
    ASSERT_GE(rest.size(), 2u) << Dump(rest);
    const std::string sizing = PREFIX + std::string("notify PN_FRAME_SIZING (");
    EXPECT_TRUE(StartsWith(rest[0], sizing)) << rest[0];
    size_t release = 1;
    while (release < rest.size() && StartsWith(rest[release], sizing))
        release++;
    ASSERT_LT(release, rest.size());
    EXPECT_TRUE(StartsWith(rest[release], PREFIX + std::string("notify PN_FRAME_SET (")))
        << rest[release];
    rest.erase(rest.begin(), rest.begin() + release + 1);

    // An exact count, so an extra line fails too: nine calls with one line each, from
    // SetMinFrameSize to Destroy, and two for the refused CheckVersion.
    ASSERT_EQ(rest.size(), 11u) << Dump(rest);
    EXPECT_EQ(rest[0], Line("SetMinFrameSize(0.5, 1)"));
    EXPECT_EQ(rest[1], Line("SetFlags(0x101)"));
    EXPECT_EQ(rest[2], Line("SetUnitDpi(600)"));
    EXPECT_EQ(rest[3], Line("Enable(0)"));
    EXPECT_EQ(rest[4], Line("Enable(1)"));
    EXPECT_EQ(rest[5], Line("Show(0)"));
    EXPECT_EQ(rest[6], Line("Reserved()"));
    // The frame is whatever the drag left, so only the start of the line is fixed.
    EXPECT_TRUE(StartsWith(rest[7], PREFIX + std::string("GetFrameRect() = ("))) << rest[7];
    EXPECT_EQ(rest[8], Line("CheckVersion(0.9.1.1) = 0"));
    EXPECT_EQ(rest[9], Line("CheckVersion refused: this DLL takes interface version 0.9.1.0 only"));
    EXPECT_EQ(rest[10], Line("Destroy(0)"));
}

TEST_F(TraceTest, NothingWithoutTheSwitch)
{
    // Unset, empty, off, or anything but the one value.
    for (const char *value : {(const char *)NULL, "", "0", "yes", "11", "1 "}) {
        ReloadWith(value);
        ScriptedSession();
        EXPECT_TRUE(gLines.empty()) << (value ? value : "(unset)") << ":\n" << Dump(gLines);
    }
}

TEST_F(TraceTest, SwitchIsReadAgainAtCreate)
{
    ReloadWith(NULL);
    // Set after the library was loaded without it, so only a fresh read at Create can turn the
    // trace on.
    SetEnvironmentVariableA(TRACE_VARIABLE, "1");
    ASSERT_TRUE(Create());
    // CheckVersion came before the Create that read the switch.
    ASSERT_FALSE(gLines.empty());
    EXPECT_TRUE(StartsWith(gLines[0], PREFIX + std::string("Create("))) << Dump(gLines);
    SetEnvironmentVariableA(TRACE_VARIABLE, NULL);
    Destroy();
    EXPECT_EQ(gLines.back(), Line("Destroy(0)"));
    // The switch holds until the next Create reads it: its CheckVersion is the last line.
    gLines.clear();
    ASSERT_TRUE(Create());
    Destroy();
    // Compares the whole list: one line more from the second Create or Destroy would fail.
    EXPECT_EQ(gLines, std::vector<std::string>{Line("CheckVersion(0.9.1.0) = 1")});
}

// Each input the component takes otherwise than given, or cannot use, and what it says of it.
TEST_F(TraceTest, InputsItCorrectsOrCannotUse)
{
    ReloadWith("1");
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas capture nothing and reach the fixture through
        // their argument. Each returns its text without prefix or newline, which the loop adds.
        std::string (*act)(TraceTest *test); // the line it must cause
    } cases[] = {
        {"zoom 0",
         [](TraceTest *t) {
             t->setup.zoom = 0;
             EXPECT_TRUE(t->Create());
             return std::string("Create: zoom 0 is taken as 1");
         }},
        {"an empty document",
         [](TraceTest *t) {
             t->setup.docHeight = 0;
             EXPECT_TRUE(t->Create());
             return std::string(
                 "Create: the document extent 81600 x 0 is not above 0: nothing is shown");
         }},
        {"a frame past the document at Create",
         [](TraceTest *t) {
             // The bottom is 110000 - 105600 = 4400 too low, so both edges move up by 4400, to
             // 95600 and 105600.
             SetRect(&t->setup.frame, 0, 100000, 9600, 110000);
             EXPECT_TRUE(t->Create());
             return std::string("frame (0, 100000, 9600, 110000) passes the document's 81600 x "
                                "105600: pulled back to (0, 95600, 9600, 105600)");
         }},
        {"SetDocument of no extent",
         [](TraceTest *t) {
             EXPECT_TRUE(t->Create());
             // One side at or below 0 is enough; the other is an ordinary extent.
             SIZE none = {-5, 9600};
             t->T()->SetDocument(&none, NULL);
             return std::string(
                 "SetDocument: the document extent -5 x 9600 is not above 0: nothing is shown");
         }},
        {"an image handle without a block",
         [](TraceTest *t) {
             EXPECT_TRUE(t->Create());
             // Static because the handle has to outlast this lambda: the component is destroyed
             // only later, in the loop.
             static ImageHandle empty = {NULL, 0};
             t->T()->SetImages(NULL, &empty);
             return std::string(
                 "SetImages: the overlay handle has no DibImage: it shows as no image");
         }},
        {"an overlay of another size than the frame",
         [](TraceTest *t) {
             EXPECT_TRUE(t->Create());
             RECT frame;
             t->T()->GetFrameRect(&frame);
             t->preview = MakeSolidImage24(3, 4, RGB(1, 2, 3));
             t->T()->SetImages(NULL, t->preview);
             return "SetImages: the overlay is 3 x 4, the view needs " +
                    std::to_string(frame.right - frame.left) + " x " +
                    std::to_string(frame.bottom - frame.top);
         }},
        {"no image service",
         [](TraceTest *t) {
             t->setup.imageService = NULL;
             EXPECT_TRUE(t->Create());
             SIZE size = t->ImageSize();
             // Made exactly the size the view asks for, so the missing service is the only thing
             // wrong with this case.
             t->preview = MakeSolidImage24(size.cx, size.cy, RGB(0, 0, 0));
             t->T()->SetImages(t->preview, NULL);
             RECT part = {0, 0, 5, 6};
             InvalidateRect(t->ImageWnd(), &part, FALSE);
             UpdateWindow(t->ImageWnd());
             return std::string(
                 "paint: preview region (0, 0, 5, 6) not drawn: the host gave no image service");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from fresh defaults, so that what one case changed in the setup does not reach
        // the next.
        setup = DefaultSetup(dialog);
        gLines.clear();
        std::string want = Line(c.act(this));
        Destroy();
        FreeImage(preview);
        preview = NULL;
        // The wanted line may stand anywhere, since the calls around it, such as Create and
        // Destroy, write lines of their own.
        bool found = false;
        for (const std::string &line : gLines)
            found = found || line == want;
        EXPECT_TRUE(found) << want << "among\n" << Dump(gLines);
    }
}

// A Create or Destroy that the host calls from inside Create is refused, and said to be.
TEST_F(TraceTest, CallsFromInsideCreateAreSaidToBeRefused)
{
    ReloadWith("1");
    ImageHandle *image = MakeSolidImage24(464, 600, RGB(10, 200, 30));
    // A copy, so that replacing ExtractRegion leaves the shared recording service as it was.
    ImageService service = *RecordingImageService();
    service.ExtractRegion = ReenteringExtract;
    for (bool withCreate : {true, false}) {
        SCOPED_TRACE(withCreate ? "Create" : "Destroy");
        setup = DefaultSetup(dialog);
        setup.imageService = &service;
        setup.previewImage = image;
        setup.zoom = 2; // the window shows part of the preview, which the service cuts out
        // The nested Create gets the same setup with which the outer one succeeds, so its refusal
        // can come only from being nested.
        gReentrySetup = setup;
        gReenterWithCreate = withCreate;
        gReentered = false;
        RepaintImageWindowAtEachCreation(dialog, &gInCreate);
        gLines.clear();
        // Raised only around Create, so that extractions from later repaints make no nested call.
        gInCreate = true;
        EXPECT_TRUE(Create());
        gInCreate = false;
        // Tells a callback that never ran apart from a refusal that was not reported.
        ASSERT_TRUE(gReentered) << "the service was not called during Create";
        std::string refusal = Line(std::string(withCreate ? "Create" : "Destroy") +
                                   " refused: called from inside Create, from the host's callback");
        bool found = false;
        for (const std::string &line : gLines)
            found = found || line == refusal;
        EXPECT_TRUE(found) << Dump(gLines);
        Destroy();
    }
    FreeImage(image);
}

// A Create that fails says why: the placeholder the dialog lacks, or a dialog that is no window.
TEST_F(TraceTest, RefusedCreateSaysWhy)
{
    struct Case {
        int missingId;
        const char *line;
    } cases[] = {
        {IMAGE_ID, "Create refused: the dialog has no placeholder with id 1003 (the image window)"},
        {RULER_X_ID,
         "Create refused: the dialog has no placeholder with id 1001 (the horizontal ruler)"},
        {RULER_Y_ID,
         "Create refused: the dialog has no placeholder with id 1002 (the vertical ruler)"},
    };
    ReloadWith("1");
    for (const Case &c : cases) {
        Placeholder p[3] = {{RULER_X_ID, RULER_X_PLACEHOLDER},
                            {RULER_Y_ID, RULER_Y_PLACEHOLDER},
                            {IMAGE_ID, IMAGE_PLACEHOLDER}};
        for (Placeholder &placeholder : p)
            if (placeholder.id == c.missingId)
                placeholder.id += 100;
        HWND lacking = CreateHostDialogIn(dialog, 0, 0, 500, 400, p, 3);
        setup.dialog = lacking;
        gLines.clear();
        EXPECT_FALSE(Create());
        Destroy();
        ASSERT_GE(gLines.size(), 2u) << Dump(gLines);
        // Destroy, called even after a failed Create, writes the last line, so the refusal is the
        // last but one.
        EXPECT_EQ(gLines[gLines.size() - 2], Line(c.line)) << Dump(gLines);
        DestroyWindow(lacking);
    }
    setup.dialog = (HWND)(INT_PTR)0x1234;
    gLines.clear();
    EXPECT_FALSE(Create());
    Destroy();
    ASSERT_GE(gLines.size(), 2u) << Dump(gLines);
    // The middle of this line is not compared, only its start and its end, newline included.
    const std::string &refused = gLines[gLines.size() - 2];
    EXPECT_TRUE(StartsWith(refused, PREFIX + std::string("Create refused: the dialog ")));
    EXPECT_NE(refused.find(" is not a window\n"), std::string::npos) << refused;
}

} // namespace
