// The morpheme page through the frame: the name edit, dissolving, the
// members and the homophones on the right with their merge buttons. Set
// JIYIN_SCREENSHOT_DIR to keep a picture of a morpheme page.
#include "Fixtures.h"
#include "ModalDriver.h"
#include "app/Pages.h"
#include "support/ScriptedEditors.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"
#include "ui/ResultList.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace {

ScriptedEditors editors;

QLineEdit *nameEdit(Master &m) { return m.leftWidget->findChild<QLineEdit *>(); }
QPushButton *button(QWidget *w, const QString &text) {
    return qobject_cast<QPushButton *>(ModalDriver::button(w, text));
}
// The homophone list on the right.
ResultList *right(Master &m) {
    ResultList *l = m.leftWidget->findChild<ResultList *>(QStringLiteral("homophones"));
    l->buildAll();
    return l;
}
// Every label text of the right column's rows.
QStringList rightTexts(Master &m) {
    QStringList out;
    for (QLabel *l : right(m)->findChildren<QLabel *>()) out << l->text();
    return out;
}

} // namespace

class TestMorphemePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void nameWidth_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("one character") << "水" << 60;
        QTest::newRow("five characters") << "山水之间啊" << 120;
        QTest::newRow("beyond the basic plane") << "𠀀𠀁𠀂𠀃𠀄" << 120;
    }
    void nameWidth() {
        QFETCH(QString, name);
        QFETCH(int, width);
        TestProject p;
        Word *w = p.add("1", "水", "ʂuei214");
        Morpheme *mo = Morpheme::create(p.wl.get(), name, {p.ref(w, 0, 0)});
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        QLineEdit *edit = nameEdit(m);
        QCOMPARE(edit->text(), name);
        QCOMPARE(edit->width(), width);
        QVERIFY(!edit->isEnabled());
        QCOMPARE(edit->styleSheet(), QStringLiteral("background-color:rgb(240,240,240);color:black;border:0px;"));
    }

    // "修改汉语" opens the edit; the button or Enter stores the text as it
    // is, an empty one too, and saves even when nothing changed.
    void rename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::newRow("emptied, by the button") << "" << false;
        QTest::newRow("emptied, by Enter") << "" << true;
        QTest::newRow("unchanged") << "水" << false;
        QTest::newRow("new") << "氵" << true;
    }
    void rename() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        TestProject p;
        Word *w = p.add("1", "水", "ʂuei214");
        Morpheme *mo = Morpheme::create(p.wl.get(), QStringLiteral("水"), {p.ref(w, 0, 0)});
        p.wl->save();
        QFile::remove(p.wl->path); // to see the save come
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        QTest::mouseClick(button(m.leftWidget, "修改汉语"), Qt::LeftButton);
        QLineEdit *edit = nameEdit(m);
        QVERIFY(edit->isEnabled());
        QCOMPARE(edit->styleSheet(), QStringLiteral("border:0px;"));
        QPushButton *save = button(m.leftWidget, "保存修改");
        QVERIFY(save);
        QVERIFY(save->styleSheet().contains("rgb(193,210,240)"));
        edit->selectAll();
        if (typed.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        else edit->setText(typed);
        if (enter) QTest::keyClick(edit, Qt::Key_Return);
        else QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(QFile::exists(p.wl->path)); // saved, whatever the name
        QTRY_COMPARE(nameEdit(m)->text(), typed);
        QVERIFY(!nameEdit(m)->isEnabled());
        QVERIFY(button(m.leftWidget, "修改汉语"));
        QCOMPARE(p.reopen()->morphemes[0]->name, typed);
    }

    // Three occurrences in two entries, the first in the second variant of
    // entry 7: all three go free, and the frame shows entry 7 on that variant.
    void dissolve() {
        TestProject p;
        Word *a = p.add("7", "他", "pa55；ta33");
        Word *b = p.add("8", "他他", "ta33ta33");
        Morpheme *mo = Morpheme::create(p.wl.get(), QStringLiteral("他"),
                                        {p.ref(b, 0, 0), p.ref(a, 1, 0), p.ref(b, 0, 1)});
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        p.prompter.answers << "取消";
        QTest::mouseClick(button(m.leftWidget, "删除语素"), Qt::LeftButton);
        QCOMPARE(p.wl->morphemes.size(), 1);
        p.prompter.answers << "确定删除";
        QTest::mouseClick(button(m.leftWidget, "删除语素"), Qt::LeftButton);
        const ScriptedPrompter::Record &q = p.prompter.asked.last();
        QCOMPARE(q.text, QStringLiteral("确定删除当前语素？所有词都将不再关联。"));
        QCOMPARE(q.buttons, (QStringList{"确定删除", "取消"}));
        QCOMPARE(q.parent, Prompter::Parent::Frame);
        QTRY_COMPARE(m.item.word, a);
        QCOMPARE(a->page, 1);
        auto wl = p.reopen();
        QVERIFY(wl->morphemes.isEmpty());
        QCOMPARE(linkFault(*wl), QString());
    }

    // The right column: homophones of the first occurrence, this morpheme
    // left out, no syllable of the first occurrence's own entry.
    void homophones() {
        TestProject p;
        Word *a = p.add("1", "他他", "ta33ta33");
        Word *b = p.add("2", "她", "ta33");
        Word *c = p.add("3", "它", "ta33");
        p.add("4", "塔", "ta55");
        Morpheme *mo = Morpheme::create(p.wl.get(), QStringLiteral("他"), {p.ref(a, 0, 0)});
        Morpheme *other = Morpheme::create(p.wl.get(), QStringLiteral("它"), {p.ref(c, 0, 0)});
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        const QStringList texts = rightTexts(m);
        QVERIFY(texts.contains(QStringLiteral("它")));  // the other morpheme
        QVERIFY(texts.contains(QStringLiteral("她")));  // the free ta33 of entry 2
        QVERIFY(!texts.contains(QStringLiteral("他他"))); // its own entry's second ta33
        QVERIFY(!texts.contains(QStringLiteral("塔")));   // same initial and final only
        if (const QString dir = qEnvironmentVariable("JIYIN_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(m.grab().save(QDir(dir).filePath("morpheme-page.png")));

        // "合并语素" on the entry row adds that occurrence to this morpheme.
        QTest::mouseClick(button(right(m), "合并语素"), Qt::LeftButton);
        QCOMPARE(describeMorphemes(*p.reopen()), QStringLiteral("他:1.0.0,2.0.0 | 它:3.0.0"));
        Q_UNUSED(b);
        Q_UNUSED(other);
    }

    // Members that no longer agree (a hand cut not yet re-checked): the
    // first occurrence's homophones are another morpheme, which stays.
    void leftOutByIdentity() {
        TestProject p;
        Word *a = p.add("1", "他", "ta33");
        Word *b = p.add("2", "她", "ta33");
        Word *c = p.add("3", "它", "ta33");
        Morpheme *mo = Morpheme::create(p.wl.get(), QStringLiteral("他"), {p.ref(b, 0, 0), p.ref(a, 0, 0)});
        Morpheme *other = Morpheme::create(p.wl.get(), QStringLiteral("它"), {p.ref(c, 0, 0)});
        for (Word *w : {a, c}) w->get_syl(0, 0)->manual_set(0, 1);
        QCOMPARE(mo->syllables.first().num, a->num); // the first occurrence is cut apart
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        QVERIFY(rightTexts(m).contains(other->name));
    }

    // "移除词语" on the only variant holding members dissolves the morpheme;
    // the frame shows that entry.
    void removeLastVariant() {
        TestProject p;
        Word *a = p.add("1", "他", "pa55；ta33ta33");
        Morpheme *mo = Morpheme::create(p.wl.get(), QStringLiteral("他"), {p.ref(a, 1, 0), p.ref(a, 1, 1)});
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        auto *members = m.leftWidget->findChild<QScrollArea *>(QStringLiteral("members"));
        QTest::mouseClick(button(members, "移除词语"), Qt::LeftButton);
        QTRY_COMPARE(m.item.word, a);
        QCOMPARE(a->page, 1);
        QVERIFY(p.reopen()->morphemes.isEmpty());
    }

    void pronunciationLeadsToTheSyllablePage() {
        TestProject p;
        Word *a = p.add("1", "他", "ta33");
        Morpheme *mo = Morpheme::create(p.wl.get(), QStringLiteral("他"), {p.ref(a, 0, 0)});
        p.wl->save();
        Master m(p.wl.get(), &editors, page_builders());
        m.set_left(Item(mo));
        ClickLabel *ipa = nullptr;
        for (ClickLabel *l : m.leftWidget->findChildren<ClickLabel *>())
            if (l->text() == "ta33" && !ipa) ipa = l;
        QVERIFY(ipa);
        QTest::mouseClick(ipa, Qt::LeftButton);
        QCOMPARE(m.item.syllable, mo->ipa);
    }
};

QTEST_MAIN(TestMorphemePage)
#include "tst_ui_morphemepage.moc"
