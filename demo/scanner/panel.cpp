// The scanner panel's controls below the dialog's own: the server's field, the device, resolution
// and mode lists, the buttons, the progress bar and the status line; the commands route to the
// session.
#include "session.h"

#include <commctrl.h>

const int SCAN_RESOLUTIONS[] = {75, 150, 300, 600};
const int SCAN_RESOLUTION_COUNT = sizeof SCAN_RESOLUTIONS / sizeof SCAN_RESOLUTIONS[0];

void SetStatus(const std::string &text)
{
    if (gScanner.attached)
        SetWindowTextA(GetDlgItem(gDemo.dialog, ID_SCAN_STATUS), text.c_str());
    ScannerLog("status: %s", text.c_str());
}

std::string ScannerStatusText()
{
    char text[512] = "";
    if (gScanner.attached)
        GetWindowTextA(GetDlgItem(gDemo.dialog, ID_SCAN_STATUS), text, sizeof text);
    return text;
}

void EnableControls()
{
    // The session's own flags only: while a job runs, the link is the scan thread's.
    bool busy = ScannerBusy();
    bool open = gScanner.open;
    const int idle[] = {ID_SCAN_HOST, ID_SCAN_CONNECT};
    for (int id : idle)
        EnableWindow(GetDlgItem(gDemo.dialog, id), !busy);
    const int ready[] = {ID_SCAN_DEVICE, ID_SCAN_RESOLUTION, ID_SCAN_MODE, ID_SCAN_PREVIEW,
                         ID_SCAN_SCAN};
    for (int id : ready)
        EnableWindow(GetDlgItem(gDemo.dialog, id), !busy && open);
    EnableWindow(GetDlgItem(gDemo.dialog, ID_SCAN_CANCEL), busy);
    // While a scanner is open its bed is the document.
    ShowDocumentChoices(open ? &gScanner.bed : NULL);
}

void FillCombo(int id, const std::vector<std::string> &items, int selected)
{
    HWND combo = GetDlgItem(gDemo.dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string &item : items)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

std::string ComboText(int id)
{
    HWND combo = GetDlgItem(gDemo.dialog, id);
    int i = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char text[256] = "";
    if (i >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < (LRESULT)sizeof text)
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
    return text;
}

int ChosenResolution()
{
    int i = (int)SendDlgItemMessageA(gDemo.dialog, ID_SCAN_RESOLUTION, CB_GETCURSEL, 0, 0);
    return i >= 0 && i < SCAN_RESOLUTION_COUNT ? SCAN_RESOLUTIONS[i] : 150;
}

// While the device does not know the image's length the bar runs a marquee, a block moving
// along it without a position.
static void ShowMarquee(HWND bar, bool on)
{
    LONG style = GetWindowLongA(bar, GWL_STYLE);
    if (((style & PBS_MARQUEE) != 0) == on)
        return;
    SetWindowLongA(bar, GWL_STYLE, on ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    SendMessageA(bar, PBM_SETMARQUEE, on, 0);
}

void ShowScanProgress(size_t bytes, size_t total)
{
    HWND bar = GetDlgItem(gDemo.dialog, ID_SCAN_PROGRESS);
    ShowMarquee(bar, total == 0);
    if (total > 0)
        SendMessageA(bar, PBM_SETPOS, (WPARAM)(1000.0 * (double)bytes / (double)total), 0);
}

void EndScanProgress(bool ok)
{
    HWND bar = GetDlgItem(gDemo.dialog, ID_SCAN_PROGRESS);
    ShowMarquee(bar, false);
    SendMessageA(bar, PBM_SETPOS, ok ? 1000 : 0, 0);
}

void OnScannerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SCANNER_PROGRESS: OnJobProgress((size_t)wParam, (size_t)lParam); break;
    case WM_SCANNER_DONE: OnJobDone((ScanJob *)lParam); break;
    }
}

bool OnScannerCommand(int id, int code)
{
    switch (id) {
    case ID_SCAN_CONNECT: {
        char text[256] = "";
        GetDlgItemTextA(gDemo.dialog, ID_SCAN_HOST, text, sizeof text);
        ScannerConnect(text);
        return true;
    }
    case ID_SCAN_DEVICE: {
        int i = (int)SendDlgItemMessageA(gDemo.dialog, id, CB_GETCURSEL, 0, 0);
        if (code == CBN_SELCHANGE && i >= 0 && i < (int)gScanner.devices.size() && !ScannerBusy())
            OpenDevice(i);
        EnableControls();
        return true;
    }
    case ID_SCAN_PREVIEW: StartJob(SCAN_JOB_PREVIEW); return true;
    case ID_SCAN_SCAN: StartJob(SCAN_JOB_SCAN); return true;
    case ID_SCAN_CANCEL: CancelJob(); return true;
    case ID_SCAN_HOST:
    case ID_SCAN_RESOLUTION:
    case ID_SCAN_MODE:
    case ID_SCAN_PROGRESS:
    case ID_SCAN_STATUS: return true;
    default: return false;
    }
}

// ---- the panel

static const int PANEL_CONTROLS[] = {ID_SCAN_LABEL,  ID_SCAN_HOST,       ID_SCAN_CONNECT,
                                     ID_SCAN_DEVICE, ID_SCAN_RESOLUTION, ID_SCAN_DPI_LABEL,
                                     ID_SCAN_MODE,   ID_SCAN_PREVIEW,    ID_SCAN_SCAN,
                                     ID_SCAN_CANCEL, ID_SCAN_PROGRESS,   ID_SCAN_STATUS};

// The panel's controls lie in the dialog's template below its own, hidden: attaching shows
// them and grows the dialog down to the panel's bottom.
void AttachScannerPanel()
{
    GrowDialogTo(gDemo.dialog, SCAN_PANEL_BOTTOM);
    gScanner.attached = true;
    SetDlgItemTextA(gDemo.dialog, ID_SCAN_HOST, gScanner.host.c_str());
    std::vector<std::string> resolutions;
    for (int i = 0; i < SCAN_RESOLUTION_COUNT; i++)
        resolutions.push_back(std::to_string(SCAN_RESOLUTIONS[i]));
    FillCombo(ID_SCAN_RESOLUTION, resolutions, 1);
    SendDlgItemMessageA(gDemo.dialog, ID_SCAN_PROGRESS, PBM_SETRANGE32, 0, 1000);
    for (int id : PANEL_CONTROLS)
        ShowWindow(GetDlgItem(gDemo.dialog, id), SW_SHOW);
    EnableControls();
    if (!gScanner.host.empty())
        ScannerConnect(gScanner.host);
}
