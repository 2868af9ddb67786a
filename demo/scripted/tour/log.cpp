// The tour's log, tour.log: a line for every step and, written by the dialog as they arrive,
// every notification with its frame and the image size. Read back, each step's notifications
// are matched to what the step expected.
#include <cstdlib>

#include "tour.h"

// Writes the tour's log and later parses it back to compare it with the steps' expectations.
// OpenLog must succeed before LogStep or CloseLog is used, as both take gDemo.log as open. A
// notification line carries no step number: it belongs to the last step line above it, so the
// order of writing is what ties the two together. CheckLog reopens the file by name, so what still
// sits in the stream's buffer would be missing from its comparison. It sorts the entries by step,
// lets MatchStep judge them and Describe word them.
struct LogEntry {
    int step;
    int code;
    bool hasFrame;
    RECT frame;
    SIZE image;
};

bool OpenLog(const std::string &path)
{
    gDemo.log = fopen(path.c_str(), "w");
    if (!gDemo.log)
        return false;
    // Lines starting with # fit none of ReadLog's patterns, so the header is passed over on
    // reading.
    fprintf(gDemo.log, "# Kelvo Preview demo tour: every notification the host received, with "
                       "its frame in document units\n# (1/9600 inch) and the image size "
                       "GetImageSize reported once the host had handled it.\n");
    return true;
}

void LogStep(int number, const Step &step)
{
    fprintf(gDemo.log, "step %02d %s: %s\n", number, step.name.c_str(), step.what.c_str());
    // Flushed at once, so the step's line is in the file even if the program ends abruptly
    // afterwards.
    fflush(gDemo.log);
}

void CloseLog()
{
    fclose(gDemo.log);
    gDemo.log = NULL;
}

// Puts the last step number seen into steps, not a count of step lines. When the file cannot be
// opened, steps stays untouched, so the caller has to set it beforehand.
static bool ReadLog(std::vector<LogEntry> *entries, int *steps)
{
    std::string path = gTour.outDir + "\\" + LOG_NAME;
    FILE *file = fopen(path.c_str(), "r");
    if (!file)
        return false;
    char line[512];
    int step = 0;
    *steps = 0;
    while (fgets(line, sizeof line, file)) {
        // Entries above the first step line keep step 0, which matches no step in CheckLog but
        // still counts in its total.
        LogEntry e = {step, 0, false, {0, 0, 0, 0}, {0, 0}};
        char name[64];
        long l, t, r, b, w, h;
        int n;
        if (sscanf(line, "step %d", &n) == 1) {
            step = n;
            *steps = n;
        } else if (sscanf(line, "notification %d %63s frame %ld %ld %ld %ld image %ld %ld", &e.code,
                          name, &l, &t, &r, &b, &w, &h) == 8) {
            // Eight values were read: code, name, four edges and two sizes. A line with "frame
            // null" stops after two and falls to the next pattern.
            e.hasFrame = true;
            SetRect(&e.frame, l, t, r, b);
            e.image.cx = w;
            e.image.cy = h;
            entries->push_back(e);
        } else if (sscanf(line, "notification %d %63s frame null image %ld %ld", &e.code, name, &w,
                          &h) == 4) {
            e.image.cx = w;
            e.image.cy = h;
            entries->push_back(e);
        }
    }
    fclose(file);
    return true;
}

// The edges are compared one by one, the limit included: with a tolerance of 10, 110 matches 100
// and 111 does not.
static bool FrameClose(const RECT &got, const RECT &want, int tolerance)
{
    return abs(got.left - want.left) <= tolerance && abs(got.top - want.top) <= tolerance &&
           abs(got.right - want.right) <= tolerance && abs(got.bottom - want.bottom) <= tolerance;
}

// The notifications of a step, a drag's moves counted as one run.
static std::string Describe(const std::vector<LogEntry> &got)
{
    std::string s;
    for (size_t i = 0; i < got.size(); i++) {
        size_t j = i;
        // Only these two codes are merged here, whatever the step expected; a run of another code
        // is listed one by one.
        bool moves = got[i].code == PN_FRAME_SIZING || got[i].code == PN_FRAME_MOVING;
        while (moves && j + 1 < got.size() && got[j + 1].code == got[i].code)
            j++;
        char part[160];
        char count[16] = "";
        if (j > i)
            snprintf(count, sizeof count, " x%u", (unsigned)(j - i + 1));
        // A run shows its last frame, the place where the drag ended.
        if (got[j].hasFrame)
            snprintf(part, sizeof part, "%s%s (%ld, %ld, %ld, %ld)", NotificationName(got[i].code),
                     count, got[j].frame.left, got[j].frame.top, got[j].frame.right,
                     got[j].frame.bottom);
        else
            snprintf(part, sizeof part, "%s (image %ld x %ld)", NotificationName(got[i].code),
                     got[j].image.cx, got[j].image.cy);
        s += (s.empty() ? "" : ", ") + std::string(part);
        // Goes on after the run: with entries 0 to 5 merged, i becomes 5 and the loop moves it to
        // 6.
        i = j;
    }
    return s.empty() ? "none" : s;
}

// Walks both lists in order, i being the next entry not yet matched. Six sizing entries and a set
// match a sizing run and a set: the run takes entries 0 to 5, the set entry 6. The first
// difference ends the walk and is put into why.
static bool MatchStep(const std::vector<LogEntry> &got, const std::vector<Expected> &want,
                      std::string *why)
{
    size_t i = 0;
    char text[256];
    for (const Expected &e : want) {
        if (i >= got.size() || got[i].code != e.code) {
            snprintf(text, sizeof text, "expected %s at #%u", NotificationName(e.code),
                     (unsigned)i + 1);
            *why = text;
            return false;
        }
        size_t last = i;
        // A run takes each directly following entry of its code and only the last is compared, so
        // the frames on the way are not judged.
        if (e.run)
            while (last + 1 < got.size() && got[last + 1].code == e.code)
                last++;
        const LogEntry &g = got[last];
        if (e.hasFrame && (!g.hasFrame || !FrameClose(g.frame, e.frame, e.tolerance))) {
            snprintf(text, sizeof text,
                     "%s frame (%ld, %ld, %ld, %ld), expected (%ld, %ld, %ld, "
                     "%ld) within %d",
                     NotificationName(e.code), g.frame.left, g.frame.top, g.frame.right,
                     g.frame.bottom, e.frame.left, e.frame.top, e.frame.right, e.frame.bottom,
                     e.tolerance);
            *why = text;
            return false;
        }
        // An expectation without a frame is strict too: a frame that comes along fails the step.
        if (!e.hasFrame && g.hasFrame) {
            snprintf(text, sizeof text, "%s came with a frame", NotificationName(e.code));
            *why = text;
            return false;
        }
        // A width of 0 means that the step does not care about the image size; otherwise one pixel
        // of rounding is allowed.
        if (e.image.cx && (abs(g.image.cx - e.image.cx) > 1 || abs(g.image.cy - e.image.cy) > 1)) {
            snprintf(text, sizeof text, "%s with the image at %ld x %ld, expected %ld x %ld",
                     NotificationName(e.code), g.image.cx, g.image.cy, e.image.cx, e.image.cy);
            *why = text;
            return false;
        }
        i = last + 1;
    }
    // Entries left over once the expectations are used up are failures as well.
    if (i < got.size()) {
        snprintf(text, sizeof text, "unexpected %s at #%u", NotificationName(got[i].code),
                 (unsigned)i + 1);
        *why = text;
        return false;
    }
    return true;
}

void CheckLog()
{
    std::vector<LogEntry> entries;
    int steps = 0;
    bool read = ReadLog(&entries, &steps);
    Expect(read && steps == (int)gTour.steps.size(), "%s holds the %u steps of the tour", LOG_NAME,
           (unsigned)gTour.steps.size());
    // Also catches notification lines that neither of ReadLog's patterns could read, since those
    // yield no entry.
    Expect(entries.size() == gDemo.received.size(),
           "%s holds every notification the host received (%u of %u)", LOG_NAME,
           (unsigned)entries.size(), (unsigned)gDemo.received.size());
    for (size_t s = 0; s < gTour.steps.size(); s++) {
        std::vector<LogEntry> got;
        // Steps are numbered from 1 in the log and from 0 in the vector.
        for (const LogEntry &e : entries)
            if (e.step == (int)s + 1)
                got.push_back(e);
        std::string why;
        bool ok = MatchStep(got, gTour.steps[s].expected, &why);
        Expect(ok, "%s: notifications %s%s%s", gTour.steps[s].name.c_str(), Describe(got).c_str(),
               ok ? "" : ": ", why.c_str());
    }
}
