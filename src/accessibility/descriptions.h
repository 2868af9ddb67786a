// The words an assistive program reads out: the image window's name and help, the frame in
// the rulers' unit, and a ruler's unit with the part of the document in view.
#pragma once

#include <windows.h>

const int DESCRIPTION_LENGTH = 256;

void PreviewName(WCHAR *out, int size);
void PreviewHelpText(WCHAR *out, int size);
// "left 1.00 in, top 2.00 in, width 3.00 in, height 4.00 in", in centimetres to 0.01 cm, or
// in scan pixels at the unit's resolution.
void FrameValueText(WCHAR *out, int size);
void RulerValueText(bool horizontal, WCHAR *out, int size);
