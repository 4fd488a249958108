#include "ui/TyzbPage.h"

#include "analysis/Tongyinzibiao.h"
#include "model/Text.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/LazyWidget.h"
#include "ui/Master.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>

namespace tyzb_page {

namespace {
QLabel *header(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(basics::tnr(12));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *table(Master &master, const QString &item, const SyllabaryTab &tab) {
    auto *table = new QWidget;
    auto *grid = new QGridLayout(table);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    grid->addWidget(header(item, table), 0, 0);
    for (int r : tab.row_labels) grid->addWidget(header(tab.rows[r], table), r + 1, 0);
    for (int c : tab.tone_headers) grid->addWidget(header(tab.tones[c], table), 0, c + 1);

    Master *frame = &master;
    for (const SyllabaryCell &cell : tab.cells) {
        auto *label = new ClickLabel(cell_label(cell), table);
        label->setTextFormat(Qt::RichText);
        label->setFont(basics::tnr(12));
        label->setAlignment(Qt::AlignCenter);
        // 100 wide at least, as the table's layout counts, and wider when
        // the syllable and its count need it ("tɕʰian214 (12个)").
        label->setFixedHeight(30);
        label->setMinimumWidth(std::max(100, label->sizeHint().width()));
        const QString sm = cell.sm, ym = cell.ym, sd = cell.sd;
        QObject::connect(label, &ClickLabel::clicked, label, [frame, sm, ym, sd] { to_syl(*frame, sm, ym, sd); });
        grid->addWidget(label, cell.row + 1, cell.column + 1, Qt::AlignCenter);
    }
    // Rows and columns without widgets take no room, so the table needs room
    // for what is placed only: 100 × 30 per cell, plus 0.3 of a cell for the
    // row labels. In whole numbers, so that 2.3 × 100 cannot come out 229.
    const int width = int(tab.tone_headers.size()) * 100 + 30;
    const int height = (int(tab.row_labels.size()) + 1) * 30;
    table->setMinimumSize(std::max(width, grid->minimumSize().width()), height);
    return table;
}
} // namespace

QTabWidget *show_left(Master &master, Tongyinzibiao &tyzb) {
    tyzb.refresh_dic();
    auto *tabs = new QTabWidget;
    tabs->setFont(basics::tnr(12));
    const QStringList part = tyzb.show_part();
    for (const QString &item : part) tabs->addTab(show_tab(master, tyzb, item), item);
    if (tyzb.page) {
        const int k = part.indexOf(*tyzb.page);
        if (k >= 0) tabs->setCurrentIndex(k);
    }

    // A cached page serves every syllabary with the same options, and the
    // syllabary it was built for may have left the history since: a switch
    // of tab is remembered by the syllabary on screen, and only while this
    // page is the one shown (building it switches tabs too).
    Master *frame = &master;
    QPointer<QTabWidget> self(tabs);
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [frame, self, part](int k) {
        if (!self || k < 0 || k >= part.size()) return;
        if (frame->item.kind != Item::Kind::Tyzb || !frame->item.tyzb) return;
        if (!frame->leftWidget || !frame->leftWidget->isAncestorOf(self)) return;
        if (frame->item.tyzb->show_part() != part) return;
        frame->item.tyzb->page = part[k];
    });
    return tabs;
}

QWidget *show_tab(Master &master, const Tongyinzibiao &tyzb, const QString &item) {
    // A syllabary by final has forty tabs or more with hundreds of cells
    // each, and the user looks at one at a time: the table is built when its
    // tab is first shown, from the layout counted now (each page within
    // 100 ms).
    Master *frame = &master;
    auto *scroll = new LazyScrollArea([frame, item, tab = tyzb.tab(item)] { return table(*frame, item, tab); });
    scroll->setMinimumHeight(basics::height(550, false));
    return scroll;
}

QString cell_label(const SyllabaryCell &cell) {
    return QStringLiteral("%1  <font size = 1.7>(%2个)</font>")
        .arg(text::html(Tongyinzibiao::syllable_text(cell.sm, cell.ym, cell.sd)), QString::number(cell.count));
}

void to_syl(Master &master, const QString &sm, const QString &ym, const QString &sd) {
    master.set_left(Item(master.wordlist->syllable_from_segments(sm, ym, sd)));
}

} // namespace tyzb_page
