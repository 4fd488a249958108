#pragma once

#include <QString>
#include <QWidget>

class Master;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ResultList;
class Wordlist;

// The search pane at the right of the frame: a line, the button "搜索", and
// the rows of what was found, which lead to their pages.
class Search : public QWidget {
    Q_OBJECT
public:
    explicit Search(Master &master, QWidget *parent = nullptr);

    // Searches for the line's text and shows the rows in place of the old
    // ones; an empty line leaves the pane as it is.
    void search();
    // The last search again, whatever the line holds now, after a change:
    // rows of the old data may lead to entries and morphemes the project no
    // longer holds.
    void refresh();
    // The button is enabled exactly while the line holds text.
    void text_changed();

    Wordlist *wordlist;
    Master &master;
    QLineEdit *line;
    QPushButton *button;
    QWidget *result; // at the start an empty label

private:
    void show(const QString &text);

    QVBoxLayout *layout_;
    QString searched_; // the text the rows were found for
};

// The rows of the morphemes and entries found for `text` (stripped for the
// finding, highlighted as typed), in the order found, or "无结果".
ResultList *display_search(Master &master, const QString &text);
