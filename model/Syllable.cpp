#include "model/Syllable.h"

#include "model/Chars.h"
#include "model/Text.h"

#include <algorithm>
#include "model/Wordlist.h"

const QString Syllable::tp = QStringLiteral("syllable");

static QString orZero(const QString &s) { return s.isEmpty() ? QStringLiteral("0") : s; }

void Syllable::refresh() {
    if (manual) return;
    const auto c = wordlist->cut(syllable);
    std::copy(c.begin(), c.end(), std::begin(cut));
    hasCut = true;
    refresh_by_cut();
}

void Syllable::refresh_by_cut() {
    const text::CodePoints s = text::codePoints(syllable);
    const int j1 = cut[0], j2 = cut[1], j3 = cut[2], j4 = cut[3];
    sm = wordlist->to_phoneme(orZero(text::fromCodePoints(s, 0, j1)));
    ym = wordlist->to_phoneme(orZero(text::fromCodePoints(s, j1, j2 - j1)));
    jy = wordlist->to_phoneme(orZero(text::fromCodePoints(s, j1, j4 - j1)));
    yf = wordlist->to_phoneme(orZero(text::fromCodePoints(s, j4, j3 - j4)));
    yw = wordlist->to_phoneme(orZero(text::fromCodePoints(s, j3, j2 - j3)));
    const chars::Tone tone = chars::splitTone(text::fromCodePoints(s, j2));
    sd = wordlist->to_phoneme(tone.citation);
    sandhi = wordlist->intern(tone.sandhi);
    derive();
}

void Syllable::derive() {
    QString t = sm + ym;
    t.remove(QLatin1Char('0'));
    smym = wordlist->intern(t);
    phoneme = wordlist->intern(t + sd);
}

void Syllable::manual_set(int i, int j, int medialEnd) {
    // The caller keeps 0 <= i <= medialEnd <= j <= the start of the tone;
    // points out of order would make a file that cannot be read again.
    cut[0] = qBound(0, i, cut[1]);
    cut[2] = qBound(cut[0], j, cut[1]);
    cut[3] = qBound(cut[0], medialEnd, cut[2]);
    hasCut = true;
    refresh_by_cut();
    manual = true;
}

void Syllable::manual_cancel() {
    if (!manual) return;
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
    const auto c = wordlist->cut(phoneme);
    const text::CodePoints s = text::codePoints(phoneme);
    jy = wordlist->to_phoneme(orZero(text::fromCodePoints(s, c[0], c[3] - c[0])));
    yf = wordlist->to_phoneme(orZero(text::fromCodePoints(s, c[3], c[2] - c[3])));
    yw = wordlist->to_phoneme(orZero(text::fromCodePoints(s, c[2], c[1] - c[2])));
}
