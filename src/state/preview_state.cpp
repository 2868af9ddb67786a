// The single instance of the component's state; zero when the module is loaded.
#include "state/preview_state.h"

PreviewState gPreview;
