// kelvo_demo.exe: a host application around the preview component. Without options it opens the
// scanning dialog for a person to use; --tour drives the dialog by itself and saves screenshots.
#include <cstring>
#include <objbase.h>

#include "demo.h"
#include "scanner/scanner.h"

// Goes to stdout when help is asked for, with exit code 0, and to stderr after a faulty command
// line, with EXIT_USAGE.
static const char USAGE[] =
    "usage: kelvo_demo.exe [--bmp FILE] [--scanner HOST[:PORT] [--scan-script OUTDIR]]\n"
    "                      [--tour OUTDIR [--check]]\n"
    "  (no option)     open the demo dialog with a generated test page\n"
    "  --bmp FILE      show FILE, a BMP, instead of the test page; its recorded resolution\n"
    "                  (or 100 dpi) gives the document's size\n"
    "  --tour OUTDIR   drive the dialog through a scripted tour, saving a PNG screenshot after\n"
    "                  each step and a log of the notifications in OUTDIR, then exit\n"
    "  --check         with --tour: verify the screenshots and the log; exit code 1 on a fault\n"
    "  --scanner HOST[:PORT]  connect the dialog's scanner panel to a SANE network server\n"
    "                  (port 6566 unless given); Preview and Scan then use its first device\n"
    "  --scan-script OUTDIR  with --scanner: preview, draw a frame, zoom, scan and check the\n"
    "                  results and the device's errors, leaving the PNGs and scan.log in OUTDIR\n"
    "exit codes: 0 done, 1 a tour check failed, 2 usage, 3 bitmap file missing, 4 not a usable\n"
    "bitmap, 5 kelvo_preview.dll missing or not accepted, 6 the tour could not run\n";

// True when the console is this program's alone, as when it was started from Explorer.
static bool OwnConsole()
{
    DWORD processes[2];
    // The count returned is of the processes attached to the console, this one included: started
    // from a shell it is at least 2, so the test fails.
    return GetConsoleWindow() != NULL && GetConsoleProcessList(processes, 2) == 1;
}

static void Complain(const std::string &text)
{
    fprintf(stderr, "kelvo_demo: %s\n", text.c_str());
    // A console of its own closes with the process and takes the stderr text along; the box keeps
    // the message up until it is dismissed.
    if (OwnConsole())
        MessageBoxA(NULL, text.c_str(), "Kelvo Preview demo", MB_OK | MB_ICONERROR);
}

static int RunInteractive()
{
    if (!OpenDemoDialog(false)) {
        Complain("the component's Create failed");
        return EXIT_NO_COMPONENT;
    }
    AttachScannerPanel();
    // A console shared with a shell stays visible, since the user still needs it.
    if (OwnConsole())
        ShowWindow(GetConsoleWindow(), SW_HIDE);
    MSG msg;
    // WM_QUIT, posted when the dialog is destroyed, gives 0 and a failure gives -1; both end the
    // loop.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        // CloseDemoDialog nulls the handle while messages may still be queued, hence the test. A
        // message IsDialogMessageA takes has already been dispatched, so it must not go out twice.
        if (gDemo.dialog && IsDialogMessageA(gDemo.dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return EXIT_DEMO_OK;
}

int main(int argc, char **argv)
{
    const char *bitmap = NULL, *tour = NULL, *scanner = NULL, *script = NULL;
    bool check = false;
    for (int i = 1; i < argc; i++) {
        // An option that needs a value but comes last matches no branch and ends as an unknown
        // argument. The value is taken unread: "--tour --check" makes "--check" the output
        // directory.
        if (!strcmp(argv[i], "--bmp") && i + 1 < argc) {
            bitmap = argv[++i];
        } else if (!strcmp(argv[i], "--tour") && i + 1 < argc) {
            tour = argv[++i];
        } else if (!strcmp(argv[i], "--scanner") && i + 1 < argc) {
            scanner = argv[++i];
        } else if (!strcmp(argv[i], "--scan-script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--check")) {
            check = true;
        } else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h") || !strcmp(argv[i], "/?")) {
            fputs(USAGE, stdout);
            return EXIT_DEMO_OK;
        } else {
            fprintf(stderr, "kelvo_demo: unknown argument '%s'\n%s", argv[i], USAGE);
            return EXIT_USAGE;
        }
    }
    if (check && !tour) {
        fprintf(stderr, "kelvo_demo: --check goes with --tour\n%s", USAGE);
        return EXIT_USAGE;
    }

    if (script && !scanner) {
        fprintf(stderr, "kelvo_demo: --scan-script goes with --scanner\n%s", USAGE);
        return EXIT_USAGE;
    }
    if (scanner)
        SetScannerHost(scanner);

    gDemo.page = PAGE_LETTER;
    if (bitmap) {
        std::string message;
        // The bitmap is loaded before the component, so a failure here can return with no library
        // to unload; its status becomes the exit code.
        int status = LoadSourceBitmap(bitmap, &message);
        if (status != EXIT_DEMO_OK) {
            Complain(message);
            return status;
        }
        gDemo.page = PAGE_BITMAP;
    }

    KelvoLibrary library = LoadKelvo();
    // The table is tested first because the version check is called through it.
    if (!library.table || !library.table->CheckVersion(&INTERFACE_VERSION)) {
        Complain("kelvo_preview.dll is missing next to kelvo_demo.exe (" + ModuleDirectory() +
                 ") or does not accept interface version 0.9.1.0");
        UnloadKelvo(&library);
        FreeSourceBitmap();
        return EXIT_NO_COMPONENT;
    }
    gDemo.table = library.table;

    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    // With both --tour and --scan-script given, the tour runs and the script is ignored.
    int status = tour     ? RunTour(tour, check)
                 : script ? RunScanScript(scanner, script)
                          : RunInteractive();
    CoUninitialize();

    // Must precede clearing the table and unloading the library, as it destroys the component
    // through that table. It returns at once if the dialog was already closed by the user.
    CloseDemoDialog();
    gDemo.table = NULL;
    UnloadKelvo(&library);
    FreeSourceBitmap();
    return status;
}
