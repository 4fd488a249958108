#pragma once

#include "ui/ClickLabel.h"

#include <QString>

// What a label of runs shows: <red>, <blue> and <small> around the parts so
// drawn; other labels' text as it is.
inline QString look(const QLabel *label) {
    auto *l = qobject_cast<const RunLabel *>(label);
    if (!l) return label->text();
    QString out;
    bool small = false;
    for (const RunLabel::Run &r : l->runs()) {
        if (r.small != small) out += r.small ? "<small>" : "</small>";
        small = r.small;
        const QString tag = r.color == QColor(Qt::red) ? "red" : r.color == QColor(Qt::blue) ? "blue" : "";
        out += tag.isEmpty() ? r.text : "<" + tag + ">" + r.text + "</" + tag + ">";
    }
    return small ? out + "</small>" : out;
}
