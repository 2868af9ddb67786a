// The system's resolution and GUI font, and the ruler renderings and the deletions among the
// component's recorded calls.
#include "ruler_reading.h"

int SystemDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return dpi;
}

LOGFONTA GuiFont()
{
    LOGFONTA gui;
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    return gui;
}

// Pairs each GetDC(NULL) with the ReleaseDC of the same handle and gathers what lies between. A
// block counts as a rendering if it creates a bitmap and has no BitBlt; the search then goes on
// after the block.
std::vector<Render> Renders()
{
    std::vector<Render> out;
    const std::vector<ApiCall> &calls = ApiCalls();
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i].name != "GetDC" || calls[i].window != NULL)
            continue;
        Render r = {};
        r.firstCall = i;
        bool copies = false, hasBitmap = false;
        size_t j = i + 1;
        for (; j < calls.size() && !(calls[j].name == "ReleaseDC" && calls[j].a == calls[i].a);
             j++) {
            const ApiCall &c = calls[j];
            if (c.name == "BitBlt")
                copies = true;
            // Only the first bitmap of a block gives the handle and the size.
            if (c.name == "CreateCompatibleBitmap" && !hasBitmap) {
                hasBitmap = true;
                r.bitmap = (HBITMAP)c.a;
                r.w = c.x;
                r.h = c.y;
            }
            if (c.name == "TextOutA")
                r.texts.push_back(c);
            if (c.name == "CreatePen")
                r.pens.push_back((COLORREF)c.b);
        }
        if (hasBitmap && !copies)
            out.push_back(r);
        i = j;
    }
    return out;
}

Render LastRulerRender(HWND rulerX, bool horizontal)
{
    RECT x;
    GetClientRect(rulerX, &x);
    std::vector<Render> all = Renders();
    // Searches from the newest back. With the default dialog the horizontal ruler is 36 pixels
    // high and the vertical one 300, so the bitmap's height tells them apart; the two heights must
    // differ for this to work.
    for (size_t i = all.size(); i-- > 0;)
        if ((all[i].h == x.bottom) == horizontal)
            return all[i];
    ADD_FAILURE() << "no rendering of the " << (horizontal ? "horizontal" : "vertical") << " ruler";
    return Render();
}

bool DeletedAfter(HGDIOBJ object, size_t from)
{
    const std::vector<ApiCall> &calls = ApiCalls();
    // Pass an index after the object's creation, since an earlier object may have had the same
    // handle value.
    for (size_t i = from; i < calls.size(); i++)
        if (calls[i].name == "DeleteObject" && calls[i].a == (UINT_PTR)object)
            return true;
    return false;
}
