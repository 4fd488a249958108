/*
 * Runs searches from an input line and shows their results below it. Return and the button both
 * lead to search(), which passes the line's text to show(); that remembers the text and swaps the
 * result widget for a new list from display_search. refresh() repeats the remembered text through
 * the same path.
 */
#include "ui/Search.h"

#include "analysis/Search.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/Master.h"
#include "ui/ResultList.h"
#include "ui/Rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Search::Search(Master &m, QWidget *parent) : QWidget(parent), wordlist(m.wordlist), master(m) {
    layout_ = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    line = new QLineEdit;
    line->setFont(basics::st(12));
    line->setMinimumWidth(125);
    line->setFixedHeight(23);
    button = new QPushButton(QStringLiteral("搜索"));
    button->setFont(basics::st(12));
    button->setFixedSize(50, 25);
    row->addWidget(line);
    row->addWidget(button);
    layout_->addLayout(row);
    result = new QLabel;
    layout_->addWidget(result, 1);
    connect(line, &QLineEdit::returnPressed, this, &Search::search);
    connect(button, &QPushButton::clicked, this, &Search::search);
    connect(line, &QLineEdit::textChanged, this, &Search::text_changed);
    // No change signal has come yet, so this first call gives the button its starting state.
    text_changed();
}

void Search::text_changed() { button->setEnabled(!line->text().isEmpty()); }

void Search::search() {
    // Return reaches this slot even while the button is disabled, so the empty line is checked
    // here too.
    if (!line->text().isEmpty()) show(line->text());
}

void Search::refresh() {
    if (!searched_.isEmpty()) show(searched_);
}

void Search::show(const QString &text) {
    searched_ = text;
    // Deletion waits for the event loop, so the old rows stay valid for the rest of the current
    // call.
    result->deleteLater();
    result = display_search(master, text);
    // The results take the pane's width (the user widens the pane) and the
    // height below the line.
    layout_->addWidget(result, 1);
}

ResultList *display_search(Master &master, const QString &text) {
    Wordlist *wl = master.wordlist;
    const SearchResult found = wordlist_search::search(*wl, text);
    auto *list = new ResultList;
    rows::MorphemeRow mo;
    mo.search = text;
    mo.searching = true;
    // Results are added in the order the search gives them, morphemes before entries, without
    // sorting by number.
    for (int k : found.morphemes) rows::addMorphemeRows(master, list, wl->morphemes.value(k), mo, 10);
    rows::EntryRow eo;
    eo.search = text;
    for (Num *num : found.entries) {
        // Entries found by a syllable show it red.
        rows::EntryRow o = eo;
        // An entry with no recorded syllables keeps red unset, so its line has no red syllables.
        if (auto heard = found.syllables.constFind(num); heard != found.syllables.cend()) o.red = *heard;
        rows::addEntryRow(master, list, wl->words.value(num), o, 10);
    }
    if (list->rowCount() == 0) {
        QLabel *none = rows::noResult(12);
        none->setAlignment(Qt::AlignHCenter);
        list->setEmpty(none);
    }
    return list;
}
