#pragma once

#include "model/Point.h"

#include <QString>
#include <optional>

// An entry number, kept exactly as written. Ordered by the value of its
// leading digits, then by the rest of the text in code-point order. It has no
// equality of its own: entries are keyed by the number object itself, and
// lookups by number compare the texts.
class Num {
public:
    static const QString tp; // "num"

    // Fails on an empty text and on a leading digit run that holds a
    // digit-like character without decimal value (such as a superscript).
    static std::optional<Num> make(const QString &text);

    QString num;    // the text as written
    bool infinite = true;  // no leading digit
    QString digits; // the prefix value in ASCII digits, leading zeros dropped ("0" for zero)
    QString m;      // the suffix from the first non-digit on
    Point point;

    const QString &text() const { return num; }
    // The prefix value as an integer when it fits, for row numbers.
    std::optional<qint64> value() const;
};

// A < B: by prefix value (no prefix is greater than any), then by suffix.
bool numLess(const Num &a, const Num &b);
