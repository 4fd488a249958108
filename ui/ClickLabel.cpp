#include "ui/ClickLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

ClickLabel::ClickLabel(QWidget *parent) : ClickLabel(QString(), parent) {}

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    // Painted here rather than by a style sheet: a style sheet on each of
    // the thousands of labels of a page made every one of them slow to make.
    setAttribute(Qt::WA_Hover);
    setMinimumSize(0, 0);
}

void ClickLabel::mousePressEvent(QMouseEvent *event) {
    // Not passed on: the label's own press handling (text selection, links)
    // would compete with the command behind it.
    event->accept();
    emit clicked();
}

void ClickLabel::paintHover(QPainter &painter) {
    if (underMouse()) painter.fillRect(rect(), Qt::white);
}

void ClickLabel::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(this);
        paintHover(painter);
    }
    QLabel::paintEvent(event);
}

RunLabel::RunLabel(QVector<Run> runs, const QFont &font, QWidget *parent) : ClickLabel(parent), runs_(std::move(runs)) {
    QString all;
    for (const Run &r : runs_) all += r.text;
    setTextFormat(Qt::PlainText);
    setText(all);
    setFont(font);
    measure();
}

QFont RunLabel::smallFont() const {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 2 / 3);
    return f;
}

void RunLabel::measure() {
    const QFontMetricsF big(font()), small(smallFont());
    qreal width = 0;
    for (const Run &r : runs_) width += (r.small ? small : big).horizontalAdvance(r.text);
    size_ = QSize(int(std::ceil(width)), int(std::ceil(big.height())));
}

QSize RunLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return size_ + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize RunLabel::minimumSizeHint() const { return sizeHint(); }

void RunLabel::changeEvent(QEvent *event) {
    ClickLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure();
        updateGeometry();
    }
}

void RunLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintHover(painter);
    const QRect box = contentsRect();
    const QFont big = font(), small = smallFont();
    const QFontMetricsF bigMetrics(big), smallMetrics(small);
    // One baseline, the text centred in the height as a label's is.
    const qreal baseline = box.top() + (box.height() - bigMetrics.height()) / 2 + bigMetrics.ascent();
    const QColor own = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    qreal x = box.left();
    for (const Run &r : runs_) {
        painter.setFont(r.small ? small : big);
        painter.setPen(r.color.isValid() ? r.color : own);
        painter.drawText(QPointF(x, baseline), r.text);
        x += (r.small ? smallMetrics : bigMetrics).horizontalAdvance(r.text);
    }
}
