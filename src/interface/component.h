// The component's life between the host's Create and Destroy: building the windows and the
// font for a set-up record, and releasing everything it made.
#pragma once

#include "kelvo_preview.h"

BOOL CreateComponent(const HostSetup *setup);
int DestroyComponent();
