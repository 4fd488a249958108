#include "exchange/Audio.h"

#include "model/SaveFile.h"

#include <QFileInfo>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace audio {

namespace {

struct Closer {
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using Handle = std::unique_ptr<SNDFILE, Closer>;

// Opens `path` for reading after the checks that need no decoding: a
// regular file, not empty, not larger than any recording we keep.
Handle open_checked(const QString &path, SF_INFO &info)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        throw AudioError(QStringLiteral("录音文件缺失"));
    if (!fi.isFile())
        throw AudioError(QStringLiteral("不是录音文件，而是文件夹或设备"));
    if (!fi.isReadable())
        throw AudioError(QStringLiteral("没有读取录音文件的权限"));
    if (fi.size() == 0)
        throw AudioError(QStringLiteral("录音文件是空的"));
    if (fi.size() > largestFile)
        throw AudioError(QStringLiteral("录音文件太大（超过%1 MB）").arg(largestFile >> 20));
    info = SF_INFO{};
    Handle f(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!f) {
        // The file may have gone between the check and the opening.
        if (!QFileInfo::exists(path))
            throw AudioError(QStringLiteral("录音文件缺失"));
        throw AudioError(QStringLiteral("不是可以读取的录音文件（%1）").arg(QString::fromUtf8(sf_strerror(nullptr))));
    }
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000
        || info.frames < 0)
        throw AudioError(QStringLiteral("录音文件已损坏（声道数或采样率不合理）"));
    if (double(info.frames) / info.samplerate > longestSeconds)
        throw AudioError(QStringLiteral("录音太长（超过%1分钟）").arg(int(longestSeconds / 60)));
    return f;
}

} // namespace

Sound read(const QString &path)
{
    SF_INFO info;
    Handle f = open_checked(path, info);
    Sound sound;
    sound.rate = info.samplerate;
    // A header may promise more frames than the file holds (a cut-off
    // download): read what is there, in pieces, never trusting the count.
    const int channels = info.channels;
    std::vector<float> block(size_t(4096) * channels);
    sound.samples.reserve(size_t(std::min<sf_count_t>(info.frames, sf_count_t(longestSeconds * info.samplerate))));
    const size_t most = size_t(longestSeconds * info.samplerate);
    for (;;) {
        const sf_count_t got = sf_readf_float(f.get(), block.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t k = 0; k < got; ++k) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += block[size_t(k) * channels + c];
            float v = sum / channels;
            if (!std::isfinite(v))
                v = 0;
            sound.samples.push_back(std::clamp(v, -1.0f, 1.0f));
        }
        if (sound.samples.size() > most)
            throw AudioError(QStringLiteral("录音太长（超过%1分钟）").arg(int(longestSeconds / 60)));
    }
    if (sf_error(f.get()) != SF_ERR_NO_ERROR)
        throw AudioError(QStringLiteral("录音文件已损坏（%1）").arg(QString::fromUtf8(sf_strerror(f.get()))));
    return sound;
}

double duration(const QString &path)
{
    SF_INFO info;
    open_checked(path, info);
    return double(info.frames) / info.samplerate;
}

void write_wav(const QString &path, const Sound &sound)
{
    if (sound.rate < 1000 || sound.rate > 384000)
        throw AudioError(QStringLiteral("采样率不合理：%1").arg(sound.rate));
    const SaveFile::Outcome out = SaveFile::replaceByName(path, [&](const QByteArray &name) -> int {
        SF_INFO info{};
        info.samplerate = sound.rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        Handle f(sf_open(name.constData(), SFM_WRITE, &info));
        if (!f)
            return errno ? errno : EIO;
        // Samples past full scale are clipped, not wrapped round.
        sf_command(f.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const sf_count_t n = sf_count_t(sound.samples.size());
        if (sf_writef_float(f.get(), sound.samples.data(), n) != n)
            return errno ? errno : EIO;
        return 0;
    });
    if (!out.saved())
        throw AudioError(out.message);
}

Peaks peaks(const Sound &sound, int buckets)
{
    Peaks p;
    p.seconds = sound.seconds();
    if (buckets <= 0)
        return p;
    p.lo.assign(size_t(buckets), 0.0f);
    p.hi.assign(size_t(buckets), 0.0f);
    const size_t n = sound.samples.size();
    if (n == 0)
        return p;
    for (int b = 0; b < buckets; ++b) {
        const size_t from = n * size_t(b) / size_t(buckets);
        const size_t to = std::max(from + 1, n * size_t(b + 1) / size_t(buckets));
        float lo = sound.samples[from], hi = lo;
        for (size_t k = from + 1; k < to && k < n; ++k) {
            lo = std::min(lo, sound.samples[k]);
            hi = std::max(hi, sound.samples[k]);
        }
        p.lo[size_t(b)] = lo;
        p.hi[size_t(b)] = hi;
    }
    return p;
}

QStringList readable_suffixes()
{
    QStringList out;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(int));
    for (int k = 0; k < count; ++k) {
        SF_FORMAT_INFO fmt{};
        fmt.format = k;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &fmt, sizeof(fmt));
        const QString ext = QString::fromLatin1(fmt.extension ? fmt.extension : "").toLower();
        const int major = fmt.format & SF_FORMAT_TYPEMASK;
        if (major == SF_FORMAT_WAV || major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || ext == QLatin1String("mp3")
            || ext == QLatin1String("mpeg") || ext == QLatin1String("m1a"))
            out << (major == SF_FORMAT_OGG ? QStringLiteral("ogg")
                    : (ext == QLatin1String("m1a") || ext == QLatin1String("mpeg")) ? QStringLiteral("mp3")
                                                                                      : ext);
    }
    out.removeDuplicates();
    return out;
}

} // namespace audio
