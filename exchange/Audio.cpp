#include "exchange/Audio.h"

#include "model/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <memory>

namespace audio {

namespace {

struct Closer {
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using Handle = std::unique_ptr<SNDFILE, Closer>;

// The size a WAV file's data chunk claims, from its first few kilobytes;
// -1 when the file is no WAV or the chunk is not there.
qint64 wav_data_claimed(int fd)
{
    unsigned char head[8192];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return -1;
    auto u32 = [&](ssize_t at) {
        return quint32(head[at]) | quint32(head[at + 1]) << 8 | quint32(head[at + 2]) << 16 | quint32(head[at + 3]) << 24;
    };
    for (ssize_t at = 12; at + 8 <= n;) {
        const quint32 size = u32(at + 4);
        if (std::memcmp(head + at, "data", 4) == 0)
            return qint64(size);
        at += 8 + qint64(size) + (size & 1);
    }
    return -1;
}

// Opens `path` for reading after the checks that need no decoding: a
// regular file, not empty, not larger than any recording we keep.
Handle open_checked(const QString &path, SF_INFO &info, qint64 *bytes = nullptr)
{
    // The checks on the file opened, as this user may open it: a folder on
    // the way that may not be entered is a permission, not a missing file.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM)
            throw AudioError(QStringLiteral("没有读取录音文件的权限"));
        if (errno == ENOENT || errno == ENOTDIR)
            throw AudioError(QStringLiteral("录音文件缺失"));
        throw AudioError(QStringLiteral("无法打开录音文件（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    const qint64 claimed = statted && S_ISREG(st.st_mode) ? wav_data_claimed(fd) : -1;
    ::close(fd);
    if (!statted || !S_ISREG(st.st_mode))
        throw AudioError(QStringLiteral("不是录音文件，而是文件夹或设备"));
    if (st.st_size == 0)
        throw AudioError(QStringLiteral("录音文件是空的"));
    if (st.st_size > largestFile)
        throw AudioError(QStringLiteral("录音文件太大（超过%1 MB）").arg(largestFile >> 20));
    // The library would read such a file as far as it goes; a header that
    // claims more than any recording we keep is damage, refused unread.
    if (claimed > largestFile)
        throw AudioError(QStringLiteral("录音文件已损坏（文件头声称有%1 MB的声音，文件只有%2 KB）")
                             .arg(claimed >> 20)
                             .arg(qint64(st.st_size) >> 10));
    if (bytes)
        *bytes = st.st_size;
    info = SF_INFO{};
    Handle f(sf_open(name.constData(), SFM_READ, &info));
    if (!f) {
        // The file may have gone between the check and the opening.
        if (!QFileInfo::exists(path))
            throw AudioError(QStringLiteral("录音文件缺失"));
        throw AudioError(QStringLiteral("不是可以读取的录音文件（格式无法识别或文件头已损坏）"));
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
    qint64 bytes = 0;
    Handle f = open_checked(path, info, &bytes);
    Sound sound;
    sound.rate = info.samplerate;
    // A header may promise more frames than the file holds (a cut-off
    // download): read what is there, in pieces, never trusting the count.
    const int channels = info.channels;
    std::vector<float> block(size_t(4096) * channels);
    // Room for what the header says, but never more than the file's bytes
    // could hold of plain samples: a header may claim hours.
    sound.samples.reserve(size_t(std::min<sf_count_t>({info.frames, sf_count_t(longestSeconds * info.samplerate),
                                                       sf_count_t(bytes)})));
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
        throw AudioError(QStringLiteral("录音文件已损坏（读到中途出错）"));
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
