// The benchmark's test page, drawn from page-relative coordinates so that it looks the same at
// any preview size.
#include <math.h>

#include "test_page.h"

struct PageSize {
    int width;
    int height;
};

static BYTE Clamp(double v) { return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v); }

static COLORREF Hue(double h)
{
    // Three ramps, clamped later: h = 0 gives red, 1/3 green, 2/3 blue, and 1 red again.
    double r = fabs(h * 6 - 3) - 1, g = 2 - fabs(h * 6 - 2), b = 2 - fabs(h * 6 - 4);
    return RGB(Clamp(r * 255), Clamp(g * 255), Clamp(b * 255));
}

// u and v run from 0 to 1 across and down the page.
static COLORREF PageColor(double u, double v)
{
    // The bands are tested from here down and the first match wins, so the later ones need not
    // exclude the margin.
    if (u < 0.04 || u > 0.96 || v < 0.03 || v > 0.97)
        return RGB(250, 248, 240);
    if (v < 0.12)
        return Hue((u - 0.04) / 0.92);
    if (v < 0.16) {
        // Sixteen steps of 17 span 0 to 255; u = 0.5 gives step 8, grey 136.
        int step = (int)((u - 0.04) / 0.92 * 16);
        return RGB(step * 17, step * 17, step * 17);
    }
    // The factor 1.3 is about 11 / 8.5, which keeps the rings round on a letter page.
    double du = u - 0.5, dv = (v - 0.42) * 1.3;
    double d = sqrt(du * du + dv * dv);
    if (d < 0.22)
        return ((int)(d * 80) & 1) ? RGB(30, 60, 150) : RGB(240, 200, 60);
    if (v > 0.7 && v < 0.92) {
        double line = fmod((v - 0.7) * 40, 1.0);
        // Depends on the line's number only, so each line has one length, ending between u = 0.3
        // and 0.86.
        double length = 0.6 + 0.35 * sin(floor((v - 0.7) * 40) * 2.1);
        if (line < 0.45 && u > 0.1 && u < 0.1 + 0.8 * length)
            return RGB(40, 40, 48);
    }
    if (fmod(u * 20, 1.0) < 0.02 || fmod(v * 26, 1.0) < 0.02)
        return RGB(180, 190, 210);
    return RGB(Clamp(235 - 60 * v), Clamp(232 - 30 * u), 225);
}

static COLORREF TestPagePixel(int x, int y, void *context)
{
    const PageSize *size = (const PageSize *)context;
    // The half samples pixel centres, keeping u and v strictly between 0 and 1.
    return PageColor((x + 0.5) / size->width, (y + 0.5) / size->height);
}

ImageHandle *MakeTestPage(int width, int height)
{
    PageSize size = {width, height};
    return MakeImage24(width, height, TestPagePixel, &size);
}
