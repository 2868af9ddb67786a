// The pixels a window shows: its client area copied from the window's device context into a
// 32-bit DIB section, for the tests' checks and the demo's screenshots.
#include "kelvo_host.h"

WindowPixels CaptureWindow(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    WindowPixels out = {0, 0, {}};
    BITMAPINFO info = {};
    info.bmiHeader = TopDownDibHeader(client.right, client.bottom, 32);
    void *bits = NULL;
    HDC source = GetDC(window);
    HDC dc = CreateCompatibleDC(source);
    HBITMAP copy = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (copy) {
        HGDIOBJ old = SelectObject(dc, copy);
        if (BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY)) {
            GdiFlush();
            out.width = client.right;
            out.height = client.bottom;
            const DWORD *p = (const DWORD *)bits;
            out.pixels.reserve((size_t)out.width * out.height);
            for (size_t i = 0; i < (size_t)out.width * out.height; i++)
                out.pixels.push_back(RGB((p[i] >> 16) & 255, (p[i] >> 8) & 255, p[i] & 255));
        }
        SelectObject(dc, old);
        DeleteObject(copy);
    }
    DeleteDC(dc);
    ReleaseDC(window, source);
    return out;
}
