/*
 * Builds the page of one morpheme and wires the controls that change it. Widgets are filled once,
 * at build time, and the handlers keep plain pointers to the morpheme, so a page must not outlive
 * its use for that object. A rename and a removal take the same path: a History::Command is
 * opened, the model is altered, and the word list is saved last, since saving makes the frame drop
 * the pages built from the old data.
 */
#include "ui/MorphemePage.h"

#include "analysis/Homophones.h"
#include "model/Morpheme.h"
#include "model/Prompter.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/ClickLabel.h"
#include "ui/Draft.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace morpheme_page {

namespace {

const QString grey = QStringLiteral("background-color:rgb(240,240,240);color:black;border:0px;");
const QString blue = QStringLiteral(
    "QPushButton{background-color:rgb(193,210,240);border-radius:2px; border: 1px groove gray;border-style: outset;}");
const QString red = QStringLiteral(
    "QPushButton{background-color:red;color:white;border-radius:2px; border: 1px groove white;}");

// Twenty pixels a character, for at least two characters and one to spare: a name of one character
// gets 60 pixels, one of four gets 100.
int nameWidth(const QString &name) { return 20 * (qMax(text::length(name), 2) + 1); }

QPushButton *smallButton(const QString &text) {
    auto *b = new QPushButton(text);
    b->setFont(basics::st(10));
    b->setFixedSize(60, 20);
    return b;
}

// The homophones of the first occurrence, less this morpheme, and the free
// syllables of other entries that sound the same.
QWidget *homophones(Master &master, Morpheme *m) {
    Wordlist *wl = master.wordlist;
    auto *column = new QWidget;
    auto *lyt = new QVBoxLayout(column);
    auto *title = new QLabel(QStringLiteral("同音字"));
    title->setFont(basics::st(16));
    lyt->addWidget(title, 0, Qt::AlignHCenter);

    ResultSet results;
    std::optional<SyllableRef> focus;
    // The first occurrence may be absent, name a number without an entry, or point at a syllable
    // its entry does not have. In each case results stays empty and focus unset, and the list
    // below is still built, so the column keeps its place.
    Word *w = m->syllables.isEmpty() ? nullptr : wl->words.value(m->syllables.first().num);
    if (w && w->get_syl(m->syllables.first().i, m->syllables.first().j)) {
        focus = m->syllables.first();
        Same same = homophones::same(*w, focus->i, focus->j);
        // Left out by identity, not by dropping the first result: the first
        // is this morpheme only while its members all sound alike.
        for (int k : same.homophones.morphemes)
            if (wl->morphemes.value(k) != m) results.morphemes << k;
        results.entries = std::move(same.homophones.entries);
    }
    ResultList *list = rows::show_list(master, wl, results, nullptr, focus);
    // At least as wide as the design asks, wider where its rows need it.
    list->setObjectName(QStringLiteral("homophones"));
    list->setWidthToRows(true, basics::width(375));
    list->setFixedHeight(basics::height(422, false));
    lyt->addWidget(list, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

// Equal stretches before, between and after the columns share out the spare width, and both
// columns hang from the top, whatever their heights.
QWidget *show_left(Master &master, Morpheme *m) {
    auto *page = new QWidget;
    auto *lyt = new QHBoxLayout(page);
    lyt->setSpacing(12);
    lyt->addStretch(1);
    lyt->addWidget(show_left_left(master, m), 0, Qt::AlignTop);
    lyt->addStretch(1);
    lyt->addWidget(homophones(master, m), 0, Qt::AlignTop);
    lyt->addStretch(1);
    return page;
}

QWidget *show_left_left(Master &master, Morpheme *m) {
    Wordlist *wl = master.wordlist;
    auto *column = new QWidget;
    auto *lyt = new QVBoxLayout(column);

    auto *top = new QWidget;
    auto *topLyt = new QHBoxLayout(top);
    topLyt->setContentsMargins(0, 0, 0, 0);
    auto *labels = new QHBoxLayout;
    labels->setSpacing(10);
    auto *caption = new QLabel(QStringLiteral("语素"));
    caption->setFont(basics::st(14));
    labels->addWidget(caption);
    auto *name = new QLineEdit(m->name);
    name->setFont(basics::ks(14));
    name->setFixedSize(nameWidth(m->name), 25);
    name->setEnabled(false);
    name->setStyleSheet(grey);
    labels->addWidget(name);
    // A morpheme may have no pronunciation; the label is then empty and, further down, gets no
    // click handler. Plain text keeps characters such as "<" from being read as markup.
    auto *ipa = new ClickLabel(m->ipa ? m->ipa->phoneme : QString());
    ipa->setTextFormat(Qt::PlainText);
    ipa->setFont(basics::tnr(14));
    ipa->setAlignment(Qt::AlignCenter);
    ipa->setMaximumHeight(25);
    labels->addWidget(ipa);
    topLyt->addLayout(labels);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    QPushButton *edit = smallButton(QStringLiteral("修改汉语"));
    QPushButton *remove = smallButton(QStringLiteral("删除语素"));
    remove->setStyleSheet(red);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    topLyt->addLayout(buttons);
    lyt->addWidget(top, 0, Qt::AlignHCenter);

    // The member rows, built as they scroll into view; as wide as they need.
    auto *members = new ResultList;
    rows::MorphemeRow mo;
    mo.red = true;
    mo.title = false;
    rows::addMorphemeRows(master, members, m, mo, 0);
    members->setObjectName(QStringLiteral("members"));
    members->setWidthToRows(true, basics::width(375));
    members->setFixedHeight(basics::height(365, false));
    lyt->addWidget(members, 0, Qt::AlignHCenter);

    // Each handler here has a widget of the page as its context object, so Qt breaks the
    // connection when that widget is destroyed.
    if (Syllable *s = m->ipa)
        QObject::connect(ipa, &ClickLabel::clicked, ipa, [&master, s] { master.set_left(Item(s)); });

    // The name edit: display mode (grey, disabled, "修改汉语") and edit mode
    // ("保存修改"); saving stores the text as it is, even unchanged, and saves.
    const auto save = [m, name, edit] {
        // Reached from the button, the Return key and the Draft; whether the field is enabled is
        // the only record of edit mode, so a call in display mode does nothing.
        if (!name->isEnabled()) return;
        // Too long a name stays in the field, to be shortened.
        if (!m->wordlist->cell_fits(QStringLiteral("汉语"), name->text())) return;
        // Back to display mode before the model is touched: the Draft's first callback reads this
        // flag and so already reports false while save() runs.
        name->setEnabled(false);
        name->setStyleSheet(grey);
        edit->setText(QStringLiteral("修改汉语"));
        edit->setStyleSheet(QString());
        name->setFixedWidth(nameWidth(name->text()));
        // Declared ahead of the rename and in scope until the handler ends, so it spans both the
        // change and the save.
        History::Command command(m->wordlist->history, QStringLiteral("修改汉语"));
        m->rename(name->text());
        m->wordlist->save();
    };
    // One button serves both modes: it stores the text when the field is enabled and otherwise
    // opens the field for typing.
    QObject::connect(edit, &QPushButton::clicked, edit, [name, edit, save] {
        if (name->isEnabled()) {
            save();
            return;
        }
        name->setEnabled(true);
        name->setStyleSheet(QStringLiteral("border:0px;"));
        edit->setText(QStringLiteral("保存修改"));
        edit->setStyleSheet(blue);
        name->setFocus(Qt::OtherFocusReason);
        // Moves the cursor behind the last character without selecting, so typing adds to the name
        // instead of replacing it.
        name->end(false);
    });
    QObject::connect(name, &QLineEdit::returnPressed, name, save);
    new Draft(QStringLiteral("汉语"), name,
              {[name] { return name->isEnabled(); }, [name, m] { return name->text() != m->name; }, save,
               [name, edit, m] {
                   // Giving up the edit puts the stored name back. The width needs no reset,
                   // because typing does not alter it; only a completed save does.
                   name->setText(m->name);
                   name->setEnabled(false);
                   name->setStyleSheet(grey);
                   edit->setText(QStringLiteral("修改汉语"));
                   edit->setStyleSheet(QString());
               }},
              edit);

    QObject::connect(remove, &QPushButton::clicked, remove, [&master, wl, m] {
        History::Command command(wl->history, QStringLiteral("删除语素"));
        Prompter::Question q;
        q.parent = Prompter::Parent::Frame;
        q.title = QStringLiteral("提示");
        q.text = QStringLiteral("确定删除当前语素？所有词都将不再关联。");
        q.buttons = {{QStringLiteral("确定删除"), Prompter::Role::Yes}, {QStringLiteral("取消"), Prompter::Role::No}};
        // Only the answer 0 goes on to dissolve the morpheme; any other leaves the model untouched
        // and unsaved.
        if (master.prompter()->ask(q) != 0) return;
        m->break_();
        // Saved through the separately captured wl, so that m is not read again after break_().
        wl->save();
    });
    return column;
}

} // namespace morpheme_page
