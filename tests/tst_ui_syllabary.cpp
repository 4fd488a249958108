// The syllabary as the user meets it: the options dialog and its chooser,
// the tabs in the navigation frame, cells that open syllable pages, and the
// tab remembered across rebuilds. Set JIYIN_SCREENSHOT_DIR to keep a picture
// of a syllabary in the main window.
#include "Fixtures.h"
#include "ModalDriver.h"
#include "analysis/Tongyinzibiao.h"
#include "app/MainWindow.h"
#include "app/Pages.h"
#include "support/ScriptedEditors.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "ui/Basics.h"
#include "ui/CheckBoxes.h"
#include "ui/ClickLabel.h"
#include "ui/LazyWidget.h"
#include "ui/Master.h"
#include "ui/TyzbDialog.h"
#include "ui/TyzbPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// Finals a, an, au, o; initials 0, p, t; tones 33, 51, 55. The final o occurs
// only with p and t, only in tone 55. The morpheme 八 holds two pa55.
void fill(TestProject &p) {
    Word *ba = p.add("1", "八", "pa55");
    Word *bage = p.add("2", "八到", "pa55 tau51");
    p.add("3", "爸", "pa51");
    p.add("4", "他", "ta55");
    p.add("5", "安", "an33");
    p.add("6", "搬", "pan33");
    p.add("7", "波", "po55");
    p.add("8", "拖", "to55");
    p.add("9", "到", "tau51");
    p.add("10", "八", "pa55");
    if (!Morpheme::create(p.wl.get(), QStringLiteral("八"), {p.ref(ba, 0, 0), p.ref(bage, 0, 0)}))
        throw std::logic_error("morpheme not made");
    p.wl->compute_inventories();
}

// A syllabary with the options set as the dialog would.
std::shared_ptr<Tongyinzibiao> syllabary(TestProject &p, bool dense, bool ym,
                                         std::optional<QStringList> chosen = std::nullopt) {
    auto t = std::make_shared<Tongyinzibiao>(p.wl.get());
    t->set_options(dense, ym, false, std::move(chosen));
    return t;
}

// The frame with the real syllabary page and a syllable page that records
// the triple it is given.
struct Frame {
    QStringList syllables; // "initial|final|tone" per syllable page built
    ScriptedEditors editors;
    std::unique_ptr<Master> master;

    explicit Frame(Wordlist *wl) {
        PageBuilders b = page_builders();
        b.syllable = [this](Master &, Syllable *s) -> QWidget * {
            syllables << QStringList{s->sm, s->ym, s->sd}.join(QLatin1Char('|'));
            return new QLabel(s->phoneme);
        };
        master = std::make_unique<Master>(wl, &editors, b);
        master->resize(1000, 700);
        master->show();
    }
    QTabWidget *tabs() const { return master->leftWidget->findChild<QTabWidget *>(); }
};

QGridLayout *grid(QTabWidget *tabs, int k) {
    // Tabs not shown yet are built here.
    auto *scroll = qobject_cast<LazyScrollArea *>(tabs->widget(k));
    return scroll && scroll->content() ? qobject_cast<QGridLayout *>(scroll->content()->layout()) : nullptr;
}

// The text of the widget at a grid place; empty when there is none.
QString at(QGridLayout *g, int r, int c) {
    QLayoutItem *item = g->itemAtPosition(r, c);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

QStringList rowLabels(QGridLayout *g) {
    QStringList out;
    for (int r = 1; r < g->rowCount(); ++r)
        if (!at(g, r, 0).isEmpty()) out << at(g, r, 0);
    return out;
}

QStringList toneHeaders(QGridLayout *g) {
    QStringList out;
    for (int c = 1; c < g->columnCount(); ++c)
        if (!at(g, 0, c).isEmpty()) out << at(g, 0, c);
    return out;
}

QStringList tabTitles(QTabWidget *tabs) {
    QStringList out;
    for (int k = 0; k < tabs->count(); ++k) out << tabs->tabText(k);
    return out;
}

ClickLabel *cell(QGridLayout *g, int r, int c) {
    QLayoutItem *item = g->itemAtPosition(r, c);
    return item ? qobject_cast<ClickLabel *>(item->widget()) : nullptr;
}

// The options dialog on a new syllabary of the word list, shown as opening
// it would.
struct Options {
    std::shared_ptr<Tongyinzibiao> tyzb;
    TyzbDialog dialog;
    Options(Wordlist *wordlist, bool saving)
        : tyzb(std::make_shared<Tongyinzibiao>(wordlist, saving)), dialog(*tyzb) {
        dialog.show();
    }
};

bool isOptions(QWidget *w) { return qobject_cast<TyzbDialog *>(w) != nullptr; }
bool isChooser(QWidget *w) { return !isOptions(w) && w->findChild<CheckBoxes *>(); }

void click(QWidget *w, const QString &text) {
    QAbstractButton *b = ModalDriver::button(w, text);
    if (!b) throw std::logic_error("no button " + text.toStdString());
    b->click();
}

// Ticks the boxes showing these texts in the chooser.
void tick(QWidget *chooser, const QStringList &texts) {
    for (QCheckBox *box : chooser->findChild<CheckBoxes *>()->boxes())
        if (texts.contains(box->text())) box->setChecked(true);
}

QStringList ticked(QWidget *chooser) {
    QStringList out;
    const CheckBoxes *boxes = chooser->findChild<CheckBoxes *>();
    for (int k : boxes->checked()) out << boxes->boxes()[k]->text();
    return out;
}

} // namespace

class TestUiSyllabary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { basics::start(); }

    void checkBoxesPlacement_data() {
        QTest::addColumn<QVariant>("placement"); // invalid: default; int; or list of points
        QTest::addColumn<QPoint>("lastPlace");   // (row, column) of the tenth box
        QTest::newRow("eight per row") << QVariant() << QPoint(1, 1);
        QTest::newRow("three per row") << QVariant(3) << QPoint(3, 0);
        QVariantList places;
        for (int k = 0; k < 10; ++k) places << QPoint(9 - k, 0);
        QTest::newRow("explicit") << QVariant(places) << QPoint(0, 0);
    }
    void checkBoxesPlacement() {
        QFETCH(QVariant, placement);
        QFETCH(QPoint, lastPlace);
        QStringList texts;
        for (int k = 0; k < 10; ++k) texts << QString::number(k);
        CheckBoxes::Placement how;
        if (placement.type() == QVariant::Int) how = placement.toInt();
        else if (placement.isValid()) {
            QVector<QPair<int, int>> list;
            for (const QVariant &v : placement.toList()) list << qMakePair(v.toPoint().x(), v.toPoint().y());
            how = list;
        }
        CheckBoxes boxes(texts, {7, 2}, how);
        QCOMPARE(boxes.checked(), (QVector<int>{2, 7}));
        auto *g = qobject_cast<QGridLayout *>(boxes.layout());
        int row = -1, column = -1, span = 0;
        g->getItemPosition(g->indexOf(boxes.boxes()[9]), &row, &column, &span, &span);
        QCOMPARE(QPoint(row, column), lastPlace);
        QCOMPARE(g->itemAt(g->indexOf(boxes.boxes()[9]))->alignment(), Qt::AlignLeft);
        QCOMPARE(boxes.boxes()[9]->font().family(), QString("Times New Roman"));
        QCOMPARE(boxes.boxes()[9]->font().pointSize(), 10);
        boxes.boxes()[2]->setChecked(false);
        QCOMPARE(boxes.checked(), QVector<int>{7});
    }

    // The whole dialog as a user goes through it: pick o and a, switch to
    // by-initial and back, find the finals still ticked, add an, confirm.
    // The chooser runs in its own loop over the dialog; each is answered
    // once it shows.
    void optionsDialogDriven() {
        TestProject p;
        fill(p);
        Options o(p.wl.get(), false);
        TyzbDialog *d = &o.dialog;
        ModalDriver driver;
        QStringList seen;
        QVERIFY(!ModalDriver::button(d, "显示IPA"));
        seen << d->part->text();
        driver.on(isChooser, [&](QWidget *w) {
            seen << ticked(w).join(',');
            tick(w, {"o"});
            tick(w, {"a"});
            click(w, "确定");
        });
        d->part->click(); // opens the chooser
        seen << QString::number(d->part->isChecked());
        d->by_sm->click();
        seen << d->part->text() << QString::number(d->part->isChecked());
        d->by_ym->click();
        seen << d->part->text() << QString::number(d->part->isChecked());
        driver.on(isChooser, [&](QWidget *w) {
            seen << ticked(w).join(',');
            tick(w, {"an"});
            click(w, "确定");
        });
        d->part->click();
        seen << QString::number(d->part->isChecked());
        d->complete->click();
        click(d, "确定");
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join('\n')));
        QVERIFY(driver.finished());
        QVERIFY(!d->isVisible());
        QCOMPARE(seen, (QStringList{"只显示部分韵母", "", "1", "只显示部分声母", "0", "只显示部分韵母", "0",
                                    "a,o", "1"}));
        QVERIFY(o.tyzb->init);
        QVERIFY(o.tyzb->ym);
        QVERIFY(!o.tyzb->dense);
        QVERIFY(!o.tyzb->show_ipa);
        QCOMPARE(o.tyzb->show_part(), (QStringList{"a", "an", "o"}));

        Frame f(p.wl.get());
        f.master->set_left(Item(o.tyzb));
        QCOMPARE(tabTitles(f.tabs()), (QStringList{"a", "an", "o"}));
    }

    // The export's options: "显示IPA", by initial, every initial.
    void exportOptions() {
        TestProject p;
        fill(p);
        Options o(p.wl.get(), true);
        TyzbDialog *d = &o.dialog;
        QVERIFY(d->ipa);
        QVERIFY(!d->ipa->isChecked());
        QCOMPARE(d->ipa->text(), QString("显示IPA"));
        d->ipa->click();
        d->by_sm->click();
        click(d, "确定");
        QVERIFY(o.tyzb->init);
        QVERIFY(o.tyzb->saving);
        QVERIFY(o.tyzb->show_ipa);
        QVERIFY(!o.tyzb->ym);
        QVERIFY(o.tyzb->dense);
        QCOMPARE(o.tyzb->show_part(), (QStringList{"0", "p", "t"}));
    }

    // A chooser left without "确定", or confirmed with nothing ticked,
    // unticks the box again; the dialog closed shows nothing.
    void chooserLeft_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("closed") << false;
        QTest::newRow("nothing ticked") << true;
    }
    void chooserLeft() {
        QFETCH(bool, confirm);
        TestProject p;
        fill(p);
        Options o(p.wl.get(), false);
        TyzbDialog *d = &o.dialog;
        ModalDriver driver;
        QStringList offered;
        driver.on(isChooser, [&](QWidget *w) {
            for (QCheckBox *box : w->findChild<CheckBoxes *>()->boxes()) offered << box->text();
            if (confirm) click(w, "确定");
            else w->close();
        });
        d->by_sm->click();
        d->part->click();
        QVERIFY2(driver.failures.isEmpty(), qPrintable(driver.failures.join('\n')));
        QVERIFY(driver.finished());
        QCOMPARE(offered, (QStringList{"0", "p", "t"}));
        QVERIFY(!d->part->isChecked());
        click(d, "确定");
        QVERIFY(o.tyzb->init);
        QCOMPARE(o.tyzb->show_part(), (QStringList{"0", "p", "t"}));
    }

    void dialogClosed() {
        TestProject p;
        fill(p);
        Options o(p.wl.get(), false);
        o.dialog.close();
        QVERIFY(!o.dialog.isVisible());
        QVERIFY(!o.tyzb->init);
    }

    // By final and by initial, compact and complete, on the real grid.
    void tables_data() {
        QTest::addColumn<bool>("ym");
        QTest::addColumn<bool>("dense");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("tones");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("by final, compact") << true << true << QStringList{"a", "an", "au", "o"} << "o"
                                           << QStringList{"p", "t"} << QStringList{"55"} << QSize(130, 90);
        QTest::newRow("by final, complete") << true << false << QStringList{"a", "an", "au", "o"} << "o"
                                            << QStringList{"0", "p", "t"} << QStringList{"33", "51", "55"}
                                            << QSize(330, 120);
        QTest::newRow("by initial, compact") << false << true << QStringList{"0", "p", "t"} << "p"
                                             << QStringList{"a", "an", "o"} << QStringList{"33", "51", "55"}
                                             << QSize(330, 120);
        QTest::newRow("by initial, complete") << false << false << QStringList{"0", "p", "t"} << "0"
                                              << QStringList{"a", "an", "au", "o"}
                                              << QStringList{"33", "51", "55"} << QSize(330, 150);
    }
    void tables() {
        QFETCH(bool, ym);
        QFETCH(bool, dense);
        QFETCH(QStringList, titles);
        QFETCH(QString, item);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, tones);
        QFETCH(QSize, minimum);
        TestProject p;
        fill(p);
        Frame f(p.wl.get());
        f.master->set_left(Item(syllabary(p, dense, ym)));
        QTabWidget *tabs = f.tabs();
        QVERIFY(tabs);
        QCOMPARE(tabTitles(tabs), titles);
        QCOMPARE(tabs->font().family(), QString("Times New Roman"));
        QCOMPARE(tabs->currentIndex(), 0);
        QGridLayout *g = grid(tabs, titles.indexOf(item));
        QVERIFY(g);
        QCOMPARE(at(g, 0, 0), item);
        QCOMPARE(rowLabels(g), rows);
        QCOMPARE(toneHeaders(g), tones);
        QCOMPARE(g->parentWidget()->minimumSize(), minimum);
        auto *scroll = qobject_cast<QScrollArea *>(tabs->widget(0));
        QCOMPARE(scroll->minimumHeight(), basics::height(550, false));
        // The page sits 100 pixels in from the left, without a bottom bar.
        QCOMPARE(tabs->parentWidget()->layout()->contentsMargins().left(), 100);
    }

    // The cell of pa55 counts the morpheme once and the free pa55 once.
    void cellLabel() {
        TestProject p;
        fill(p);
        Frame f(p.wl.get());
        f.master->set_left(Item(syllabary(p, true, true)));
        QGridLayout *g = grid(f.tabs(), 0); // a: rows p, t; tones 51, 55
        ClickLabel *pa55 = cell(g, 2, 3);
        QVERIFY(pa55);
        QCOMPARE(pa55->text(), QString("pa55  <font size = 1.7>(2个)</font>"));
        QCOMPARE(pa55->size(), QSize(100, 30));
        QCOMPARE(pa55->alignment(), Qt::AlignCenter);
        QCOMPARE(pa55->font().pointSize(), 12);
        QCOMPARE(cell(g, 3, 3)->text(), QString("ta55  <font size = 1.7>(1个)</font>"));
        QVERIFY(!g->itemAtPosition(3, 2)); // ta51 does not occur: no widget
        // The empty initial is left out of the syllable's text.
        QCOMPARE(cell(grid(f.tabs(), 1), 1, 1)->text(), QString("an33  <font size = 1.7>(1个)</font>"));
    }

    // The cell's text, whatever the segments hold: the empty initial or final
    // left out, the syllable never taken as markup.
    void labels_data() {
        QTest::addColumn<QString>("sm");
        QTest::addColumn<QString>("ym");
        QTest::addColumn<QString>("sd");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << "p" << "a" << "55" << 3 << "pa55  <font size = 1.7>(3个)</font>";
        QTest::newRow("zero initial") << "0" << "au" << "21" << 1 << "au21  <font size = 1.7>(1个)</font>";
        QTest::newRow("zero final") << "m̩" << "0" << "55" << 12 << "m̩55  <font size = 1.7>(12个)</font>";
        QTest::newRow("escaped") << "<" << "a" << "55" << 1 << "&lt;a55  <font size = 1.7>(1个)</font>";
    }
    void labels() {
        QFETCH(QString, sm);
        QFETCH(QString, ym);
        QFETCH(QString, sd);
        QFETCH(int, count);
        QFETCH(QString, label);
        SyllabaryCell c;
        c.sm = sm;
        c.ym = ym;
        c.sd = sd;
        c.count = count;
        QCOMPARE(tyzb_page::cell_label(c), label);
    }

    // A cell opens the syllable page of its initial, final and tone, in this
    // order whatever the orientation of the tables.
    void cellOpensSyllable_data() {
        QTest::addColumn<bool>("ym");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("triple");
        QTest::newRow("by final") << true << "au" << "t" << "51" << "t|au|51";
        QTest::newRow("by initial") << false << "t" << "au" << "51" << "t|au|51";
        QTest::newRow("empty initial") << false << "0" << "an" << "33" << "0|an|33";
    }
    void cellOpensSyllable() {
        QFETCH(bool, ym);
        QFETCH(QString, item);
        QFETCH(QString, row);
        QFETCH(QString, tone);
        QFETCH(QString, triple);
        TestProject p;
        fill(p);
        Frame f(p.wl.get());
        auto t = syllabary(p, false, ym);
        f.master->set_left(Item(t));
        QTabWidget *tabs = f.tabs();
        const int k = t->show_part().indexOf(item);
        tabs->setCurrentIndex(k);
        const int r = t->row_items().indexOf(row) + 1;
        const int c = p.wl->sd.indexOf(tone) + 1;
        ClickLabel *label = cell(grid(tabs, k), r, c);
        QVERIFY(label);
        QTest::mouseClick(label, Qt::RightButton);
        QCOMPARE(f.syllables, QStringList{triple});
        QCOMPARE(f.master->item.kind, Item::Kind::Syllable);
        QVERIFY(f.master->backButton()->isEnabled());
        f.master->backButton()->click();
        QVERIFY(f.master->item.tyzb == t);
        QCOMPARE(f.tabs()->currentIndex(), k);
    }

    // The tab last switched to comes back after a save rebuilds the page and
    // after another page and back, whether the page came from the cache or
    // was rebuilt meanwhile.
    void rememberedTab() {
        TestProject p;
        fill(p);
        Word *w = p.wl->get_word("3");
        Frame f(p.wl.get());
        auto t = syllabary(p, true, true);
        f.master->set_left(Item(t));
        QTabWidget *tabs = f.tabs();
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(t->page == QString("au"));

        p.wl->save();
        QVERIFY(f.tabs() != tabs);
        QCOMPARE(f.tabs()->currentIndex(), 2);

        f.master->set_left(Item(w));
        f.master->set_left(Master::Command::Rewind);
        QCOMPARE(f.tabs()->currentIndex(), 2);

        f.master->set_left(Item(w));
        p.wl->save();
        f.master->set_left(Master::Command::Rewind);
        QCOMPARE(f.tabs()->currentIndex(), 2);
        QCOMPARE(tabTitles(f.tabs()), (QStringList{"a", "an", "au", "o"}));
    }

    // The page cached for one syllabary serves another with the same
    // options: a switch of tab there belongs to the one on screen, even
    // when the first has left the history.
    void sharedPageFollowsShownSyllabary() {
        TestProject p;
        fill(p);
        Word *w = p.wl->get_word("3");
        Frame f(p.wl.get());
        std::weak_ptr<Tongyinzibiao> first;
        {
            auto a = syllabary(p, true, true);
            first = a;
            f.master->set_left(Item(w));
            f.master->set_left(Item(a));
        }
        f.master->set_left(Master::Command::Rewind);
        auto b = syllabary(p, true, true);
        f.master->set_left(Item(b)); // cuts the first one off the history
        QVERIFY(first.expired());
        f.tabs()->setCurrentIndex(3);
        QVERIFY(b->page == QString("o"));
    }

    // A chosen final that no longer occurs keeps its tab with its header only.
    void vanishedItemKeepsTab() {
        TestProject p;
        fill(p);
        Frame f(p.wl.get());
        f.master->set_left(Item(syllabary(p, true, true, QStringList{"a", "x"})));
        QCOMPARE(tabTitles(f.tabs()), (QStringList{"a", "x"}));
        QGridLayout *g = grid(f.tabs(), 1);
        QCOMPARE(g->count(), 1);
        QCOMPARE(at(g, 0, 0), QString("x"));
    }

    void noSyllablesNoTabs() {
        TestProject p;
        p.add("1", "空");
        p.wl->compute_inventories();
        Options o(p.wl.get(), false);
        click(&o.dialog, "确定");
        QVERIFY(o.tyzb->init);
        Frame f(p.wl.get());
        f.master->set_left(Item(o.tyzb));
        QCOMPARE(f.tabs()->count(), 0);
    }

    // "查看同音字表": confirmed, the frame shows the syllabary; closed, the
    // page stays.
    void menuEntry() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        fill(p);
        Word *word = p.wl->get_word("3");
        w.set_wl(std::move(p.wl));
        w.master->set_left(Item(word));

        ModalDriver driver;
        driver.on(isOptions, [](QWidget *d) { d->close(); });
        w.tyzb_f();
        QVERIFY(driver.failures.isEmpty());
        QCOMPARE(w.master->item.word, word);
        QCOMPARE(w.master->items.size(), 1);

        driver.on(isOptions, [](QWidget *d) {
            qobject_cast<TyzbDialog *>(d)->by_sm->click();
            click(d, "确定");
        });
        w.tyzb_f();
        QVERIFY(driver.failures.isEmpty());
        QCOMPARE(w.master->item.kind, Item::Kind::Tyzb);
        QVERIFY(!w.master->item.tyzb->ym);
        QCOMPARE(tabTitles(w.master->leftWidget->findChild<QTabWidget *>()), (QStringList{"0", "p", "t"}));

        // The export asks through the same dialog, with "显示IPA".
        bool ipa = false;
        driver.on(isOptions, [&](QWidget *d) {
            ipa = ModalDriver::button(d, "显示IPA") != nullptr;
            d->close();
        });
        QVERIFY(!w.editors->tyzb_options(w.wordlist.get(), true));
        QVERIFY(ipa);
    }

    // A realistic syllabary in the main window: every label readable, no
    // character drawn as a box.
    void screenshot() {
        ScriptedPrompter prompter;
        MainWindow w(&prompter);
        TestProject p;
        const char *rows[][3] = {
            {"1", "八", "pa⁵⁵"},      {"2", "爬", "pʰa³⁵"},      {"3", "马", "ma²¹⁴"},     {"4", "骂", "ma⁵¹"},
            {"5", "大", "ta⁵¹"},      {"6", "他", "tʰa⁵⁵"},      {"7", "拿", "na³⁵"},      {"8", "杂", "tsa³⁵"},
            {"9", "擦", "tsʰa⁵⁵"},    {"10", "沙", "ʂa⁵⁵"},      {"11", "啊", "a⁵⁵"},      {"12", "查", "tʂʰa³⁵"},
            {"13", "眨", "tʂa²¹⁴"},   {"14", "拉", "la⁵⁵"},      {"15", "哈", "xa⁵⁵"},     {"16", "卡", "kʰa²¹⁴"},
            {"17", "尬", "ka⁵¹"},     {"18", "搬", "pan⁵⁵"},     {"19", "山", "ʂan⁵⁵"},    {"20", "水", "ʂuei²¹⁴"},
            {"21", "谁", "ʂuei³⁵"},   {"22", "水果", "ʂuei²¹⁴ kuo²¹⁴"}, {"23", "天", "tʰiɛn⁵⁵"}, {"24", "鸟", "ȵiau²¹⁴"},
            {"25", "日", "ʐʅ⁵¹"},     {"26", "四", "sɿ⁵¹"},      {"27", "爸", "pa⁵¹"},     {"28", "八十", "pa⁵⁵ ʂʅ³⁵"},
            // A long syllable with a two-digit count: its cell grows to the text.
            {"30", "前", "tɕʰian²¹⁴"}, {"31", "钱", "tɕʰian²¹⁴"}, {"32", "潜", "tɕʰian²¹⁴"}, {"33", "浅", "tɕʰian²¹⁴"},
            {"34", "欠", "tɕʰian²¹⁴"}, {"35", "嵌", "tɕʰian²¹⁴"}, {"36", "歉", "tɕʰian²¹⁴"}, {"37", "倩", "tɕʰian²¹⁴"},
            {"38", "茜", "tɕʰian²¹⁴"}, {"39", "堑", "tɕʰian²¹⁴"},
        };
        for (const auto &r : rows) p.add(r[0], r[1], r[2]);
        p.wl->compute_inventories();
        w.set_wl(std::move(p.wl));
        auto t = std::make_shared<Tongyinzibiao>(w.wordlist.get());
        t->set_options(true, true, false, std::nullopt);
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.master->set_left(Item(t));
        QTabWidget *tabs = w.master->leftWidget->findChild<QTabWidget *>();
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QString("a"));
        QVERIFY(tabs->isVisible());

        // Every cell shows its whole text: the syllable and the count fit in
        // a cell 30 high and at least 100 wide, and no character lacks a glyph.
        // Each tab is looked at as the user opens it.
        for (int k = tabs->count() - 1; k >= 0; --k) {
            tabs->setCurrentIndex(k);
            QApplication::processEvents();
        }
        bool grown = false;
        for (ClickLabel *label : tabs->findChildren<ClickLabel *>()) {
            QVERIFY(label->width() >= 100);
            QCOMPARE(label->height(), 30);
            grown = grown || label->width() > 100;
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setHtml(label->text());
            doc.setDocumentMargin(0);
            QVERIFY2(doc.idealWidth() <= label->width(), qPrintable(label->text()));
            QTextLayout layout(doc.toPlainText(), label->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun &run : layout.glyphRuns())
                for (quint32 glyph : run.glyphIndexes()) QVERIFY2(glyph != 0, qPrintable(label->text()));
        }
        QVERIFY(grown);

        QApplication::processEvents();
        const QImage shot = w.grab().toImage();
        QVERIFY(!shot.isNull());
        const QByteArray dir = qgetenv("JIYIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/syllabary.png"));
    }
};

QTEST_MAIN(TestUiSyllabary)
#include "tst_ui_syllabary.moc"
