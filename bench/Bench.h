#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

class BatchPrompter;
class Word;
class Wordlist;

namespace bench {

// Every figure goes to standard output, one line each: name, value, unit,
// readable by a script. What the core says while it works ("saved ...", the
// import's failed rows) goes to standard error with --verbose, else nowhere.
inline void figure(const char *name, double value, const char *unit) {
    // Six decimals: a figure of a few microseconds would lose its precision
    // at three.
    std::fprintf(stdout, "%-32s %15.6f %s\n", name, value, unit);
    std::fflush(stdout);
}
inline void figure(const QString &name, double value, const char *unit) {
    figure(name.toUtf8().constData(), value, unit);
}
inline void count(const char *name, double value, const char *unit) {
    std::fprintf(stdout, "%-32s %12.0f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Processor time of the process, and wall time. Processor time is what the
// code costs even while colleagues compile on the machine; wall time is what
// the user waits, disk syncs included.
struct Clock {
    double cpu = 0, wall = 0;

    static double ms(const timespec &ts) { return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6; }
    static Clock now() {
        timespec ts;
        Clock c;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        c.cpu = ms(ts);
        clock_gettime(CLOCK_MONOTONIC, &ts);
        c.wall = ms(ts);
        return c;
    }
};

// Medians of repeated runs: one slow run (a colleague's compiler taking the
// core) does not move them.
struct Timing {
    double cpu = 0, wall = 0;
    int runs = 0;
};

inline double median(QVector<double> v) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const int n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `setup` (not timed) then `f` (timed), `runs` times.
template <typename Setup, typename F>
Timing measure(int runs, Setup &&setup, F &&f) {
    QVector<double> cpu, wall;
    for (int k = 0; k < runs; ++k) {
        setup();
        const Clock a = Clock::now();
        f();
        const Clock b = Clock::now();
        cpu << b.cpu - a.cpu;
        wall << b.wall - a.wall;
    }
    return {median(cpu), median(wall), runs};
}

template <typename F>
Timing measure(int runs, F &&f) {
    return measure(runs, [] {}, std::forward<F>(f));
}

// Prints "<name>.wall" and "<name>.cpu" in milliseconds.
inline void report(const char *name, const Timing &t) {
    figure(QStringLiteral("%1.wall").arg(QLatin1String(name)), t.wall, "ms");
    figure(QStringLiteral("%1.cpu").arg(QLatin1String(name)), t.cpu, "ms");
}

// The largest resident set of this process so far, in megabytes.
inline double peak_rss_mb() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

struct Options {
    int entries = 5000;
    int runs = 7;        // for the slow figures (open, import, exports)
    int fastRuns = 31;   // for the figures of a few milliseconds
    bool keep = false;   // keep the generated files
    QString dir;         // where they go; a temporary directory when empty
    // The groups to measure ("import", "project", "analysis", "pages", "audio", "tones", "export");
    // all when empty. For profiling one of them.
    QStringList only;
    bool wants(const char *group) const { return only.isEmpty() || only.contains(QLatin1String(group)); }
};

// The benchmark of one word-list size; prints its figures.
int run_benchmark(const Options &options);


// Figures of the analyses for the word list (same, contrasts, homophone
// index, syllabary, search).
void bench_analysis(const Wordlist &wl, const Options &options);
// Pages through the frame, on the offscreen platform.
void bench_pages(Wordlist &wl, const Options &options);
// The CLDF export of the word list, and the import of one dialect from a
// data set of 100,000 forms made of that export, and of one language that
// has all of them.
void bench_cldf(const Wordlist &wl, const Options &options, const QString &dir, BatchPrompter &prompter);
// Recordings: the waveform of a 3 s recording, a folder of a recording per
// entry attached to a copy of the project at `project`, and that copy opened.
void bench_audio(const QString &project, const Options &options, const QString &dir, BatchPrompter &prompter);
// The tone analysis of 1,000 recordings, and its page with the pitch cached.
void bench_tones(const Options &options, const QString &dir, BatchPrompter &prompter);
// The entry whose word page lists the most homophones.
const Word *busiest_entry(const Wordlist &wl);
// The gloss character found in the most glosses: a search with many results.
QString common_character(const Wordlist &wl);

} // namespace bench
