// The ids of the demo dialog's template and of its controls, shared by the resource script and
// the code; plain defines, so the resource compiler reads them too.
#pragma once

#define IDD_DEMO 100

// The component's placeholders; the host library names the same ids (checked in dialog.cpp).
#define IDC_RULER_X 1001
#define IDC_RULER_Y 1002
#define IDC_IMAGE 1003

#define ID_MODE_FRAME 2001
#define ID_MODE_ZOOM 2002
#define ID_UNIT_INCH 2011
#define ID_UNIT_CM 2012
#define ID_UNIT_PIXEL 2013
#define ID_DPI 2014
#define ID_DOCUMENT 2021
#define ID_HIDE_FRAME 2031
#define ID_FREEZE 2032
#define ID_ENABLED 2033
#define ID_WHOLE_DOCUMENT 2041
#define ID_STATUS_FRAME 2051
#define ID_STATUS_VIEW 2052
#define ID_HELP_TEXT 2061

// The scanner panel, hidden below the dialog's own controls until it is attached.
#define ID_SCAN_HOST 3001
#define ID_SCAN_CONNECT 3002
#define ID_SCAN_DEVICE 3003
#define ID_SCAN_RESOLUTION 3004
#define ID_SCAN_MODE 3005
#define ID_SCAN_PREVIEW 3006
#define ID_SCAN_SCAN 3007
#define ID_SCAN_CANCEL 3008
#define ID_SCAN_PROGRESS 3009
#define ID_SCAN_STATUS 3010
#define ID_SCAN_LABEL 3011
#define ID_SCAN_DPI_LABEL 3012
// The bottom of the panel, in dialog units: the dialog's height once it is attached.
#define SCAN_PANEL_BOTTOM 370
