/*
 * Builds the widgets that result lists are made of: entry rows, morpheme headers and the
 * separator, with their highlighted text, links and buttons. The list builders turn result sets
 * into row makers and hand them to a ResultList with a shape key, so a row's widgets come into
 * being later, when the list calls the maker. Makers and click handlers therefore keep copies of
 * the options but plain pointers to words and morphemes, which must stay valid as long as the list
 * can build or be clicked. Text passes through colour runs before it reaches a label. Button
 * handlers open a history command, change the model and save the word list.
 */
#include "ui/Rows.h"

#include "analysis/Homophones.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Prompter.h"
#include "model/Syllable.h"
#include "model/Wordlist.h"
#include "ui/ClickLabel.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Ticks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace rows {

namespace {

using Run = RunLabel::Run;

const QColor red(0xFF, 0, 0);
const QColor blue(0, 0, 0xFF);

void save(Master &master) { master.wordlist->save(); }

// Adds text to the runs, joining it to the last run when that looks the same.
void append(QVector<Run> &runs, const QString &text, const QColor &color = QColor(), bool small = false) {
    // Skipping empty text means no empty run is ever stored, so a label without text gets an empty
    // run list.
    if (text.isEmpty()) return;
    // Callers add text one character at a time, and this joins equal neighbours: "a" and "b" in
    // the same colour and size end up as one run "ab".
    if (!runs.isEmpty() && runs.last().color == color && runs.last().small == small) runs.last().text += text;
    else runs.append(Run{text, color, small});
}

// `text` with every occurrence of `search` red; with `brackets`, each "（"
// and what follows up to its "）" small, the brackets never red.
void appendText(QVector<Run> &runs, const QString &text, const QString &search, bool brackets,
                bool small = false) {
    // Hits are marked first and the runs cut afterwards, because a hit may begin or end inside
    // brackets and size and colour change independently.
    QVector<bool> found(text.size(), false);
    if (!search.isEmpty()) {
        // The next search starts behind the hit, so hits do not overlap: "aa" in "aaa" marks the
        // first two characters. An empty search is kept out above, since it would match without
        // moving on.
        for (int at = text.indexOf(search); at >= 0; at = text.indexOf(search, at + search.size()))
            std::fill(found.begin() + at, found.begin() + at + search.size(), true);
    }
    int depth = 0;
    for (int k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        const bool open = brackets && c == QChar(0xFF08), close = brackets && c == QChar(0xFF09);
        if (open) ++depth;
        // The depth rises before an opening bracket is added and falls after a closing one, so
        // both brackets are small themselves. "a（b）c" with search "b" gives "a", small "（", small
        // red "b", small "）" and "c".
        append(runs, QString(c), found[k] && !open && !close ? red : QColor(), small || depth > 0);
        // A closing bracket without an opening one leaves the depth at 0; a negative depth would
        // make the next opening bracket fail to shrink its text.
        if (close) depth = std::max(0, depth - 1);
    }
}

// Qt's default format guesses from the content, so a text such as "<b>" would vanish as a tag;
// plain text shows it literally.
QLabel *plainLabel(const QString &text, const QFont &font) {
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

RunLabel *runLabel(QVector<Run> runs, const QFont &font) { return new RunLabel(std::move(runs), font); }

QPushButton *rowButton(const QString &text) {
    auto *b = new QPushButton(text);
    b->setFont(basics::st(10));
    b->setFixedSize(60, 20);
    return b;
}

// The highlighted syllable indexes of variant i, ascending.
QVector<int> highlighted(const std::optional<QVector<Pos>> &red, int i) {
    QVector<int> out;
    if (!red) return out;
    // A position listed twice counts once, since the result becomes the list of choices offered in
    // mergeRow. For i = 1, the positions (1,2), (0,0), (1,0), (1,2) give 0, 2.
    for (const Pos &p : *red)
        if (p.i == i && !out.contains(p.j)) out.append(p.j);
    std::sort(out.begin(), out.end());
    return out;
}

// "合并语素" of variant i of an entry row.
void mergeRow(Master &master, Word *word, int i, const QVector<int> &candidates, const SyllableRef &focus) {
    // The command object lives until the function returns, so the join and the save both happen
    // within its scope.
    History::Command command(master.wordlist->history, QStringLiteral("合并语素"));
    // There must be at least one candidate; show() makes this button just for lines that have a
    // highlighted syllable.
    int j = candidates.first();
    if (candidates.size() > 1) {
        const Variant &v = word->ipalist[i];
        QString text;
        for (const Syllable *s : v.syllables) text += s->syllable;
        text += QStringLiteral("的哪一个") + v.syllables[candidates.first()]->phoneme;
        Prompter::Question q;
        q.parent = Prompter::Parent::Frame;
        q.title = QStringLiteral("提示");
        q.text = text;
        // The buttons stand in candidate order with "取消" last, so the answer indexes candidates
        // directly. Candidates 0 and 2 give "第1个音节", "第3个音节" and "取消": answer 1 picks syllable
        // index 2, and answer 2 equals the size and cancels.
        for (int c : candidates) q.buttons.push_back({QStringLiteral("第%1个音节").arg(c + 1), Prompter::Role::Yes});
        q.buttons.push_back({QStringLiteral("取消"), Prompter::Role::No});
        Prompter *prompter = master.prompter();
        const int answer = prompter ? prompter->ask(q) : -1;
        // A missing prompter gives -1 and ends here like a cancel, with nothing joined and nothing
        // saved.
        if (answer < 0 || answer >= candidates.size()) return;
        j = candidates[answer];
    }
    if (Morpheme::join(master.wordlist, SyllableRef{word->num, i, j}, focus)) save(master);
}

// The members of a morpheme, by entry, in entry-number order.
QVector<QPair<Num *, QVector<Pos>>> membersByNumber(const Morpheme *m) {
    // The sort works on this local vector, so the morpheme's own member order is left alone.
    QVector<QPair<Num *, QVector<Pos>>> dic = m->syl_dic();
    // Members are not sorted again after a renumbering.
    std::stable_sort(dic.begin(), dic.end(), [](const auto &a, const auto &b) { return numLess(*a.first, *b.first); });
    return dic;
}

// Options for a member entry inside a morpheme row. The positions are always blue and also red
// when the morpheme row is red or has a search; line_runs lets red win. Red also decides the
// buttons in show(), so without it a member line has no "移除词语". Neither the check boxes nor the
// search text are handed down: the tick belongs to the header, and member glosses are not
// searched.
EntryRow memberOptions(Morpheme *m, const MorphemeRow &o, const QVector<Pos> &positions) {
    EntryRow e;
    e.blue = positions;
    e.red = (o.red || !o.search.isEmpty()) ? positions : QVector<Pos>{};
    e.margin = o.in_margin;
    e.size1 = o.in_size1;
    e.size2 = o.in_size2;
    e.morph = m;
    e.main = o.main;
    e.searching = o.searching;
    return e;
}

QWidget *morphemeHeader(Master &master, Morpheme *m, const MorphemeRow &o) {
    auto *header = new QWidget;
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    if (o.cb) {
        auto *box = new QCheckBox;
        o.cb->watch(box, m);
        h->addWidget(box, 0, Qt::AlignLeft);
    }
    h->addWidget(plainLabel(QStringLiteral("语素"), basics::st(o.size1)), 0, Qt::AlignLeft);
    QVector<Run> nameRuns;
    appendText(nameRuns, m->name, o.search, false);
    ClickLabel *name = runLabel(nameRuns, basics::ks(o.size1));
    h->addWidget(name, 0, Qt::AlignLeft);
    QVector<Run> pronRuns;
    // A morpheme without a pronunciation still gets its label, with no runs in it.
    if (m->ipa) append(pronRuns, m->ipa->phoneme, o.red ? red : QColor());
    ClickLabel *pron = runLabel(pronRuns, basics::tnr(o.size2));
    h->addWidget(pron, 0, Qt::AlignLeft);
    for (ClickLabel *l : {name, pron})
        QObject::connect(l, &ClickLabel::clicked, &master, [&master, m] { master.set_left(Item(m)); });

    // There is something to merge only if a focus exists and is not already a member of this
    // morpheme. addMorphemeRows repeats this condition for the shape key, so the two must change
    // together.
    if (o.main && !m->syllables.contains(*o.main)) {
        const SyllableRef focus = *o.main;
        Syllable *f = master.wordlist->get_syl(focus);
        // This decides what the button does: a focus that already has a morpheme merges that whole
        // morpheme with m, while a free syllable is added to m alone.
        Morpheme *own = f ? f->morpheme : nullptr;
        auto *b = new QPushButton(own ? QStringLiteral("并入语素") : QStringLiteral("合并语素"));
        b->setFont(basics::st(10));
        b->setMaximumSize(60, 20);
        h->addWidget(b, 0, Qt::AlignLeft);
        // focus is copied into the handler, because o may be gone by the time of the click. own is
        // fixed when the header is built, so the header must be rebuilt once the focus changes its
        // morpheme.
        QObject::connect(b, &QPushButton::clicked, &master, [&master, m, own, focus] {
            History::Command command(master.wordlist->history,
                                     own ? QStringLiteral("并入语素") : QStringLiteral("合并语素"));
            if (own) own->merge(m, Morpheme::NewName::ask({m->name, own->name}));
            else m->add(focus.num, focus.i, focus.j);
            save(master); // whatever came of it
        });
    }
    h->addStretch(1);
    return header;
}

// The shape of an entry row for the list's heights: one grid row per variant.
QString entryShape(const Word *w) {
    // A named variant gives "n" and an unnamed one "u", since a name adds small type to the line.
    // An entry with two variants, the first named, has the shape "enu" and shares its measured
    // height with entries of that same pattern.
    QString shape = QStringLiteral("e");
    for (const Variant &v : w->ipalist) shape += v.name.isEmpty() ? QLatin1Char('u') : QLatin1Char('n');
    return shape;
}

} // namespace

void addMorphemeRows(Master &master, ResultList *list, Morpheme *m, const MorphemeRow &o, int gap) {
    // The list builders look morphemes up with value(), which gives null for an index outside the
    // vector; such an index adds no row.
    if (!m) return;
    bool first = true;
    if (o.title) {
        // A button or a check box may make the header taller than its labels.
        QString shape = QStringLiteral("m");
        // These letters must match what morphemeHeader really builds, as the list takes the height
        // of the first header of a shape for the others. With a button and a check box the key is
        // "mbc".
        if (o.main && !m->syllables.contains(*o.main)) shape += QLatin1Char('b');
        if (o.cb) shape += QLatin1Char('c');
        // The maker runs after this function has returned, so it holds its own copy of o.
        list->addRow([&master, m, o] { return morphemeHeader(master, m, o); }, shape, gap);
        first = false;
    }
    for (const auto &member : membersByNumber(m)) {
        Word *w = master.wordlist->words.value(member.first);
        // A member whose entry is not in the word list is skipped without clearing `first`, so the
        // gap still goes to the first row really added.
        if (!w) continue;
        addEntryRow(master, list, w, memberOptions(m, o, member.second), first ? gap : 0);
        first = false;
    }
}

// The shape is read from w at once while the row is built later, so w must not be null and its
// variants must not change while the list is in use.
void addEntryRow(Master &master, ResultList *list, Word *w, const EntryRow &o, int gap) {
    list->addRow([&master, w, o] { return show(master, w, o); }, entryShape(w), gap);
}

QLabel *noResult(int size) { return plainLabel(QStringLiteral("无结果"), basics::st(size)); }

namespace {

void addEntryRows(Master &master, ResultList *list, const QVector<EntryPositions> &entries, EntryRow base, int gap) {
    QVector<EntryPositions> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EntryPositions &a, const EntryPositions &b) { return numLess(*a.num, *b.num); });
    for (const EntryPositions &e : sorted) {
        Word *w = master.wordlist->words.value(e.num);
        if (!w) continue;
        EntryRow o = base;
        // Setting red, even to an empty vector, replaces whatever base held; each entry brings its
        // own positions.
        o.red = e.positions;
        addEntryRow(master, list, w, o, gap);
    }
}

} // namespace

QVector<RunLabel::Run> gloss_runs(const QString &gloss, const QString &search) {
    QVector<Run> runs;
    // Brackets shrink text only if both kinds occur equally often. In "水（冷" the counts are 1 and
    // 0, so the whole gloss keeps its normal size instead of turning small from the bracket on.
    appendText(runs, gloss, search, gloss.count(QChar(0xFF08)) == gloss.count(QChar(0xFF09)));
    return runs;
}

// For syllables "ta" and "ma" with the second red and the name "x", the runs are "ta ", red "ma"
// and small "（x）": the space joins the uncoloured syllable before it, and the name joins its
// brackets because they look alike.
QVector<RunLabel::Run> line_runs(const Variant &v, int i, const std::optional<QVector<Pos>> &redPositions,
                                 const QVector<Pos> &bluePositions, const QString &search) {
    QVector<Run> runs;
    for (int j = 0; j < v.syllables.size(); ++j) {
        if (j) append(runs, QStringLiteral(" "));
        const Pos p{i, j};
        const QColor color = redPositions && redPositions->contains(p) ? red
                             : bluePositions.contains(p)                ? blue
                                                                        : QColor();
        append(runs, v.syllables[j]->syllable, color);
    }
    if (!v.name.isEmpty()) {
        append(runs, QStringLiteral("（"), QColor(), true);
        appendText(runs, v.name, search, false, true);
        append(runs, QStringLiteral("）"), QColor(), true);
    }
    return runs;
}

QWidget *show(Master &master, Word *w, const EntryRow &o) {
    auto *row = new QWidget;
    auto *grid = new QGridLayout(row);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(8);
    grid->setContentsMargins(o.margin);
    if (o.cb) {
        auto *box = new QCheckBox;
        o.cb->watch(box, w);
        grid->addWidget(box, 0, 0);
    }
    grid->addWidget(plainLabel(w->num->num, basics::st(o.size1)), 0, 1, Qt::AlignLeft);
    ClickLabel *gloss = runLabel(gloss_runs(w->gloss, o.search), basics::ks(o.size1));
    QObject::connect(gloss, &ClickLabel::clicked, &master, [&master, w] { master.set_left(Item(w)); });
    grid->addWidget(gloss, 0, 2, Qt::AlignLeft);

    const bool focusHere = o.main && o.main->num == w->num;
    // The gloss link passes no variant, so it is switched off when the focus variant is the one in
    // w->page; the lines below are compared with the focus one by one.
    if (focusHere && o.main->i == w->page) gloss->setEnabled(false);

    for (int i = 0; i < w->ipalist.size(); ++i) {
        ClickLabel *line = runLabel(line_runs(w->ipalist[i], i, o.red, o.blue, o.search), basics::tnr(o.size2));
        line->setMinimumHeight(25);
        if (focusHere && o.main->i == i) line->setEnabled(false);
        QObject::connect(line, &ClickLabel::clicked, &master, [&master, w, i] { master.set_left(Item(w), i); });
        grid->addWidget(line, i, 3, Qt::AlignLeft);

        // Buttons act on highlighted syllables, so a line without any gets none.
        const QVector<int> marked = highlighted(o.red, i);
        if (marked.isEmpty()) continue;
        // A focus outside a morpheme offers a merge, and a row under a morpheme offers removal
        // unless it is a search result. With both a focus and a morpheme the line offers removal,
        // because merging is then done in the header.
        if (o.main && !o.morph) {
            QPushButton *b = rowButton(QStringLiteral("合并语素"));
            const SyllableRef focus = *o.main;
            QObject::connect(b, &QPushButton::clicked, &master,
                             [&master, w, i, marked, focus] { mergeRow(master, w, i, marked, focus); });
            grid->addWidget(b, i, 4);
        } else if (o.morph && !o.searching) {
            QPushButton *b = rowButton(QStringLiteral("移除词语"));
            Morpheme *m = o.morph;
            // The variant index is fixed when the row is built, so the row is valid only until the
            // entry's variants are reordered or removed.
            QObject::connect(b, &QPushButton::clicked, &master, [&master, w, i, m] {
                History::Command command(master.wordlist->history, QStringLiteral("移除词语"));
                m->remove_variant(w->num, i);
                save(master);
            });
            grid->addWidget(b, i, 4);
        }
    }
    return row;
}

// Builds the header and all member rows at once in one widget, unlike addMorphemeRows, which
// leaves each to the list. m must not be null here.
QWidget *show(Master &master, Morpheme *m, const MorphemeRow &o) {
    auto *row = new QWidget;
    auto *v = new QVBoxLayout(row);
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);
    if (o.title) v->addWidget(morphemeHeader(master, m, o), 0, Qt::AlignLeft);
    for (const auto &member : membersByNumber(m))
        if (Word *w = master.wordlist->words.value(member.first))
            v->addWidget(show(master, w, memberOptions(m, o, member.second)), 0, Qt::AlignLeft);
    return row;
}

ResultList *show_same(Master &master, Word *word, int i, int j, int ht) {
    const Same s = homophones::same(*word, i, j);
    return show_list(master, word, s.homophones,
                     QStringLiteral("<font color = #000000>———以下结果仅声韵相同———</font>"), s.same_sy, i, j,
                     true, ht);
}

ResultList *show_list(Master &master, Word *word, const ResultSet &exact, const QString &sepline,
                      const ResultSet &near, int i, int j, bool main, int ht) {
    auto *list = new ResultList;
    // Equal minimum and maximum fix the height, so longer results scroll inside the list.
    list->setMinimumHeight(ht);
    list->setMaximumHeight(ht);
    list->setWidthToRows(true);
    std::optional<SyllableRef> focus;
    if (main) focus = SyllableRef{word->num, i, j};
    const QVector<Morpheme *> &all = master.wordlist->morphemes;

    MorphemeRow mo;
    mo.red = true;
    mo.main = focus;
    for (int k : exact.morphemes) addMorphemeRows(master, list, all.value(k), mo, 0);
    EntryRow eo;
    eo.main = focus;
    addEntryRows(master, list, exact.entries, eo, 0);
    if (!near.isEmpty()) {
        // The separator is a row like the others. Its shape "s" cannot meet an entry's, which
        // begins with "e", or a header's, which begins with "m", so heights are never mixed up.
        list->addRow([sepline] {
            auto *l = new QLabel(sepline);
            l->setTextFormat(Qt::RichText);
            l->setFont(basics::fs(10));
            return l;
        }, QStringLiteral("s"));
        // Without a focus, the near rows have no merge buttons and no links switched off.
        mo.main.reset();
        eo.main.reset();
        for (int k : near.morphemes) addMorphemeRows(master, list, all.value(k), mo, 0);
        addEntryRows(master, list, near.entries, eo, 0);
    }
    // The row count is asked rather than the result sets, because results whose entry or morpheme
    // is not found add no row.
    if (list->rowCount() == 0) list->setEmpty(noResult(10));
    return list;
}

ResultList *show_list(Master &master, Wordlist *wordlist, const ResultSet &results, Ticks *cb,
                      const std::optional<SyllableRef> &main) {
    auto *list = new ResultList;
    list->setWidthToRows(true);
    MorphemeRow mo;
    mo.red = true;
    mo.main = main;
    mo.cb = cb;
    for (int k : results.morphemes) addMorphemeRows(master, list, wordlist->morphemes.value(k), mo, 10);
    EntryRow eo;
    eo.main = main;
    // Entry rows and morpheme headers share one Ticks, while the member rows under a header have
    // no box of their own.
    eo.cb = cb;
    addEntryRows(master, list, results.entries, eo, 10);
    if (list->rowCount() == 0) list->setEmpty(noResult(12));
    return list;
}

} // namespace rows
