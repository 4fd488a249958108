#pragma once

#include <QString>
#include <QVector>

// Text is measured and cut in Unicode code points, never in UTF-16 units, so
// that characters outside the Basic Multilingual Plane (CJK Extension B and
// the like) count as one character everywhere.
namespace text {

using CodePoints = QVector<uint>;

inline CodePoints codePoints(const QString &s) { return s.toUcs4(); }

// Equal texts. A text shared with the other (a copy, or the word list's
// interned one) is equal without reading it: the history compares every
// text of the project with its copy at each command, undo and redo, and
// reading them all kept undo over 300 ms at 50,000 entries.
inline bool same(const QString &a, const QString &b) { return a.isSharedWith(b) || a == b; }

inline QString fromCodePoints(const uint *data, int count) {
    return QString::fromUcs4(data, count);
}
inline QString fromCodePoints(const CodePoints &cps, int from = 0, int count = -1) {
    if (from < 0) from = 0;
    if (from > cps.size()) from = cps.size();
    if (count < 0 || from + count > cps.size()) count = cps.size() - from;
    return QString::fromUcs4(cps.constData() + from, count);
}
inline QString fromCodePoint(uint cp) { return QString::fromUcs4(&cp, 1); }
// s += fromCodePoint(cp), without a string made for the one character.
inline void append(QString &s, uint cp) {
    if (cp < 0xD800 || (cp >= 0xE000 && cp < 0x10000)) {
        s += QChar(ushort(cp));
    } else if (cp >= 0x10000 && cp <= 0x10FFFF) {
        s += QChar(QChar::highSurrogate(cp));
        s += QChar(QChar::lowSurrogate(cp));
    } else {
        s += fromCodePoint(cp);
    }
}

int length(const QString &s);
// Code points [from, from + count) of s; count -1 means to the end.
QString mid(const QString &s, int from, int count = -1);
// The first and last code point; 0 for an empty text.
uint first(const QString &s);
uint last(const QString &s);
bool contains(const QString &s, uint cp);

// Code-point order (QString::compare orders UTF-16 units, which puts
// characters above the BMP before U+E000..U+FFFF).
int compare(const QString &a, const QString &b);
inline bool less(const QString &a, const QString &b) { return compare(a, b) < 0; }

// Escapes user text before it is put into rich-text markup.
QString html(const QString &s);

} // namespace text
