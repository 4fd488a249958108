/*
 * Builds a grid of tone pairs from neighbouring syllables and writes its patterns out as text. The
 * constructor walks the sorted entries once, gathering patterns under the citation tones as text,
 * while two axes note the tones that occur. Only after the walk are the tones of each axis known,
 * so row and column numbers are given then and the cells sorted by them. Lookup by row and column
 * is a binary search that rests on this order.
 */
#include "analysis/SandhiTable.h"

#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"

#include <QHash>
#include <QPair>

#include <algorithm>

QString SandhiPattern::label() const { return text() + QStringLiteral(" ×") + QString::number(count); }

namespace {

// The tones of one axis in inventory order, those the inventory lacks after
// them in the order first met.
class Axis {
public:
    // Ranks the inventory tones from 0 and lets the next free rank follow them, so with 4
    // inventory tones the first unknown one gets rank 4.
    explicit Axis(const QStringList &inventory) {
        for (int k = 0; k < inventory.size(); ++k) rank.insert(inventory[k], k);
        next = inventory.size();
    }
    // The first sight of a tone fixes its rank and later ones change nothing, so next grows once
    // per unknown tone.
    void see(const QString &tone) {
        if (seen.contains(tone)) return;
        seen.insert(tone, rank.contains(tone) ? rank.value(tone) : next++);
    }
    // The tones seen, in order, and each tone's position among them.
    QStringList order(QHash<QString, int> &at) const {
        QStringList tones = seen.keys();
        // The keys of a hash come in no set order, and the ranks seen may have gaps. Sorting by
        // rank and numbering afresh closes them: ranks 0 and 3 become positions 0 and 1.
        std::sort(tones.begin(), tones.end(),
                  [this](const QString &a, const QString &b) { return seen.value(a) < seen.value(b); });
        for (int k = 0; k < tones.size(); ++k) at.insert(tones[k], k);
        return tones;
    }

private:
    QHash<QString, int> rank;
    QHash<QString, int> seen; // tone -> its rank
    int next = 0;
};

} // namespace

SandhiTable::SandhiTable(const Wordlist &wl) {
    struct Found {
        QString row, column; // citation tones
        QVector<SandhiPattern> patterns; // as first met
    };
    QVector<Found> found;
    QHash<QPair<QString, QString>, int> where; // citation tones -> position in found
    Axis rowAxis(wl.sd), columnAxis(wl.sd);

    for (const WordMap::Item &item : wl.sort()) {
        const Word &w = *item.second;
        for (int i = 0; i < w.ipalist.size(); ++i) {
            const QVector<Syllable *> &syllables = w.ipalist[i].syllables;
            for (int j = 0; j + 1 < syllables.size(); ++j) {
                const Syllable &a = *syllables[j], &b = *syllables[j + 1];
                if (a.sandhi.isEmpty() && b.sandhi.isEmpty()) continue;
                ++pairs;
                rowAxis.see(a.sd);
                columnAxis.see(b.sd);
                const QPair<QString, QString> key(a.sd, b.sd);
                auto at = where.find(key);
                if (at == where.end()) {
                    at = where.insert(key, found.size());
                    found.append(Found{a.sd, b.sd, {}});
                }
                QVector<SandhiPattern> &patterns = found[*at].patterns;
                // A syllable without a sandhi tone sounds with its citation tone: a 214 with
                // sandhi 35 before a plain 214 files the pattern 35+214 in the cell 214, 214.
                const QString &first = a.sandhi.isEmpty() ? a.sd : a.sandhi;
                const QString &second = b.sandhi.isEmpty() ? b.sd : b.sandhi;
                auto p = std::find_if(patterns.begin(), patterns.end(), [&](const SandhiPattern &s) {
                    return s.first == first && s.second == second;
                });
                if (p == patterns.end()) {
                    patterns.append(SandhiPattern{first, second, 0, {}});
                    p = patterns.end() - 1;
                }
                ++p->count;
                // Entries come one after another: an entry already named is
                // the last example.
                if (p->examples.size() < kExamples && (p->examples.isEmpty() || p->examples.last().num != item.first))
                    p->examples.append(SyllableRef{item.first, i, j});
            }
        }
    }

    QHash<QString, int> rowAt, columnAt;
    rows = rowAxis.order(rowAt);
    columns = columnAxis.order(columnAt);
    cells.reserve(found.size());
    for (Found &f : found) {
        std::stable_sort(f.patterns.begin(), f.patterns.end(),
                         [](const SandhiPattern &x, const SandhiPattern &y) { return x.count > y.count; });
        // Both tones were seen by their axis during the walk, so the lookups find a position. The
        // patterns can be moved out because this element is not read again.
        cells.append(SandhiCell{rowAt.value(f.row), columnAt.value(f.column), std::move(f.patterns)});
    }
    std::sort(cells.begin(), cells.end(), [](const SandhiCell &x, const SandhiCell &y) {
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
}

const SandhiCell *SandhiTable::cell(int row, int column) const {
    const auto at = std::lower_bound(cells.begin(), cells.end(), qMakePair(row, column),
                                     [](const SandhiCell &c, const QPair<int, int> &key) {
                                         return qMakePair(c.row, c.column) < key;
                                     });
    // lower_bound gives the first cell not before the key, which may be a later cell or the end,
    // so the match is checked.
    return at != cells.end() && at->row == row && at->column == column ? &*at : nullptr;
}

QString SandhiTable::example_text(const Wordlist &wl, const SyllableRef &place) {
    const Word *w = wl.words.value(place.num);
    // An entry that is not in the list or has no gloss is named by its number alone.
    if (!w || w->gloss.isEmpty()) return place.num->num;
    return place.num->num + QLatin1Char(' ') + w->gloss;
}

QString SandhiTable::pattern_line(const Wordlist &wl, const SandhiPattern &pattern) {
    QStringList examples;
    for (const SyllableRef &e : pattern.examples) examples << example_text(wl, e);
    return pattern.label() + QStringLiteral("：") + examples.join(QStringLiteral("、"));
}
