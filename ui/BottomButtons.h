#pragma once

#include "ui/Item.h"
#include "ui/Master.h"

#include <QSize>
#include <QVector>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class Num;
class Wordlist;

// The bar under a page: the memo editor of the entry or morpheme shown, six
// buttons to the neighbouring entries around a reference number, and the
// button that shows or hides the search pane. With no item it is empty.
class BottomButtons : public QWidget {
    Q_OBJECT
public:
    using Memo = PageBuilders::Memo;

    BottomButtons(Master &master, const Item &item, Num *reference = nullptr, Memo memo = Memo::Editable,
                  QWidget *parent = nullptr);

    Wordlist *wordlist;
    Item item;
    const QSize buttonSize{60, 20};
    Memo change_memo;

    // Null where the bar has none.
    QPushButton *memoButton = nullptr;
    QPlainTextEdit *memoBox = nullptr;
    QPushButton *ipaButton = nullptr; // "添加\nIPA"
    QPushButton *searchButton = nullptr;
    // "上一条目", "查看上个", "记录上个", "记录下个", "查看下个", "下一条目".
    QVector<QPushButton *> navigation;

    bool editing() const { return editing_; }

private:
    // Gives a button of the row its size and font.
    QPushButton *button(QPushButton *b);
    void add_memo_editor(QWidget *row);
    void add_navigation(QWidget *row, const Num *reference);
    void add_search_button(QWidget *row);
    QString *memo() const;
    void view_memo();
    void edit_memo();
    void save_memo();
    void insert_ipa();

    Master &master;
    bool editing_ = false;
};
