/*
 * Builds the widget tree of one word entry and wires its buttons to changes of the word. show_left
 * puts topArea over the variants, show_tab makes one splitter column per syllable, and
 * minimal-pair lists are wrapped in LazyWidget so that their cost is paid on first showing. The
 * widgets keep raw pointers to the word and a reference to Master, so both must outlive the page.
 * Handlers open a History::Command first, then change the word, then save the word list. The shown
 * variant is remembered in word->page, which the deletion handler and the next build of the page
 * both read.
 */
#include "ui/WordPage.h"

#include "analysis/MinimalPairs.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Prompter.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Draft.h"
#include "ui/Editors.h"
#include "ui/LazyWidget.h"
#include "ui/Master.h"
#include "ui/RecordingRow.h"
#include "ui/ResultList.h"
#include "ui/Rows.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace word_page {

namespace {

// Bare declarations, for setting directly on a line edit. The two button looks below name
// QPushButton as selector instead.
const QString greyLook = QStringLiteral("background-color:rgb(240,240,240);color:black;border:0px;");
const QString redLook =
    QStringLiteral("QPushButton{background-color:red;color:white;border-radius:2px; border: 1px groove white;}");
const QString blueLook = QStringLiteral(
    "QPushButton{background-color:rgb(193,210,240);border-radius:2px; border: 1px groove gray;border-style: outset;}");

// "确定删除" (yes) or "取消" (no), over the frame.
bool confirmDeletion(Master &master, const QString &text) {
    // Without a prompter the answer counts as no, so nothing is deleted unasked.
    Prompter *prompter = master.prompter();
    if (!prompter) return false;
    Prompter::Question q;
    q.parent = Prompter::Parent::Frame;
    q.title = QStringLiteral("提示");
    q.text = text;
    // The yes button must stay first: the result is compared with 0, its position in this list.
    q.buttons = {{QStringLiteral("确定删除"), Prompter::Role::Yes}, {QStringLiteral("取消"), Prompter::Role::No}};
    return prompter->ask(q) == 0;
}

QPushButton *smallButton(const QString &text) {
    auto *b = new QPushButton(text);
    b->setFont(basics::st(10));
    b->setFixedSize(60, 20);
    return b;
}

// Number and gloss: shown as grey labels, edited in place after "修改汉语".
class NumGlossEdit : public QObject {
public:
    // The button is the QObject parent, so this object and its connections go when the button
    // goes. The caller can therefore create it with new and keep no pointer.
    NumGlossEdit(Master &master, Word *word, QLineEdit *num, QLineEdit *gloss, QPushButton *button)
        : QObject(button), master(master), word(word), num(num), gloss(gloss), button(button) {
        display();
        // One button serves both states, and editing decides which action a click takes. The same
        // flag guards the Return key below.
        connect(button, &QPushButton::clicked, this, [this] { editing ? save() : edit(); });
        for (QLineEdit *e : {num, gloss})
            connect(e, &QLineEdit::returnPressed, this, [this] { if (editing) save(); });
        Draft::markField(num);
        // Draft gets four callbacks: whether an edit is open, whether either field differs from
        // the word, how to keep the edit and how to drop it. Dropping is display(), which rereads
        // the word.
        new Draft(QStringLiteral("汉语"), gloss,
                  {[this] { return editing; },
                   [this] {
                       return this->num->text() != this->word->num->num || this->gloss->text() != this->word->gloss;
                   },
                   [this] { save(); }, [this] { display(); }},
                  this);
    }

private:
    // Leaves edit mode and refills both fields from the word, so whatever was typed and not stored
    // is lost. The constructor calls it to set the starting state.
    void display() {
        editing = false;
        num->setText(word->num->num);
        gloss->setText(word->gloss);
        for (QLineEdit *e : {num, gloss}) {
            e->setEnabled(false);
            e->setStyleSheet(greyLook);
        }
        button->setText(QStringLiteral("修改汉语"));
        button->setStyleSheet(QString());
    }
    void edit() {
        editing = true;
        for (QLineEdit *e : {num, gloss}) {
            e->setEnabled(true);
            e->setStyleSheet(QStringLiteral("border:0px;"));
        }
        button->setText(QStringLiteral("保存修改"));
        button->setStyleSheet(blueLook);
        // Focus goes to the gloss, with the cursor after its last character and nothing selected;
        // the number has to be clicked or tabbed to.
        gloss->setFocus(Qt::OtherFocusReason);
        gloss->end(false);
    }
    // Stores number and gloss independently: a refused number does not hold back a changed gloss.
    // If the number is refused with a message and the gloss is new, the user sees the warning and
    // the gloss is still saved.
    void save() {
        // Too long a gloss stays in the field, to be shortened.
        if (!master.wordlist->cell_fits(QStringLiteral("汉语"), gloss->text())) return;
        // Opened after the length check, so a gloss that does not fit starts no command, and
        // before both changes, so that it spans them and the save.
        History::Command command(master.wordlist->history, QStringLiteral("修改汉语"));
        const Word::NumChange n = word->change_num(num->text());
        const bool glossChanged = word->change_gloss(gloss->text());
        using Kind = Word::NumChange::Kind;
        // Starts as the message that change_num gave, if any. A Failure with text in the field
        // replaces it by the wording below, and whatever is left non-empty gets the "未更改成功。"
        // ending.
        QString refusal = n.message;
        // A number whose leading digits are not plain digits (a superscript
        // ², a circled ③) cannot be ordered: said, not dropped in silence. An
        // emptied number stays as it was without a word.
        if (n.kind == Kind::Failure && !num->text().isEmpty())
            refusal = QStringLiteral("编号“%1”开头的数字不是普通数字（0–9），不能作编号。").arg(num->text());
        if (!refusal.isEmpty())
            if (Prompter *p = master.prompter()) p->warn(refusal + QStringLiteral("未更改成功。"));
        // Nothing was stored, so the fields just return to the word's values and the word list is
        // not saved. Any other outcome, such as a changed gloss beside an unchanged number, goes
        // on to save().
        if ((n.kind == Kind::Message || n.kind == Kind::NoChange) && !glossChanged) {
            display();
            return;
        }
        master.wordlist->save();
    }

    Master &master;
    Word *word;
    // Owned by the page's layout widgets, not by this object.
    QLineEdit *num, *gloss;
    QPushButton *button;
    // Set by edit() and cleared only by display(). After a successful save it stays true, and it
    // is the rebuilt page that starts with a fresh object.
    bool editing = false;
};

QWidget *topArea(Master &master, Word *word) {
    auto *top = new QWidget;
    top->setFixedHeight(80);
    auto *row = new QHBoxLayout(top);

    auto *block = new QWidget;
    auto *grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *num = new QLineEdit(word->num->num);
    num->setFixedSize(50, 25);
    num->setFont(basics::st(14));
    auto *gloss = new QLineEdit(word->gloss);
    gloss->setAlignment(Qt::AlignCenter);
    gloss->setFixedHeight(25);
    // Sized once, from the stored gloss: a length of 4 gives 20 * (4 + 1) = 100 pixels, and
    // lengths 0 to 2 all give 60, so an empty gloss still has a field to type in. Typing does not
    // widen it.
    gloss->setFixedWidth(20 * (std::max(text::length(word->gloss), 2) + 1));
    gloss->setFont(basics::ks(14));
    grid->addWidget(num, 0, 0, Qt::AlignBottom);
    grid->addWidget(gloss, 0, 1, Qt::AlignBottom);
    // Shown only when there is a choice of variants; it sits in the second row, under the gloss.
    if (word->ipalist.size() > 1) {
        auto *count = new QLabel(QStringLiteral("（共%1种说法）").arg(word->ipalist.size()));
        count->setFont(basics::fs(10));
        grid->addWidget(count, 1, 1, Qt::AlignHCenter);
    }
    row->addWidget(block);

    auto *buttons = new QWidget;
    auto *bg = new QGridLayout(buttons);
    bg->setSpacing(5);
    // Without a transcription there is nothing to edit or delete. show_left then shows its big
    // button, which carries the same Ctrl+J; having just one of the two on the page matters, as Qt
    // clicks neither button when a shortcut is ambiguous.
    if (!word->ipalist.isEmpty()) {
        QPushButton *edit = smallButton(QStringLiteral("修改记音"));
        edit->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
        QObject::connect(edit, &QPushButton::clicked, &master, [&master, word] { edit_transcription(master, word); });
        QPushButton *del = smallButton(QStringLiteral("删除记音"));
        del->setStyleSheet(redLook);
        QObject::connect(del, &QPushButton::clicked, &master, [&master, word] {
            History::Command command(master.wordlist->history, QStringLiteral("删除记音"));
            if (!confirmDeletion(master, QStringLiteral("确定删除当前记音？"))) return;
            // word->page is read at the click, not when the button was made, so the variant
            // deleted is the one whose tab is open now. The currentChanged handler in show_left
            // keeps it current.
            word->delete_variant(word->page);
            master.wordlist->save();
        });
        bg->addWidget(edit, 0, 0);
        bg->addWidget(del, 0, 1);
    }
    QPushButton *change = smallButton(QStringLiteral("修改汉语"));
    // Not a leak: the object makes itself a child of the button.
    new NumGlossEdit(master, word, num, gloss, change);
    QPushButton *drop = smallButton(QStringLiteral("删除项目"));
    drop->setStyleSheet(redLook);
    QObject::connect(drop, &QPushButton::clicked, &master, [&master, word] {
        History::Command command(master.wordlist->history, QStringLiteral("删除项目"));
        if (!confirmDeletion(master, QStringLiteral("确定删除整个项目（包括汉语和记音）？"))) return;
        // The word must not be used after this call; only the word list is touched from here on.
        master.wordlist->delete_word(word);
        master.wordlist->save();
    });
    bg->addWidget(change, 1, 0);
    bg->addWidget(drop, 1, 1);
    row->addWidget(buttons);
    return top;
}

// The syllable's text, followed by its morpheme's name or, if it has none, by a button to make
// one. Clicking either text hands that item to Master's set_left.
QWidget *syllableHeading(Master &master, Word *word, int i, int j) {
    Syllable *s = word->get_syl(i, j);
    auto *heading = new QWidget;
    auto *h = new QHBoxLayout(heading);
    h->setContentsMargins(0, 0, 0, 0);
    auto *label = new ClickLabel(s->syllable);
    // Keeps QLabel from guessing at rich text, so a "<" in the transcription appears as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(basics::tnr(14));
    QObject::connect(label, &ClickLabel::clicked, &master, [&master, s] { master.set_left(Item(s)); });
    h->addWidget(label, 0, Qt::AlignBottom);
    if (Morpheme *m = s->morpheme) {
        auto *name = new ClickLabel(QStringLiteral("（%1）").arg(m->name));
        name->setTextFormat(Qt::PlainText);
        name->setFont(basics::ks(13));
        name->setContentsMargins(0, 0, 0, 0);
        QObject::connect(name, &ClickLabel::clicked, &master, [&master, m] { master.set_left(Item(m)); });
        h->addWidget(name, 0, Qt::AlignBottom);
    } else {
        auto *make = new QPushButton(QStringLiteral("设为语素"));
        make->setFont(basics::st(12));
        make->setFixedSize(75, 25);
        QObject::connect(make, &QPushButton::clicked, &master, new_m_func(master, word, i, j));
        h->addWidget(make, 0, Qt::AlignCenter);
    }
    return heading;
}

// One kind of contrast: a "无结果" label when the table is empty, otherwise a tab per key. The pairs
// come as a shared pointer because the tabs' lists may be built long after the caller has
// returned.
QWidget *contrastKind(Master &master, Word *word, int i, int j, int ht, Contrast kind,
                      const std::shared_ptr<const MinimalPairs> &pairs) {
    const ContrastTable &table = pairs->table(kind);
    if (table.isEmpty()) {
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        auto *none = new QLabel(QStringLiteral("无结果"));
        none->setFont(basics::st(10));
        v->addWidget(none);
        v->addStretch();
        return w;
    }
    auto *tabs = new QTabWidget;
    tabs->setFont(basics::tnr(10));
    tabs->setTabPosition(QTabWidget::North);
    const Syllable *focus = word->get_syl(i, j);
    for (int k = 0; k < table.keys.size(); ++k) {
        // Captures pairs by value, which keeps the tables alive as long as any unbuilt tab may
        // need them. The group is looked up again inside by kind and k; keys and groups run in
        // parallel, so k picks the title and the list that belong together.
        auto make = [&master, word, i, j, ht, pairs, kind, k]() -> QWidget * {
            const ContrastGroup &g = pairs->table(kind).groups[k];
            // Pairs with the same tone come first, then the separator line, then those that differ
            // in tone as well.
            return rows::show_list(master, word, g.same_tone, QStringLiteral("———以下是近似最小对立———"),
                                   g.other_tone, i, j, false, ht);
        };
        tabs->addTab(new LazyWidget(make), tab_title(contrasts::mp_title(*focus, kind, table.keys[k])));
    }
    return tabs;
}

// Holds the syllable columns of a variant: as tall as they are, scrolling
// sideways when they are wider than the page, so that the number, the gloss
// and their buttons above stay in view.
class Sideways : public QScrollArea {
public:
    // With a resizable widget the columns stretch to fill a wide page. The vertical bar is off, so
    // the full height has to come from the size hints below or rows would be cut off.
    explicit Sideways(QWidget *inner) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(inner);
        // The columns grow when a tab of theirs is first built.
        inner->installEventFilter(this);
    }
    QSize sizeHint() const override {
        return QSize(widget()->sizeHint().width(), height(widget()->sizeHint().height()));
    }
    // Caps the minimum width at 100, so columns needing 700 pixels do not force the page to that
    // width but scroll instead. The height is not reduced in the same way, as there is no vertical
    // scrolling.
    QSize minimumSizeHint() const override {
        return QSize(std::min(widget()->minimumSizeHint().width(), 100), height(widget()->minimumSizeHint().height()));
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        // A layout request from the columns means their size hint may have changed. updateGeometry
        // makes the surrounding layout ask for this widget's hints again; the event still goes on
        // to QScrollArea, which needs it too.
        if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }

private:
    // Always reserves room for the horizontal bar, so that its appearance does not cover the last
    // row. With columns 300 high and a bar of 16 the result is 316.
    int height(int inner) const {
        return std::max(inner, widget()->minimumSizeHint().height()) +
               style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }
};

} // namespace

// Qt takes a single "&" in a tab title as the mark of a shortcut letter and hides it. Doubling it
// turns "a&b" into "a&&b", which is drawn as "a&b".
QString tab_title(const QString &text) {
    QString t = text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QWidget *show_left(Master &master, Word *word) {
    // The stored page can be stale after a deletion or a new transcription. With 3 variants, a
    // page of 3 or of -1 becomes 2, the last one; with no variants it becomes 0.
    if (word->page >= word->ipalist.size() || word->page < 0)
        word->page = std::max(0, int(word->ipalist.size()) - 1);
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(topArea(master, word), 0, Qt::AlignHCenter);
    v->addStretch(1);
    QWidget *body = nullptr;
    if (word->ipalist.isEmpty()) {
        auto *record = new QPushButton(QStringLiteral("记音"));
        record->setFont(basics::st(200));
        record->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
        QObject::connect(record, &QPushButton::clicked, &master, [&master, word] { edit_transcription(master, word); });
        body = record;
    } else if (word->ipalist.size() == 1) {
        // A single variant needs no tab bar, so its lists are given more height than those below:
        // 258 and 293 against 226 and 260.
        body = show_tab(master, word, 0, basics::height(258, false), basics::height(293, false));
    } else {
        auto *tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("variants"));
        tabs->setFont(basics::st(10));
        const int mpHeight = basics::height(226, false), sameHeight = basics::height(260, false);
        // The variant on screen is built now, the others when first shown:
        // each has a list per syllable, and an entry with several variants
        // must still show within 100 ms.
        for (int i = 0; i < word->ipalist.size(); ++i) {
            // The lambda runs after this loop has ended, so i and the heights are captured by
            // value.
            QWidget *tab = i == word->page ? show_tab(master, word, i, mpHeight, sameHeight)
                                           : new LazyWidget([&master, word, i, mpHeight, sameHeight] {
                                                 return show_tab(master, word, i, mpHeight, sameHeight);
                                             });
            tabs->addTab(tab, tab_title(word->name(i, Word::NameMode::Tiangan, false)));
        }
        tabs->setCurrentIndex(word->page);
        // Connected only after the tabs are added and the index is set. Adding the first tab
        // already emits currentChanged(0), which would overwrite word->page and make the page open
        // on the first variant each time.
        QObject::connect(tabs, &QTabWidget::currentChanged, &master, [word](int k) { word->page = k; });
        body = tabs;
    }
    // The big "记音" button stands in the middle; the variants take the
    // whole width.
    if (word->ipalist.isEmpty()) v->addWidget(body, 0, Qt::AlignHCenter);
    else v->addWidget(body);
    v->addStretch(1);
    return page;
}

// Needs i to be a valid index into ipalist. The result has no parent yet; the caller's layout or
// tab widget takes it over.
QWidget *show_tab(Master &master, Word *word, int i, int mpHeight, int sameHeight) {
    // A column per syllable: its heading over its lists. The columns share
    // the width the page has, each at least as wide as its widest row, and
    // the user moves the lines between them.
    auto *tab = new QSplitter(Qt::Horizontal);
    tab->setObjectName(QStringLiteral("syllables"));
    // Keeps a column from being dragged down to nothing.
    tab->setChildrenCollapsible(false);
    tab->setHandleWidth(5);
    const int n = word->ipalist[i].syllables.size();
    QVector<QWidget *> headings;
    for (int j = 0; j < n; ++j) {
        auto *column = new QWidget;
        auto *v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        QWidget *heading = syllableHeading(master, word, i, j);
        headings << heading;
        v->addWidget(heading, 0, Qt::AlignHCenter);
        QWidget *lists = nullptr;
        // With see_mp off the homophone list stands alone. With it on, the list becomes the first
        // of two tabs and is still built at once, while the minimal pairs wait until their tab is
        // opened.
        if (!master.wordlist->settings.see_mp) {
            lists = rows::show_same(master, word, i, j, sameHeight);
        } else {
            auto *tabs = new QTabWidget;
            tabs->setFont(basics::st(10));
            // Both titles whole: a narrow column cut "最小对立" down to "最".
            tabs->setUsesScrollButtons(false);
            tabs->tabBar()->setElideMode(Qt::ElideNone);
            tabs->addTab(rows::show_same(master, word, i, j, sameHeight), QStringLiteral("同音字"));
            tabs->addTab(new LazyWidget([&master, word, i, j, mpHeight] { return show_mp(master, word, i, j, mpHeight); }),
                         QStringLiteral("最小对立"));
            lists = tabs;
        }
        v->addWidget(lists);
        v->addStretch(1);
        tab->addWidget(column);
        // Must follow addWidget: the index refers to a widget already in the splitter, and j
        // matches it because each pass adds exactly one column.
        tab->setStretchFactor(j, 1);
    }
    // The lists start on one line whatever each heading holds.
    int tallest = 0;
    // Needs a loop of its own, since the tallest heading is known only once all exist. Headings of
    // 25 and 31 pixels both end up 31 high.
    for (QWidget *h : qAsConst(headings)) tallest = std::max(tallest, h->sizeHint().height());
    for (QWidget *h : qAsConst(headings)) h->setFixedHeight(tallest);
    // Under the syllables, the variant's recording.
    auto *variant = new QWidget;
    auto *v = new QVBoxLayout(variant);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Only the splitter goes into the scroll area, so the recording row added next stays put when
    // the columns are scrolled sideways.
    v->addWidget(new Sideways(tab));
    v->addWidget(new RecordingRow(master, word, i));
    return variant;
}

// The reference to the syllable is put together when the button is clicked, from the word's number
// at that moment and the captured i and j. If create reports failure, nothing is saved.
std::function<void()> new_m_func(Master &master, Word *word, int i, int j) {
    return [&master, word, i, j] {
        History::Command command(master.wordlist->history, QStringLiteral("设为语素"));
        if (Morpheme::create(master.wordlist, std::nullopt, {SyllableRef{word->num, i, j}})) master.wordlist->save();
    };
}

void edit_transcription(Master &master, Word *word) {
    History::Command command(master.wordlist->history,
                             word->ipalist.isEmpty() ? QStringLiteral("记音") : QStringLiteral("修改记音"));
    // An empty result means no transcription was given, and the word is left as it was. Otherwise
    // the result replaces all variants of the word, not just the one on screen.
    const std::optional<Keyboard::Result> typed =
        master.editors->keyboard(master.wordlist, word->one_line(), true);
    if (!typed) return;
    word->replace_variants(typed->variants);
    master.wordlist->save();
}

// Computes the pairs once and shares them among the four widgets. The positions are fixed as
// initial, medial, nucleus, coda, and the medial one is nullptr when cut_medials is off, so
// callers must test it. The widgets come without a parent, for the caller to take over.
std::array<QWidget *, 4> show_dif_sm_yf_yw(Master &master, Word *word, int i, int j, int ht) {
    const auto pairs = std::make_shared<const MinimalPairs>(contrasts::dif_sm_yf_yw(*word, i, j));
    return {contrastKind(master, word, i, j, ht, Contrast::Initial, pairs),
            word->wordlist->settings.cut_medials ? contrastKind(master, word, i, j, ht, Contrast::Medial, pairs) : nullptr,
            contrastKind(master, word, i, j, ht, Contrast::Nucleus, pairs),
            contrastKind(master, word, i, j, ht, Contrast::Coda, pairs)};
}

QTabWidget *show_mp(Master &master, Word *word, int i, int j, int ht) {
    auto *tabs = new QTabWidget;
    tabs->setFont(basics::st(10));
    tabs->setTabPosition(QTabWidget::West);
    // The search for pairs runs here, at once; only the lists inside the tabs are deferred. That
    // is why show_tab wraps the whole call in a LazyWidget.
    const std::array<QWidget *, 4> kinds = show_dif_sm_yf_yw(master, word, i, j, ht);
    tabs->addTab(kinds[0], QStringLiteral("声母对立"));
    // Without medials cut every final's medial is empty: nothing to contrast.
    if (kinds[1]) tabs->addTab(kinds[1], QStringLiteral("介音对立"));
    tabs->addTab(kinds[2], QStringLiteral("韵腹对立"));
    tabs->addTab(kinds[3], QStringLiteral("韵尾对立"));
    return tabs;
}

} // namespace word_page
