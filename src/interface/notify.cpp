// The one call from the component back into the host: its notification callback, traced
// before the host hears it.
#include "interface/notify.h"
#include "interface/trace.h"
#include "state/preview_state.h"

int NotifyHost(int code, const RECT *frame)
{
    // Traced before the call, so that the calls the host makes from inside it follow the line.
    if (Tracing())
        TraceNotification(code, frame);
    if (!gPreview.setup.notify)
        return 0;
    return gPreview.setup.notify(code, frame, gPreview.setup.context);
}
