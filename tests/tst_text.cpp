/*
 * Checks that the text functions count and index by code point, where QString counts UTF-16 units.
 */
#include "model/Text.h"

#include <QtTest>

class TestText : public QObject {
    Q_OBJECT
private slots:
    void length_data() {
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("n");
        QTest::newRow("ascii") << QStringLiteral("ka55") << 4;
        // The combining mark counts as one, beside the m and two digits.
        QTest::newRow("combining") << QStringLiteral("m̩55") << 4;
        // Three UTF-16 units, but two code points.
        QTest::newRow("extension B") << QString::fromUcs4(U"\U00020000a") << 2;
        QTest::newRow("empty") << QString() << 0;
    }
    void length() {
        QFETCH(QString, s);
        QFETCH(int, n);
        QCOMPARE(text::length(s), n);
    }
    void firstLastMid() {
        const QString s = QString::fromUcs4(U"\U00020001ka\U0002A6D6");
        QCOMPARE(text::first(s), 0x20001u);
        QCOMPARE(text::last(s), 0x2A6D6u);
        QCOMPARE(text::mid(s, 1, 2), QStringLiteral("ka"));
        // Position 3 is UTF-16 index 4, as the first character takes two units.
        QCOMPARE(text::mid(s, 3), QString::fromUcs4(U"\U0002A6D6"));
        QVERIFY(text::contains(s, 0x20001u));
        QVERIFY(!text::contains(s, 0x20002u));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
