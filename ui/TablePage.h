#pragma once

#include <QString>

#include <functional>

class ClickLabel;
class QFont;
class QLabel;
class QWidget;

// What the pages of tables about the whole word list (the tone-sandhi table,
// the sound system) are made of.
namespace table_page {

// A label showing a text as it is, never as markup.
QLabel *plain(const QString &text, const QFont &font, QWidget *parent = nullptr);

// A text that works as a link: blue, underlined, the pointing hand over it,
// never narrower than its text.
ClickLabel *link(const QString &text, const QFont &font, QWidget *parent = nullptr);

// The page: its title, then `empty` when it is not empty (nothing to show),
// else the line `about` and what `body` builds, scrolling inside the window.
QWidget *page(const QString &title, const QString &empty, const QString &about,
              const std::function<QWidget *()> &body);

} // namespace table_page
