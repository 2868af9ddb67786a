// The component's life between the host's Create and Destroy: building the windows and the
// font for a set-up record, applying the flags, and releasing everything it made.
#pragma once

#include "kelvo_preview.h"

BOOL CreateComponent(const HostSetup *setup);
int DestroyComponent();
// The flags take effect: a press they cut off ends, the windows are enabled with enable (as
// PF_DISABLED says; Enable passes on the host's own non-zero value), and the rulers render again
// when a bit they show changed. Create, SetFlags and Enable apply flags this way.
void ApplyFlags(DWORD flags, BOOL enable);
