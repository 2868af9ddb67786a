// What the scanner panel and the scanner's session share: the one state record of the link, the
// device and the scan job, and the calls between the panel's controls and the session.
#pragma once

#include "scanner.h"

enum JobKind { JOB_PREVIEW, JOB_SCAN };

// What the scan thread is given and gives back.
struct ScanJob {
    JobKind kind;
    int resolution;
    std::string mode;
    RECT frame; // the scan area, in document units
    bool ok;
    SaneImage image;
    std::string error;
    int status;
    int areaWords[4]; // the scan area the device took, in its geometry option's words
};

struct Scanner {
    bool attached;
    std::string host; // as the command line or the field named it
    SaneLink link;
    bool linkReady;
    bool open;
    int handle;
    std::vector<SaneDevice> devices;
    std::vector<SaneOption> options;
    int geometry[4]; // option indices of tl-x, tl-y, br-x, br-y, or -1
    SIZE bed;        // in document units
    Picture lastPreview;
    bool havePreview;
    HANDLE thread;
    volatile LONG cancel;
    ScanJob job;
    ScanOutcome outcome;
    int panelTop;
    std::string folder; // where scans are saved
    int scanNumber;
    FILE *log;
    std::string stopFolder;
    int port;
};
extern Scanner gScanner;

// ---- the panel's controls (panel.cpp)
void SetStatus(const std::string &text);
void EnableControls();
// The progress bar at a job's end: full when it succeeded, empty when not.
void EndScanProgress(bool ok);
void FillCombo(int id, const std::vector<std::string> &items, int selected);
std::string ComboText(int id);
int ChosenResolution();

// ---- the session (scanner.cpp)
bool OpenDevice(int index);
void StartJob(JobKind kind);
void CancelJob();
void OnJobDone();
