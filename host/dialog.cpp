// The host's dialog: a borderless top-level window with static placeholder controls.
#include "kelvo_host.h"

// Creates a window of a class registered on first use, fills it with etched static controls laid
// out by the caller, and runs the thread's message queue for a bounded time. Messages for the
// window go straight to default handling. Creation paints the window once but runs no message
// loop, so the caller has to pump afterwards for posted messages to be handled.
static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHostDialog(int x, int y, int width, int height, const Placeholder *placeholders,
                      int count)
{
    return CreateHostDialogIn(NULL, x, y, width, height, placeholders, count);
}

HWND CreateHostDialogIn(HWND parent, int x, int y, int width, int height,
                        const Placeholder *placeholders, int count)
{
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(NULL);
    // A class name can be registered only once per process, so the flag lets later dialogs reuse
    // it.
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DialogProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
        // A system colour used as a class brush is passed as its index plus one.
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "KelvoHostDialog";
        RegisterClassA(&wc);
        registered = true;
    }
    // Clipping the children keeps the background erase from painting over the placeholders.
    DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN;
    HWND dialog = CreateWindowExA(0, "KelvoHostDialog", "Kelvo host", style, x, y, width, height,
                                  parent, NULL, instance, NULL);
    for (int i = 0; i < count; i++) {
        const RECT &r = placeholders[i].rect;
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, dialog,
                        (HMENU)(INT_PTR)placeholders[i].id, instance, NULL);
    }
    UpdateWindow(dialog);
    return dialog;
}

// Drains the queue at least once, even when ms is 0.
void PumpMessages(int ms)
{
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeps until input arrives, at most 10 ms at a time, so that the deadline is checked
        // again.
        if (ms > 0)
            MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    } while ((int)(end - GetTickCount()) > 0);
}
