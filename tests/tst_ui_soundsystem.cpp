// The sound system as the user meets it: "音系" in the menu shows the three
// tables in the frame, an example opens its entry, a count the syllable page
// of the first syllable, the page scrolls inside a window no larger than the
// screen, and a change rebuilds it. Set JIYIN_SCREENSHOT_DIR to keep a
// picture of the page.
#include "MenuWindow.h"
#include "SoundFixture.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

struct Window : MenuWindow {
    explicit Window(void (*fillWith)(TestProject &) = fillWu) : MenuWindow(fillWith) {}
    void show() { trigger(QStringLiteral("音系")); }
    QStringList texts() const {
        QStringList out;
        for (QLabel *l : w.master->leftWidget->findChildren<QLabel *>()) out << l->text();
        return out;
    }
    // The grids of the three tables, in order.
    QList<QGridLayout *> grids() const {
        QList<QGridLayout *> out;
        auto *scroll = w.master->leftWidget->findChild<QScrollArea *>(QStringLiteral("table"));
        if (!scroll) return out;
        for (QWidget *child : scroll->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (auto *g = qobject_cast<QGridLayout *>(child->layout())) out << g;
        return out;
    }
};

// The labels of a grid cell, in order.
QStringList at(QGridLayout *g, int r, int c) {
    QLayoutItem *item = g->itemAtPosition(r, c);
    QStringList out;
    if (!item) return out;
    if (auto *label = qobject_cast<QLabel *>(item->widget())) return {label->text()};
    QList<QLabel *> labels;
    if (item->widget()) labels = item->widget()->findChildren<QLabel *>();
    else if (item->layout())
        for (int k = 0; k < item->layout()->count(); ++k)
            if (auto *l = qobject_cast<QLabel *>(item->layout()->itemAt(k)->widget())) labels << l;
    for (QLabel *l : labels) out << l->text();
    return out;
}

} // namespace

class TestUiSoundSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    // The three tables: initials by manner and place (voiceless left of
    // voiced), finals by medial and coda, tones with their sandhi.
    void pageShowsTheTables() {
        Window x;
        x.show();
        QCOMPARE(x.w.master->item.kind, Item::Kind::SoundSystem);
        QVERIFY(x.texts().contains("声母表"));
        const QList<QGridLayout *> g = x.grids();
        QCOMPARE(g.size(), 3);
        // Columns: 双唇 (two: 清, 浊), 舌尖前, 舌尖中 (two each), 喉.
        QCOMPARE(at(g[0], 0, 1), QStringList{"双唇"});
        QCOMPARE(at(g[0], 0, 3), QStringList{"舌尖前"});
        QCOMPARE(at(g[0], 1, 0), QStringList{"塞音 不送气"});
        QCOMPARE(at(g[0], 1, 1), (QStringList{"p", "3个", "八 paʔ5", "帮 pɑ̃44"}));
        QCOMPARE(at(g[0], 1, 2), (QStringList{"b", "1个", "爬 bo13"}));
        QCOMPARE(at(g[0], 2, 0), QStringList{"塞音 送气"});
        QCOMPARE(at(g[0], 2, 1), (QStringList{"pʰ", "1个", "怕 pʰo44"}));

        QCOMPARE(at(g[1], 0, 1), QStringList{"无韵尾"});
        QCOMPARE(at(g[1], 1, 0), QStringList{"开口"});
        QStringList finals;
        for (int r = 1; r < g[1]->rowCount(); ++r) finals << at(g[1], r, 0);
        QCOMPARE(finals, (QStringList{"开口", "齐齿", "合口", "撮口", "自成音节", "舌尖元音"}));

        QCOMPARE(at(g[2], 0, 3), QStringList{"连读变调"});
        QCOMPARE(at(g[2], 3, 0), QStringList{"44"});
        QCOMPARE(at(g[2], 3, 1), QStringList{"11个"});
        QCOMPARE(at(g[2], 3, 2), (QStringList{"怕 pʰo44", "猪 tsɿ44"}));
        QCOMPARE(at(g[2], 3, 3), QStringList{"21 ×1、55 ×1"});
    }

    // An example opens its entry on the variant it was found in; back comes
    // to the page; a count opens the syllable page of the first syllable.
    void linksOpenEntriesAndSyllables() {
        Window x;
        x.w.resize(1280, 800);
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        x.show();
        ClickLabel *example = x.link("东西 ɕi44₂₁");
        QVERIFY(example);
        QTest::mouseClick(example, Qt::LeftButton);
        QCOMPARE(x.w.master->item.kind, Item::Kind::Word);
        QCOMPARE(x.w.master->item.word->num->num, QString("9"));
        x.w.master->backButton()->click();
        QCOMPARE(x.w.master->item.kind, Item::Kind::SoundSystem);

        // The initial ʔ first occurs in the second variant of entry 7.
        ClickLabel *example2 = x.link("碗 ʔuø44");
        QVERIFY(example2);
        QTest::mouseClick(example2, Qt::LeftButton);
        QCOMPARE(x.w.master->item.word->page, 1);
        x.w.master->backButton()->click();

        const QList<QGridLayout *> g = x.grids();
        QLayoutItem *cell = g[0]->itemAtPosition(1, 1);
        QVERIFY(cell && cell->widget());
        ClickLabel *count = nullptr;
        for (ClickLabel *l : cell->widget()->findChildren<ClickLabel *>())
            if (l->text() == "3个") count = l;
        QVERIFY(count);
        QTest::mouseClick(count, Qt::LeftButton);
        QCOMPARE(x.w.master->item.kind, Item::Kind::Syllable);
        QCOMPARE(x.w.master->item.syllable->syllable, QString("paʔ5"));
        QCOMPARE(x.w.master->item.syllable->wordij.word->num->num, QString("1"));
    }

    // A change saved while the page shows: counted again; its undo brings
    // the page and the file back.
    void rebuiltAfterAChangeAndItsUndo() {
        Window x;
        x.show();
        QVERIFY(x.link("八 paʔ5"));
        {
            History::Command command(x.w.wordlist->history, QStringLiteral("修改汉语"));
            x.w.wordlist->get_word("1")->change_gloss(QStringLiteral("捌"));
            x.w.wordlist->save();
        }
        QCOMPARE(x.w.master->item.kind, Item::Kind::SoundSystem);
        QVERIFY(!x.link("八 paʔ5"));
        QVERIFY(x.link("捌 paʔ5"));
        x.w.undo();
        QCOMPARE(x.w.master->item.kind, Item::Kind::SoundSystem);
        QVERIFY(x.link("八 paʔ5"));
        ScriptedPrompter reader;
        const std::unique_ptr<Wordlist> saved = Wordlist::open(x.w.wordlist->path, &reader);
        QCOMPARE(saved->get_word("1")->gloss, QStringLiteral("八"));
    }

    void nothingRecorded() {
        Window x([](TestProject &p) { p.add("1", "东西"); });
        x.show();
        QVERIFY(x.grids().isEmpty());
        QVERIFY2(x.texts().contains("还没有记音。"), qPrintable(x.texts().join('|')));
    }

    // Forty initials of many places: the chart is wider and taller than a
    // 1280 × 800 screen, and scrolls inside a window that stays on it.
    void scrollsInsideTheWindow() {
        Window x([](TestProject &p) {
            fillWu(p);
            const QStringList initials{"t",  "tʰ", "d",  "n",  "l",  "s",  "z",  "ʈʂ", "ʈʂʰ", "ʂ", "ʐ",  "tɕ", "tɕʰ",
                                       "ɕ",  "ʑ",  "ȵ",  "k",  "kʰ", "ɡ",  "ŋ",  "x",  "ɣ",   "ɦ", "h",  "f",  "v",
                                       "m",  "ts", "tsʰ", "dz", "kʷ", "q",  "χ",  "ʃ",  "ʒ",   "ɬ", "j",  "w",  "ɧ"};
            const QStringList finals{"a", "ia", "ua", "an", "aŋ", "ak", "at", "ap", "ai", "au", "ɿ", "y"};
            int n = 100;
            for (const QString &i : initials)
                for (const QString &f : finals)
                    p.add(QString::number(++n), QStringLiteral("例%1").arg(n), i + f + QStringLiteral("33"));
        });
        x.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&x.w));
        x.show();
        QApplication::processEvents();
        auto *scroll = x.w.master->leftWidget->findChild<QScrollArea *>(QStringLiteral("table"));
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const QRect room = x.w.screen()->availableGeometry();
        QVERIFY2(x.w.frameGeometry().width() <= room.width() && x.w.frameGeometry().height() <= room.height(),
                 qPrintable(QStringLiteral("window %1×%2, screen %3×%4")
                                .arg(x.w.frameGeometry().width())
                                .arg(x.w.frameGeometry().height())
                                .arg(room.width())
                                .arg(room.height())));
        QVERIFY(x.texts().contains("其他"));
        for (ClickLabel *l : scroll->widget()->findChildren<ClickLabel *>())
            QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        const QImage shot = x.w.grab().toImage();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/soundsystem.png"));
    }
};

QTEST_MAIN(TestUiSoundSystem)
#include "tst_ui_soundsystem.moc"
