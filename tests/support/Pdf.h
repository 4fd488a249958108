#pragma once

// The PDF files we write, read back by an independent reader: poppler's
// pdftotext for the text (in its layout), pdfinfo for the page count and
// pdffonts for the fonts embedded.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace pdf {

// What a poppler tool prints for `args`; a text starting "<failed" when it
// could not run or refused the file.
inline QString poppler(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<failed %1: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of pages `first` to `last` (from 1; 0: all), laid out as on the page.
inline QString text(const QString &path, int first = 0, int last = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (first > 0) args << QStringLiteral("-f") << QString::number(first);
    if (last > 0) args << QStringLiteral("-l") << QString::number(last);
    return poppler(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
}

inline int pages(const QString &path) {
    for (const QString &line : poppler(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// "Page size:      595.276 x 841.89 pts (A4)".
inline QString pageSize(const QString &path) {
    for (const QString &line : poppler(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page size:"))) return line.mid(10).trimmed();
    return QString();
}

// Each font as "name emb" or "name not-embedded".
inline QStringList fonts(const QString &path) {
    QStringList out;
    const QStringList lines = poppler(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
    for (int k = 2; k < lines.size(); ++k) {
        const QStringList f = lines[k].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 5) continue;
        // name, type words…, encoding, emb, sub, uni, object, id.
        out << f.first() + (f[f.size() - 5] == QLatin1String("yes") ? QStringLiteral(" emb") : QStringLiteral(" not-embedded"));
    }
    return out;
}

} // namespace pdf
