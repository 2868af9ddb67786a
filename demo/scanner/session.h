// What the scanner panel and the scanner's session share: the one state record of the session
// (the link while no job has it, the device, its options and bed, the job under way) and the calls
// between the panel's controls and the session.
#pragma once

#include "scanner.h"

struct Scanner {
    bool attached;
    std::string host; // as the command line or the field named it
    SaneLink *link;   // null while a scan job has it
    bool open;        // a device is open on the link
    int handle;
    std::vector<SaneDevice> devices;
    std::vector<SaneOption> options;
    ScanGeometry geometry;
    SIZE bed; // in document units
    Picture lastPreview;
    bool havePreview;
    HANDLE thread;
    ScanJob *job; // the job under way; the scan thread's until WM_SCANNER_DONE
    ScanOutcome outcome;
    std::string folder; // where scans are saved
    int scanNumber;
    FILE *log;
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
// The progress bar during a job; a marquee while the device does not know the length.
void ShowScanProgress(size_t bytes, size_t expected);

// ---- the session (scanner.cpp)
bool OpenDevice(int index);
void StartJob(ScanJobKind kind);
void CancelJob();
void OnJobDone(ScanJob *job);
void OnJobProgress(size_t bytes, size_t expected);
