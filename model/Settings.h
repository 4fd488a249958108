#pragma once

#include "model/Chars.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The variant mapping: representative segment -> merged segments, in order.
using VariantMap = QVector<QPair<QString, QStringList>>;

// A project's settings: how cells are split and syllables cut, which letters
// are which, and the answers the user asked to be remembered. Stored in the
// project file; undo restores them as one value.
struct Settings {
    QString sep = QStringLiteral(";\uFF1B/\u6216");
    QString sepmode = QStringLiteral("auto");
    QString cutmode = QStringLiteral("first vowel");
    QString as_vowels = QStringLiteral("jwɥʋᶹ");
    QString yw_vowels = QStringLiteral("iuy");
    // Vowel letters that are a medial (介音) before another vowel, and whether
    // finals are cut into medial, nucleus and coda ("切分介音"); projects of
    // format version 2 open with it off, their segments as they were.
    QString medials = QStringLiteral("iuyjw\u0265");
    bool cut_medials = true;
    VariantMap variants;
    CharSet consonants, vowels, diacritics, tones, not_ipa;
    bool see_mp = false;
    std::optional<bool> ask;

    bool operator==(const Settings &o) const {
        return sep == o.sep && sepmode == o.sepmode && cutmode == o.cutmode && as_vowels == o.as_vowels &&
               yw_vowels == o.yw_vowels && medials == o.medials && cut_medials == o.cut_medials &&
               variants == o.variants && consonants == o.consonants && vowels == o.vowels &&
               diacritics == o.diacritics && tones == o.tones && not_ipa == o.not_ipa && see_mp == o.see_mp &&
               ask == o.ask;
    }
    bool operator!=(const Settings &o) const { return !(*this == o); }
};
