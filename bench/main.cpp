// A benchmark of what the user of a scanning dialog feels: repaints, scroll steps, frame-drag
// moves, ants ticks and zoom clicks of the preview component in an 800 x 600 image window. Each
// figure is the median of many repetitions, printed next to its floor, the bare platform work
// for the same pixels measured in the same run. Not a test: nothing here judges a time.
//
// kelvo_bench [--quick] [--data FILE]   the tables on stdout, the zoom series into FILE; without
//                                       --quick also the demo's tour as a whole process
// kelvo_bench --idle                    a program that does nothing, the tour's floor
//
// This file runs the figures in order, times the whole processes and prints the report.
#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "bench.h"

// Bits per pixel times planes of the screen. main sets it once the dialog is open; it is 0 before
// that, and BitmapKiB would then give 0.
static int gBitsPerPixel;

// A bitmap compatible with the screen: rows of whole 16-bit words at the screen's depth.
static double BitmapKiB(SIZE s)
{
    // Adding 15 before the division rounds a row up to whole words: 35 pixels at 24 bits are 840
    // bits, which take 53 words or 106 bytes.
    int words = (s.cx * gBitsPerPixel + 15) / 16;
    return (double)words * 2 * s.cy / 1024.0;
}

struct ProcessRun {
    // True only if the program started and exited with code 0.
    bool ok;
    double wallMs;
    double peakMiB; // peak working set
};

// Starts a program next to this one, its output thrown away, and waits for it, watching its
// peak working set.
static ProcessRun RunProgram(const std::string &arguments)
{
    ProcessRun run = {false, 0, 0};
    std::string command = "\"" + ModuleDirectory() + "\\" + arguments;
    size_t space = command.find(' ');
    command.insert(space == std::string::npos ? command.size() : space, "\"");
    // The NUL handle has to be inheritable, and CreateProcessA has to be told to pass handles on,
    // or the child could not use it as its standard handles.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, NULL);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi;
    // CreateProcessA takes a writable, null-terminated command line, hence the copy with its own
    // terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    // The clock starts before CreateProcessA, so creating the process is part of the wall time.
    LONGLONG start = Ticks();
    BOOL started = CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL,
                                  ModuleDirectory().c_str(), &si, &pi);
    // The child holds its own inherited handle by now, so this one is closed whether or not the
    // start succeeded.
    CloseHandle(nul);
    if (!started)
        return run;
    SIZE_T peak = 0;
    for (;;) {
        // The wait returns as soon as the process ends, so the 5 ms set how often memory is
        // sampled, not how finely the wall time is measured.
        DWORD wait = WaitForSingleObject(pi.hProcess, 5);
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        // Queried before the exit test, so that even a program that ends within the first wait is
        // asked once. A failed query leaves the peak as it was.
        if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
            peak = std::max(peak, counters.PeakWorkingSetSize);
        if (wait != WAIT_TIMEOUT)
            break;
    }
    run.wallMs = Micro(Ticks() - start) / 1000.0;
    // Starts as a failure, so that an exit code that cannot be read does not count as success.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.ok = code == 0;
    run.peakMiB = peak / (1024.0 * 1024.0);
    return run;
}

// One row of the whole-process table: medians over the runs, and ok only if every run succeeded.
struct ProcessFigure {
    std::string name;
    int runs;
    double wallMs, peakMiB;
    bool ok;
};
static std::vector<ProcessFigure> gProcessFigures;

// Runs the program one run after another and keeps the medians. With three runs of 900, 410 and
// 420 ms the figure is 420, so one slow start does not move it. A run that could not start adds
// zeros to both lists, so the medians mean little when ok is false.
static void MeasureProgram(const std::string &name, const std::string &arguments, int runs)
{
    std::vector<double> wall, peak;
    bool ok = true;
    for (int i = 0; i < runs; i++) {
        ProcessRun run = RunProgram(arguments);
        ok = ok && run.ok;
        wall.push_back(run.wallMs);
        peak.push_back(run.peakMiB);
    }
    gProcessFigures.push_back({name, runs, Median(wall), Median(peak), ok});
}

static bool DemoExists()
{
    return GetFileAttributesA((ModuleDirectory() + "\\kelvo_demo.exe").c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

// Prints what the measurements left in the global lists, as Markdown tables. It measures nothing
// itself, so it has to come after them all. A ratio whose floor is 0 is printed as 0 instead of
// being divided.
static void PrintTables(bool quick)
{
    printf("| figure | reps | median us | component's own us | floor us | ratio | own ratio |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Figure &f : gFigures)
        printf("| %s | %d | %.1f | %.1f | %.1f | %.1f | %.1f |\n", f.name.c_str(), f.reps, f.total,
               f.own, f.floor, f.floor > 0 ? f.total / f.floor : 0,
               f.floor > 0 ? f.own / f.floor : 0);

    printf("\n| zoom click | median ms | own ms | layout ms | rulers ms | image ms | floor ms | "
           "ratio | back out ms | ruler bitmaps | ruler memory KiB |\n");
    printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|\n");
    // The steps hold microseconds, hence the divisions by 1000. The ratio needs none, as both its
    // sides are in the same unit.
    for (const ZoomStep &z : gZoomSteps)
        printf("| %d -> %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f | %.0f | %.2f | %ldx%ld + "
               "%ldx%ld | %.0f |\n",
               z.to - 1, z.to, z.in / 1000, z.inOwn / 1000, z.layout / 1000, z.rulers / 1000,
               z.image / 1000, z.floor / 1000, z.floor > 0 ? z.in / z.floor : 0, z.out / 1000,
               z.rulerX.cx, z.rulerX.cy, z.rulerY.cx, z.rulerY.cy,
               BitmapKiB(z.rulerX) + BitmapKiB(z.rulerY));

    printf("\n| where the time goes | median us | share |\n");
    printf("|---|---:|---:|\n");
    for (const Breakdown &b : gBreakdowns) {
        printf("| **%s** | %.1f | 100%% |\n", b.figure.c_str(), b.total);
        // What is left of the total once each part is taken off. It is not held at 0: parts that
        // add up to more than the total show as a negative remainder.
        double rest = b.total;
        for (const Part &part : b.parts) {
            printf("| - %s | %.1f | %.0f%% |\n", part.name.c_str(), part.us,
                   b.total > 0 ? 100 * part.us / b.total : 0);
            rest -= part.us;
        }
        // A remainder such as -0.04 would otherwise be printed as -0.0.
        if (rest > -0.05 && rest < 0.05)
            rest = 0;
        printf("| - remainder: the component's own work, and what no part above covers | %.1f | "
               "%.0f%% |\n",
               rest, b.total > 0 ? 100 * rest / b.total : 0);
    }

    printf("\n| whole process | runs | wall ms | peak working set MiB | exit |\n");
    printf("|---|---:|---:|---:|---|\n");
    if (quick)
        printf("| (not run with --quick) | 0 | 0 | 0 | - |\n");
    // This list is empty after --quick, which leaves the row above as the only one.
    for (const ProcessFigure &p : gProcessFigures)
        printf("| %s | %d | %.0f | %.1f | %s |\n", p.name.c_str(), p.runs, p.wallMs, p.peakMiB,
               p.ok ? "0" : "failed");
    printf("\nfigures measured: %d, zoom steps: %d, breakdowns: %d\n", (int)gFigures.size(),
           (int)gZoomSteps.size(), (int)gBreakdowns.size());
    fflush(stdout);
}

// Writes one tab-separated line per zoom step under a # header, replacing an existing file. False
// means that the file could not be opened.
static bool WriteZoomData(const char *path)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return false;
    fprintf(f, "# zoom\tclick_ms\tclick_own_ms\tlayout_ms\trulers_ms\timage_ms\tfloor_ms\t"
               "back_out_ms\truler_kib\n");
    for (const ZoomStep &z : gZoomSteps)
        fprintf(f, "%d\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.4f\t%.3f\t%.0f\n", z.to, z.in / 1000,
                z.inOwn / 1000, z.layout / 1000, z.rulers / 1000, z.image / 1000, z.floor / 1000,
                z.out / 1000, BitmapKiB(z.rulerX) + BitmapKiB(z.rulerY));
    fclose(f);
    return true;
}

int main(int argc, char **argv)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Micro divides by this, so it has to be set before anything is timed.
    gFrequency = frequency.QuadPart;
    bool quick = false;
    const char *dataPath = NULL;
    for (int i = 1; i < argc; i++) {
        // Leaves before the dialog is opened or the component loaded, so that the run costs little
        // more than starting and ending a process.
        if (strcmp(argv[i], "--idle") == 0)
            return 0;
        if (strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataPath = argv[++i];
        else {
            fprintf(stderr, "usage: kelvo_bench [--quick] [--data FILE]\n");
            return 2;
        }
    }
    Reps reps = quick ? Reps{5, 6, 20, 10, 1} : Reps{200, 200, 1000, 300, 25};
    // RunTogether reads this on each call, so it is set before the first measurement. With 2, the
    // rounds count from -2 and timing begins at round 0.
    gWarmup = quick ? 2 : 4;
    if (!OpenDialog())
        return 2;
    HDC screen = GetDC(NULL);
    gBitsPerPixel = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    printf("Kelvo Preview benchmark%s: image window 800x600, rulers 800x36 and 36x600, "
           "document 8.5x11 in, preview %dx%d 24-bit at zoom 1; screen %dx%d at %d bits; "
           "QueryPerformanceCounter at %lld Hz\n\n",
           quick ? " (--quick: few repetitions, figures are rough)" : "", (int)gPage->dib->width,
           (int)gPage->dib->height, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES),
           gBitsPerPixel, (long long)gFrequency);
    ReleaseDC(NULL, screen);
    fflush(stdout);

    // The measurements share one dialog and its zoom, so their order matters. The dialog opens at
    // zoom 1, where the first ones run.
    MeasureRepaintZoom1(reps);
    MeasureAnts(reps, 1, 50, 50, 150, 150);
    MeasureDrag(reps);
    MeasureZoomClicks(reps);
    RecordRulerSizes();
    // The ants measurement that follows is given zoom 2, so the image is brought there first,
    // wherever the zoom clicks left it.
    ZoomTo(2);
    MeasureAnts(reps, 2, 20, 20, 720, 520);
    MeasureZoom4(reps);
    // Closed before the whole processes run, so that the dialog and component are gone while those
    // are timed. gPage is freed here and must not be used below.
    CloseDialog();

    if (!quick) {
        if (DemoExists())
            MeasureProgram("kelvo_demo.exe --tour (its screenshots into bench_tour)",
                           "kelvo_demo.exe --tour bench_tour", 3);
        else
            printf("kelvo_demo.exe is not built: no whole-process figures\n");
        // The floor is this same program started again, and it is measured even when the demo is
        // not built.
        MeasureProgram("floor: kelvo_bench.exe --idle", "kelvo_bench.exe --idle", 3);
    }
    PrintTables(quick);
    // Written after the tables, so a file that cannot be opened costs the exit code but not the
    // report.
    if (dataPath && !WriteZoomData(dataPath)) {
        fprintf(stderr, "cannot write %s\n", dataPath);
        return 1;
    }
    return 0;
}
