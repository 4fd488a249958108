#include "Fixtures.h"
#include "model/Neighbours.h"
#include "model/Num.h"

#include <QtTest>

namespace {

// The six targets as "上一条目 查看上个 记录上个 记录下个 查看下个 下一条目",
// each the target's gloss or "-".
QString described(const Neighbours &n) {
    QStringList out;
    for (const Word *w : {n.previous, n.previousRecorded, n.previousUnrecorded, n.nextUnrecorded,
                          n.nextRecorded, n.next})
        out << (w ? w->gloss : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestNeighbours : public QObject {
    Q_OBJECT
private slots:
    // Entries are written "number:gloss", recorded ones with a "+". The
    // reference is an entry's number (by its gloss) or a number no entry
    // has (by "#text").
    void targets_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        const QStringList list{"1:a+", "2:b", "3:c+", "5:e"};
        QTest::newRow("from 3") << list << "c" << "b a b e - e";
        QTest::newRow("new-entry page of 4") << list << "#4" << "c c b e - e";
        QTest::newRow("first entry") << list << "a" << "- - - b c b";
        QTest::newRow("last entry") << list << "e" << "c c b - - -";
        QTest::newRow("added out of order") << QStringList{"5:e", "3:c+", "1:a+", "2:b"} << "c"
                                            << "b a b e - e";
        QTest::newRow("suffixes") << QStringList{"12:l", "12a:la+", "12b:lb", "7:g+"} << "la"
                                  << "l g l lb - lb";
        // Equal numbers, 7 filed before 07: walking reaches both.
        const QStringList equal{"6:f+", "7:g+", "07:h+", "8:i"};
        QTest::newRow("7 of 7 and 07") << equal << "g" << "f f - i h h";
        QTest::newRow("07 of 7 and 07") << equal << "h" << "g g - i - i";
        const QStringList mixed{"6:f", "7:g", "07:h+", "8:i+"};
        QTest::newRow("7, 07 recorded") << mixed << "g" << "f - f - h h";
        QTest::newRow("07, 7 not recorded") << mixed << "h" << "g - g - i i";
        // Around a number without entry, of two equal numbers the later
        // added stands last, and the recorded one is preferred.
        QTest::newRow("new-entry page after 7 and 07") << mixed << "#7a" << "h h g - i i";
        QTest::newRow("new-entry page between 6 and 7") << QStringList{"7:g", "07:h+"} << "#6"
                                                        << "- - - g h h";
        QTest::newRow("empty list") << QStringList{} << "#1" << "- - - - - -";
    }
    void targets() {
        QFETCH(QStringList, entries);
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        TestProject p;
        for (const QString &e : entries) {
            const QStringList parts = e.split(QLatin1Char(':'));
            QString gloss = parts[1];
            const bool recorded = gloss.endsWith(QLatin1Char('+'));
            if (recorded) gloss.chop(1);
            p.add(parts[0], gloss, recorded ? QStringLiteral("ta55") : QString());
        }
        const Num *ref = nullptr;
        if (reference.startsWith(QLatin1Char('#'))) {
            ref = p.wl->make_num(reference.mid(1));
        } else {
            for (const auto &[num, word] : p.wl->words)
                if (word->gloss == reference) ref = num;
        }
        QVERIFY(ref);
        QCOMPARE(described(Neighbours::of(*p.wl, ref)), expected);
    }
};

QTEST_GUILESS_MAIN(TestNeighbours)
#include "tst_neighbours.moc"
