// What the parts of the scripted tour share: the steps and the notifications each must cause,
// the host's geometry of the view, the screenshot checks and the log of notifications.
#pragma once

#include "app/demo.h"

static const char LOG_NAME[] = "tour.log";

// A notification a step must cause: one, or a run of one or more (the moves of a drag).
struct Expected {
    int code;
    bool run;
    bool hasFrame;
    RECT frame;    // document units; checked for the last of a run
    int tolerance; // document units each edge may differ
    SIZE image;    // for PN_ZOOM_CHANGED: the image size the new zoom gives (0 x 0: not checked)
};

// A step as it was taken: its words and the notifications it must cause, matched against the
// log once the tour is over.
struct Step {
    std::string name;
    std::string what;
    std::vector<Expected> expected;
};

// A step of the tour as the table lists it. run drives the dialog, says what it expects, takes
// the screenshot through FinishStep and checks what it must; false when the tour cannot go on.
// On a user's bitmap a step may say what it does in other words, or be left out.
struct TourStep {
    const char *name;
    const char *what;
    bool (*run)();
    const char *whatOnBitmap; // null: the same words
    bool testPagesOnly;
};

struct Tour {
    std::string outDir;
    bool check;
    std::vector<Step> steps; // the steps taken so far, the current one last
};
extern Tour gTour;

// ---- the steps (steps.cpp)
extern const TourStep TOUR_STEPS[];
extern const int TOUR_STEP_COUNT;

// ---- taking a step (tour.cpp)
// The current step says a notification it must cause.
void Want(const Expected &e);
Step &CurrentStep();
// The screenshot after a step, with --check looked at, the outline too when outline is set;
// false when it cannot be saved.
bool FinishStep(bool outline);

// ---- geometry as the host works it out (geometry.cpp)
int ScrollMax(int bar);
int ClientWidth();
int ClientHeight();
// The frame in the image window's client coordinates.
RECT ClientFrame();
// The notification a client rectangle of a drag gives, in document units, with its tolerance.
Expected FrameFromClient(int code, bool run, const RECT &r);
// The zoom change to a zoom and the image size it gives.
Expected ZoomTo(int zoom);
// A client point of the page, from inches on the page.
POINT PagePoint(double xInches, double yInches);

// ---- what a screenshot must show (checks.cpp)
void CheckScreenshot(const Step &step, const Picture &pic, bool outline);
void StatusMentions(const char *text);
void CheckNothingClipped();

// ---- the log (log.cpp)
// Opens the log and writes its header; false when it cannot be written.
bool OpenLog(const std::string &path);
void LogStep(int number, const Step &step);
void CloseLog();
// Reads the log back and matches every step's notifications to what it expected.
void CheckLog();
