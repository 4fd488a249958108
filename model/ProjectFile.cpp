#include "model/ProjectFile.h"

#include "model/SaveFile.h"
#include "model/Wordlist.h"
#include "model/projectfile/Graph.h"
#include "model/projectfile/Json.h"
#include "model/projectfile/Reader.h"
#include "model/projectfile/Writer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>

const QString ProjectFile::formatName = QStringLiteral("jiyin-wordlist");

QByteArray ProjectFile::serialize(const Wordlist &wl) {
    return projectfile::serialize(projectfile::Graph(wl), wl);
}

void ProjectFile::write(const Wordlist &wl, const Sink &sink) {
    projectfile::write(projectfile::Graph(wl), wl, sink);
}

Fingerprint ProjectFile::save(const Wordlist &wl, const QString &path) {
    return replace(path, [&](const Sink &sink) {
        qint64 total = 0;
        write(wl, [&](const char *data, qint64 size) {
            total += size;
            // A file the reader would refuse is never written: the file
            // keeps the last save it can read back.
            if (total > maxFileSize)
                throw SaveTooLarge(path, QStringLiteral("词表文件会超过记音词表的上限%1字节，无法再读回").arg(maxFileSize));
            sink(data, size);
        });
    });
}

Fingerprint ProjectFile::replace(const QString &path, const std::function<void(const Sink &)> &produce) {
    const SaveFile::Outcome saved = SaveFile::replace(path, produce);
    if (!saved.saved()) throw SaveError(path, saved.reason.isEmpty() ? saved.message : saved.reason);
    return saved.written;
}

std::unique_ptr<Wordlist> ProjectFile::parse(const QByteArray &data, LoadInfo *info, const QString &path) {
    return projectfile::read(data, info, path);
}

std::unique_ptr<Wordlist> ProjectFile::load(const QString &path, LoadInfo *info) {
    const QFileInfo fileInfo(path);
    if (fileInfo.exists() && !fileInfo.isFile())
        throw ProjectFileError(path, QStringLiteral("所选的不是文件（可能是文件夹或设备）。"));
    if (!fileInfo.exists()) throw ProjectFileError(path, QStringLiteral("文件不存在。"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
    // Checked before reading: a file this large is no word list, and reading
    // it whole would exhaust memory.
    const qint64 size = file.size();
    if (size > maxFileSize)
        throw projectfile::tooLarge(path, size);
    // Read straight into a buffer with room for the parser's padding after
    // the data, so that the parser reads it where it lies without a copy
    // (open within 150 ms at 5,000 entries).
    const int padding = projectjson::Document::padding;
    QByteArray data;
    data.resize(int(size) + padding);
    qint64 got = 0;
    for (;;) {
        if (got == qint64(data.size()) - padding) {
            if (file.atEnd()) break;
            // The file grew since its size was taken: read on, up to the limit.
            data.resize(data.size() + (1 << 20));
        }
        const qint64 n = file.read(data.data() + got, qint64(data.size()) - padding - got);
        if (n < 0 || file.error() != QFileDevice::NoError)
            throw ProjectFileError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString()));
        if (n == 0) break;
        got += n;
        if (got > maxFileSize) throw projectfile::tooLarge(path, got);
    }
    std::memset(data.data() + got, ' ', size_t(qint64(data.size()) - got));
    data.resize(int(got)); // keeps the room after the end
    if (!info) return parse(data, info, path);
    Fingerprint disk = Fingerprint::ofDescriptor(file.handle());
    // What was read, should the file have changed while it was read.
    disk.size = got;
    disk.hash = Fingerprint::hashOf(data.constData(), got);
    std::unique_ptr<Wordlist> wl = parse(data, info, path);
    info->disk = disk;
    return wl;
}
