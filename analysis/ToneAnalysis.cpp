/*
 * Turns audio recordings of a word list into pitch contours and compares them tone by tone.
 * recordings() picks what can be measured, measure_all() takes each pitch from PitchCache or has
 * pitch() compute it from the samples, and analyse() puts the contours on a common five-level
 * scale, averages them per tone and notes those nearer to another tone's mean. analyse_project()
 * runs these steps in that order, and contours_csv() writes out its result. Recordings, pitches
 * and tones are parallel vectors, and a contour refers back to them by index. The cache goes by
 * file content, so an unchanged recording is not measured twice.
 */
#include "analysis/ToneAnalysis.h"

#include "exchange/Audio.h"
#include "exchange/Csv.h"
#include "model/Log.h"
#include "model/Recordings.h"
#include "model/SaveFile.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QMap>

#include <aubio/aubio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tones {

namespace {

// The frame step (10 ms) and the window: the detector looks for periods up
// to half the window, 16 ms (62.5 Hz); a longer window would blur the fast
// rise at the end of a dipping tone.
constexpr double kHop = 0.010;
constexpr double kWindow = 0.032;
// The cache reader checks stored frames against the same bounds: when they are narrowed, one old
// frame outside them makes the whole cache file be rejected.
constexpr float kLowest = 62.5f, kHighest = 700.f;
// A frame counts as voiced when the detector is this sure of it and it is
// no more than 30 dB below the loudest frame.
constexpr float kConfidence = 0.7f;
constexpr double kRelativeLevel = 0.03; // amplitude ratio, -30 dB
// Unvoiced gaps up to this many frames (50 ms: a creaky or breathy moment)
// inside a stretch are bridged.
constexpr int kGap = 5;
// The shortest voiced stretch that carries a tone.
constexpr double kShortest = 0.060;

// Owns the detector and its two buffers, so it must not be copied: `in` takes one hop of samples,
// `out` gives one pitch. `p` is null when aubio refuses the settings, which the caller has to
// check.
struct AubioPitch {
    aubio_pitch_t *p;
    fvec_t *in, *out;
    AubioPitch(uint_t buf, uint_t hop, uint_t rate)
        : p(new_aubio_pitch("yinfast", buf, hop, rate)), in(new_fvec(hop)), out(new_fvec(1)) {}
    ~AubioPitch() {
        if (p) del_aubio_pitch(p);
        del_fvec(in);
        del_fvec(out);
    }
};

// Takes a copy because nth_element reorders it. Of an even count it returns the upper middle
// value: 100, 110, 200, 210 gives 200.
double median_of(std::vector<float> v) {
    if (v.empty()) return 0;
    const size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + m, v.end());
    return v[m];
}

// The value at fraction p of the sorted values, interpolated.
double percentile(const std::vector<float> &sorted, double p) {
    if (sorted.empty()) return 0;
    // With five values and p = 0.95, `at` is 3.8: a fifth of the fourth value plus four fifths of
    // the largest.
    const double at = p * double(sorted.size() - 1);
    const size_t k = size_t(std::floor(at));
    const double f = at - double(k);
    if (k + 1 >= sorted.size()) return sorted.back();
    return sorted[k] * (1 - f) + sorted[k + 1] * f;
}

const QString kSilent = QStringLiteral("录音里没有声音");
const QString kNoPitch = QStringLiteral("找不到清楚的音高（噪音、清音或浊音太短）");

} // namespace

// Finds the longest voiced stretch of the sound and returns its frames, timed from the start of
// that stretch. On failure `reason` is set and there are no frames.
Pitch pitch(const audio::Sound &sound) {
    Pitch out;
    float peak = 0;
    for (float s : sound.samples) peak = std::max(peak, std::fabs(s));
    if (sound.rate <= 0 || sound.samples.empty() || peak < 1e-3f) {
        out.reason = kSilent;
        return out;
    }
    // Rounded to whole samples, so a hop need not be exactly 10 ms: at 22050 Hz it is 221 samples.
    // Times in the result are therefore computed from hop and rate, not from kHop.
    const uint_t hop = uint_t(std::lround(sound.rate * kHop));
    // A multiple of 64 samples, which the FFT takes quickly.
    const uint_t buf = uint_t(std::max(1L, std::lround(sound.rate * kWindow / 64))) * 64;
    AubioPitch detector(buf, hop, uint_t(sound.rate));
    if (!detector.p) {
        out.reason = kNoPitch;
        return out;
    }
    aubio_pitch_set_unit(detector.p, "Hz");
    // Below this level the detector answers 0 Hz, which then fails the kLowest test.
    aubio_pitch_set_silence(detector.p, -60.f);

    // The detector answers at each hop for the window that ends there: its
    // estimate belongs to the window's middle, half a window earlier. The
    // estimates are moved back by that much, and the sound followed by as
    // much silence, so that frame k's pitch and level are of the same 10 ms.
    const size_t frames = sound.samples.size() / hop;
    // Half a window in hops, rounded to the nearest: at 44100 Hz the window is 1408 samples and
    // the hop 441, so 704 / 441 = 1.6 becomes 2.
    const size_t delay = (buf / 2 + hop / 2) / hop;
    std::vector<float> f0(frames, 0.f), conf(frames, 0.f), rms(frames, 0.f);
    float loudest = 0;
    // Runs `delay` hops past the last frame, since the answer for frame k comes at hop k + delay.
    // Without them the final frames would keep a pitch of 0.
    for (size_t k = 0; k < frames + delay; ++k) {
        double sum = 0;
        for (uint_t n = 0; n < hop; ++n) {
            const size_t at = k * hop + n;
            const float x = at < sound.samples.size() ? sound.samples[at] : 0.f;
            detector.in->data[n] = x;
            sum += double(x) * x;
        }
        aubio_pitch_do(detector.p, detector.in, detector.out);
        // The level needs no shift: it is computed directly from the samples of hop k.
        if (k < frames) {
            rms[k] = float(std::sqrt(sum / hop));
            loudest = std::max(loudest, rms[k]);
        }
        if (k >= delay) {
            f0[k - delay] = detector.out->data[0];
            conf[k - delay] = aubio_pitch_get_confidence(detector.p);
        }
    }
    std::vector<char> voiced(frames, 0);
    for (size_t k = 0; k < frames; ++k)
        voiced[k] = f0[k] >= kLowest && f0[k] <= kHighest && conf[k] >= kConfidence
                    && rms[k] >= loudest * kRelativeLevel;

    // Octave jumps: a frame more than ~0.4 octave away from the median of
    // its voiced neighbours is a halving or doubling of the detector.
    std::vector<char> kept = voiced;
    // Tests read `voiced` and write `kept`, so dropping one frame does not alter the median its
    // neighbours are judged by.
    for (size_t k = 0; k < frames; ++k) {
        if (!voiced[k]) continue;
        std::vector<float> around;
        // Up to four frames on either side and the frame itself, so the median is never taken of
        // nothing. The test on k keeps the unsigned subtraction from wrapping at the start.
        for (size_t m = k >= 4 ? k - 4 : 0; m < std::min(frames, k + 5); ++m)
            if (voiced[m]) around.push_back(f0[m]);
        const double med = median_of(around);
        // 0.4 octave is a ratio of about 1.32: against a median of 120 Hz, 240 Hz is dropped (one
        // octave) and 150 Hz stays (0.32).
        if (std::fabs(std::log2(f0[k] / med)) > 0.4) kept[k] = 0;
    }

    // The voiced stretch: the longest run of kept frames, short gaps bridged.
    size_t bestFrom = 0, bestTo = 0, from = 0, last = 0;
    bool inRun = false;
    for (size_t k = 0; k < frames; ++k) {
        if (!kept[k]) continue;
        // With the last kept frame at 10, frame 16 still continues the run (11 to 15 are missing,
        // five frames), while frame 17 starts a new one.
        if (!inRun || k - last > size_t(kGap) + 1) {
            from = k;
            inRun = true;
        }
        last = k;
        // Strictly longer, so of two equally long runs the earlier is taken. The length includes
        // bridged frames.
        if (last + 1 - from > bestTo - bestFrom) {
            bestFrom = from;
            bestTo = last + 1;
        }
    }
    // Also catches the case of no kept frame at all, where both ends are still 0.
    if (double(bestTo - bestFrom) * kHop < kShortest) {
        out.reason = kNoPitch;
        return out;
    }
    // Bridged frames add no value, so the times may have holes, which lg_at() later interpolates
    // across. The first and last frame of the stretch are kept ones, so the times begin at 0.
    for (size_t k = bestFrom; k < bestTo; ++k)
        if (kept[k]) {
            out.time.push_back(float(double(k - bestFrom) * hop / sound.rate));
            out.hz.push_back(f0[k]);
        }
    // Counts whole frames, so it is one hop more than the last time: 20 frames of 10 ms last 0.20
    // s, with the last at 0.19.
    out.seconds = double(bestTo - bestFrom) * hop / sound.rate;
    return out;
}

// Lists what can be measured, in the order of wl.sort(): the whole file for a one-syllable
// variant, else the marked syllables one by one. The results point into the word list, which must
// outlive them unchanged.
QVector<Recording> recordings(const Wordlist &wl, const std::function<QString(const Word &, int)> &pathOf) {
    QVector<Recording> out;
    for (const WordMap::Item &item : wl.sort()) {
        const Word &w = *item.second;
        for (int i = 0; i < w.ipalist.size(); ++i) {
            const Variant &v = w.ipalist[i];
            if (v.audio.isEmpty()) continue;
            if (v.syllables.size() == 1) {
                const QString &tone = v.syllables[0]->sd;
                // Without a tone, or with "0", there is no category to compare the recording in.
                if (tone.isEmpty() || tone == QLatin1String("0")) continue;
                const QString path = pathOf(w, i);
                if (path.isEmpty()) continue;
                out.append(Recording{&w, item.first, i, tone, path});
                continue;
            }
            // In a longer word a syllable with a sandhi tone written is heard
            // with that tone, not its citation tone: only the others count.
            if (v.spans.size() != v.syllables.size()) continue;
            QString path;
            for (int j = 0; j < v.syllables.size(); ++j) {
                const Syllable *s = v.syllables[j];
                if (s->sd.isEmpty() || s->sd == QLatin1String("0") || !s->sandhi.isEmpty()) continue;
                // The path is looked up once per variant, and only when a syllable counts. An
                // empty one ends the variant, as its syllables share one file.
                if (path.isEmpty()) path = pathOf(w, i);
                if (path.isEmpty()) break;
                out.append(Recording{&w, item.first, i, s->sd, path, j, v.spans[j].start, v.spans[j].end});
            }
        }
    }
    return out;
}

// The cache file: a magic, a version that changes whenever the measure
// does (older results are then measured again), and the entries.
namespace {
constexpr quint32 kMagic = 0x4a59544e; // "JYTN"
// The constructor reads fields in exactly the order save() writes them, so a change of layout
// needs a new version just as a change of the measure does.
constexpr quint32 kVersion = 2;
constexpr qint64 kLargestCache = qint64(256) << 20;
constexpr quint32 kMostFrames = 60000; // ten minutes of 10 ms frames
} // namespace

// Reads into locals and takes them over only at the very end, so a file damaged anywhere leaves an
// empty cache rather than half of one. A missing file is simply an empty cache, without a log
// entry.
PitchCache::PitchCache(const QString &file) : file_(file) {
    QFile f(file);
    if (!f.exists()) return;
    if (f.size() > kLargestCache || !f.open(QIODevice::ReadOnly)) {
        core_log::write(QStringLiteral("音高缓存%1无法读取，重新分析").arg(file));
        return;
    }
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    // Another version is dropped without a word, as it is expected after an update; only a wrong
    // magic is logged as damage.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion) {
        if (magic != kMagic) core_log::write(QStringLiteral("音高缓存%1已损坏，重新分析").arg(file));
        return;
    }
    QHash<QByteArray, Pitch> read;
    for (quint32 e = 0; e < count; ++e) {
        QByteArray hash;
        Pitch p;
        quint32 n = 0;
        in >> hash >> p.reason >> p.seconds >> n;
        // The frame count is checked before the vectors are resized to it, so a corrupt number
        // cannot ask for gigabytes. The negated comparison also rejects a NaN duration.
        if (in.status() != QDataStream::Ok || n > kMostFrames || hash.isEmpty() || !(p.seconds >= 0)) {
            core_log::write(QStringLiteral("音高缓存%1已损坏，重新分析").arg(file));
            return;
        }
        p.time.resize(n);
        p.hz.resize(n);
        // Stays true for an entry without frames: a recording in which no pitch was found is
        // remembered by its reason.
        bool sound = true;
        for (quint32 k = 0; k < n; ++k) {
            in >> p.time[k] >> p.hz[k];
            // Frames in order, each a pitch the measure can give.
            sound = sound && std::isfinite(p.time[k]) && p.time[k] >= (k ? p.time[k - 1] : 0.f)
                    && p.hz[k] >= kLowest && p.hz[k] <= kHighest;
        }
        if (in.status() != QDataStream::Ok || !sound) {
            core_log::write(QStringLiteral("音高缓存%1已损坏，重新分析").arg(file));
            return;
        }
        read.insert(hash, std::move(p));
    }
    // The files last hashed: name, size, time, inode, hash.
    quint32 files = 0;
    in >> files;
    QHash<QString, Seen> seen;
    // The status is part of the condition, so a corrupt count stops at the end of the data instead
    // of running through billions of empty rounds.
    for (quint32 e = 0; e < files && in.status() == QDataStream::Ok; ++e) {
        QString name;
        Seen s;
        in >> name >> s.size >> s.mtime >> s.inode >> s.hash;
        seen.insert(name, s);
    }
    if (in.status() != QDataStream::Ok) {
        core_log::write(QStringLiteral("音高缓存%1已损坏，重新分析").arg(file));
        return;
    }
    entries_ = std::move(read);
    seen_ = std::move(seen);
}

QString PitchCache::fileIn(const QString &audioFolder) {
    return QDir(audioFolder).filePath(QStringLiteral("tones.cache"));
}

// Takes over the list's read-only state, under which save() writes nothing although new results
// are still held in memory.
PitchCache PitchCache::of(const Wordlist &wl) {
    PitchCache cache(fileIn(recordings::folder(wl)));
    cache.readOnly_ = wl.access.read_only;
    return cache;
}

namespace {
// The place, size and time of the file at `path`; size -1 when there is none.
struct FileStat {
    qint64 size = -1, mtime = 0;
    quint64 inode = 0;
};
// The time is in nanoseconds, so that two writes within one second can be told apart: 1.5 s is
// 1500000000.
FileStat stat_of(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino)};
}
} // namespace

// Returns the recorded hash without opening the file, if size, time and inode are all as they
// were; an empty array means that it has to be hashed anew. Records go by file name without the
// folder.
QByteArray PitchCache::known_hash(const QString &path) const {
    const FileStat st = stat_of(path);
    const auto it = seen_.constFind(QFileInfo(path).fileName());
    if (st.size < 0 || it == seen_.constEnd()) return QByteArray();
    return it->size == st.size && it->mtime == st.mtime && it->inode == st.inode ? it->hash : QByteArray();
}

void PitchCache::remember(const QString &path, const QByteArray &hash) {
    const FileStat st = stat_of(path);
    if (st.size < 0 || hash.isEmpty()) return;
    seen_.insert(QFileInfo(path).fileName(), Seen{st.size, st.mtime, st.inode, hash});
    changed_ = true;
}

// The file's content is read only when its record is missing or outdated. A file that cannot be
// hashed is not recorded, so the next call tries again.
QByteArray PitchCache::hash_of(const QString &path) {
    QByteArray hash = known_hash(path);
    if (!hash.isEmpty()) return hash;
    hash = file_hash(path);
    remember(path, hash);
    return hash;
}

// The pointer leads into the hash table and holds only until the next put(); measure() copies the
// value at once.
const Pitch *PitchCache::find(const QByteArray &hash) const {
    const auto it = entries_.constFind(hash);
    return it == entries_.constEnd() ? nullptr : &*it;
}

void PitchCache::put(const QByteArray &hash, const Pitch &pitch) {
    entries_.insert(hash, pitch);
    changed_ = true;
}

// True also when there is nothing to write: no change, no file name, or a read-only list. After a
// failed write changed_ stays set, so a later call tries again.
bool PitchCache::save() {
    if (!changed_ || file_.isEmpty() || readOnly_) return true;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << kMagic << kVersion << quint32(entries_.size());
        for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
            const Pitch &p = it.value();
            out << it.key() << p.reason << p.seconds << quint32(p.hz.size());
            for (size_t k = 0; k < p.hz.size(); ++k) out << p.time[k] << p.hz[k];
        }
        out << quint32(seen_.size());
        for (auto it = seen_.constBegin(); it != seen_.constEnd(); ++it)
            out << it.key() << it->size << it->mtime << it->inode << it->hash;
    }
    const SaveFile::Outcome o = SaveFile::replace(file_, bytes);
    if (!o.saved()) {
        core_log::write(o.message);
        return false;
    }
    changed_ = false;
    return true;
}

QByteArray content_hash(const QByteArray &bytes) {
    return Fingerprint::hashOf(bytes.constData(), bytes.size());
}

// An empty result means too large or unreadable, and makes measure() work without the cache for
// this file.
QByteArray file_hash(const QString &path) {
    QFile f(path);
    if (f.size() > audio::largestFile || !f.open(QIODevice::ReadOnly)) return QByteArray();
    return content_hash(f.readAll());
}

// Turns a reading error into a result with its reason, so one bad file does not stop a whole run.
// `unread` tells it from a sound without pitch and keeps it out of the cache.
Pitch measure_file(const QString &path) {
    try {
        return pitch(audio::read(path));
    } catch (const audio::AudioError &e) {
        Pitch p;
        p.reason = e.reason;
        p.unread = true;
        return p;
    }
}

// Cuts out the marked stretch before measuring, so peak, loudest frame and longest run are those
// of the syllable, not of the whole word.
Pitch measure_recording(const Recording &r) {
    if (!r.stretch()) return measure_file(r.path);
    try {
        audio::Sound sound = audio::read(r.path);
        // Seconds to a sample position, held within the sound: 1.25 s at 16000 Hz is 20000, and a
        // mark past the end becomes the end.
        const auto at = [&sound](double seconds) {
            return std::clamp<qint64>(qint64(std::llround(seconds * sound.rate)), 0, qint64(sound.samples.size()));
        };
        const qint64 from = at(r.from), to = at(r.to);
        // A stretch whose end lies before its start becomes empty, which pitch() reports as
        // silent.
        sound.samples = std::vector<float>(sound.samples.begin() + from, sound.samples.begin() + std::max(from, to));
        return pitch(sound);
    } catch (const audio::AudioError &e) {
        Pitch p;
        p.reason = e.reason;
        p.unread = true;
        return p;
    }
}

QByteArray cache_key(const QByteArray &fileHash, const Recording &r) {
    if (fileHash.isEmpty() || !r.stretch()) return fileHash;
    return fileHash + '@' + QByteArray::number(r.from, 'g', 17) + '-' + QByteArray::number(r.to, 'g', 17);
}

// Without a cache the hash is empty, and both later uses of `cache` depend on a hash that is not:
// that is what guards the null pointer.
Pitch measure(const Recording &r, PitchCache *cache) {
    const QByteArray hash = cache_key(cache ? cache->hash_of(r.path) : QByteArray(), r);
    if (!hash.isEmpty())
        if (const Pitch *known = cache->find(hash)) return *known;
    const Pitch p = measure_recording(r);
    // A file that could not be read may be mended: only measurements are kept.
    if (!hash.isEmpty() && !p.unread) cache->put(hash, p);
    return p;
}

// The result is as long as `recs` even when cancelled, with default entries for the rest, so the
// caller must look at `cancel` before using it.
QVector<Pitch> measure_all(const QVector<Recording> &recs, PitchCache *cache,
                           const std::function<void(int, int)> &progress, const std::atomic<bool> *cancel) {
    QVector<Pitch> out(recs.size());
    for (int k = 0; k < recs.size(); ++k) {
        if (cancel && cancel->load()) break;
        out[k] = measure(recs[k], cache);
        if (progress) progress(k + 1, recs.size());
    }
    return out;
}

// T from 0 up to 1 is level 1, from 4 up to 5 level 5. The clamp takes in 5 itself, as well as
// values outside 0 to 5, which occur because the range leaves out the extremes.
int level(double t) {
    return std::clamp(int(std::floor(t)) + 1, 1, 5);
}

// Writes a mean contour as two or three levels: start, a turning point if there is one, end. A
// start of 1.5, a low of 0.4 and an end of 3.5 give "214".
QString read_value(const QVector<double> &mean) {
    if (mean.isEmpty()) return QString();
    const double ts = mean.first(), te = mean.last();
    const int s = level(ts), e = level(te);
    double lo = ts, hi = ts;
    for (int k = 1; k + 1 < mean.size(); ++k) {
        lo = std::min(lo, mean[k]);
        hi = std::max(hi, mean[k]);
    }
    // With ends at 2.1 and 2.3, a low of 1.9 is a level down but less than 0.5 below 2.1, so the
    // value is "33". When a dip and a peak both qualify, the dip is written.
    QString out = QString::number(s);
    // A turning point is a level beyond both ends, and half a level beyond
    // the nearer one in T: a slight sag is no dip.
    if (level(lo) < std::min(s, e) && lo < std::min(ts, te) - 0.5)
        out += QString::number(level(lo));
    else if (level(hi) > std::max(s, e) && hi > std::max(ts, te) + 0.5)
        out += QString::number(level(hi));
    return out + QString::number(e);
}

// Null for a tone without a usable recording. The pointer leads into `categories` and lasts only
// as long as that vector is unchanged.
const Category *Analysis::category(const QString &tone) const {
    for (const Category &c : categories)
        if (c.tone == tone) return &c;
    return nullptr;
}

namespace {

// Root mean square difference, in units of T: contours one level apart at each point have distance
// 1, however many points there are. Both must have the same length.
double distance(const QVector<double> &a, const QVector<double> &b) {
    double sum = 0;
    for (int k = 0; k < a.size(); ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(sum / std::max(1, int(a.size())));
}

// lg f at fraction u of the stretch, interpolated between frames.
double lg_at(const Pitch &p, double u) {
    // The first and last frame stand for u = 0 and u = 1, so contours of different lengths become
    // comparable. There must be at least one frame.
    const double t = p.time.front() + u * (p.time.back() - p.time.front());
    const auto it = std::lower_bound(p.time.begin(), p.time.end(), float(t));
    if (it == p.time.begin()) return std::log10(p.hz.front());
    if (it == p.time.end()) return std::log10(p.hz.back());
    const size_t k = size_t(it - p.time.begin());
    const double t0 = p.time[k - 1], t1 = p.time[k];
    // Equal neighbouring times, which the cache reader accepts, would otherwise divide by zero.
    const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
    return std::log10(p.hz[k - 1]) * (1 - f) + std::log10(p.hz[k]) * f;
}

} // namespace

// `toneOf` and `pitches` run parallel, and the indices in contours and leftOut count in them. The
// range must be known before a contour can be scaled, and the means must be complete before
// contours are compared, hence the separate passes.
Analysis analyse(const QVector<QString> &toneOf, const QVector<Pitch> &pitches) {
    Analysis out;
    std::vector<float> all;
    for (int k = 0; k < pitches.size(); ++k) {
        const Pitch &p = pitches[k];
        if (!p.ok() || p.hz.empty()) {
            out.leftOut.append(LeftOut{k, p.ok() ? kNoPitch : p.reason});
            continue;
        }
        all.insert(all.end(), p.hz.begin(), p.hz.end());
    }
    if (all.empty()) return out;
    std::sort(all.begin(), all.end());
    // The range comes from the frames of all usable recordings together, so a few stray frames at
    // either end do not stretch it. Long recordings weigh more, having more frames.
    out.fmin = percentile(all, 0.05);
    out.fmax = percentile(all, 0.95);
    const double lmin = std::log10(out.fmin);
    // T is 5 (lg f - lg fmin) / (lg fmax - lg fmin): between 100 and 200 Hz, 150 Hz gives 2.92.
    // With hardly any range the division is avoided and the points are set to the middle, 2.5.
    const double span = std::log10(out.fmax) - lmin;

    // First gathers the tones, then holds the position of each one's category. Being sorted, it
    // puts the categories in text order: "213" comes before "35".
    QMap<QString, int> at;
    for (int k = 0; k < pitches.size(); ++k) {
        const Pitch &p = pitches[k];
        if (!p.ok() || p.hz.empty()) continue;
        Contour c;
        c.index = k;
        c.tone = toneOf[k];
        c.seconds = p.seconds;
        c.t.resize(kPoints);
        for (int j = 0; j < kPoints; ++j)
            c.t[j] = span > 1e-9 ? 5 * (lg_at(p, double(j) / (kPoints - 1)) - lmin) / span : 2.5;
        out.contours.append(c);
        at.insert(c.tone, 0);
    }
    for (auto it = at.begin(); it != at.end(); ++it) {
        it.value() = out.categories.size();
        Category cat;
        cat.tone = it.key();
        cat.mean.fill(0, kPoints);
        out.categories.append(cat);
    }
    for (int c = 0; c < out.contours.size(); ++c) {
        Category &cat = out.categories[at.value(out.contours[c].tone)];
        cat.contours.append(c);
        for (int j = 0; j < kPoints; ++j) cat.mean[j] += out.contours[c].t[j];
        cat.seconds += out.contours[c].seconds;
    }
    // A category exists only for a tone that has a contour, so the divisor is at least 1. The
    // value is read after the division, as until then `mean` holds sums.
    for (Category &cat : out.categories) {
        for (double &v : cat.mean) v /= cat.contours.size();
        cat.seconds /= cat.contours.size();
        cat.suggested = read_value(cat.mean);
    }
    for (int c = 0; c < out.contours.size(); ++c) {
        const Contour &con = out.contours[c];
        // The contour is itself part of its own mean, so a tone's only recording has distance 0
        // and is never a suspect.
        const double own = distance(con.t, out.categories[at.value(con.tone)].mean);
        const Category *best = nullptr;
        double other = own;
        for (const Category &cat : out.categories) {
            if (cat.tone == con.tone) continue;
            const double d = distance(con.t, cat.mean);
            // Starting from the own distance, this finds the nearest of the closer tones: with 1.2
            // to its own and 0.9 and 0.7 to others, 0.7 wins. On a tie the contour stays with its
            // own tone.
            if (d < other) {
                other = d;
                best = &cat;
            }
        }
        if (best) out.suspects.append(Suspect{c, best->tone, own, other});
    }
    return out;
}

ProjectTones analyse_project(const Wordlist &wl, const std::function<void(int, int)> &progress,
                             const std::atomic<bool> *cancel) {
    ProjectTones out;
    out.recordings = recordings(wl, [&wl](const Word &w, int i) { return recordings::path_of(wl, w, i); });
    const QString folder = recordings::folder(wl);
    PitchCache cache = PitchCache::of(wl);
    out.pitches = measure_all(out.recordings, &cache, progress, cancel);
    // Saved before the check for cancelling, so that what was measured until then need not be
    // measured again. No cache is written where there is no audio folder.
    if (cache.changed() && QFileInfo(folder).isDir()) cache.save();
    // After a cancel the analysis stays empty, since default pitches would fill the tail.
    out.cancelled = cancel && cancel->load();
    if (out.cancelled) return out;
    QVector<QString> toneOf;
    for (const Recording &r : out.recordings) toneOf << r.tone;
    out.analysis = analyse(toneOf, out.pitches);
    return out;
}

// The variant is named only when the word has several, by a letter if it has no name of its own.
QString recording_name(const Recording &r) {
    QString out = r.num->num + QLatin1Char(' ') + r.word->gloss;
    if (r.word->ipalist.size() > 1) {
        const QString &name = r.word->ipalist[r.i].name;
        out += QStringLiteral("（%1）").arg(name.isEmpty() ? Word::letter(r.i, Word::NameMode::Latin) : name);
    }
    // A marked syllable of a longer word: which one.
    if (r.stretch()) out += QStringLiteral("：%1").arg(r.word->ipalist[r.i].syllables[r.j]->syllable);
    return out;
}

// One row per contour, then one row per tone with its means, under the same columns.
QByteArray contours_csv(const ProjectTones &p) {
    QStringList head{QStringLiteral("编号"), QStringLiteral("汉语"), QStringLiteral("读音"), QStringLiteral("声调"),
                     QStringLiteral("更接近"), QStringLiteral("时长（秒）")};
    for (int k = 1; k <= kPoints; ++k) head << QStringLiteral("T%1").arg(k);
    csv::Writer out(head);
    // Keyed by the contour's position, as suspects are; for the others value() gives an empty
    // field.
    QHash<int, QString> closer;
    for (const Suspect &s : p.analysis.suspects) closer.insert(s.contour, s.closer);
    for (int c = 0; c < p.analysis.contours.size(); ++c) {
        const Contour &con = p.analysis.contours[c];
        // Recordings are reached through con.index, not c: the two part ways as soon as a
        // recording has been left out.
        const Recording &r = p.recordings[con.index];
        // A marked syllable of a longer word is named after its variant.
        QString variant = QString::number(r.i + 1);
        if (r.stretch()) variant += QStringLiteral("：") + r.word->ipalist[r.i].syllables[r.j]->syllable;
        QStringList f{r.num->num, r.word->gloss, variant, r.tone,
                      closer.value(c), QString::number(con.seconds, 'f', 3)};
        for (double t : con.t) f << QString::number(t, 'f', 3);
        out.row(f);
    }
    // Number, variant and nearer tone stay blank here but keep their fields, so that tone,
    // duration and points line up with the rows above.
    for (const Category &cat : p.analysis.categories) {
        QStringList f{QString(), QStringLiteral("平均"), QString(), cat.tone, QString(), QString::number(cat.seconds, 'f', 3)};
        for (double t : cat.mean) f << QString::number(t, 'f', 3);
        out.row(f);
    }
    return out.out;
}

} // namespace tones
