// The scanner panel's controls below the dialog's own: the server's field, the device, resolution
// and mode lists, the buttons, the progress bar and the status line; the commands route to the
// session.
#include "session.h"

#include <commctrl.h>

const int SCAN_RESOLUTIONS[] = {75, 150, 300, 600};
const int SCAN_RESOLUTION_COUNT = sizeof SCAN_RESOLUTIONS / sizeof SCAN_RESOLUTIONS[0];

static const int PANEL_HEIGHT = 64;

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

// The bar runs from 0 to 1000; a device that does not know the length moves it along a third of
// what came.
void ShowProgress(size_t bytes, size_t expected)
{
    HWND bar = GetDlgItem(gDemo.dialog, ID_SCAN_PROGRESS);
    SendMessageA(bar, PBM_SETRANGE32, 0, 1000);
    double total = expected > 0 ? (double)expected : 3.0 * (double)bytes + 1;
    SendMessageA(bar, PBM_SETPOS, (WPARAM)(1000.0 * (double)bytes / total), 0);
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

// The panel's rows lie below the dialog's own controls; an edit box has a sunken edge.
static HWND AddPanelControl(const char *className, const char *text, DWORD style, int x, int y,
                            int w, int h, int id)
{
    return AddDialogControl(className[0] == 'E' ? WS_EX_CLIENTEDGE : 0, className, text, style,
                            gScanner.panelTop, x, y, w, h, id);
}

void AttachScannerPanel()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    RECT client, window;
    GetClientRect(gDemo.dialog, &client);
    GetWindowRect(gDemo.dialog, &window);
    gScanner.panelTop = client.bottom;
    SetWindowPos(gDemo.dialog, NULL, 0, 0, window.right - window.left,
                 window.bottom - window.top + Scaled(PANEL_HEIGHT), SWP_NOMOVE | SWP_NOZORDER);
    gScanner.attached = true;
    const DWORD tab = WS_TABSTOP, list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    AddPanelControl("STATIC", "Scanner:", SS_LEFT, 8, 8, 58, 16, -1);
    AddPanelControl("EDIT", gScanner.host.c_str(), ES_AUTOHSCROLL | tab, 70, 4, 210, 22,
                    ID_SCAN_HOST);
    AddPanelControl("BUTTON", "Connect", push, 286, 3, 64, 24, ID_SCAN_CONNECT);
    AddPanelControl("COMBOBOX", "", list, 356, 4, 196, 200, ID_SCAN_DEVICE);
    HWND res = AddPanelControl("COMBOBOX", "", list, 568, 4, 58, 200, ID_SCAN_RESOLUTION);
    AddPanelControl("STATIC", "dpi", SS_LEFT, 630, 8, 20, 16, -1);
    AddPanelControl("COMBOBOX", "", list, 656, 4, 136, 200, ID_SCAN_MODE);
    for (int i = 0; i < SCAN_RESOLUTION_COUNT; i++)
        SendMessageA(res, CB_ADDSTRING, 0, (LPARAM)std::to_string(SCAN_RESOLUTIONS[i]).c_str());
    SendMessageA(res, CB_SETCURSEL, 1, 0);
    AddPanelControl("BUTTON", "Preview", push, 8, 32, 72, 26, ID_SCAN_PREVIEW);
    AddPanelControl("BUTTON", "Scan", push, 86, 32, 72, 26, ID_SCAN_SCAN);
    AddPanelControl("BUTTON", "Cancel", push, 164, 32, 72, 26, ID_SCAN_CANCEL);
    AddPanelControl(PROGRESS_CLASSA, "", 0, 244, 36, 150, 18, ID_SCAN_PROGRESS);
    AddPanelControl("STATIC", "Scanner: not connected", SS_LEFTNOWORDWRAP, 402, 38, 390, 16,
                    ID_SCAN_STATUS);
    EnableControls();
    if (!gScanner.host.empty())
        ScannerConnect(gScanner.host);
}
