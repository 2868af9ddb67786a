// The demo's scanner path: a panel under the dialog that connects to a scanner through the SANE
// network protocol, previews the whole bed into the component and scans the frame to a PNG, with
// progress, cancel and the device's status in words; and the scripted run that checks it.
#pragma once

#include <string>

#include "app/demo.h"
#include "job.h"

const int SANE_DEFAULT_PORT = 6566;
extern const int SCAN_RESOLUTIONS[];
extern const int SCAN_RESOLUTION_COUNT;

// The scanner the command line named (HOST[:PORT]), or empty; set before the dialog opens.
void SetScannerHost(const std::string &host);
// Grows the dialog by the scanner panel and connects when a host was named.
void AttachScannerPanel();
void DetachScannerPanel();
bool ScannerPanelAttached();
// Routes the panel's commands and the scan thread's messages; false when the id is not the panel's.
bool OnScannerCommand(int id, int code);
void OnScannerMessage(UINT message, WPARAM wParam, LPARAM lParam);
// The preview at width x height made from the last preview scan, or null when there is none
// for the current document (the dialog then draws its own test page).
ImageHandle *ScannerPreviewImage(int width, int height);

// ---- for the scripted run
struct ScanOutcome {
    bool done; // the job has ended (ok or failed)
    bool ok;
    SaneFailure failure;
    int status; // the device's
    std::string error;
    std::string savedPath; // the PNG of a scan
    int width, height, resolution;
    int askedWidth;   // a preview's image width asked for
    size_t bytes;     // received so far, as the last progress message said
    double areaMm[4]; // the scan area set on the device: tl-x, tl-y, br-x, br-y
};
bool ScannerConnect(const std::string &hostPort);
// HOST or HOST:PORT, the port SANE's own when not given; false when neither.
bool SplitHostPort(const std::string &hostPort, std::string *host, int *port);
bool ScannerBusy();
const ScanOutcome &LastScanOutcome();
std::string ScannerStatusText();
// Sets a device option by name from text (a string option's value, or a number); false with
// the status line saying why.
bool ScannerSetOption(const char *name, const char *value);
// The bed in document units, and the device's geometry quantisation in inches (0 when none).
SIZE ScannerBedSize();
double ScannerQuantInches();
void SetScanFolder(const std::string &folder);
void SetScannerLog(FILE *log);
void ScannerLog(const char *format, ...);

int RunScanScript(const std::string &hostPort, const std::string &outDir);
