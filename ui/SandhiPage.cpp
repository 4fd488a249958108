/*
 * Draws the tone-sandhi table as a grid of framed cells with headers along the top and the left
 * side. show_left computes the table from the word list and hands the page a title, a text for the
 * empty case, a summary and a function that builds the grid. The grid places each cell by its row
 * and column, and a cell lists its patterns with examples that open their entries.
 */
#include "ui/SandhiPage.h"

#include "analysis/SandhiTable.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"
#include "ui/TablePage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sandhi_page {

namespace {

using table_page::plain;

QLabel *header(const QString &text, QWidget *parent) {
    QLabel *label = plain(text, basics::tnr(12), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 4, 8, 4);
    return label;
}

// One cell: a line per pattern, its examples beside it as links.
QWidget *cell(Master &master, const SandhiCell &c) {
    auto *box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(6, 4, 6, 4);
    lines->setSpacing(2);
    Master *frame = &master;
    for (const SandhiPattern &p : c.patterns) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel *pattern = plain(p.label(), basics::tnr(12), box);
        pattern->setStyleSheet(QStringLiteral("font-weight:bold;"));
        line->addWidget(pattern);
        for (const SyllableRef &e : p.examples) {
            ClickLabel *example = table_page::link(SandhiTable::example_text(*master.wordlist, e), basics::ks(12), box);
            // The entry is looked up while the cell is built; if it is not found, the example is
            // still shown but a click does nothing.
            Word *w = master.wordlist->words.value(e.num);
            const int variant = e.i;
            // The label is also the context of the connection, so the handler goes away with it.
            QObject::connect(example, &ClickLabel::clicked, example, [frame, w, variant] {
                if (w) frame->set_left(Item(w), variant);
            });
            line->addWidget(example);
        }
        line->addStretch(1);
        lines->addLayout(line);
    }
    lines->addStretch(1);
    return box;
}

QWidget *grid(Master &master, const SandhiTable &table) {
    auto *widget = new QWidget;
    auto *g = new QGridLayout(widget);
    g->setSpacing(2);
    g->addWidget(header(SandhiTable::corner(), widget), 0, 0);
    for (int c = 0; c < table.columns.size(); ++c) g->addWidget(header(table.columns[c], widget), 0, c + 1);
    for (int r = 0; r < table.rows.size(); ++r) g->addWidget(header(table.rows[r], widget), r + 1, 0);
    // Headers take grid row 0 and column 0, so table cell (0, 0) lands at grid position (1, 1).
    for (const SandhiCell &c : table.cells) g->addWidget(cell(master, c), c.row + 1, c.column + 1);
    // The empty row and column behind the last ones take the spare space, which keeps the cells
    // together at the top left. With 3 table rows, that is grid row 4.
    g->setRowStretch(table.rows.size() + 1, 1);
    g->setColumnStretch(table.columns.size() + 1, 1);
    return widget;
}

} // namespace

QWidget *show_left(Master &master) {
    const SandhiTable table(*master.wordlist);
    return table_page::page(QStringLiteral("连读变调"),
                            table.isEmpty() ? QStringLiteral("没有带连读变调的音节。") : QString(),
                            QStringLiteral("相邻两个音节至少一个带变调的共%1对。行为前字单字调，列为后字单字调；"
                                           "点击例词查看条目。")
                                .arg(table.pairs),
                            [&] { return grid(master, table); });
}

} // namespace sandhi_page
