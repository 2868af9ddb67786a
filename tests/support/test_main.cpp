// Loads the component once, as a host would, and records its system calls for the whole run.
#include "fixture.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    gKelvo = LoadKelvo();
    if (!gKelvo.table) {
        fprintf(stderr, "kelvo_preview.dll could not be loaded from %s\n",
                ModuleDirectory().c_str());
        return 2;
    }
    InstallApiRecorder(gKelvo.module);
    int result = RUN_ALL_TESTS();
    RemoveApiRecorder();
    return result;
}
