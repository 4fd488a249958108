/*
 * Splits an entry number into a leading digit run and a suffix, and orders numbers by the two. The
 * digits stay text, so runs of any length compare without overflow; make() drops leading zeros,
 * which numLess() relies on.
 */
#include "model/Num.h"

#include "model/Chars.h"
#include "model/Text.h"

const QString Num::tp = QStringLiteral("num");

std::optional<Num> Num::make(const QString &input) {
    if (input.isEmpty()) return std::nullopt;
    const text::CodePoints cps = text::codePoints(input);
    int k = 0;
    QString digits;
    while (k < cps.size() && chars::isDigit(cps[k])) {
        const int v = chars::decimalValue(cps[k]);
        if (v < 0) return std::nullopt;
        if (!(digits.isEmpty() && v == 0)) digits += QChar('0' + v);
        ++k;
    }
    Num n;
    n.num = input;
    n.infinite = (k == 0);
    n.digits = (k > 0 && digits.isEmpty()) ? QStringLiteral("0") : digits;
    n.m = text::fromCodePoints(cps, k);
    return n;
}

std::optional<qint64> Num::value() const {
    if (infinite || digits.size() > 18) return std::nullopt;
    return digits.toLongLong();
}

static int compareDigits(const QString &a, const QString &b) {
    // Without leading zeros the longer run has the greater value: "10" comes after "9", though as
    // plain text it would sort before it.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

bool numLess(const Num &a, const Num &b) {
    if (a.infinite != b.infinite) return b.infinite;
    if (!a.infinite) {
        const int c = compareDigits(a.digits, b.digits);
        if (c != 0) return c < 0;
    }
    return text::compare(a.m, b.m) < 0;
}
