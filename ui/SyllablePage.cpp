/*
 * Builds the page of one syllable as two lists side by side: on the left what sounds exactly the
 * same, with tick boxes and a button that merges the ticked rows, on the right what shares initial
 * and final but differs in tone. show_left_syl makes one HomophoneIndex for both halves, and it is
 * gone when the function returns. A Ticks object owned by the left half links the boxes of the
 * rows to the button. On a click the handler turns the ticks into plain lists and leaves the
 * merging to Morpheme::gather.
 */
#include "ui/SyllablePage.h"

#include "analysis/Homophones.h"
#include "model/Morpheme.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/ManualCutDialog.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Rows.h"
#include "ui/Ticks.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace syllable_page {

namespace {

// Returns the type it was given, so that a ClickLabel can be styled and still be connected to its
// own signal. Plain text keeps characters such as < in a transcription from being read as markup.
template <typename L>
L *plain(L *label, const QFont &font) {
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Puts a layout in a widget of its own, so that the callers can centre it as one item. The margins
// are cleared because a layout set on a widget would otherwise bring the margins of the style.
QWidget *row(QLayout *layout) {
    auto *w = new QWidget;
    w->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

// "声母：t\u3000介音：i\u3000韵腹：a\u3000韵尾：n\u3000声调：214\u3000变调：35": the
// medial where the word list cuts medials, the sandhi tone where one is written.
QString segments(const Syllable *s) {
    QString line = QStringLiteral("声母：%1").arg(s->sm);
    if (s->wordlist->settings.cut_medials) line += QStringLiteral("\u3000介音：%1").arg(s->jy);
    // The three values go in with a single arg() call, which fills the places together, so a value
    // is not itself searched for place marks.
    line += QStringLiteral("\u3000韵腹：%1\u3000韵尾：%2\u3000声调：%3").arg(s->yf, s->yw, s->sd);
    if (!s->sandhi.isEmpty()) line += QStringLiteral("\u3000变调：%1").arg(s->sandhi);
    return line;
}

// A syllable that is part of an entry gets a link that opens the manual cutting dialog, and the
// text names the entry. One outside an entry gets a plain label, and its wordij is not looked at.
QWidget *segmentation(Syllable *s) {
    if (!s->inEntry()) return plain(new QLabel(segments(s)), basics::tnr(10));
    const Syllable::Place &at = s->wordij;
    // `j` counts from 0 and is shown from 1, so j = 0 reads 第1个音节. `i` is the variant whose name
    // is quoted and is passed on as it is.
    auto *label = plain(new ClickLabel(QStringLiteral("“%1”的第%2个音节\u3000").arg(at.word->name(at.i)).arg(at.j + 1) +
                                       segments(s) + (s->manual ? QStringLiteral("（手动切分）") : QString())),
                        basics::tnr(10));
    QObject::connect(label, &ClickLabel::clicked, label, [s] { ManualCutDialog::manual_set_ui(s); });
    return label;
}

} // namespace

QWidget *show_left_syl(Master &master, Syllable *s) {
    const HomophoneIndex index = homophones::tyzb(*master.wordlist, true);
    auto *page = new QWidget;
    auto *lyt = new QHBoxLayout(page);
    lyt->addWidget(show_same_syl(master, s, index), 0, Qt::AlignTop);
    lyt->addWidget(show_same_seg(master, s, index), 0, Qt::AlignTop);
    return page;
}

QWidget *show_same_syl(Master &master, Syllable *s, const HomophoneIndex &index) {
    Wordlist *wl = master.wordlist;
    auto *half = new QWidget;
    auto *lyt = new QVBoxLayout(half);
    lyt->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setSpacing(50);
    header->addWidget(plain(new QLabel(QStringLiteral("音节")), basics::st(16)));
    header->addWidget(plain(new QLabel(s->phoneme), basics::tnr(16)));
    auto *merge = new QPushButton(QStringLiteral("合并选中"));
    merge->setFont(basics::st(12));
    merge->setFixedSize(75, 25);
    // Nothing is ticked on a fresh page. The handler on Ticks::clicked below decides from then on.
    merge->setEnabled(false);
    header->addWidget(merge);
    lyt->addWidget(row(header), 0, Qt::AlignHCenter);

    lyt->addWidget(segmentation(s), 0, Qt::AlignHCenter);

    // The page keeps the ticks; the cell is copied, the index is not kept.
    const ResultSet cell = index.syllable(s->sm, s->ym, s->sd);
    auto *ticks = new Ticks(half);
    ResultList *list = rows::show_list(master, wl, cell, ticks);
    list->setMinimumSize(350, basics::height(400));
    lyt->addWidget(list, 0, Qt::AlignHCenter);

    // One ticked entry is enough to enable the button, but a morpheme needs a second one to be
    // merged with. One morpheme alone leaves it off, two morphemes or one morpheme and one entry
    // turn it on. Unticking emits the same signal, so the button can go off again.
    QObject::connect(ticks, &Ticks::clicked, merge, [ticks, merge] {
        merge->setEnabled(!ticks->words().isEmpty() || ticks->morphemes().size() >= 2);
    });
    // Rows not built yet (the list builds them as they scroll) count as
    // unticked; built rows stay, so their ticks stay too.
    QObject::connect(merge, &QPushButton::clicked, merge, [wl, s, cell, ticks] {
        // Lives until the handler ends, so that the gathering and the save both fall inside this
        // one command.
        History::Command command(wl->history, QStringLiteral("合并选中"));
        QVector<Morpheme::Ticked> entries;
        // Walks the copied cell instead of asking Ticks for its words, because the cell also holds
        // the positions at which each entry has the syllable. The order is that of the cell, not
        // of the ticking. Entries that can no longer be found by number are skipped.
        for (const EntryPositions &e : cell.entries) {
            Word *w = wl->words.value(e.num);
            if (w && ticks->isTicked(w)) entries.push_back({w, e.positions});
        }
        QVector<Morpheme *> morphemes;
        for (int k : cell.morphemes) {
            Morpheme *m = wl->morphemes.value(k);
            if (m && ticks->isTicked(m)) morphemes << m;
        }
        // The list is saved only when gather reports true.
        if (Morpheme::gather(wl, s->phoneme, entries, morphemes)) wl->save();
    });
    return half;
}

// Goes through the tones of the index, skips the syllable's own, and joins the cells of the others
// into one result. An entry that turns up under several tones becomes one row with its positions
// put together.
QWidget *show_same_seg(Master &master, Syllable *s, const HomophoneIndex &index) {
    ResultSet others;
    // Holds indices rather than pointers, since others.entries may move its items when it grows.
    QHash<const Num *, int> at; // an entry's place in others.entries
    for (const QString &tone : index.tones()) {
        if (tone == s->sd) continue;
        const ResultSet &cell = index.syllable(s->sm, s->ym, tone);
        others.morphemes << cell.morphemes;
        for (const EntryPositions &e : cell.entries) {
            auto it = at.constFind(e.num);
            if (it == at.cend()) {
                // The size before push_back is the index the new item will get. An entry first met
                // under one tone may go in at index 0; when a later tone has it again, the lookup
                // gives 0 and the positions are added there.
                it = at.insert(e.num, others.entries.size());
                others.entries.push_back({e.num, {}});
            }
            others.entries[*it].positions << e.positions;
        }
    }

    auto *half = new QWidget;
    auto *lyt = new QVBoxLayout(half);
    lyt->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(plain(new QLabel(QStringLiteral("仅音韵母为")), basics::st(16)));
    header->addWidget(plain(new QLabel(s->smym), basics::tnr(16)));
    lyt->addWidget(row(header), 0, Qt::AlignHCenter);
    // No Ticks is passed, so this list has no part in the merging on the left.
    ResultList *list = rows::show_list(master, master.wordlist, others, nullptr);
    list->setMinimumSize(350, basics::height(450));
    lyt->addWidget(list, 0, Qt::AlignHCenter);
    return half;
}

} // namespace syllable_page
