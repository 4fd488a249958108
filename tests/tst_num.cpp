/*
 * Checks how the text of an entry number is split and how numbers sort. Each _data function fills
 * a table, and Qt Test runs the slot of the same name once for each of its rows. The first pair
 * looks at what Num::make reads from a text or refuses; the second feeds two accepted texts to
 * numLess in both directions.
 */
#include "model/Num.h"

#include <QtTest>

class TestNum : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("12") << "12" << true << false << "12" << "";
        QTest::newRow("12a") << "12a" << true << false << "12" << "a";
        QTest::newRow("12ab") << "12ab" << true << false << "12" << "ab";
        QTest::newRow("12 3") << "12 3" << true << false << "12" << " 3";
        // Without leading digits the number is still valid: infinite is set, digits stay empty and
        // the whole text is the suffix.
        QTest::newRow("abc") << "abc" << true << true << "" << "abc";
        QTest::newRow("full-width") << QStringLiteral("１２") << true << false << "12" << "";
        QTest::newRow("arabic-indic") << QStringLiteral("\u0664\u0662x") << true << false << "42" << "x";
        QTest::newRow("outside BMP digits") << QString::fromUcs4(U"\U0001D7D9\U0001D7D8") << true << false << "10" << "";
        QTest::newRow("007") << "007" << true << false << "7" << "";
        QTest::newRow("zero") << "00" << true << false << "0" << "";
        QTest::newRow("empty") << "" << false << false << "" << "";
        // ² and ① are not decimal digits, so they spoil a number where its digit run stands, but
        // pass once a letter has begun the suffix, as in "a²".
        QTest::newRow("superscript first") << QStringLiteral("²3") << false << false << "" << "";
        QTest::newRow("superscript inside run") << QStringLiteral("1²") << false << false << "" << "";
        QTest::newRow("circled") << QStringLiteral("①") << false << false << "" << "";
        QTest::newRow("superscript in suffix") << QStringLiteral("a²") << true << true << "" << QStringLiteral("a²");
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const std::optional<Num> n = Num::make(text);
        QCOMPARE(n.has_value(), ok);
        if (!ok) return;
        QFETCH(bool, infinite);
        QFETCH(QString, digits);
        QFETCH(QString, suffix);
        QCOMPARE(n->num, text);
        QCOMPARE(n->infinite, infinite);
        QCOMPARE(n->digits, digits);
        QCOMPARE(n->m, suffix);
    }

    void order_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected"); // -1 a<b, 0 neither, 1 a>b
        QTest::newRow("12a < 12b") << "12a" << "12b" << -1;
        QTest::newRow("12 < 12a") << "12" << "12a" << -1;
        QTest::newRow("7 < 12") << "7" << "12" << -1;
        QTest::newRow("digits < abc") << "99999" << "abc" << -1;
        QTest::newRow("abc < xbc") << "abc" << "xbc" << -1;
        QTest::newRow("a < abc") << "a" << "abc" << -1;
        QTest::newRow("007 ~ 7") << "007" << "7" << 0;
        QTest::newRow("full-width equal") << QStringLiteral("１２") << "12" << 0;
        // Neither run fits in 64 bits, and comparing digit by digit from the left would put 111…
        // before 999…; the longer run must win.
        QTest::newRow("thirty over twenty digits")
            << QString(30, QLatin1Char('1')) << QString(20, QLatin1Char('9')) << 1;
        // In UTF-16 U+20000 starts with the unit D840, which is below FFFD; comparing by units
        // would turn the result round.
        QTest::newRow("suffix by code point above BMP")
            << QString::fromUcs4(U"1\U00020000") << QStringLiteral("1\uFFFD") << 1;
    }
    void order() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const Num x = *Num::make(a), y = *Num::make(b);
        QCOMPARE(numLess(x, y), expected < 0);
        // An expected 0 demands false from both calls, which is how 007 and 7 count as equal.
        QCOMPARE(numLess(y, x), expected > 0);
    }
};

QTEST_GUILESS_MAIN(TestNum)
#include "tst_num.moc"
