#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// Sound files: reading any format the system's libsndfile reads, writing
// the one format the project keeps (WAV, 16-bit PCM, mono), and the summary
// a waveform is drawn from.
namespace audio {

// A recording in memory: mono samples in [-1, 1], `rate` a second.
struct Sound {
    int rate = 0;
    std::vector<float> samples;
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

// A file that could not be read or written; `what()` is the Chinese reason,
// ready for a recording's row or a message ("不是可以读取的录音文件" ...).
class AudioError : public std::runtime_error {
public:
    explicit AudioError(const QString &reason)
        : std::runtime_error(reason.toStdString()), reason(reason) {}
    QString reason;
};

// The longest recording read or kept: ten minutes. A pronunciation is a few
// seconds; anything longer is a wrong file, refused before it is read.
constexpr double longestSeconds = 600.0;
// The largest file opened at all, whatever it claims inside.
constexpr qint64 largestFile = qint64(256) << 20;

// Reads the file at `path`, its channels mixed to one. Throws AudioError
// when it is missing, empty, not sound, damaged, too long or too large.
Sound read(const QString &path);

// The length of the file's sound in seconds without reading the samples
// (for a report), throwing as read() does.
double duration(const QString &path);

// Writes `sound` to `path` as WAV, 16-bit PCM, mono, replacing any file
// there atomically. Throws AudioError with the system's reason.
void write_wav(const QString &path, const Sound &sound);

// A waveform's outline: for each of `buckets` equal stretches of the sound,
// its lowest and highest sample.
struct Peaks {
    std::vector<float> lo, hi;
    double seconds = 0;
};
Peaks peaks(const Sound &sound, int buckets);

// The file name suffixes read (lower case, without the dot) for a file
// dialog's filter: wav, flac, ogg, and mp3 when this libsndfile reads MP3.
QStringList readable_suffixes();

} // namespace audio
