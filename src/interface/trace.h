// The trace switch: with KELVO_PREVIEW_TRACE=1 in the environment when the library loads or at
// Create, one line per entry call, per notification and per input the component refuses or
// corrects goes to OutputDebugStringA. Off, each call site costs the read of one flag.
#pragma once

#include "state/preview_state.h"

inline bool Tracing() { return gPreview.tracing; }

void ReadTraceSwitch();
// One line, "kelvo_preview: " and the formatted text.
void TraceLine(const char *format, ...);
void TraceCheckVersion(const InterfaceVersion *version, BOOL accepted);
void TraceCreate(const HostSetup *setup);
void TraceCreateResult(const HostSetup *given, BOOL created);
void TraceDestroy(int unused);
void TraceImages(const ImageHandle *preview, const ImageHandle *overlay);
void TraceRect(const char *call, const RECT *r);
void TraceFrameCorrection(const RECT *given);
void TraceDocument(const SIZE *size, const RECT *frame);
void TraceNotification(int code, const RECT *frame);
// A region of image that paint wanted and did not get: no service to ask, or null from it.
void TraceRegionRefused(const ImageHandle *image, const RECT *region, bool noService);
