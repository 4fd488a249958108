/*
 * Makes sheet names a workbook accepts and turns the writer's return codes into exceptions. Names
 * are cleaned one by one, then made distinct within a list. The wrappers throw ExportError with
 * the writer's own message, so an export can run straight through without checking each call; a
 * denied save gets its own type, which can advise the user.
 */
#include "exchange/Export.h"

#include "exchange/WorkbookWriter.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

QString workbook::sheet_name(const QString &text) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    text::CodePoints cps = text::codePoints(text);
    // The ASCII test must come first: the cast keeps 16 bits, so U+1002A would otherwise pass for
    // "*" (0x2A).
    for (uint &cp : cps)
        if (cp < 0x80 && forbidden.contains(QChar(ushort(cp)))) cp = '_';
    // Cut by code points, so no surrogate pair is split, and before the apostrophe tests, since
    // the cut may leave an apostrophe last.
    if (cps.size() > WorkbookWriter::maxSheetNameLength) cps.resize(WorkbookWriter::maxSheetNameLength);
    // Sheet names cannot begin or end with an apostrophe either.
    if (!cps.isEmpty() && cps.first() == '\'') cps.first() = '_';
    if (!cps.isEmpty() && cps.last() == '\'') cps.last() = '_';
    if (cps.isEmpty()) return QStringLiteral("词表");
    return text::fromCodePoints(cps);
}

QStringList workbook::unique_sheet_names(const QStringList &texts) {
    QStringList out;
    QSet<QString> taken;
    for (const QString &text : texts) {
        const QString name = sheet_name(text);
        QString unique = name;
        // "A", "a", "A" become "A", "a(2)", "A(3)". Each try starts again from `name`, so suffixes
        // do not pile up, and shortens it to leave room for a suffix that grows with k.
        for (int k = 2; taken.contains(unique.toCaseFolded()); ++k) {
            const QString suffix = QStringLiteral("(%1)").arg(k);
            text::CodePoints cps = text::codePoints(name);
            const int room = WorkbookWriter::maxSheetNameLength - suffix.size();
            if (cps.size() > room) cps.resize(room);
            unique = text::fromCodePoints(cps) + suffix;
        }
        taken.insert(unique.toCaseFolded());
        out << unique;
    }
    return out;
}

QString ExportAccessDenied::advice() const {
    const QFileInfo file(path);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    // As the writer is: by the effective user, as access() is not.
    if (file.exists() && ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return QStringLiteral("请先关闭%1。").arg(path);
    return QStringLiteral("无法在文件夹%1中写入文件，请检查文件夹的权限，或另选位置。").arg(file.absolutePath());
}

int workbook::add_sheet(WorkbookWriter &writer, const QString &name) {
    const int sheet = writer.addSheet(name);
    if (sheet < 0) throw ExportError(writer.errorString());
    return sheet;
}

void workbook::write_text(WorkbookWriter &writer, int sheet, int row, int column, const QString &text) {
    if (!writer.writeText(sheet, row, column, text)) throw ExportError(writer.errorString());
}

void workbook::save_workbook(WorkbookWriter &writer, const QString &path) {
    switch (writer.save(path)) {
    case WorkbookWriter::SaveResult::Saved: return;
    // A subclass of ExportError: a caller that wants advice() must catch it before the general
    // type.
    case WorkbookWriter::SaveResult::AccessDenied: throw ExportAccessDenied(path, writer.errorString());
    case WorkbookWriter::SaveResult::Failed: break;
    }
    throw ExportError(writer.errorString());
}

QVector<WordMap::Item> workbook::number_order(const Wordlist &wl) { return wl.sort(); }
