#pragma once

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

// The first push button below `in` showing `text`, or null.
inline QPushButton *findButton(const QWidget *in, const QString &text) {
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Clicks that button with the mouse, as the user would; false when there is
// none.
inline bool clickButton(const QWidget *in, const QString &text) {
    QPushButton *b = findButton(in, text);
    if (!b) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}
