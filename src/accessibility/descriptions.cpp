// The texts of the providers, built from the state: the frame's edges and sizes and the rulers'
// visible range in the unit the rulers count, with the rounding of each unit's digits.
#include "accessibility/descriptions.h"

#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "interface/child_windows.h"
#include "state/preview_state.h"

const WCHAR DEFAULT_PREVIEW_NAME[] = L"Scan preview";
const WCHAR KEYBOARD_HELP[] =
    L"Arrow keys move the frame, Ctrl+arrow keys by ten pixels; Shift+arrow keys move its right "
    L"or bottom edge. Plus and minus zoom in and out; Page Up, Page Down, Home and End scroll.";

// Appends text, cut off where the buffer ends; the buffer stays terminated.
static void Append(WCHAR *out, int size, const WCHAR *text)
{
    int used = lstrlenW(out);
    while (*text && used + 1 < size)
        out[used++] = *text++;
    out[used] = 0;
}

static void AppendNumber(WCHAR *out, int size, long long value, int decimals)
{
    WCHAR digits[32];
    int n = 0;
    bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[n++] = (WCHAR)(L'0' + v % 10);
        v /= 10;
        if (n == decimals)
            digits[n++] = L'.';
    } while (v || n <= (decimals ? decimals + 1 : 0));
    if (negative)
        digits[n++] = L'-';
    WCHAR text[32];
    for (int i = 0; i < n; i++)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    Append(out, size, text);
}

struct UnitWords {
    const WCHAR *name;   // the unit as the rulers count it
    const WCHAR *symbol; // after every length
    double perDocUnit;   // shown value per document unit, before the decimals' scaling
    int decimals;
};

// A unit field that names no unit is read out in inches.
static UnitWords RulerUnit()
{
    switch (gPreview.setup.flags & PF_UNIT_MASK) {
    case PF_UNIT_CM: return {L"centimetres", L" cm", CM_PER_INCH_F / UNITS_PER_INCH, 2};
    case PF_UNIT_PIXEL: return {L"scan pixels", L" px", gPreview.setup.unitDpi / UNITS_PER_INCH, 0};
    default: return {L"inches", L" in", 1.0 / UNITS_PER_INCH, 2};
    }
}

// A document length in the unit, rounded half away from zero to the unit's last digit.
static void AppendLength(WCHAR *out, int size, const UnitWords &unit, long long docUnits)
{
    double scaled = docUnits * unit.perDocUnit * (unit.decimals ? 100.0 : 1.0);
    long long rounded = scaled < 0 ? -(long long)RoundToInt(-scaled) : RoundToInt(scaled);
    AppendNumber(out, size, rounded, unit.decimals);
    Append(out, size, unit.symbol);
}

// The image window has its placeholder's control id and lies above it, so the dialog's own
// lookup by id finds the window; the placeholder is the other child with that id.
static HWND ImagePlaceholder()
{
    for (HWND child = GetWindow(gPreview.setup.dialog, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (child != gPreview.imageWnd && GetDlgCtrlID(child) == gPreview.setup.imageId)
            return child;
    return NULL;
}

void PreviewName(WCHAR *out, int size)
{
    out[0] = 0;
    HWND placeholder = ImagePlaceholder();
    if (placeholder)
        GetWindowTextW(placeholder, out, size);
    if (!out[0])
        Append(out, size, DEFAULT_PREVIEW_NAME);
}

void PreviewHelpText(WCHAR *out, int size)
{
    out[0] = 0;
    if (gPreview.setup.flags & PF_KEYBOARD)
        Append(out, size, KEYBOARD_HELP);
}

void FrameValueText(WCHAR *out, int size)
{
    const RECT &f = gPreview.setup.frame;
    UnitWords unit = RulerUnit();
    out[0] = 0;
    Append(out, size, L"left ");
    AppendLength(out, size, unit, f.left);
    Append(out, size, L", top ");
    AppendLength(out, size, unit, f.top);
    Append(out, size, L", width ");
    AppendLength(out, size, unit, (long long)f.right - f.left);
    Append(out, size, L", height ");
    AppendLength(out, size, unit, (long long)f.bottom - f.top);
}

// "inches, 0.00 in to 4.50 in": where the visible part of the document starts and ends along
// the ruler.
void RulerValueText(bool horizontal, WCHAR *out, int size)
{
    RECT visible = VisibleImageRect();
    RECT doc = {0, 0, 0, 0};
    if (!IsRectEmpty(&visible))
        WindowToDoc(&visible, &doc);
    UnitWords unit = RulerUnit();
    out[0] = 0;
    Append(out, size, unit.name);
    if ((gPreview.setup.flags & PF_UNIT_MASK) == PF_UNIT_PIXEL) {
        Append(out, size, L" at ");
        AppendNumber(out, size, gPreview.setup.unitDpi, 0);
        Append(out, size, L" dpi");
    }
    Append(out, size, L", ");
    AppendLength(out, size, unit, horizontal ? doc.left : doc.top);
    Append(out, size, L" to ");
    AppendLength(out, size, unit, horizontal ? doc.right : doc.bottom);
}
