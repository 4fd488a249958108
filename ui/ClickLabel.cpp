#include "ui/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget *parent) : ClickLabel(QString(), parent) {}

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setStyleSheet(QStringLiteral("QLabel:hover{background-color:white}"));
    setMinimumSize(0, 0);
}

void ClickLabel::mousePressEvent(QMouseEvent *event) {
    // Not passed on: the label's own press handling (text selection, links)
    // would compete with the command behind it.
    event->accept();
    emit clicked();
}
