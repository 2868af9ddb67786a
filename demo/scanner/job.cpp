// The scan thread: sets the job's mode, resolution and area on the device, scans, and posts the
// job back. Progress goes to the window a few times a second at most, as every posted message
// costs the window's thread more than a record costs this one.
#include "job.h"

static const DWORD PROGRESS_EVERY_MS = 50;

struct Progress {
    ScanJob *job;
    DWORD lastPost;
};

static bool OnProgress(void *context, size_t bytes, size_t expected)
{
    Progress *p = (Progress *)context;
    DWORD now = GetTickCount();
    if (now - p->lastPost >= PROGRESS_EVERY_MS) {
        p->lastPost = now;
        PostMessageA(p->job->notify, WM_SCANNER_PROGRESS, (WPARAM)bytes, (LPARAM)expected);
    }
    return InterlockedCompareExchange(&p->job->cancel, 0, 0) != 0;
}

static bool SetWord(ScanJob *job, int index, int word)
{
    return ScanSetWord(job->link, job->handle, &job->options, index, word);
}

// Mode and resolution first: a device may change its geometry ranges when they change, and the
// area is then set on the fresh ranges.
static bool ApplySettings(ScanJob *job)
{
    const ScanSettings &s = job->settings;
    int mode = ScanFindOption(job->options, "mode");
    if (ScanSettable(job->options, mode) && !s.mode.empty()) {
        if (!ScanSetFromText(job->link, job->handle, &job->options, mode, s.mode.c_str()))
            return false;
    }
    int res = ScanFindOption(job->options, "resolution");
    if (ScanSettable(job->options, res) &&
        !SetWord(job, res, ScanOnGrid(job->options[res], s.resolution, true)))
        return false;
    if (!ScanReadGeometry(job->options, &job->geometry, &job->error)) {
        job->failure = SANE_FAILED_UNSUPPORTED;
        return false;
    }
    ScanAreaWords(job->options, job->geometry, s.frame, s.resolution, job->areaWords);
    // A hand scanner's area is its own: its geometry options are then inactive.
    for (int i = 0; i < 4; i++) {
        int index = job->geometry.index[i];
        if (ScanSettable(job->options, index) && !SetWord(job, index, job->areaWords[i]))
            return false;
    }
    return true;
}

static DWORD WINAPI ScanThread(void *context)
{
    ScanJob *job = (ScanJob *)context;
    Progress progress = {job, GetTickCount()};
    job->ok =
        ApplySettings(job) && SaneScan(job->link, job->handle, &job->image, OnProgress, &progress);
    if (!job->ok && job->error.empty()) {
        job->failure = job->link->failure;
        job->status = job->link->status;
        job->error = job->link->error;
    }
    PostMessageA(job->notify, WM_SCANNER_DONE, 0, (LPARAM)job);
    return 0;
}

bool StartScanJob(ScanJob *job, HANDLE *thread)
{
    job->ok = false;
    job->failure = SANE_FAILED_NOT;
    job->status = SANE_STATUS_GOOD;
    job->error.clear();
    InterlockedExchange(&job->cancel, 0);
    *thread = CreateThread(nullptr, 0, ScanThread, job, 0, nullptr);
    return *thread != nullptr;
}

void CancelScanJob(ScanJob *job) { InterlockedExchange(&job->cancel, 1); }
