#pragma once

#include "model/Word.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <vector>

class Wordlist;

namespace audio {
struct Sound;
}

// Tone values from the recordings: the pitch of every recorded citation
// syllable, normalised per project to the five-level scale, the contours of
// each citation tone compared (see docs/tone-analysis.md for the method).
namespace tones {

// Points per contour, over normalised time.
constexpr int kPoints = 10;

// The pitch of one recording: the frames of its voiced stretch with the
// unvoiced frames and octave jumps taken out. A recording with no usable
// voiced stretch (silence, noise, a voiceless sound) has a reason instead.
struct Pitch {
    std::vector<float> time; // seconds from the start of the voiced stretch, increasing
    std::vector<float> hz;
    double seconds = 0; // length of the voiced stretch
    QString reason;     // not empty: left out, and why ("录音里没有声音" ...)
    bool unread = false; // the file could not be read (never cached: it may be mended)

    bool ok() const { return reason.isEmpty(); }
    bool operator==(const Pitch &o) const {
        return time == o.time && hz == o.hz && seconds == o.seconds && reason == o.reason;
    }
};

// Measures the pitch of `sound` with a YIN-family detector (aubio's yinfast).
Pitch pitch(const audio::Sound &sound);

// A recording to analyse: variant `i` of `word` with the citation tone
// `tone`, its sound at `path`. A one-syllable variant is its whole
// recording (`j` -1); syllable `j` of a longer one is the stretch marked for
// it, `from` to `to` seconds.
struct Recording {
    const Word *word = nullptr;
    Num *num = nullptr;
    int i = 0;
    QString tone;
    QString path;
    int j = -1;
    double from = 0, to = 0;

    bool stretch() const { return j >= 0; }
};

// The recordings of the word list's one-syllable variants with a citation
// tone, and the marked syllables of longer variants that have a citation
// tone and no sandhi tone written, in number order; `pathOf` gives a
// variant's file (empty: none).
QVector<Recording> recordings(const Wordlist &wl, const std::function<QString(const Word &, int)> &pathOf);

// What is known of the recordings' pitch, by the hash of each file's bytes:
// a file in the project's audio folder, so that a recording is measured once.
// Loading a damaged or foreign file gives an empty cache (and a log line),
// never a failure; saving replaces the file atomically.
class PitchCache {
public:
    PitchCache() = default;
    explicit PitchCache(const QString &file);

    // The cache file of an audio folder.
    static QString fileIn(const QString &audioFolder);
    // The cache of a project's audio folder. A project opened read-only is
    // measured through it but never has it written.
    static PitchCache of(const Wordlist &wl);

    // The hash of the file at `path` (empty when it cannot be read). A file
    // whose place, size and time are those noted when it was last hashed is
    // not read again (the page with every recording cached ≤ 150 ms).
    QByteArray hash_of(const QString &path);
    // The same without reading: empty unless the file is as noted.
    QByteArray known_hash(const QString &path) const;
    // Notes the file's place, size and time with the hash of its bytes.
    void remember(const QString &path, const QByteArray &hash);

    const Pitch *find(const QByteArray &hash) const;
    void put(const QByteArray &hash, const Pitch &pitch);
    int size() const { return entries_.size(); }
    bool changed() const { return changed_; }
    // Writes the cache when it changed and may be written; false (and a log
    // line) when it could not.
    bool save();

private:
    struct Seen {
        qint64 size = -1, mtime = 0;
        quint64 inode = 0;
        QByteArray hash;
    };
    QString file_;
    QHash<QByteArray, Pitch> entries_;
    QHash<QString, Seen> seen_; // by file name in the folder
    bool changed_ = false;
    bool readOnly_ = false;
};

// The hash a recording is cached by.
QByteArray content_hash(const QByteArray &bytes);
// The hash of the file at `path`; empty when it cannot be read.
QByteArray file_hash(const QString &path);

// The pitch of the file at `path`, measured: a file that cannot be read
// gives a Pitch with the reader's reason.
Pitch measure_file(const QString &path);
// The same for a recording: its file, or the stretch of it marked.
Pitch measure_recording(const Recording &r);

// What a recording's pitch is cached by: the hash of its file's bytes, with
// the stretch marked when it is one.
QByteArray cache_key(const QByteArray &fileHash, const Recording &r);

// The pitch of a recording, from `cache` when it knows the file's bytes (and
// the stretch), else measured and put in it. A file that cannot be read
// gives a Pitch with the reader's reason.
Pitch measure(const Recording &r, PitchCache *cache);
// The same for a whole file.
inline Pitch measure(const QString &path, PitchCache *cache) {
    Recording r;
    r.path = path;
    return measure(r, cache);
}

// Measures every recording (`cache` may be null); `progress(done, total)` is
// called after each, and the work stops early when `cancel` becomes true
// (the pitches not measured are left empty with no reason).
QVector<Pitch> measure_all(const QVector<Recording> &recs, PitchCache *cache,
                           const std::function<void(int, int)> &progress = {},
                           const std::atomic<bool> *cancel = nullptr);

// One recording's contour: kPoints values of T (0..5) over normalised time.
struct Contour {
    int index = 0; // into the input
    QString tone;
    QVector<double> t;
    double seconds = 0;
};

// A citation tone category.
struct Category {
    QString tone;           // the written value, "214"
    QVector<int> contours;  // into Analysis::contours
    QVector<double> mean;   // kPoints values of T
    QString suggested;      // read from the mean: "214"
    double seconds = 0;     // mean duration of the voiced stretch
};

// A syllable whose contour is nearer another category's mean than its own.
struct Suspect {
    int contour = 0; // into Analysis::contours
    QString closer;  // the tone whose mean is nearer
    double own = 0, other = 0; // root mean square distances in T
};

struct LeftOut {
    int index = 0; // into the input
    QString reason;
};

struct Analysis {
    double fmin = 0, fmax = 0; // Hz: the 5th and 95th percentiles of all frames
    QVector<Contour> contours;
    QVector<Category> categories; // in code-point order of their tones
    QVector<Suspect> suspects;
    QVector<LeftOut> leftOut;

    const Category *category(const QString &tone) const;
};

// Normalises and compares: `tones[k]` is the citation tone of the recording
// whose pitch is `pitches[k]`.
Analysis analyse(const QVector<QString> &tones, const QVector<Pitch> &pitches);

// The whole analysis of a project: its recordings measured (through the
// cache in its audio folder, saved afterwards), then compared.
struct ProjectTones {
    QVector<Recording> recordings;
    QVector<Pitch> pitches;
    Analysis analysis;
    bool cancelled = false;
};
ProjectTones analyse_project(const Wordlist &wl, const std::function<void(int, int)> &progress = {},
                             const std::atomic<bool> *cancel = nullptr);

// "12 天" for a recording: its entry's number and gloss, the variant's
// name when the entry has several.
QString recording_name(const Recording &r);

// The contours as CSV: one line per recording analysed (number, gloss,
// variant and, for a marked syllable, its text; tone, suspected tone,
// duration, the ten T values), then one per tone's mean.
QByteArray contours_csv(const ProjectTones &p);

// The five-level value of a mean contour: its start, its turning point when
// it has one (a dip or a peak a level beyond both ends), its end: "55", "35",
// "214", "51".
QString read_value(const QVector<double> &mean);

// The level (1..5) of a T value.
int level(double t);

} // namespace tones
