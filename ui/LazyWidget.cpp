/*
 * Two containers keep a function that makes their content and call it at the first show event or
 * content() call, whichever comes first.
 */
#include "ui/LazyWidget.h"

#include <QVBoxLayout>

LazyWidget::LazyWidget(std::function<QWidget *()> make, QWidget *parent)
    : QWidget(parent), make_(std::move(make)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QWidget *LazyWidget::content() {
    if (!content_) {
        content_ = make_();
        // Also releases whatever the function had captured.
        make_ = nullptr;
        layout()->addWidget(content_);
    }
    return content_;
}

void LazyWidget::showEvent(QShowEvent *event) {
    content();
    QWidget::showEvent(event);
}

LazyScrollArea::LazyScrollArea(std::function<QWidget *()> make, QWidget *parent)
    : QScrollArea(parent), make_(std::move(make)) {}

QWidget *LazyScrollArea::content() {
    // Here `make_` itself tells whether the widget is still to be built.
    if (make_) {
        QWidget *w = make_();
        make_ = nullptr;
        setWidget(w);
        // QScrollArea does not show a widget that is set while the area is already visible.
        if (isVisible()) w->show();
    }
    return widget();
}

void LazyScrollArea::showEvent(QShowEvent *event) {
    content();
    QScrollArea::showEvent(event);
}
