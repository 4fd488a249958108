/*
 * Pairs the sound files of a folder with the readings of word list entries, going by the number
 * that starts each file name. A plan is made first and changes nothing; carrying it out attaches
 * the recordings and rewrites the kind of items that were kept or failed, so the same plan then
 * tells what happened. The report words either state, choosing by the plan's done flag. Items hold
 * plain pointers to words, so the list's entries must stay alive and their readings in place from
 * planning until the last report.
 */
#include "exchange/AudioAttach.h"

#include "exchange/Audio.h"
#include "model/Num.h"
#include "model/Recordings.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace audio_attach {

namespace {

// The number at the start of a file name: ASCII digits, ASCII letters, then
// "-N" for the variant; what follows must not go on with a letter or digit
// ("12ab_太阳" is 12ab, "12abc" too, "123x4" nothing).
const QRegularExpression &namePattern() {
    // Backtracking cannot settle for a shorter number, as the lookahead would then meet the digit
    // or letter left over. The "-N" part can be given up, though: "12-3a" matches as plain 12.
    static const QRegularExpression re(QStringLiteral("^([0-9]+)([A-Za-z]*)(?:-([0-9]+))?(?![A-Za-z0-9])"));
    return re;
}

// The separator keeps digits and rest apart, so that different splits of the same characters never
// share a key.
QString key(const QString &digits, const QString &rest) { return digits + QChar(0x1f) + rest; }

// Stops before the last digit, so "000" becomes "0" and not an empty string.
QString dropZeros(const QString &digits) {
    int k = 0;
    while (k < digits.size() - 1 && digits[k] == QLatin1Char('0')) ++k;
    return digits.mid(k);
}

QString place(const Word *w, int variant) {
    QString s = QStringLiteral("编号%1").arg(w->num->num);
    if (!w->gloss.isEmpty()) s += QStringLiteral("（%1）").arg(w->gloss);
    return s + QStringLiteral("第%1个读音").arg(variant + 1);
}

} // namespace

int Plan::count(Item::Kind kind) const {
    return int(std::count_if(items.begin(), items.end(), [&](const Item &i) { return i.kind == kind; }));
}

Plan plan(const Wordlist &wl, const QString &dir) {
    const QFileInfo fi(dir);
    if (!fi.exists()) throw std::runtime_error(QStringLiteral("文件夹%1不存在").arg(dir).toStdString());
    if (!fi.isDir()) throw std::runtime_error(QStringLiteral("%1不是文件夹").arg(dir).toStdString());
    // Listing a folder takes read permission, but opening the files in it takes execute permission
    // too.
    if (!fi.isReadable() || !fi.isExecutable())
        throw std::runtime_error(QStringLiteral("没有读取文件夹%1的权限").arg(dir).toStdString());

    // Entries by number value and suffix ("012" finds 12), and the same with
    // the suffix in lower case for names written otherwise ("12A.wav").
    QHash<QString, Word *> exact, folded;
    for (const auto &item : wl.words) {
        const Num &n = *item.first;
        if (n.infinite) continue;
        exact.insert(key(n.digits, n.m), item.second);
        // Entries that differ only in case share a folded key and the last one inserted stays,
        // which is why find() tries the exact spelling first.
        folded.insert(key(n.digits, n.m.toLower()), item.second);
    }
    auto find = [&](const QString &digits, const QString &rest) -> Word * {
        if (Word *w = exact.value(key(digits, rest))) return w;
        return folded.value(key(digits, rest.toLower()));
    };

    Plan p;
    p.folder = fi.absoluteFilePath();
    const QStringList suffixes = audio::readable_suffixes();
    QDir d(dir);
    const QStringList files = d.entryList(QDir::Files | QDir::Hidden | QDir::Readable | QDir::System, QDir::Name);
    QHash<QPair<Word *, int>, int> taken; // variant -> its first item
    for (const QString &file : files) {
        if (!suffixes.contains(QFileInfo(file).suffix().toLower())) {
            ++p.ignored;
            continue;
        }
        Item item;
        item.file = file;
        const QRegularExpressionMatch m = namePattern().match(file);
        if (!m.hasMatch()) {
            item.reason = QStringLiteral("文件名不以编号开头");
            p.items << item;
            continue;
        }
        const QString digits = dropZeros(m.captured(1)), letters = m.captured(2), suffix = m.captured(3);
        Word *w = find(digits, letters);
        // Counts from zero: no suffix and "-1" both mean the first reading. "-0" gives -1, as does
        // a number too big for toInt(), which returns 0; both are refused below.
        int variant = suffix.isEmpty() ? 0 : suffix.toInt() - 1;
        // A number that itself ends in "-N" ("3-1") when no entry 3 is there.
        if (!w && !suffix.isEmpty()) {
            // Here the suffix belongs to the entry's number, so it no longer picks a reading. An
            // existing entry 3 wins: "3-2" is then its second reading or nothing.
            w = find(digits, letters + QLatin1Char('-') + suffix);
            if (w) variant = 0;
        }
        const QString number = digits + letters;
        if (!w) {
            item.reason = QStringLiteral("没有编号为%1的条目").arg(number);
        } else if (suffix.size() > 6 || variant < 0 || variant >= w->ipalist.size()) {
            item.reason = QStringLiteral("编号%1没有第%2个读音").arg(w->num->num, suffix);
        } else {
            item.word = w;
            item.variant = variant;
            item.kind = w->ipalist[variant].audio.isEmpty() ? Item::Kind::Attach : Item::Kind::Replace;
            const auto k = qMakePair(w, variant);
            // "12.wav", "12-1.wav" and "012.wav" all lead to the first reading of 12. The earliest
            // is remembered by index, since appending may move the items; each later file marks
            // both it and itself, so none of them is attached.
            const auto first = taken.constFind(k);
            if (first != taken.constEnd()) {
                Item &other = p.items[*first];
                other.kind = Item::Kind::Ambiguous;
                item.kind = Item::Kind::Ambiguous;
            } else {
                taken.insert(k, p.items.size());
            }
        }
        p.items << item;
    }
    // Every file of one variant names the others.
    QHash<QPair<Word *, int>, QStringList> together;
    for (const Item &i : qAsConst(p.items))
        if (i.kind == Item::Kind::Ambiguous) together[qMakePair(i.word, i.variant)] << i.file;
    // A second pass, because the earlier files could not know the later ones. Both texts go into
    // one arg() call, so a "%2" within a file name is not taken for a placeholder.
    for (Item &i : p.items)
        if (i.kind == Item::Kind::Ambiguous)
            i.reason = QStringLiteral("%1都对应%2").arg(together.value(qMakePair(i.word, i.variant)).join(QStringLiteral("、")),
                                                      place(i.word, i.variant));
    return p;
}

// Meant to run once per plan: attached items keep their kind, so a second run would attach them
// again.
void carry_out(Wordlist &wl, Plan &p, bool replace) {
    for (Item &i : p.items) {
        if (i.kind == Item::Kind::Replace && !replace) {
            i.kind = Item::Kind::Kept;
            continue;
        }
        if (i.kind != Item::Kind::Attach && i.kind != Item::Kind::Replace) continue;
        try {
            // An audio error costs only this file and the loop goes on. Any other exception leaves
            // with done unset, though earlier files are already attached.
            recordings::attach(wl, *i.word, i.variant, p.folder + QLatin1Char('/') + i.file);
        } catch (const audio::AudioError &e) {
            i.kind = Item::Kind::Failed;
            i.reason = e.reason;
        }
    }
    p.done = true;
}

QString report(const Plan &p) {
    QStringList out;
    out << QStringLiteral("录音文件夹：%1").arg(p.folder);
    auto section = [&](Item::Kind kind, const QString &title, bool withPlace, bool withReason) {
        QStringList lines;
        for (const Item &i : p.items) {
            if (i.kind != kind) continue;
            QString line = QStringLiteral("  ") + i.file;
            if (withPlace && i.word) line += QStringLiteral(" → ") + place(i.word, i.variant);
            if (withReason && !i.reason.isEmpty()) line += QStringLiteral("（%1）").arg(i.reason);
            lines << line;
        }
        if (lines.isEmpty()) return;
        out << title.arg(lines.size());
        out << lines;
    };
    using K = Item::Kind;
    if (p.done) {
        section(K::Attach, QStringLiteral("添加了%1个录音："), true, false);
        section(K::Replace, QStringLiteral("替换了%1个原有的录音（原录音移到了deleted文件夹）："), true, false);
        section(K::Kept, QStringLiteral("%1个读音已有录音，没有替换："), true, false);
        section(K::Failed, QStringLiteral("%1个文件无法添加："), true, true);
    } else {
        section(K::Attach, QStringLiteral("将添加%1个录音："), true, false);
        section(K::Replace, QStringLiteral("%1个读音已有录音，将被替换："), true, false);
    }
    section(K::NoMatch, QStringLiteral("%1个文件没有对应的读音："), false, true);
    section(K::Ambiguous, QStringLiteral("%1个文件对应同一个读音，都没有添加："), false, true);
    if (p.ignored > 0) out << QStringLiteral("另有%1个文件不是可以读取的录音格式，没有处理。").arg(p.ignored);
    if (p.items.isEmpty()) out << QStringLiteral("文件夹里没有录音文件。");
    return out.join(QLatin1Char('\n'));
}

} // namespace audio_attach
