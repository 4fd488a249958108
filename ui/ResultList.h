#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVector>
#include <functional>

// A scrolling list of rows that builds each row only when it comes near the
// view: a busy syllable lists hundreds of entries, and a page shows such a list
// under every syllable. The scroll range is right from the start: rows of one
// shape (the caller's key, such as the number of variants of an entry row) are
// equally high, and the first row of each shape is built at once to measure
// it. A built row is kept as long as the list (its check box may hold a tick).
//
// The content keeps its own size, rows stand left-aligned, one below the
// other, each `gap` pixels below the one before.
class ResultList : public QScrollArea {
    Q_OBJECT
public:
    using Make = std::function<QWidget *()>;

    explicit ResultList(QWidget *parent = nullptr);

    void addRow(Make make, const QString &shape, int gap = 0);
    // Shown instead of rows when none was added: the label, vertically centred.
    void setEmpty(QWidget *label);

    int rowCount() const { return int(rows_.size()); }
    int builtCount() const;
    // The row, built now if it was not yet.
    QWidget *row(int k);
    void buildAll();
    // The whole height of the rows, built or not.
    int contentHeight() const { return total_; }
    // The width of the widest row built so far.
    int contentWidth() const;

    // On: the list asks for at least the width of its widest row (with its
    // scroll bar), so that a page shows its rows and their buttons whole;
    // a list on a page that scrolls; `least` is the narrowest it asks for.
    // Off (the default): as narrow as its
    // holder makes it, the rows scrolling sideways.
    void setWidthToRows(bool on, int least = 0);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        Make make;
        int y = 0;
        int height = 0;
        QPointer<QWidget> widget;
    };
    QWidget *build(Row &row);
    void buildVisible();

    QWidget *content_;
    QVector<Row> rows_;
    QHash<QString, int> heights_; // by shape
    int total_ = 0;
    int width_ = 0;
    bool widthToRows_ = false;
    int least_ = 0; // with widthToRows_: never narrower than this
    int rowsWidth() const; // what the rows need, with the frame and the scroll bar
};
