/*
 * Lays the initials, finals and tones of a word list out as charts and writes its homophones as a
 * syllabary. uses() counts each inventory segment and picks examples; the constructor adds rows,
 * columns and sandhi tones and sorts the charts, taking the places from the classifiers for
 * initials, finals and codas. Those return bare numbers that index the lists of row and column
 * names, so both must change together. Consonant data comes from a built-in table read on first
 * need. The syllabary goes its own way, through the homophone index.
 */
#include "analysis/SoundSystem.h"

#include "analysis/Homophones.h"
#include "analysis/ResultSet.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

// Outside any namespace, as the resource system asks.
static void load_consonant_resource() { Q_INIT_RESOURCE(consonants); }

namespace {

// Manners of the consonant table, and the row of each in the chart
// (stops and affricates: the unaspirated row; the aspirated one follows).
const QStringList kManners{QStringLiteral("塞音"), QStringLiteral("塞擦音"), QStringLiteral("鼻音"),
                           QStringLiteral("擦音"), QStringLiteral("边音"),   QStringLiteral("颤音"),
                           QStringLiteral("闪音"), QStringLiteral("近音")};
// The values are positions in kManners and indexes of kMannerRow, so all three must keep one
// order.
enum Manner { Stop, Affricate, Nasal, Fricative, Lateral, Trill, Tap, Approximant };
// Stops take rows 0 and 1 and affricates 2 and 3, which leaves the row after each for its
// aspirated form.
const int kMannerRow[] = {0, 2, 4, 5, 6, 7, 8, 9};
constexpr int kZeroRow = 10, kOtherRow = 11;

struct Letter {
    int place = 0;
    int manner = 0;
    bool voiced = false;
};

// Each line holds a letter, its place, its manner and its voicing, split by tabs. A line that does
// not fit throws, so a wrong table shows at the first lookup and not as a misplaced sound.
QHash<uint, Letter> read_consonants() {
    // Registers the built-in files by hand, which Qt needs when they sit in a static library;
    // otherwise the open below could fail.
    load_consonant_resource();
    QFile f(QStringLiteral(":/jiyin/consonants.tsv"));
    if (!f.open(QIODevice::ReadOnly)) throw std::logic_error("the consonant table is not built in");
    QHash<uint, Letter> table;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList field = line.split(QLatin1Char('\t'));
        // value() gives an empty text for a missing field, so a short line reaches the check below
        // instead of an index out of range.
        const text::CodePoints letter = text::codePoints(field.value(0));
        Letter l;
        l.place = SoundSystem::places().indexOf(field.value(1));
        l.manner = kManners.indexOf(field.value(2));
        l.voiced = field.value(3) == QStringLiteral("浊");
        if (field.size() != 4 || letter.size() != 1 || l.place < 0 || l.manner < 0 ||
            (!l.voiced && field.value(3) != QStringLiteral("清")))
            throw std::logic_error("a bad line in the consonant table: " + line.toStdString());
        table.insert(letter.front(), l);
    }
    return table;
}

// Read once, at the first call; if reading throws, the next call tries again.
const QHash<uint, Letter> &consonants() {
    static const QHash<uint, Letter> table = read_consonants();
    return table;
}

// A mark that goes with a letter rather than being one: combining marks,
// modifier letters (ʰ ʷ ʲ ˤ ʼ) and modifier symbols.
bool isMark(uint cp) {
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier: return true;
    default: return false;
    }
}

constexpr uint kSyllabic = 0x0329, kSyllabicAbove = 0x030D;

bool isGlottalFricative(const Letter &l) {
    return l.manner == Fricative && l.place == SoundSystem::places().indexOf(QStringLiteral("喉"));
}

// The glosses' characters: the entry's gloss when it has one character per
// syllable of the variant, that character; otherwise the whole gloss.
QString character(const Word &w, int i, int j) {
    if (w.gloss.isEmpty()) return QStringLiteral("□");
    // The gloss 老虎 over two syllables gives 虎 for j = 1. Where the counts differ, characters
    // cannot be matched to syllables and the whole gloss stands.
    const int syllables = w.ipalist.value(i).syllables.size();
    if (syllables > 1 && text::length(w.gloss) == syllables) return text::mid(w.gloss, j, 1);
    return w.gloss;
}

} // namespace

const QStringList &SoundSystem::initialRows() {
    static const QStringList rows{
        QStringLiteral("塞音 不送气"), QStringLiteral("塞音 送气"), QStringLiteral("塞擦音 不送气"),
        QStringLiteral("塞擦音 送气"), QStringLiteral("鼻音"),      QStringLiteral("擦音"),
        QStringLiteral("边音"),        QStringLiteral("颤音"),      QStringLiteral("闪音"),
        QStringLiteral("近音"),        QStringLiteral("零声母"),    QStringLiteral("其他")};
    return rows;
}

const QStringList &SoundSystem::places() {
    static const QStringList columns{QStringLiteral("双唇"),   QStringLiteral("唇齿"),   QStringLiteral("齿间"),
                                     QStringLiteral("舌尖前"), QStringLiteral("舌尖中"), QStringLiteral("舌尖后"),
                                     QStringLiteral("舌叶"),   QStringLiteral("舌面前"), QStringLiteral("舌面中"),
                                     QStringLiteral("舌根"),   QStringLiteral("小舌"),   QStringLiteral("喉")};
    return columns;
}

const QStringList &SoundSystem::finalRows() {
    static const QStringList rows{QStringLiteral("开口"),     QStringLiteral("齐齿"), QStringLiteral("合口"),
                                  QStringLiteral("撮口"),     QStringLiteral("自成音节"),
                                  QStringLiteral("舌尖元音")};
    return rows;
}

const QStringList &SoundSystem::codaColumns() {
    static const QStringList columns{QStringLiteral("无韵尾"), QStringLiteral("元音韵尾"), QStringLiteral("-m"),
                                     QStringLiteral("-n"),     QStringLiteral("-ŋ"),       QStringLiteral("-p"),
                                     QStringLiteral("-t"),     QStringLiteral("-k"),       QStringLiteral("-ʔ"),
                                     QStringLiteral("其他")};
    return columns;
}

// Reduces the text to one consonant step by step: marks are read off, an h for aspiration and a
// nasal onset are dropped, and a stop with a fricative becomes an affricate. What does not reduce
// so goes to the row for others with column -1.
InitialPlace SoundSystem::place_initial(const QString &sm) {
    if (sm.isEmpty() || sm == QLatin1String("0")) return InitialPlace{kZeroRow, -1, false};
    const InitialPlace other{kOtherRow, -1, false};
    const QHash<uint, Letter> &table = consonants();
    QVector<Letter> base;
    bool aspirated = false;
    int voicing = 0; // -1 made voiceless, +1 made voiced by a diacritic
    // The table is asked first and isMark last: ʰ and the ring are marks too and would be passed
    // over if the general test came before theirs.
    for (uint cp : text::codePoints(sm)) {
        const auto l = table.constFind(cp);
        if (l != table.constEnd()) base.append(*l);
        else if (cp == 0x02B0 || cp == 0x02B1) aspirated = true; // ʰ ʱ
        else if (cp == 0x0325 || cp == 0x030A) voicing = -1;
        else if (cp == 0x032C) voicing = 1;
        else if (!isMark(cp)) return other;
    }
    // pʰ written ph, bɦ for a breathy voiced stop.
    if (base.size() >= 2 && isGlottalFricative(base.last()) &&
        (base[base.size() - 2].manner == Stop || base[base.size() - 2].manner == Affricate ||
         (base.size() == 3 && base[1].manner == Fricative))) {
        // In ph this leaves p with aspiration; in tsh the middle fricative shows that h follows an
        // affricate. A lone h is a single letter and stays a fricative.
        aspirated = true;
        base.removeLast();
    }
    // Prenasalised: mb, ndz.
    if (base.size() >= 2 && base[0].manner == Nasal && (base[1].manner == Stop || base[1].manner == Affricate))
        base.removeFirst();
    // For tsʰ, the stop t and the fricative s become an affricate with the place and voicing of s.
    // Its row is 2, and the aspiration moves it to row 3.
    Letter l;
    if (base.size() == 1) l = base[0];
    else if (base.size() == 2 && base[0].manner == Stop && base[1].manner == Fricative && !isGlottalFricative(base[1]))
        l = Letter{base[1].place, Affricate, base[1].voiced};
    else return other;
    int row = kMannerRow[l.manner];
    if (aspirated && (l.manner == Stop || l.manner == Affricate)) ++row;
    // A diacritic outweighs the letter's own voicing, and the last one in the text decides.
    return InitialPlace{row, l.place, voicing == 0 ? l.voiced : voicing > 0};
}

// Tests run from the special to the general: apical vowels before syllabic consonants, because z̩
// bears the syllabic mark too, and the medial last. A final without a medial is judged by its
// first letter, so the final i with medial 0 still lands in row 1.
int SoundSystem::final_row(const QString &ym, const QString &jy) {
    enum { Open, Front, Round, FrontRound, Syllabic, Apical };
    const text::CodePoints cps = text::codePoints(ym);
    if (cps.isEmpty() || ym == QLatin1String("0")) return Open;
    const uint first = cps.front();
    const bool syllabicMark = cps.contains(kSyllabic) || cps.contains(kSyllabicAbove);
    // ɿ ʅ ʮ ʯ, and the z̩ ʐ̩ of tsz̩.
    if (first == 0x027F || first == 0x0285 || first == 0x02AE || first == 0x02AF ||
        ((first == 'z' || first == 0x0290) && syllabicMark))
        return Apical;
    const auto l = consonants().constFind(first);
    // A nasal at the start is enough, so a plain m without the mark counts as syllabic.
    if (syllabicMark || (l != consonants().constEnd() && l->manner == Nasal)) return Syllabic;
    const uint medial = !jy.isEmpty() && jy != QLatin1String("0") ? text::first(jy) : first;
    switch (medial) {
    case 'i':
    case 'j':
    case 0x026A: return Front; // ɪ
    case 'u':
    case 'w':
    case 0x028A: return Round; // ʊ
    case 'y':
    case 0x0265:               // ɥ
    case 0x028F: return FrontRound; // ʏ
    default: return Open;
    }
}

// Marks are stripped first, so k̚ counts as k and lands in column 7. A vowel coda may have several
// letters, but a consonant coda must be a single one; two consonants go to the last column.
int SoundSystem::coda_column(const QString &yw, const std::function<bool(uint)> &isVowel) {
    enum { None, Vowel, M, N, Ng, P, T, K, Glottal, Other };
    if (yw.isEmpty() || yw == QLatin1String("0")) return None;
    text::CodePoints base;
    for (uint cp : text::codePoints(yw))
        if (!isMark(cp)) base.append(cp);
    // A coda of marks alone is caught here, since all_of holds for an empty range and would make
    // it a vowel.
    if (base.isEmpty()) return Other;
    if (std::all_of(base.begin(), base.end(), isVowel)) return Vowel;
    if (base.size() != 1) return Other;
    switch (base.front()) {
    case 'm': return M;
    case 'n': return N;
    case 0x014B: return Ng; // ŋ
    case 'p': return P;
    case 't': return T;
    case 'k': return K;
    case 0x0294: return Glottal; // ʔ
    default: return Other;
    }
}

// Turns 35 into ₃₅ by adding each digit's value to U+2080; other characters pass unchanged.
QString SoundSystem::subscript(const QString &digits) {
    QString out;
    for (QChar c : digits) out += c.isDigit() ? QChar(0x2080 + c.digitValue()) : c;
    return out;
}

QVector<int> SoundTable::usedRows() const {
    QVector<int> out;
    for (const SoundSegment &s : segments)
        if (!out.contains(s.row)) out.append(s.row);
    std::sort(out.begin(), out.end());
    return out;
}

// Segments with no place have column -1 and give no column here; cell() still finds them under
// that number.
QVector<int> SoundTable::usedColumns() const {
    QVector<int> out;
    for (const SoundSegment &s : segments)
        if (s.column >= 0 && !out.contains(s.column)) out.append(s.column);
    std::sort(out.begin(), out.end());
    return out;
}

QVector<const SoundSegment *> SoundTable::cell(int row, int column) const {
    QVector<const SoundSegment *> out;
    for (const SoundSegment &s : segments)
        if (s.row == row && s.column == column) out.append(&s);
    return out;
}

const SoundSegment *SoundTable::find(const QString &segment) const {
    for (const SoundSegment &s : segments)
        if (s.segment == segment) return &s;
    return nullptr;
}

// Two passes share the sorted entries. The first counts, and the second collects examples in two
// rounds, so that one-syllable variants fill the places before longer ones get what is left.
// Unused inventory segments stay in the result with a count of 0.
SoundSystem::Uses SoundSystem::uses(const Wordlist &wl, int examples) {
    Uses out;
    QVector<SoundSegment> *found[] = {&out.initials, &out.finals, &out.tones};
    QHash<QString, int> at[3];
    const QStringList *inventories[] = {&wl.sm, &wl.ym, &wl.sd};
    for (int t = 0; t < 3; ++t)
        for (const QString &s : *inventories[t]) {
            at[t].insert(s, found[t]->size());
            SoundSegment seg;
            seg.segment = s;
            found[t]->append(seg);
        }
    const auto segment = [&](int t, const Syllable &s) -> SoundSegment * {
        // A syllable may have a segment that the inventories of the last save lack; the null
        // pointer leaves it uncounted.
        const int k = at[t].value(t == 0 ? s.sm : t == 1 ? s.ym : s.sd, -1);
        return k < 0 ? nullptr : &(*found[t])[k];
    };
    const QVector<WordMap::Item> sorted = wl.sort();
    for (const WordMap::Item &item : sorted) {
        const Word &w = *item.second;
        for (int i = 0; i < w.ipalist.size(); ++i) {
            const QVector<Syllable *> &syllables = w.ipalist[i].syllables;
            // The entries come in number order, so the place noted when the count is still 0 is
            // the earliest one.
            for (int j = 0; j < syllables.size(); ++j)
                for (int t = 0; t < 3; ++t)
                    if (SoundSegment *seg = segment(t, *syllables[j]))
                        if (seg->syllables++ == 0) seg->first = SyllableRef{item.first, i, j};
        }
    }
    for (const bool single : {true, false})
        for (const WordMap::Item &item : sorted) {
            const Word &w = *item.second;
            if (w.gloss.isEmpty()) continue;
            for (int i = 0; i < w.ipalist.size(); ++i) {
                const QVector<Syllable *> &syllables = w.ipalist[i].syllables;
                if ((syllables.size() == 1) != single) continue;
                for (int j = 0; j < syllables.size(); ++j)
                    for (int t = 0; t < 3; ++t) {
                        SoundSegment *seg = segment(t, *syllables[j]);
                        if (!seg || seg->examples.size() >= examples) continue;
                        // Compared by gloss and not by entry, so two entries glossed alike give
                        // one example.
                        const bool named = std::any_of(seg->examples.begin(), seg->examples.end(),
                                                       [&](const SoundExample &e) { return e.gloss == w.gloss; });
                        if (!named)
                            seg->examples.append(SoundExample{SyllableRef{item.first, i, j}, w.gloss,
                                                              syllables[j]->syllable});
                    }
            }
        }
    return out;
}

// Joins the counts from uses() with what a walk over the syllables tells. The first syllable met
// with a final speaks for its medial and coda. Segments that no syllable has now are left out of
// the charts.
SoundSystem::SoundSystem(const Wordlist &wl, int examples) {
    Uses found = uses(wl, examples);
    // What the syllables say of their final and tone: the row of the
    // final's medial, its coda (all its syllables have the same), and the
    // sandhi tones of each citation tone.
    QHash<QString, int> finalRow;
    QHash<QString, QString> codaOf;
    QHash<QString, QHash<QString, int>> sandhi;
    for (const auto &item : wl.words)
        for (const Variant &v : item.second->ipalist)
            for (const Syllable *s : v.syllables) {
                if (!finalRow.contains(s->ym)) {
                    finalRow.insert(s->ym, final_row(s->ym, s->jy));
                    codaOf.insert(s->ym, s->yw);
                }
                if (!s->sandhi.isEmpty()) ++sandhi[s->sd][s->sandhi];
            }

    initials.rows = initialRows();
    initials.columns = places();
    finals.rows = finalRows();
    finals.columns = codaColumns();
    const auto isVowel = [&wl](uint cp) { return wl.isVowel(cp); };
    for (SoundSegment &s : found.initials) {
        if (s.syllables == 0) continue;
        const InitialPlace p = place_initial(s.segment);
        s.row = p.row;
        s.column = p.column;
        s.voiced = p.voiced;
        initials.segments.append(s);
    }
    for (SoundSegment &s : found.finals) {
        if (s.syllables == 0) continue;
        s.row = finalRow.value(s.segment);
        s.column = coda_column(codaOf.value(s.segment), isVowel);
        finals.segments.append(s);
    }
    for (SoundSegment &s : found.tones) {
        if (s.syllables == 0) continue;
        QVector<QPair<QString, int>> seen;
        const QHash<QString, int> &of = sandhi[s.segment];
        for (auto it = of.cbegin(); it != of.cend(); ++it) seen.append({it.key(), it.value()});
        // A hash has no fixed order; breaking ties by text keeps the output the same from run to
        // run.
        std::sort(seen.begin(), seen.end(), [](const QPair<QString, int> &a, const QPair<QString, int> &b) {
            return a.second != b.second ? a.second > b.second : text::less(a.first, b.first);
        });
        for (const auto &p : seen) s.sandhi << QStringLiteral("%1 ×%2").arg(p.first).arg(p.second);
        s.row = tones.size();
        tones.append(s);
    }
    // Table order: row, then column (voiceless before voiced), then inventory.
    for (SoundTable *t : {&initials, &finals})
        std::stable_sort(t->segments.begin(), t->segments.end(), [](const SoundSegment &a, const SoundSegment &b) {
            if (a.row != b.row) return a.row < b.row;
            if (a.column != b.column) return a.column < b.column;
            return a.voiced < b.voiced;
        });
}

// Walks the index by final, then by initial and tone. A cell lists morphemes first and then the
// other syllables by entry number. Initials without a syllable under the final get no row, and
// finals without any get no block.
QVector<HomophoneBlock> SoundSystem::homophone_syllabary(const Wordlist &wl) {
    const HomophoneIndex index = homophones::tyzb(wl, true);
    // The index files entries in word-list order, so their rank by number is kept here for sorting
    // each cell.
    QHash<const Num *, int> rank; // number order
    const QVector<WordMap::Item> sorted = wl.sort();
    for (int r = 0; r < sorted.size(); ++r) rank.insert(sorted[r].first, r);

    // Gives the distinct sandhi tones of the places, sorted, as subscripts joined by a slash.
    // Places without one add nothing, so the result may be empty.
    const auto sandhiOf = [&wl](const QVector<SyllableRef> &refs) {
        QStringList tones;
        for (const SyllableRef &r : refs)
            if (const Syllable *s = wl.get_syl(r); s && !s->sandhi.isEmpty() && !tones.contains(s->sandhi))
                tones << s->sandhi;
        std::sort(tones.begin(), tones.end(), text::less);
        QStringList out;
        for (const QString &t : tones) out << subscript(t);
        return out.join(QLatin1Char('/'));
    };

    QVector<HomophoneBlock> blocks;
    for (const QString &y : index.outerKeys()) {
        HomophoneBlock block;
        block.final_ = y;
        block.tones = index.tones();
        for (const QString &s : index.middleKeys()) {
            bool any = false;
            for (int c = 0; c < block.tones.size(); ++c) {
                const ResultSet &cell = index.cell(y, s, block.tones[c]);
                if (cell.isEmpty()) continue;
                if (!any) {
                    block.initials << s;
                    any = true;
                }
                // The initial was added just now or at an earlier tone, so it is the last in the
                // list and its position is the row.
                HomophoneCell out{block.initials.size() - 1, c, {}};
                // Syllables that yield the same text show once in a cell; a different sandhi mark
                // makes a different text.
                const auto add = [&out](const QString &word) {
                    if (!out.words.contains(word)) out.words << word;
                };
                for (int k : cell.morphemes) {
                    const Morpheme &m = *wl.morphemes.at(k);
                    QString word = m.name;
                    if (!m.memo.isEmpty()) word += QStringLiteral("（%1）").arg(m.memo);
                    add(word + sandhiOf(m.syllables));
                }
                QVector<const EntryPositions *> entries;
                for (const EntryPositions &e : cell.entries) entries.append(&e);
                std::stable_sort(entries.begin(), entries.end(), [&rank](const EntryPositions *a, const EntryPositions *b) {
                    return rank.value(a->num) < rank.value(b->num);
                });
                for (const EntryPositions *e : entries) {
                    const Word *w = wl.words.value(e->num);
                    if (!w) continue;
                    for (const Pos &p : e->positions)
                        add(character(*w, p.i, p.j) + sandhiOf({SyllableRef{e->num, p.i, p.j}}));
                }
                block.cells.append(out);
            }
        }
        if (!block.cells.isEmpty()) blocks.append(block);
    }
    return blocks;
}
