// The benchmark's measuring: the clock, steps timed in rounds, medians, and the records of
// the figures and of where their time goes, which the report prints.
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

#include "bench.h"

// Untimed repetitions before the timed ones; even, so that alternating steps start where the
// timed ones do.
int gWarmup = 4;

LONGLONG gFrequency;

LONGLONG Ticks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double Micro(LONGLONG ticks) { return ticks * 1e6 / (double)gFrequency; }

Sample TimeStep(Step step, int i)
{
    LONGLONG host = gHostTicks;
    LONGLONG start = Ticks();
    step(i);
    LONGLONG elapsed = Ticks() - start;
    host = gHostTicks - host;
    Sample s = {Micro(elapsed), Micro(elapsed - host)};
    return s;
}

// Runs the steps in turn, round after round: gWarmup rounds untimed, then reps rounds each
// step timed alone, so that a figure and its floor see the same load of a shared machine.
// i counts the rounds from -gWarmup.
std::vector<std::vector<Sample>> RunTogether(int reps, const std::vector<Step> &steps)
{
    std::vector<std::vector<Sample>> out(steps.size());
    for (int i = -gWarmup; i < reps; i++)
        for (size_t k = 0; k < steps.size(); k++) {
            Sample s = TimeStep(steps[k], i);
            if (i >= 0)
                out[k].push_back(s);
        }
    return out;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double MedianTotal(const std::vector<Sample> &s)
{
    std::vector<double> v;
    for (const Sample &x : s)
        v.push_back(x.total);
    return Median(v);
}

double MedianOwn(const std::vector<Sample> &s)
{
    std::vector<double> v;
    for (const Sample &x : s)
        v.push_back(x.own);
    return Median(v);
}

std::vector<Figure> gFigures;

void AddFigure(const std::string &name, const std::vector<Sample> &s,
               const std::vector<Sample> &floor)
{
    gFigures.push_back({name, MedianTotal(s), MedianOwn(s), MedianTotal(floor), (int)s.size()});
}

std::vector<Breakdown> gBreakdowns;

void AddBreakdown(const std::string &figure, double total, const std::vector<Part> &parts)
{
    gBreakdowns.push_back({figure, total, parts});
}

std::string Format(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
