// The scripted tour: drives the dialog as a user would (clicks on the dialog's controls, mouse
// messages to the component's image window, scroll requests), saves a PNG screenshot after every
// step and logs every notification with its frame. With --check it reads the screenshots and the
// log back and verifies what they show.
#include "tour/tour.h"

Tour gTour;

static std::string StepFile(int index)
{
    char name[80];
    snprintf(name, sizeof name, "%02d-%s.png", index + 1, gTour.steps[index].name.c_str());
    return name;
}

static void BeginStep(const char *name, const char *what)
{
    Step s;
    s.name = name;
    s.what = what;
    gTour.steps.push_back(s);
    LogStep((int)gTour.steps.size(), s);
}

Step &CurrentStep() { return gTour.steps.back(); }

void Want(const Expected &e) { CurrentStep().expected.push_back(e); }

// The screenshot after a step: the ants made visible with one tick, the dialog captured and
// saved; with --check, read back from the file and looked at.
bool FinishStep(bool outline)
{
    Settle();
    SendMessageA(gDemo.imageWnd, WM_TIMER, ANTS_TIMER_ID, 0);
    int index = (int)gTour.steps.size() - 1;
    std::string path = gTour.outDir + "\\" + StepFile(index);
    Picture shot;
    std::string error;
    if (!CaptureClient(gDemo.dialog, &shot) || !SavePng(shot, path, &error)) {
        fprintf(stderr, "kelvo_demo: cannot save %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    printf("%02d %-16s %s\n", index + 1, gTour.steps[index].name.c_str(),
           gTour.steps[index].what.c_str());
    fflush(stdout);
    if (!gTour.check)
        return true;
    Picture back;
    bool read = LoadPng(path, &back, &error);
    Expect(read && back.width == shot.width && back.height == shot.height && back.bgr == shot.bgr,
           "%s: %s reads back as the %d x %d dialog it captured%s%s",
           gTour.steps[index].name.c_str(), StepFile(index).c_str(), shot.width, shot.height,
           read ? "" : ": ", error.c_str());
    if (!read)
        return true;
    CheckScreenshot(gTour.steps[index], back, outline);
    return true;
}

// The steps in turn; a step for the test pages only is left out on a user's bitmap.
static bool RunSteps()
{
    for (int i = 0; i < TOUR_STEP_COUNT; i++) {
        const TourStep &step = TOUR_STEPS[i];
        bool onBitmap = gDemo.page == PAGE_BITMAP;
        if (onBitmap && step.testPagesOnly)
            continue;
        BeginStep(step.name, onBitmap && step.whatOnBitmap ? step.whatOnBitmap : step.what);
        if (!step.run())
            return false;
    }
    return true;
}

static bool MakeFolder(const std::string &path)
{
    // Creates every missing folder along the path.
    for (size_t i = 1; i <= path.size(); i++)
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (part.size() == 2 && part[1] == ':')
                continue;
            CreateDirectoryA(part.c_str(), NULL);
        }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int RunTour(const std::string &outDir, bool check)
{
    gTour.outDir = outDir;
    gTour.check = check;
    if (!MakeFolder(outDir)) {
        fprintf(stderr, "kelvo_demo: cannot create the folder %s\n", outDir.c_str());
        return EXIT_TOUR_FAILED;
    }
    std::string logPath = outDir + "\\" + LOG_NAME;
    if (!OpenLog(logPath)) {
        fprintf(stderr, "kelvo_demo: cannot write %s\n", logPath.c_str());
        return EXIT_TOUR_FAILED;
    }
    if (!OpenDemoDialog(true)) {
        fprintf(stderr, "kelvo_demo: the component's Create failed\n");
        return EXIT_TOUR_FAILED;
    }
    Settle();
    printf("Kelvo Preview demo tour, screenshots and log in %s\n", outDir.c_str());
    bool completed = RunSteps();
    CloseLog();
    if (completed && check) {
        CheckLog();
        printf("checks: %d passed, %d failed\n", ChecksPassed(), ChecksFailed());
    }
    CloseDemoDialog();
    Settle();
    if (!completed)
        return EXIT_TOUR_FAILED;
    printf("log: %s\n", logPath.c_str());
    return ChecksFailed() ? EXIT_CHECKS_FAILED : EXIT_DEMO_OK;
}
