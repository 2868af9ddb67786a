// The system's high-contrast mode, under which the rulers and the image window's background take
// the system's window colours.
#pragma once

#include <windows.h>

bool HighContrastOn();
