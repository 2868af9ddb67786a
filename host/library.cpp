// Loading the component by its full path, never through the default search order.
#include "kelvo_host.h"

// Finds the folder of the running program, loads the component from there and fetches its function
// table, which stays usable until UnloadKelvo gives the module back.
std::string ModuleDirectory()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string s(path, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

KelvoLibrary LoadKelvo()
{
    KelvoLibrary library = {NULL, NULL};
    std::string path = ModuleDirectory() + "\\kelvo_preview.dll";
    library.module = LoadLibraryExA(path.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library.module)
        return library;
    GetFunctionTableProc get =
        (GetFunctionTableProc)(void *)GetProcAddress(library.module, KELVO_EXPORT_NAME);
    // Without the export the module stays loaded with a null table, so UnloadKelvo is still owed.
    if (get)
        library.table = get();
    return library;
}

void UnloadKelvo(KelvoLibrary *library)
{
    if (library->module)
        FreeLibrary(library->module);
    // Cleared so that a second call does nothing.
    library->module = NULL;
    library->table = NULL;
}
