// The interface ids the providers answer to, defined once: the system headers' own, and the
// two patterns' ids that the headers lack.
#include <initguid.h>

#include "accessibility/uia_interfaces.h"

DEFINE_GUID(IID_IValueProvider, 0xc7935180, 0x6fb3, 0x4201, 0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb,
            0xf6, 0x4a);
DEFINE_GUID(IID_ITransformProvider, 0x6829ddc4, 0x4f91, 0x4ffa, 0xb8, 0x6f, 0xbd, 0x3e, 0x29, 0x87,
            0xcb, 0x4c);
