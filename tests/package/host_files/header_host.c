/* A host file that includes the public header, compiled as C and as C++ under every language
 * standard a host may use. KELVO_HOST_PACKING makes it set its own structure packing first, which
 * must neither change the header's layouts (the header's own checks stop the compilation) nor be
 * lost after the include. */
#ifdef KELVO_HOST_PACKING
#pragma pack(1)
#endif
#include "kelvo_preview.h"

#ifdef KELVO_HOST_PACKING
struct HostPacked {
    char c;
    int i;
};
KELVO_STATIC_ASSERT(sizeof(struct HostPacked) == 5, "the host's packing holds after the header");
#pragma pack()
#endif

/* The release macros follow the project's version. */
KELVO_STATIC_ASSERT(KELVO_RELEASE_MAJOR == EXPECTED_MAJOR, "release major version");
KELVO_STATIC_ASSERT(KELVO_RELEASE_MINOR == EXPECTED_MINOR, "release minor version");
KELVO_STATIC_ASSERT(KELVO_RELEASE_PATCH == EXPECTED_PATCH, "release patch version");
KELVO_STATIC_ASSERT(sizeof(KELVO_RELEASE_STRING) == sizeof(EXPECTED_STRING), "release string");

int HostCallsTable(FunctionTable *table, const HostSetup *setup);

int HostCallsTable(FunctionTable *table, const HostSetup *setup)
{
    InterfaceVersion version = {KELVO_VERSION_W0, KELVO_VERSION_W1, KELVO_VERSION_W2,
                                KELVO_VERSION_W3};
    if (!table->CheckVersion(&version))
        return 0;
    return table->Create(setup) ? 1 : 0;
}
