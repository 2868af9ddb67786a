// What the scripted runs share, the tour and the scripted scan: checks counted and reported,
// the message queue dispatched without the real pointer's input, mouse messages and clicks
// sent to the dialog as a user's would arrive.
#include <cstdarg>

#include "app/demo.h"

static int gPassed, gFailed;

static void PrintCheck(bool ok, const char *text)
{
    printf("  %s %s\n", ok ? "ok  " : "FAIL", text);
    fflush(stdout);
}

static void (*gReport)(bool ok, const char *text) = PrintCheck;

void SetCheckReport(void (*report)(bool ok, const char *text)) { gReport = report; }

int ChecksPassed() { return gPassed; }

int ChecksFailed() { return gFailed; }

void Expect(bool ok, const char *format, ...)
{
    char text[600];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gReport(ok, text);
    if (ok)
        gPassed++;
    else
        gFailed++;
}

// Dispatches what is pending. The real ants-timer ticks and pointer input are dropped: a script
// sends both itself, so every run draws the same.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_TIMER && msg.hwnd == gDemo.imageWnd)
            continue;
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            msg.message == WM_NCMOUSEMOVE || msg.message == WM_MOUSELEAVE)
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Dispatches what is pending until it settles (paints, the rulers' posted requests, the
// controls' messages) and paints what is left to paint.
void Settle()
{
    for (int pass = 0; pass < 4; pass++)
        Pump();
    RedrawWindow(gDemo.dialog, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Mouse(UINT message, int x, int y, WPARAM keys)
{
    SendMessageA(gDemo.imageWnd, message, keys, MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y));
}

// A press, moves in even steps and a release, as the mouse would send them.
void Drag(POINT from, POINT to, int moves)
{
    Mouse(WM_MOUSEMOVE, from.x, from.y, 0);
    Mouse(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    for (int i = 1; i <= moves; i++)
        Mouse(WM_MOUSEMOVE, from.x + (to.x - from.x) * i / moves,
              from.y + (to.y - from.y) * i / moves, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, to.x, to.y, 0);
}

void Click(int id) { SendMessageA(GetDlgItem(gDemo.dialog, id), BM_CLICK, 0, 0); }

void ChooseItem(int id, int index)
{
    HWND combo = GetDlgItem(gDemo.dialog, id);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(gDemo.dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}
