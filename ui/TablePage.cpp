/*
 * Makes the labels, links and page frame that the table pages share. page() works in one go: it
 * calls `body` at most once and before returning, so a caller may let the builder capture local
 * variables by reference. With an `empty` text the builder is not called at all.
 */
#include "ui/TablePage.h"

#include "ui/Basics.h"
#include "ui/ClickLabel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace table_page {

QLabel *plain(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

ClickLabel *link(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new ClickLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:#1a5fb4;text-decoration:underline;"));
    label->setCursor(Qt::PointingHandCursor);
    // Has to come after the font and the style are set, because sizeHint() measures the text as
    // the label stands at that moment.
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

QWidget *page(const QString &title, const QString &empty, const QString &about,
              const std::function<QWidget *()> &body) {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(plain(title, basics::st(14), page));
    if (!empty.isEmpty()) {
        v->addWidget(plain(empty, basics::st(12), page));
        v->addStretch(1);
        return page;
    }
    QLabel *line = plain(about, basics::st(10), page);
    // Wrapped rather than widening the window on a small screen.
    line->setWordWrap(true);
    v->addWidget(line);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("table"));
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the built widget. Being resizable, it stretches a body
    // smaller than the view to fill it, and scrolls one that does not fit.
    scroll->setWidget(body());
    scroll->setMinimumHeight(basics::height(500, false));
    v->addWidget(scroll, 1);
    return page;
}

} // namespace table_page
