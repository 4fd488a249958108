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
        make_ = nullptr;
        layout()->addWidget(content_);
    }
    return content_;
}

void LazyWidget::showEvent(QShowEvent *event) {
    content();
    QWidget::showEvent(event);
}
