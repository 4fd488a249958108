/*
 * Lays out the sound system of the word list as three sections under one another: a chart of
 * initials, a chart of finals and a table of tones. show_left analyses the list into a local
 * SoundSystem, and table_page::page runs the body builder before it returns, so the charts can
 * read the tables by reference while they are built. What stays behind in the widgets is text and
 * plain pointers to the entries and syllables, looked up at build time. A click hands such a
 * pointer to Master::set_left, which is how the reader leaves this page.
 */
#include "ui/SoundSystemPage.h"

#include "analysis/SoundSystem.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"
#include "ui/TablePage.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sound_system_page {

namespace {

using table_page::link;
using table_page::plain;

QLabel *header(const QString &text) {
    QLabel *label = plain(text, basics::st(11));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(6, 2, 6, 2);
    label->setStyleSheet(QStringLiteral("background-color:rgb(230,230,230);"));
    return label;
}

// The count, opening the syllable page of the segment's first syllable.
ClickLabel *count(Master &master, const SoundSegment &s, QWidget *parent) {
    ClickLabel *label = link(QStringLiteral("%1个").arg(s.syllables), basics::st(10), parent);
    label->setToolTip(QStringLiteral("查看音节"));
    Master *frame = &master;
    // Looked up now rather than on the click: `s` belongs to a SoundSystem that is gone once
    // show_left returns, so the handler must not refer to it. A null result leaves a link that
    // does nothing.
    Syllable *first = master.wordlist->get_syl(s.first);
    QObject::connect(label, &ClickLabel::clicked, label, [frame, first] {
        if (first) frame->set_left(Item(first));
    });
    return label;
}

// An example, opening its entry on the variant it was found in.
ClickLabel *example(Master &master, const SoundExample &e, QWidget *parent) {
    ClickLabel *label = link(e.text(), basics::tnr(11), parent);
    Master *frame = &master;
    // value() gives null for a number the list does not hold, which the handler checks. The
    // variant is copied for the same reason: `e` does not outlive the building of the page.
    Word *w = master.wordlist->words.value(e.place.num);
    const int variant = e.place.i;
    QObject::connect(label, &ClickLabel::clicked, label, [frame, w, variant] {
        if (w) frame->set_left(Item(w), variant);
    });
    return label;
}

// The segments of one cell, each with its count and examples under it.
QWidget *cell(Master &master, const QVector<const SoundSegment *> &segments) {
    // Segments stand side by side, each in a column of its own with the name and count on top and
    // one example per line below.
    auto *box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(10);
    for (const SoundSegment *s : segments) {
        auto *v = new QVBoxLayout;
        v->setSpacing(0);
        auto *top = new QHBoxLayout;
        top->setSpacing(4);
        QLabel *name = plain(s->segment, basics::tnr(13), box);
        name->setStyleSheet(QStringLiteral("font-weight:bold;"));
        top->addWidget(name);
        top->addWidget(count(master, *s, box));
        top->addStretch(1);
        v->addLayout(top);
        for (const SoundExample &e : s->examples) v->addWidget(example(master, e, box));
        // Takes up the spare height, so that a segment with few examples keeps its name level with
        // a neighbour that has many.
        v->addStretch(1);
        h->addLayout(v);
    }
    return box;
}

// The chart of a table: the rows and columns that hold a segment; with
// `voicing`, each column is two, voiceless left and voiced right. A row
// without columns (the zero initial, "其他") spans the table.
QWidget *chart(Master &master, const SoundTable &table, bool voicing) {
    auto *widget = new QWidget;
    auto *g = new QGridLayout(widget);
    g->setSpacing(2);
    g->setContentsMargins(0, 0, 0, 0);
    // These are indices into table.rows and table.columns, not grid places. The grid numbers the
    // used ones without gaps: r and k say where a cell goes, rows[r] and columns[k] which cell of
    // the table it shows.
    const QVector<int> rows = table.usedRows(), columns = table.usedColumns();
    const int width = voicing ? 2 : 1;
    // How many grid columns lie right of the row headers. With voicing and 3 used columns it is 6,
    // and the header for k = 2 starts at grid column 1 + 2 * 2 = 5 and covers two. The minimum of
    // 1 gives a whole-row cell a valid span in a table that uses no columns.
    const int span = qMax(1, columns.size() * width);
    for (int k = 0; k < columns.size(); ++k) g->addWidget(header(table.columns[columns[k]]), 0, 1 + k * width, 1, width);
    for (int r = 0; r < rows.size(); ++r) {
        g->addWidget(header(table.rows[rows[r]]), r + 1, 0);
        // Column -1 asks for the segments of the row that belong to no column. When there are
        // some, they fill the width of the row and the loop over the columns is passed over.
        const QVector<const SoundSegment *> whole = table.cell(rows[r], -1);
        if (!whole.isEmpty()) {
            g->addWidget(cell(master, whole), r + 1, 1, 1, span);
            continue;
        }
        for (int k = 0; k < columns.size(); ++k) {
            const QVector<const SoundSegment *> all = table.cell(rows[r], columns[k]);
            // With voicing, v = 0 collects the voiceless and v = 1 the voiced segments, so the
            // voiced ones of k = 1 land in grid column 1 + 2 + 1 = 4. Without it there is a single
            // pass that takes them all. A half with no segments stays an empty place in the grid.
            for (int v = 0; v < width; ++v) {
                QVector<const SoundSegment *> segments;
                for (const SoundSegment *s : all)
                    if (!voicing || s->voiced == bool(v)) segments << s;
                if (!segments.isEmpty()) g->addWidget(cell(master, segments), r + 1, 1 + k * width + v);
            }
        }
    }
    // The cells end at grid column `span`. The empty column after it takes the spare width, which
    // keeps the chart packed to the left.
    g->setColumnStretch(span + 1, 1);
    return widget;
}

// One row for each tone, in the order given. Grid row 0 holds the headings, so tone r goes to row
// r + 1.
QWidget *toneChart(Master &master, const QVector<SoundSegment> &tones) {
    auto *widget = new QWidget;
    auto *g = new QGridLayout(widget);
    g->setSpacing(2);
    g->setContentsMargins(0, 0, 0, 0);
    const QStringList heads{QStringLiteral("调值"), QStringLiteral("音节数"), QStringLiteral("例字"),
                            QStringLiteral("连读变调")};
    for (int c = 0; c < heads.size(); ++c) g->addWidget(header(heads[c]), 0, c);
    for (int r = 0; r < tones.size(); ++r) {
        const SoundSegment &t = tones[r];
        QLabel *value = plain(t.segment, basics::tnr(13), widget);
        value->setStyleSheet(QStringLiteral("font-weight:bold;"));
        value->setAlignment(Qt::AlignCenter);
        g->addWidget(value, r + 1, 0);
        g->addWidget(count(master, t, widget), r + 1, 1, Qt::AlignCenter);
        auto *examples = new QHBoxLayout;
        examples->setSpacing(12);
        for (const SoundExample &e : t.examples) examples->addWidget(example(master, e, widget));
        examples->addStretch(1);
        g->addLayout(examples, r + 1, 2);
        // A tone without sandhi forms gives an empty label here.
        QLabel *sandhi = plain(t.sandhi.join(QStringLiteral("、")), basics::tnr(11), widget);
        sandhi->setContentsMargins(6, 0, 6, 0);
        g->addWidget(sandhi, r + 1, 3);
    }
    // Columns 0 to 3 are in use. The empty fifth one takes the spare width, so a fifth heading
    // would mean moving this stretch.
    g->setColumnStretch(4, 1);
    return widget;
}

} // namespace

QWidget *show_left(Master &master) {
    // Must live until page() returns, since the builder below captures it by reference. With
    // nothing transcribed page() shows the notice and does not call the builder.
    const SoundSystem system(*master.wordlist);
    return table_page::page(
        QStringLiteral("音系"), system.isEmpty() ? QStringLiteral("还没有记音。") : QString(),
        QStringLiteral("声母%1个，韵母%2个，声调%3个。点击音节数查看音节，点击例字查看条目。")
            .arg(system.initials.segments.size())
            .arg(system.finals.segments.size())
            .arg(system.tones.size()),
        [&] {
            auto *content = new QWidget;
            auto *sections = new QVBoxLayout(content);
            // The body arrives without a parent. Adding it to the layout of `content` gives it
            // one, and with that an owner.
            const auto section = [&](const QString &title, QWidget *body) {
                QLabel *heading = plain(title, basics::st(12), content);
                heading->setStyleSheet(QStringLiteral("font-weight:bold;"));
                sections->addWidget(heading);
                sections->addWidget(body);
                sections->addSpacing(12);
            };
            section(QStringLiteral("声母表"), chart(master, system.initials, true));
            section(QStringLiteral("韵母表"), chart(master, system.finals, false));
            section(QStringLiteral("声调表"), toneChart(master, system.tones));
            sections->addStretch(1);
            return content;
        });
}

} // namespace sound_system_page
