#pragma once

#include "ui/Item.h"

#include <QPushButton>

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

class QHBoxLayout;
class QSplitter;
class QVBoxLayout;
class QPushButton;
class Editors;
class Prompter;
class SoundDevices;
class Wordlist;
class Master;

// Builders of the pages the frame shows, by kind of item, handed in by the
// application (page_builders() in app/Pages.h).
struct PageBuilders {
    enum class Memo { Editable, Disabled, None };

    std::function<QWidget *(Master &, Word *)> word;
    std::function<QWidget *(Master &, Num *)> num;
    std::function<QWidget *(Master &, Morpheme *)> morpheme;
    std::function<QWidget *(Master &, Syllable *)> syllable;
    std::function<QWidget *(Master &, Tongyinzibiao &)> tyzb;
    std::function<QWidget *(Master &)> sandhi;
    std::function<QWidget *(Master &)> sound_system;
    std::function<QWidget *(Master &)> tones;
    // The bottom bar: the item, the number to navigate around, the memo mode.
    std::function<QWidget *(Master &, const Item &, Num *, Memo)> bottom;
    // The search pane and how to make it search again.
    std::function<QWidget *(Master &)> search;
    std::function<void(QWidget *)> research;
};

// The navigation frame: one page at a time on the left, the search pane on
// the right, a back/forward history, a cache of built pages, and the
// redirections of items that were deleted, merged or recorded.
class Master : public QFrame {
    Q_OBJECT
public:
    enum class Command { Rewind, Redo, Refresh };

    Master(Wordlist *wordlist, Editors *editors, PageBuilders builders, QWidget *parent = nullptr);
    ~Master() override;

    void set_left(const Item &item, std::optional<int> page = std::nullopt);
    void set_left(Command command);
    void refresh() { set_left(Command::Refresh); }
    void refresh_left() { set_left(Command::Refresh); }
    void refresh_right();
    void hide_show_right();

    // Asks about the edits of the page shown that are open with unsaved
    // typing (ui/Draft.h); false when the user chose to stay.
    bool may_leave();
    // Puts the cursor where the user types next on the page shown.
    void focus_page();

    // "撤销" and "重做": the word list goes back (forward) one command, is
    // saved, and the page the command was made from is shown, or the
    // nearest that still exists.
    void undo();
    void redo();

    Wordlist *wordlist;
    // The keyboard and the other editors pages open.
    Editors *editors;
    // The microphone and loudspeaker the word page records and plays with;
    // none: the rows say there is no device.
    SoundDevices *sound = nullptr;
    // Where pages ask their questions: the word list's.
    Prompter *prompter() const;
    QHBoxLayout *lyt;
    // The page area on the left and the search pane on the right, the
    // line between them movable. Each page area holds the page in a scroll
    // area (named "page") and the bottom bar below it, so that no page makes
    // the window larger.
    QSplitter *splitter = nullptr;
    QWidget *right = nullptr;
    QWidget *leftWidget = nullptr;
    QVector<Item> items; // the history
    int index = -1;      // position of the current item in the history
    Item item;
    bool show_right = true;
    // The project was opened while another program held it: pages are
    // built with every button disabled except those that only move around
    // (marked with the property "navigation").
    bool read_only = false;

signals:
    // The search pane was shown (true) or hidden.
    void rightToggled(bool shown);

public:

    QPushButton *backButton() const { return back; }
    QPushButton *forwardButton() const { return forward; }

    // The key of an item in the page cache; empty for items never cached.
    QString cacheKey(const Item &item) const;
    // The page area cached under a key, if any.
    QWidget *cached(const QString &key) const;

    // Where an item's redirections lead now, and the variant to open when
    // they name one. Only live targets are followed; a chain that ends
    // nowhere leads to the page of the last number met, or to no item.
    Item follow(Item item, std::optional<int> &page) const;

    // Where an item stands, in terms that outlive its objects (number texts,
    // places of syllables, morpheme names), and the item standing there now.
    static QStringList place_of(const Item &item);
    Item item_at(const QStringList &place, std::optional<int> &page);

private:
    // After the word list was read back from an older state: the history
    // and the current item go to the items that stand in their places now.
    void follow_restore();
    void show_item(Item item, std::optional<int> page, const QString &place);
    // Every save: the pages built from the old data go.
    void drop_pages();
    bool isDropped(QWidget *area) const;
    QWidget *build_area(const Item &item);
    void display(QWidget *area);
    void place_history_buttons(QWidget *area);
    bool isCached(QWidget *area) const;

    static constexpr int kPaneWidth = 250;
    QWidget *slot = nullptr; // holds the page area shown
    QVBoxLayout *slotLayout = nullptr;
    PageBuilders builders;
    QPointer<QPushButton> back, forward;
    // Page areas built since the last save, by cacheKey.
    QHash<QString, QPointer<QWidget>> pages;
    // Page areas of before the last save, scheduled for destruction: never
    // shown again. Not deleted at once, since the page whose button started
    // the change may still be running its handler.
    QVector<QPointer<QWidget>> dropped;
    quint64 generation = 0; // of the word list's objects that the history holds
    std::optional<QStringList> restoredPlace; // where to go once undo or redo has restored
};
