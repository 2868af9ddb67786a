// What the ruler tests share: the marks' colours and how near a pixel is to them, the system's
// resolution and GUI font, the label font measured as the component makes it, and the ruler
// renderings and deletions found among the component's recorded calls.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"

const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF MARK = RGB(60, 60, 60);

// How far apart two colours are, summed over the channels: a smoothed glyph's pixel is ink when
// it is nearer the marks' colour than the background.
inline int Distance(COLORREF a, COLORREF b)
{
    return abs(GetRValue(a) - GetRValue(b)) + abs(GetGValue(a) - GetGValue(b)) +
           abs(GetBValue(a) - GetBValue(b));
}

// The screen's vertical resolution and the system's GUI font, which the label font starts from.
int SystemDpi();
LOGFONTA GuiFont();

// The label font as the component makes it for a dialog at dialogDpi (0: the system's), measured
// on our own memory context.
struct LabelFont {
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    explicit LabelFont(int dialogDpi = 0)
    {
        LOGFONTA lf = GuiFont();
        int systemDpi = SystemDpi();
        if (dialogDpi && dialogDpi != systemDpi)
            lf.lfHeight = MulDiv(lf.lfHeight, dialogDpi, systemDpi);
        lf.lfHeight = lf.lfHeight * 11 / 15;
        lf.lfWidth = 0;
        lf.lfWeight = FW_NORMAL;
        font = CreateFontIndirectA(&lf);
        dc = CreateCompatibleDC(NULL);
        old = SelectObject(dc, font);
    }
    ~LabelFont()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
    }
    SIZE Extent(const std::string &text) const
    {
        SIZE size;
        GetTextExtentPointA(dc, text.c_str(), (int)text.size(), &size);
        return size;
    }
    int w8() const { return Extent("8").cx; }
    int h8() const { return Extent("8").cy; }
    int WidestDigit() const
    {
        int widest = 0;
        for (char d = '0'; d <= '9'; d++)
            widest = std::max(widest, (int)Extent(std::string(1, d)).cx);
        return widest;
    }
};

// One rendering seen in the recorded calls: the component's screen-context block that draws
// without copying anything (the image window's paint ends in a BitBlt; a ruler never does).
struct Render {
    HBITMAP bitmap; // 0 when it could not be created
    int w, h;
    std::vector<ApiCall> texts;
    std::vector<COLORREF> pens;
    size_t firstCall; // index in ApiCalls()
};

std::vector<Render> Renders();
// Whether the component deleted object in the recorded calls from index from on.
bool DeletedAfter(HGDIOBJ object, size_t from);
// The latest rendering of the horizontal ruler (as high as rulerX's client area) or of the
// vertical one; a test failure when there is none.
Render LastRulerRender(HWND rulerX, bool horizontal);
