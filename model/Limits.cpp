#include "model/Limits.h"

#include "model/Text.h"

QString limits::overCell(const QString &what, const QString &text) {
    // A text over the limit in code points is over it in UTF-16 units first:
    // only those are counted.
    if (text.size() <= cellCharacters) return QString();
    const int length = text::length(text);
    if (length <= cellCharacters) return QString();
    return QStringLiteral("%1有%2个字符，超过了一个单元格的上限%3个字符").arg(what).arg(length).arg(cellCharacters);
}
