#pragma once

#include "ui/Item.h"

#include <QPushButton>

#include <QFrame>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class Wordlist;
class Master;

// Builders of the pages the frame shows, by kind of item. Pages that are not
// built yet are stood in for by a plain placeholder.
struct PageBuilders {
    enum class Memo { Editable, Disabled, None };

    std::function<QWidget *(Master &, Word *)> word;
    std::function<QWidget *(Master &, Num *)> num;
    std::function<QWidget *(Master &, Morpheme *)> morpheme;
    std::function<QWidget *(Master &, Syllable *)> syllable;
    std::function<QWidget *(Master &, Tongyinzibiao &)> tyzb;
    // The bottom bar: the item, the number to navigate around, the memo mode.
    std::function<QWidget *(Master &, const Item &, Num *, Memo)> bottom;
    // The search pane and how to make it search again.
    std::function<QWidget *(Master &)> search;
    std::function<void(QWidget *)> research;

    static PageBuilders defaults();
};

// The navigation frame: one page at a time on the left, the search pane on
// the right, a back/forward history, a cache of built pages, and the
// redirections of items that were deleted, merged or recorded.
class Master : public QFrame {
    Q_OBJECT
public:
    enum class Command { Rewind, Redo, Refresh };

    explicit Master(Wordlist *wordlist, PageBuilders builders = PageBuilders::defaults(),
                    QWidget *parent = nullptr);
    ~Master() override;

    void set_left(const Item &item, std::optional<int> page = std::nullopt);
    void set_left(Command command);
    void refresh() { set_left(Command::Refresh); }
    void refresh_left() { set_left(Command::Refresh); }
    void refresh_right();
    void hide_show_right();

    Wordlist *wordlist;
    QHBoxLayout *lyt;
    QWidget *right = nullptr;
    QWidget *leftWidget = nullptr;
    QVector<Item> items; // the history
    int index = -1;      // position of the current item in the history
    Item item;
    bool show_right = true;

    QPushButton *backButton() const { return back; }
    QPushButton *forwardButton() const { return forward; }

    // The key of an item in the page cache; empty for items never cached.
    QString cacheKey(const Item &item) const;

private:
    void show_item(Item item, std::optional<int> page, const QString &place);
    QWidget *build_area(const Item &item);
    void display(QWidget *area);
    void place_history_buttons(QWidget *area);
    bool isCached(QWidget *area) const;

    PageBuilders builders;
    QPointer<QPushButton> back, forward;
};
