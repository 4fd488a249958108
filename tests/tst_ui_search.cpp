// The search pane: what it lists, in what order, and how it is driven.
#include "Fixtures.h"
#include "RunLook.h"
#include "ScriptedEditors.h"
#include "app/Pages.h"
#include "model/Morpheme.h"
#include "ui/Basics.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Search.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QtTest>

namespace {

const QString kRed = QStringLiteral("<red>");

// The rows of a result list, one word each: "M:name" for a morpheme's header,
// the number of an entry row, "无结果" for none.
QString describe(QWidget *result) {
    auto *list = qobject_cast<ResultList *>(result);
    if (!list) return QStringLiteral("<not a list>");
    list->buildAll();
    QStringList out;
    if (list->rowCount() == 0) {
        for (QLabel *l : list->findChildren<QLabel *>()) out << l->text();
        return out.join(' ');
    }
    for (int k = 0; k < list->rowCount(); ++k) {
        const QList<QLabel *> labels = list->row(k)->findChildren<QLabel *>();
        QString text;
        for (int n = 0; n + 1 < labels.size() && text.isEmpty(); ++n)
            if (labels[n]->text() == QStringLiteral("语素")) text = "M:" + QTextDocumentFragment::fromHtml(labels[n + 1]->text()).toPlainText();
        if (text.isEmpty() && !labels.isEmpty()) text = labels.first()->text();
        out << text;
    }
    return out.join(' ');
}

// Every label text of the list, for its highlighting.
QString labelTexts(QWidget *result) {
    auto *list = qobject_cast<ResultList *>(result);
    list->buildAll();
    QStringList out;
    for (QLabel *l : list->findChildren<QLabel *>()) out << look(l);
    return out.join('\n');
}

// Entries 1 水, 2 喝水, 3 水牛, 4 冷水, 5 水, 6 卡 (a variant named 水边),
// 7 水 (added last); morphemes 水 (members in 1 and 2), 冰水 (in 4), 水 (in 5).
struct Waters : TestProject {
    ScriptedEditors editors;
    Waters() {
        Word *w1 = add("1", "水", "ʂuei214");
        Word *w2 = add("2", "喝水", "xɤ55 ʂuei214");
        add("3", "水牛", "ʂuei214 niou35");
        Word *w4 = add("4", "冷水", "lɤŋ214 ʂuei214");
        Word *w5 = add("5", "水", "ʂuei21");
        add("6", "卡", "ka55；kʰa33（水边）");
        add("7", "水", "suei214");
        Morpheme::create(wl.get(), QString("水"), {ref(w1, 0, 0), ref(w2, 0, 1)});
        Morpheme::create(wl.get(), QString("冰水"), {ref(w4, 0, 1)});
        Morpheme::create(wl.get(), QString("水"), {ref(w5, 0, 0)});
    }
};

} // namespace

class TestSearchPane : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    // The order found: exact names and glosses first, in reverse; entries
    // inside a found morpheme's row not again; variant names; not sorted.
    void rows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact first, covered left out") << "水" << "M:水 5 M:水 1 2 M:冰水 4 7 3 6";
        QTest::newRow("blanks around") << " 水 " << "M:水 5 M:水 1 2 M:冰水 4 7 3 6";
        QTest::newRow("gloss of a member entry") << "喝" << "2";
        QTest::newRow("variant name") << "边" << "6";
        QTest::newRow("no match") << "火" << "无结果";
    }
    void rows() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Waters p;
        Master m(p.wl.get(), &p.editors, page_builders());
        const std::unique_ptr<ResultList> list(display_search(m, text));
        QCOMPARE(describe(list.get()), expected);
    }

    // The text as typed is red in names, glosses and variant names; blanks
    // that are not part of a name colour nothing.
    void highlighting() {
        Waters p;
        Master m(p.wl.get(), &p.editors, page_builders());
        // The caller owns the list it is given.
        const std::unique_ptr<ResultList> water(display_search(m, "水"));
        const QString found = labelTexts(water.get());
        QVERIFY(found.contains(kRed + "水</red>牛"));
        QVERIFY(found.contains("（" + kRed + "水</red>边）"));
        QVERIFY(found.contains(kRed + "水</red>\n")); // a morpheme's name
        // The members' syllables stay red; no name or gloss is.
        const std::unique_ptr<ResultList> blanks(display_search(m, " 水 "));
        QVERIFY(!labelTexts(blanks.get()).contains(kRed + "水"));
        // The members of a found morpheme show no removal button.
        const std::unique_ptr<ResultList> members(display_search(m, "冰"));
        members->buildAll();
        for (QPushButton *b : members->findChildren<QPushButton *>()) QVERIFY(b->text() != "移除词语");
    }

    void paneDrivenByTheUser() {
        Waters p;
        Master m(p.wl.get(), &p.editors, page_builders());
        auto *pane = qobject_cast<Search *>(m.right);
        QVERIFY(pane);
        // At least as wide as the design's line, wider with the pane.
        QVERIFY(pane->line->width() >= 125);
        QCOMPARE(pane->line->height(), 23);
        QCOMPARE(pane->button->size(), QSize(50, 25));
        QCOMPARE(pane->button->text(), QString("搜索"));
        QVERIFY(!pane->button->isEnabled());
        QWidget *before = pane->result;
        QTest::keyClick(pane->line, Qt::Key_Return); // empty: nothing
        QCOMPARE(pane->result, before);

        pane->line->insert(" ");
        QVERIFY(pane->button->isEnabled());
        pane->line->clear();
        QVERIFY(!pane->button->isEnabled());

        pane->line->insert("牛");
        QTest::keyClick(pane->line, Qt::Key_Return);
        QPointer<QWidget> first = pane->result;
        QCOMPARE(describe(first), QString("3"));
        // The results take the pane as the user sized it.
        m.resize(900, 600);
        m.show();
        QTRY_VERIFY(first->width() >= pane->width() - 30);
        QTRY_VERIFY(first->height() >= pane->height() - pane->line->height() - 40);

        pane->line->setText("冰");
        pane->button->click();
        QCOMPARE(describe(pane->result), QString("M:冰水 4"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);

        // An empty line keeps the results.
        QWidget *kept = pane->result;
        pane->line->clear();
        pane->search();
        QCOMPARE(pane->result, kept);
    }

    // Every page the frame shows searches again: a save shows new data.
    void searchedAgainAfterEveryPage() {
        Waters p;
        Master m(p.wl.get(), &p.editors, page_builders());
        auto *pane = qobject_cast<Search *>(m.right);
        pane->line->setText("牛");
        pane->search();
        p.add("8", "牛", "niou35");
        p.wl->save();
        QCOMPARE(describe(pane->result), QString("8 3"));
        // The rows are those of the last search, also when the line was
        // emptied or changed since: nothing leads to an entry the project
        // no longer holds.
        pane->line->clear();
        p.wl->delete_word(p.wl->get_word(QStringLiteral("8")));
        p.wl->save();
        QCOMPARE(describe(pane->result), QString("3"));
        pane->line->setText("冰");
        p.wl->save();
        QCOMPARE(describe(pane->result), QString("3"));
    }
};

QTEST_MAIN(TestSearchPane)
#include "tst_ui_search.moc"
