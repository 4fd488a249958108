#include "ui/ResultList.h"

#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

ResultList::ResultList(QWidget *parent) : QScrollArea(parent), content_(new QWidget) {
    setWidgetResizable(false);
    setWidget(content_);
    content_->resize(0, 0);
}

void ResultList::addRow(Make make, const QString &shape, int gap) {
    Row row;
    row.make = std::move(make);
    row.y = total_ + (rows_.isEmpty() ? 0 : gap);
    auto known = heights_.constFind(shape);
    if (known != heights_.cend()) {
        row.height = *known;
        rows_.append(std::move(row));
    } else {
        rows_.append(std::move(row));
        QWidget *w = build(rows_.last());
        rows_.last().height = w->sizeHint().height();
        heights_.insert(shape, rows_.last().height);
        w->resize(w->width(), rows_.last().height);
    }
    total_ = rows_.last().y + rows_.last().height;
    content_->resize(width_, total_);
}

void ResultList::setEmpty(QWidget *label) {
    // Nothing to build lazily: a content that fills the view centres the label.
    setWidgetResizable(true);
    auto *layout = new QVBoxLayout(content_);
    layout->addWidget(label, 0, Qt::AlignVCenter);
}

int ResultList::builtCount() const {
    return int(std::count_if(rows_.cbegin(), rows_.cend(), [](const Row &r) { return r.widget; }));
}

QWidget *ResultList::build(Row &row) {
    if (row.widget) return row.widget;
    QWidget *w = row.make();
    row.make = nullptr; // what it captured is not needed any more
    w->setParent(content_);
    const QSize hint = w->sizeHint();
    w->setGeometry(0, row.y, hint.width(), row.height ? row.height : hint.height());
    w->show();
    row.widget = w;
    if (hint.width() > width_) {
        width_ = hint.width();
        content_->resize(width_, total_);
        if (widthToRows_) updateGeometry();
    }
    return w;
}

int ResultList::contentWidth() const {
    // "无结果" fills the content instead of rows.
    return rows_.isEmpty() ? content_->sizeHint().width() : width_;
}

void ResultList::setWidthToRows(bool on, int least) {
    widthToRows_ = on;
    least_ = least;
    updateGeometry();
}

int ResultList::rowsWidth() const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(least_, contentWidth() + 2 * frameWidth() + bar);
}

QSize ResultList::minimumSizeHint() const {
    QSize s = QScrollArea::minimumSizeHint();
    if (widthToRows_) s.setWidth(std::max(s.width(), rowsWidth()));
    return s;
}

QSize ResultList::sizeHint() const {
    QSize s = QScrollArea::sizeHint();
    if (widthToRows_) s.setWidth(std::max(s.width(), rowsWidth()));
    // A list of fixed height asks for no more: a tab widget holding it
    // would otherwise leave a band empty below it.
    return s.boundedTo(maximumSize());
}

QWidget *ResultList::row(int k) { return build(rows_[k]); }

void ResultList::buildAll() {
    for (Row &r : rows_) build(r);
}

void ResultList::buildVisible() {
    if (rows_.isEmpty()) return;
    // What is in view and a little beyond. Rows are built as the view
    // scrolls, before it paints, so a row never shows unbuilt; building much
    // more than the view kept the word page, with a list per syllable, from
    // showing within 100 ms.
    const int view = viewport()->height();
    const int top = verticalScrollBar()->value() - view / 4;
    const int bottom = verticalScrollBar()->value() + view + view / 4;
    auto first = std::lower_bound(rows_.begin(), rows_.end(), top,
                                  [](const Row &r, int y) { return r.y + r.height < y; });
    for (auto it = first; it != rows_.end() && it->y <= bottom; ++it) build(*it);
}

void ResultList::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    buildVisible();
}

void ResultList::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    if (isVisible()) buildVisible();
}

void ResultList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    if (dy) buildVisible();
}
