/*
 * Builds an entry's variants from transcriptions, writes them out as labels and syllabary items,
 * and keeps the links that point into them correct. Morphemes name a syllable by number object,
 * variant index and syllable index, so code that moves one of these must change the stored
 * addresses too. A new recording goes through replace_variants: the old syllables lose their
 * place, the text is cut after its tones, and check_morpheme compares old and new syllables place
 * by place.
 */
#include "model/Word.h"

#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Recordings.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QVariant>

#include <algorithm>
#include <stdexcept>

const QString Word::tp = QStringLiteral("word");

// Null when either index is out of range; check_morpheme relies on this for places that the new
// cut no longer has.
Syllable *Word::get_syl(int i, int j) const {
    if (i < 0 || i >= ipalist.size()) return nullptr;
    const Variant &v = ipalist[i];
    if (j < 0 || j >= v.syllables.size()) return nullptr;
    return v.syllables[j];
}

namespace {

// A variant's name in full-width brackets, after its transcription or gloss.
void append_name(const Variant &v, QString &to) {
    if (v.name.isEmpty()) return;
    to += QChar(0xFF08); // （
    to += v.name;
    to += QChar(0xFF09); // ）
}

} // namespace

QString Word::one_line() const {
    QString out;
    append_one_line(out);
    return out;
}

void Word::append_one_line(QString &out) const {
    for (int i = 0; i < ipalist.size(); ++i) {
        const Variant &v = ipalist[i];
        if (i > 0) out += QChar(0xFF1B); // ；
        for (const Syllable *s : v.syllables) out += s->syllable;
        append_name(v, out);
    }
}

QString Word::letter(int k, NameMode mode) {
    const QString alphabet = mode == NameMode::Latin
                                 ? QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                 : QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    const int n = alphabet.size();
    // Bijective base-n numbering: A..Z, AA..AZ, BA.., like spreadsheet columns.
    QString out;
    int x = k + 1;
    while (x > 0) {
        // The decrement makes A the digit 1 instead of 0. For k = 26 in Latin, x goes 27, 26 (A),
        // 1, 0 (A), which gives AA.
        --x;
        out.prepend(alphabet.at(x % n));
        x /= n;
    }
    return out;
}

// Named variants use up no letter: with the names "", "老", "", variant 2 has one unnamed variant
// before it and gets B. A lone unnamed variant shows the bare gloss when `pre` is set.
QString Word::name(int j, NameMode mode, bool pre) const {
    int unnamed = 0;
    for (int k = 0; k < j && k < ipalist.size(); ++k)
        if (ipalist[k].name.isEmpty()) ++unnamed;
    const QString &own = ipalist.value(j).name;
    const QString label = own.isEmpty() ? letter(unnamed, mode) : own;
    if (!pre) return label;
    if (ipalist.size() == 1 && own.isEmpty()) return gloss;
    return gloss + QLatin1Char('-') + label;
}

void Word::append_tyzb_item(int i, const QVector<Pos> &place, QString &to) const {
    const Variant &v = ipalist.at(i);
    to += gloss;
    append_name(v, to);
    // A one-syllable variant stops here, since the syllable would only be the one the cell stands
    // for.
    if (v.syllables.size() == 1) return;
    to += QStringLiteral("\uFF1A");
    for (int j = 0; j < v.syllables.size(); ++j) {
        const bool here = std::any_of(place.cbegin(), place.cend(), [&](const Pos &p) { return p.i == i && p.j == j; });
        to += here ? QStringLiteral("\uFF5E") : v.syllables[j]->syllable;
    }
}

QVarLengthArray<int, 8> Word::variants_of(const QVector<Pos> &place) {
    QVarLengthArray<int, 8> variants;
    for (const Pos &p : place)
        if (!variants.contains(p.i)) variants.append(p.i);
    // `place` may list variants in another order; the callers' lines follow the entry's own order.
    std::sort(variants.begin(), variants.end());
    return variants;
}

std::pair<QStringList, QStringList> Word::tyzb_line(const QVector<Pos> &place) const {
    QStringList single, multi;
    for (int i : variants_of(place)) {
        QString t;
        append_tyzb_item(i, place, t);
        (ipalist.at(i).syllables.size() == 1 ? single : multi) << t;
    }
    return {single, multi};
}

QStringList Word::syllable_texts(const QString &transcription) {
    QStringList out;
    const text::CodePoints cps = text::codePoints(transcription);
    int start = 0;
    for (int k = 0; k < cps.size(); ++k) {
        // The last code point ends a piece whatever it is, and testing it first keeps cps[k + 1]
        // in range. So "ka55kʰa" gives "ka55" and "kʰa", a text without tones stays whole, and an
        // empty one gives no pieces.
        const bool end = (k == cps.size() - 1) ||
                         (chars::isSyllableTone(cps[k]) && !chars::isSyllableTone(cps[k + 1]));
        if (!end) continue;
        out << text::fromCodePoints(cps, start, k + 1 - start);
        start = k + 1;
    }
    return out;
}

void Word::_cut_syllables(const RawVariants &variants) {
    // A variant cut again keeps the recording of its place, and the
    // syllables marked on it while they are as many as before.
    const QVector<Variant> old = std::move(ipalist);
    ipalist.clear();
    for (int i = 0; i < variants.size(); ++i) {
        Variant v;
        v.name = variants[i].name;
        if (i < old.size()) v.audio = old[i].audio;
        for (const QString &text : syllable_texts(variants[i].text))
            v.syllables << wordlist->syllable_from_text(text, this, i, v.syllables.size());
        if (i < old.size() && old[i].spans.size() == v.syllables.size()) v.spans = old[i].spans;
        ipalist << v;
    }
}

// Call this once `ipalist` holds the new syllables, with the old list passed in. A morpheme member
// is an address, so one whose syllable still matches the pronunciation needs no edit in the member
// list; only the new syllable object has to be linked.
void Word::check_morpheme(const QVector<Variant> &old) {
    for (int i = 0; i < old.size(); ++i) {
        for (int j = 0; j < old[i].syllables.size(); ++j) {
            Morpheme *m = old[i].syllables[j]->morpheme;
            if (!m) continue;
            Syllable *now = get_syl(i, j);
            if (!now || !m->ipa || !now->sameAs(*m->ipa)) {
                // A damaged file may name a morpheme that does not list the
                // syllable: there is nothing to take out of it then.
                const SyllableRef ref{num, i, j};
                if (m->syllables.contains(ref)) m->delete_(ref, true);
            } else {
                now->morpheme = m;
                // The pronunciation follows its member to the new syllable.
                if (m->ipa == old[i].syllables[j]) m->ipa = now;
            }
        }
    }
}

void Word::replace_variants(const RawVariants &variants) {
    for (const Variant &v : ipalist)
        for (Syllable *s : v.syllables) s->wordij = {};
    // The copy shares the syllable objects, whose `morpheme` links check_morpheme reads after the
    // cut.
    const QVector<Variant> old = ipalist;
    _cut_syllables(variants);
    check_morpheme(old);
    QStringList left;
    // Recordings at places that still exist were carried over by _cut_syllables, so only those
    // past the new end are retired.
    for (int i = ipalist.size(); i < old.size(); ++i)
        if (!old[i].audio.isEmpty()) left << old[i].audio;
    if (!left.isEmpty()) recordings::retire_names(*wordlist, left);
}

void Word::delete_variant(int k) {
    if (k < 0 || k >= ipalist.size()) throw std::logic_error("no such variant to delete");
    // Its recording goes to deleted/ first, then the later ones take the
    // names of their new places.
    if (!ipalist[k].audio.isEmpty()) recordings::retire_names(*wordlist, {ipalist[k].audio});
    // Copied because the variant is removed below while its syllables are still needed.
    const QVector<Syllable *> gone = ipalist[k].syllables;
    for (int j = 0; j < gone.size(); ++j)
        if (Morpheme *m = gone[j]->morpheme) m->delete_(SyllableRef{num, k, j});
    for (Syllable *s : gone) s->wordij = {};
    ipalist.remove(k);
    for (int i = k; i < ipalist.size(); ++i)
        for (Syllable *s : qAsConst(ipalist[i].syllables)) s->wordij.i = i;
    // Members of this entry may sit in different morphemes, so the whole list is walked. With k =
    // 1, a member at variant 2 now points to variant 1.
    for (Morpheme *m : qAsConst(wordlist->morphemes))
        for (SyllableRef &ref : m->syllables)
            if (ref.num == num && ref.i > k) --ref.i;
    // With k = 1 of three variants, page 2 becomes 1, while page 1 stays and shows the variant
    // that moved down.
    if (page > k || page >= ipalist.size()) page = std::max(0, page - 1);
    recordings::rename_to_places(*wordlist, *this);
}

Word::NumChange Word::change_num(const QString &text) {
    if (text == num->num) return {NumChange::Kind::NoChange, {}};
    if (!Num::make(text)) return {NumChange::Kind::Failure, {}};
    // Checked before a number object is made, so a refusal leaves the word list untouched.
    if (wordlist->get_word(text))
        return {NumChange::Kind::Message, QStringLiteral("已有编号%1。").arg(text)};
    Num *old = num;
    Num *fresh = wordlist->make_num(text);
    // The new key is appended, so a renumbered entry moves to the end of the insertion order.
    wordlist->words.remove(old);
    wordlist->words.insert(fresh, this);
    // Syllables are looked up by number object; a member left with the old one would find no
    // entry.
    for (Morpheme *m : qAsConst(wordlist->morphemes))
        for (SyllableRef &ref : m->syllables)
            if (ref.num == old) ref.num = fresh;
    num = fresh;
    // make_num points a new number at itself; here it is led to the entry it now keys.
    fresh->point = Point::to(this);
    recordings::rename_to_places(*wordlist, *this);
    return {NumChange::Kind::Done, {}};
}

bool Word::change_gloss(const QString &text) {
    if (gloss == text) return false;
    gloss = text;
    return true;
}
