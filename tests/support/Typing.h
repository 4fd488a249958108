#pragma once

// For tst_ui_* suites only: needs Qt Widgets.

#include <QString>
#include <QVector>
#include <QWidget>
#include <QtTest>

// Types text the way a keyboard with an input method does, one character
// (code point) per key event; QTest::keyClicks takes ASCII only.
inline void typeText(QWidget *w, const QString &text) {
    const QVector<uint> cps = text.toUcs4();
    for (uint cp : cps)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUcs4(&cp, 1), Qt::NoModifier);
}

// Shows a window and makes it the active one, so that its shortcuts work.
inline bool showActive(QWidget *w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}
