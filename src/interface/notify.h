// The one call from the component back into the host: its notification callback.
#pragma once

#include "kelvo_preview.h"

// HostSetup.notify with the host's context; 0 when the host gave no callback.
int NotifyHost(int code, const RECT *frame);
