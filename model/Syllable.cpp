/*
 * Cuts a transcription into segments at four code-point offsets and derives the joined texts from
 * them. The word list supplies the cut and maps each piece through to_phoneme. The refresh paths
 * leave a hand-made cut alone until it is cancelled, and they report changes so that a caller can
 * tell whether anything moved.
 */
#include "model/Syllable.h"

#include "model/Chars.h"
#include "model/Text.h"

#include <algorithm>
#include "model/Wordlist.h"

const QString Syllable::tp = QStringLiteral("syllable");

static QString orZero(const QString &s) { return s.isEmpty() ? QStringLiteral("0") : s; }

// Sets a field, telling whether it changed.
static bool assign(QString &field, QString value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

bool Syllable::refresh() {
    if (manual) return false;
    const auto c = wordlist->cut(syllable);
    const bool moved = !hasCut || !std::equal(c.begin(), c.end(), std::begin(cut));
    std::copy(c.begin(), c.end(), std::begin(cut));
    hasCut = true;
    // refresh_by_cut() stands first because || would skip it once `moved` is true, leaving the
    // segments stale.
    return refresh_by_cut() || moved;
}

bool Syllable::refresh_like(const Syllable &same) {
    if (manual) return false;
    bool moved = !hasCut || !std::equal(std::begin(same.cut), std::end(same.cut), std::begin(cut));
    std::copy(std::begin(same.cut), std::end(same.cut), std::begin(cut));
    hasCut = true;
    for (auto field : {&Syllable::sm, &Syllable::ym, &Syllable::jy, &Syllable::yf, &Syllable::yw, &Syllable::sd,
                       &Syllable::sandhi, &Syllable::phoneme, &Syllable::smym})
        moved |= assign(this->*field, same.*field);
    return moved;
}

// The offsets count code points, not UTF-16 units. With cut {1, 4, 3, 2}, "kuan55" gives k, uan,
// u, a, n and the tone text "55", before to_phoneme.
bool Syllable::refresh_by_cut() {
    const text::CodePoints s = text::codePoints(syllable);
    const int j1 = cut[0], j2 = cut[1], j3 = cut[2], j4 = cut[3];
    bool moved = assign(sm, wordlist->to_phoneme(orZero(text::fromCodePoints(s, 0, j1))));
    moved |= assign(ym, wordlist->to_phoneme(orZero(text::fromCodePoints(s, j1, j2 - j1))));
    moved |= assign(jy, wordlist->to_phoneme(orZero(text::fromCodePoints(s, j1, j4 - j1))));
    moved |= assign(yf, wordlist->to_phoneme(orZero(text::fromCodePoints(s, j4, j3 - j4))));
    moved |= assign(yw, wordlist->to_phoneme(orZero(text::fromCodePoints(s, j3, j2 - j3))));
    const chars::Tone tone = chars::splitTone(text::fromCodePoints(s, j2));
    moved |= assign(sd, wordlist->to_phoneme(tone.citation));
    moved |= assign(sandhi, wordlist->intern(tone.sandhi));
    return derive() || moved;
}

// The "0" marks are removed before the tone is joined, so a 0 in the tone stays: "0", "a" and "50"
// give smym "a" and phoneme "a50".
bool Syllable::derive() {
    QString t = sm + ym;
    t.remove(QLatin1Char('0'));
    bool moved = assign(phoneme, wordlist->intern(t + sd));
    return assign(smym, wordlist->intern(t)) || moved;
}

void Syllable::manual_set(int i, int j, int medialEnd) {
    // The caller keeps 0 <= i <= medialEnd <= j <= the start of the tone;
    // points out of order would make a file that cannot be read again.
    cut[0] = qBound(0, i, cut[1]);
    // Bounded before cut[3], which needs this value as its upper limit.
    cut[2] = qBound(cut[0], j, cut[1]);
    cut[3] = qBound(cut[0], medialEnd, cut[2]);
    hasCut = true;
    refresh_by_cut();
    manual = true;
}

void Syllable::manual_cancel() {
    if (!manual) return;
    // Cleared first, since refresh() returns at once while it is set.
    manual = false;
    refresh();
}

void Syllable::set_segments(const QString &initial, const QString &final_, const QString &tone) {
    sm = initial;
    ym = final_;
    sd = tone;
    sandhi.clear();
    derive();
    syllable = phoneme;
    hasCut = false;
    manual = false;
    wordij = {};
    // This cut is only local: it divides the final, while sm and ym stay as given.
    const auto c = wordlist->cut(phoneme);
    const text::CodePoints s = text::codePoints(phoneme);
    jy = wordlist->to_phoneme(orZero(text::fromCodePoints(s, c[0], c[3] - c[0])));
    yf = wordlist->to_phoneme(orZero(text::fromCodePoints(s, c[3], c[2] - c[3])));
    yw = wordlist->to_phoneme(orZero(text::fromCodePoints(s, c[2], c[1] - c[2])));
}
