#include "model/SyllableTable.h"

#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"

namespace {

// Every row of the table in its order: each syllable of each entry's
// variants, then each morpheme's pronunciation. `visit(s, num, i, j)` may
// stop the walk by returning false; `entryRows` gets how many rows the
// entries gave. Building the table and telling whether it still holds walk
// alike through this.
template <class Visit>
bool walkRows(const Wordlist &wl, Visit &&visit, int &entryRows) {
    int rows = 0;
    const int n = wl.words.size();
    for (int e = 0; e < n; ++e) {
        const auto &entry = wl.words.at(e);
        const QVector<Variant> &variants = entry.second->ipalist;
        for (int i = 0; i < variants.size(); ++i) {
            const QVector<Syllable *> &syls = variants[i].syllables;
            for (int j = 0; j < syls.size(); ++j, ++rows)
                if (!visit(*syls[j], entry.first, i, j)) return false;
        }
    }
    entryRows = rows;
    for (int m = 0; m < wl.morphemes.size(); ++m)
        if (const Syllable *s = wl.morphemes[m]->ipa)
            if (!visit(*s, nullptr, m, 0)) return false;
    return true;
}

} // namespace

SyllableTable::SyllableTable(const Wordlist &wl) {
    // Room for the usual two or three syllables an entry, without a walk
    // just to count them.
    const int total = wl.words.size() * 3 + wl.morphemes.size();
    for (QVector<int> *column : {&sm, &ym, &sd, &jy, &yf, &yw}) column->reserve(total);
    places.reserve(total);

    const auto id = [&](const QString &text) { return segments.insert(text); };
    const auto add = [&](const Syllable &s, Num *num, int i, int j) {
        sm.append(id(s.sm));
        ym.append(id(s.ym));
        sd.append(id(s.sd));
        jy.append(id(s.jy));
        yf.append(id(s.yf));
        yw.append(id(s.yw));
        places.append(Place{num, i, j, num && s.morpheme});
        return true;
    };
    walkRows(wl, add, entryRows);

    // Rows by final, by counting: how many each final has, where each
    // final's rows start, then every row in its place.
    finalStart.fill(0, segments.size() + 1);
    for (int f : qAsConst(ym)) ++finalStart[f + 1];
    for (int f = 0; f < segments.size(); ++f) finalStart[f + 1] += finalStart[f];
    QVector<int> next(finalStart.cbegin(), finalStart.cend() - 1);
    finalRows.resize(size());
    for (int k = 0; k < size(); ++k) finalRows[next[ym[k]]++] = FinalRow{k, sm[k], sd[k]};
}

bool SyllableTable::operator==(const SyllableTable &o) const {
    if (entryRows != o.entryRows || segments.keys() != o.segments.keys() || sm != o.sm || ym != o.ym ||
        sd != o.sd || jy != o.jy || yf != o.yf || yw != o.yw || size() != o.size() || finalStart != o.finalStart)
        return false;
    for (int k = 0; k < finalRows.size(); ++k)
        if (finalRows[k].row != o.finalRows[k].row || finalRows[k].sm != o.finalRows[k].sm ||
            finalRows[k].sd != o.finalRows[k].sd)
            return false;
    for (int k = 0; k < size(); ++k) {
        const Place &a = places[k], &b = o.places[k];
        if (a.num != b.num || a.i != b.i || a.j != b.j || a.inMorpheme != b.inMorpheme) return false;
    }
    return true;
}

bool SyllableTable::matches(const Wordlist &wl) const {
    // The segment index, the rows by final and the entry count follow from
    // the rows in order, so equal rows make an equal table.
    int k = 0;
    const auto same = [&](const Syllable &s, Num *num, int i, int j) {
        if (k >= size()) return false;
        const Place &p = places[k];
        const bool ok = p.num == num && p.i == i && p.j == j && p.inMorpheme == (num && s.morpheme) &&
                        text::same(segments.at(sm[k]), s.sm) && text::same(segments.at(ym[k]), s.ym) &&
                        text::same(segments.at(sd[k]), s.sd) && text::same(segments.at(jy[k]), s.jy) &&
                        text::same(segments.at(yf[k]), s.yf) && text::same(segments.at(yw[k]), s.yw);
        ++k;
        return ok;
    };
    int rows = 0;
    return walkRows(wl, same, rows) && rows == entryRows && k == size();
}
