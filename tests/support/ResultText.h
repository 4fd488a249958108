#pragma once

#include "analysis/ResultSet.h"
#include "model/Num.h"

#include <QStringList>

// A result set as one readable line, for comparisons in tests:
// "M[1,0] 3(0.0,1.0) 12(0.1)" — morpheme positions, then each entry's
// number text with its [variant.syllable] positions, in result order.
inline QString resultText(const ResultSet &r) {
    QStringList ms;
    for (int k : r.morphemes) ms << QString::number(k);
    QStringList parts{QStringLiteral("M[%1]").arg(ms.join(QLatin1Char(',')))};
    for (const EntryPositions &e : r.entries) {
        QStringList ps;
        for (const Pos &p : e.positions) ps << QStringLiteral("%1.%2").arg(p.i).arg(p.j);
        parts << QStringLiteral("%1(%2)").arg(e.num->num, ps.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}
