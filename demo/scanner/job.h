// A scan job: what the scan thread is given (the settings, the link handed over, the device's
// options), what it alone touches while it runs, and what it hands back in WM_SCANNER_DONE.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "model.h"

// Posted by the scan thread to its window: progress (wParam bytes so far, lParam the bytes
// expected or 0 when the device does not know) and the end of the job (lParam the ScanJob).
enum { WM_SCANNER_PROGRESS = WM_APP + 18, WM_SCANNER_DONE = WM_APP + 19 };

enum ScanJobKind { SCAN_JOB_PREVIEW, SCAN_JOB_SCAN };

struct ScanSettings {
    ScanJobKind kind;
    int resolution;
    std::string mode; // empty: the device's
    long frame[4];    // the scan area in document units: left, top, right, bottom
};

struct ScanJob {
    ScanSettings settings;
    HWND notify;
    // Handed over for the job: the thread owns them until WM_SCANNER_DONE.
    SaneLink *link;
    int handle;
    std::vector<SaneOption> options;
    ScanGeometry geometry;
    volatile LONG cancel; // set by the window's thread, read by the scan thread
    // The result.
    bool ok;
    SaneFailure failure;
    int status; // the device's, apart from the client's own failures
    std::string error;
    SaneImage image;
    int areaWords[4]; // the scan area the device took, in its geometry options' words
};

// Runs the job on a thread of its own; false when no thread could be made (the job is then not
// started and stays the caller's).
bool StartScanJob(ScanJob *job, HANDLE *thread);
void CancelScanJob(ScanJob *job);
