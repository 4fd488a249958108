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
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

QString workbook::sheet_name(const QString &text) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    text::CodePoints cps = text::codePoints(text);
    for (uint &cp : cps)
        if (cp < 0x80 && forbidden.contains(QChar(ushort(cp)))) cp = '_';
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
    case WorkbookWriter::SaveResult::AccessDenied: throw ExportAccessDenied(path, writer.errorString());
    case WorkbookWriter::SaveResult::Failed: break;
    }
    throw ExportError(writer.errorString());
}

namespace {

// A key whose order agrees with numLess wherever two keys differ: finite
// numbers first, by the length of their digits, then by the first 11 digits
// and, when those are all of them, an empty suffix before any other. Equal
// keys leave the decision to numLess.
quint64 numKey(const Num &num) {
    if (num.infinite) return (quint64(1) << 63) | (num.m.isEmpty() ? 0 : 1);
    const QString &d = num.digits;
    quint64 key = quint64(qMin(d.size(), 0x7FFF)) << 48;
    const int packed = qMin(d.size(), 11);
    for (int k = 0; k < packed; ++k) key |= quint64(d.at(k).unicode() - '0') << (44 - 4 * k);
    if (d.size() <= 11 && !num.m.isEmpty()) key |= 1;
    return key;
}

bool asciiDigits(const QString &d) {
    for (QChar c : d)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    return true;
}

} // namespace

QVector<WordMap::Item> workbook::number_order(const Wordlist &wl) {
    struct Keyed {
        quint64 key;
        WordMap::Item item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(wl.words.size()));
    bool keysHold = true;
    for (const WordMap::Item &item : wl.words) {
        keysHold = keysHold && (item.first->infinite || asciiDigits(item.first->digits));
        keyed.push_back({numKey(*item.first), item});
    }
    // Digits are ASCII by construction; should one ever not be, the keys
    // would not agree with numLess and are not used.
    if (!keysHold)
        for (Keyed &k : keyed) k.key = 0;
    const auto less = [](const Keyed &a, const Keyed &b) {
        if (a.key != b.key) return a.key < b.key;
        return numLess(*a.item.first, *b.item.first);
    };
    // Entries are mostly added in the order of their numbers: one pass then
    // finds them in order, where sorting would take log n passes.
    if (!std::is_sorted(keyed.begin(), keyed.end(), less)) std::stable_sort(keyed.begin(), keyed.end(), less);
    QVector<WordMap::Item> out;
    out.reserve(int(keyed.size()));
    for (const Keyed &k : keyed) out.append(k.item);
    return out;
}
