// kelvo_scan_bench.exe: one scan session of the demo's scanner client, timed from the connection
// to the goodbye (devices, open, options, the settings, the scan, close), for scripts/bench_scan.sh
// to set beside scanimage's over the same saned.
// Usage: kelvo_scan_bench HOST PORT MODE DPI WIDTH_MM HEIGHT_MM [RECORD_BYTES]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "model.h"

static const int TIMEOUT_MS = 5000;
static const int DATA_TIMEOUT_MS = 60000;

static bool Set(SaneLink *link, int handle, std::vector<SaneOption> *options, const char *name,
                const char *value)
{
    int index = ScanFindOption(*options, name);
    if (index < 0)
        return false;
    return ScanSetFromText(link, handle, options, index, value);
}

// The session; false with the link's words on failure.
static bool Session(SaneLink *link, char **argv, const char *recordBytes, size_t *bytes)
{
    std::vector<SaneDevice> devices;
    std::vector<SaneOption> options;
    int handle = 0;
    if (!SaneConnect(link, argv[1], atoi(argv[2])) || !SaneGetDevices(link, &devices) ||
        devices.empty() || !SaneOpen(link, devices[0].name.c_str(), &handle) ||
        !SaneGetOptions(link, handle, &options))
        return false;
    const char *settings[][2] = {{"mode", argv[3]},
                                 {"resolution", argv[4]},
                                 {"tl-x", "0"},
                                 {"tl-y", "0"},
                                 {"br-x", argv[5]},
                                 {"br-y", argv[6]},
                                 {"read-limit", recordBytes ? "1" : "0"}};
    for (const auto &s : settings)
        if (!Set(link, handle, &options, s[0], s[1]))
            return false;
    // The record size is an option only while records are limited.
    if (recordBytes && !Set(link, handle, &options, "read-limit-size", recordBytes))
        return false;
    SaneImage image;
    if (!SaneScan(link, handle, &image, nullptr, nullptr))
        return false;
    for (const SaneFrame &f : image.frames)
        *bytes += f.data.size();
    SaneClose(link, handle);
    SaneDisconnect(link);
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: kelvo_scan_bench HOST PORT MODE DPI WIDTH_MM HEIGHT_MM "
                        "[RECORD_BYTES]\n");
        return 2;
    }
    SaneLink link;
    SaneInitLink(&link, TIMEOUT_MS);
    link.dataTimeoutMs = DATA_TIMEOUT_MS;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    size_t bytes = 0;
    bool ok = Session(&link, argv, argc > 7 ? argv[7] : nullptr, &bytes);
    QueryPerformanceCounter(&end);
    if (!ok) {
        fprintf(stderr, "kelvo_scan_bench: %s\n", link.error.c_str());
        return 1;
    }
    printf("%.4f %lu\n", (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart,
           (unsigned long)bytes);
    return 0;
}
