#pragma once

// The independent tools of tests/tools: Spreadsheet::WriteExcel,
// Excel::Writer::XLSX (Perl) and openpyxl (Python) write the workbooks our
// reader must read; Spreadsheet::ParseExcel and openpyxl read back the
// workbooks we write.

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <set>
#include <optional>

namespace perl {

inline QString toolsDir() { return QStringLiteral(JIYIN_SOURCE_DIR "/tests/tools"); }

// Runs a script of tests/tools (Perl, or Python for .py); its standard output, or no value with the
// reason in *error.
inline std::optional<QByteArray> run(const QString &script, const QStringList &args, QString *error) {
    QProcess p;
    // Python scripts run with Debian's interpreter, which has openpyxl.
    const QString interpreter =
        script.endsWith(QLatin1String(".py")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("perl");
    p.start(interpreter, QStringList{toolsDir() + QLatin1Char('/') + script} + args);
    if (!p.waitForFinished(120000)) {
        *error = QStringLiteral("perl did not finish: ") + p.errorString();
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("perl failed: ") + QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// A workbook as an independent reader sees it: sheets in order, each a map
// from (row, column) to the cell's text.
using Cells = std::map<std::pair<int, int>, QString>;
struct Sheet {
    QString name;
    Cells cells;
    std::set<std::pair<int, int>> wrapped; // cells whose text wraps (read from .xlsx only)
};

inline QString unescape(const QString &s) {
    QString out;
    for (int k = 0; k < s.size(); ++k) {
        if (s[k] != QLatin1Char('\\') || k + 1 == s.size()) {
            out += s[k];
            continue;
        }
        const QChar c = s[++k];
        out += c == QLatin1Char('n') ? QChar('\n') : c == QLatin1Char('t') ? QChar('\t')
             : c == QLatin1Char('r') ? QChar('\r') : c;
    }
    return out;
}

// Reads the workbook with Spreadsheet::ParseExcel (tests/tools/xls_dump.pl),
// or an .xlsx workbook with openpyxl (tests/tools/xlsx_dump.py).
inline std::optional<QVector<Sheet>> readWorkbook(const QString &path, QString *error) {
    const bool xlsx = path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    const auto out = run(xlsx ? QStringLiteral("xlsx_dump.py") : QStringLiteral("xls_dump.pl"), {path}, error);
    if (!out) return std::nullopt;
    QVector<Sheet> sheets;
    for (const QString &line : QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(0) == QLatin1String("sheet")) {
            sheets.append(Sheet{unescape(f.value(1)), {}});
        } else if (f.value(0) == QLatin1String("cell") && (f.size() == 4 || f.size() == 5) && !sheets.isEmpty()) {
            sheets.last().cells[{f[1].toInt(), f[2].toInt()}] = unescape(f[3]);
            if (f.size() == 5) sheets.last().wrapped.insert({f[1].toInt(), f[2].toInt()});
        } else {
            *error = QStringLiteral("unexpected dump line: ") + line;
            return std::nullopt;
        }
    }
    return sheets;
}

// Writes the word-list workbooks of tests/tools/wordlist_fixtures.pl into
// `dir`, made when missing: empty, or what went wrong.
inline QString writeWordlistFixtures(const QString &dir) {
    if (!QDir().mkpath(dir)) return QStringLiteral("cannot make ") + dir;
    QString error;
    return run(QStringLiteral("wordlist_fixtures.pl"), {dir}, &error) ? QString() : error;
}

// The workbook at path as the independent reader sees it: "sheet NAME" and
// then "ROW:COLUMN=TEXT" for each cell that is not blank, or one line
// "<unreadable> why".
inline QStringList readBack(const QString &path) {
    QString error;
    const auto sheets = readWorkbook(path, &error);
    if (!sheets) return {QStringLiteral("<unreadable> ") + error};
    QStringList out;
    for (const Sheet &s : *sheets) {
        out << QStringLiteral("sheet ") + s.name;
        for (const auto &cell : s.cells)
            if (!cell.second.isEmpty())
                out << QStringLiteral("%1:%2=%3").arg(cell.first.first).arg(cell.first.second).arg(cell.second);
    }
    return out;
}

} // namespace perl
