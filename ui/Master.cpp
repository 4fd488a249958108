/*
 * Runs the main frame: a page on the left, the search pane on the right, and a history of visited
 * items behind the back and forward buttons. Requests to show something go through set_left() to
 * show_item(), which follows redirections, takes the page from the cache or builds it, and swaps
 * it in. The `saved` callback of the word list drops the cached pages and shows the current item
 * anew. After an undo or redo the entries may be other objects, so items are written down as
 * places, lists of strings, and looked up again.
 */
#include "ui/Master.h"

#include "analysis/Tongyinzibiao.h"
#include "model/Prompter.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/Draft.h"
#include "ui/Failure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVariant>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

Master::Master(Wordlist *wl, Editors *e, PageBuilders b, QWidget *parent)
    : QFrame(parent), wordlist(wl), editors(e), builders(std::move(b)) {
    generation = wordlist->generation();
    wordlist->saved = [this] {
        // Comes first, so that what is shown below is built from the saved data and not taken from
        // the cache.
        drop_pages();
        if (wordlist->generation() != generation) {
            follow_restore();
            if (restoredPlace) {
                std::optional<int> page;
                const Item there = item_at(*restoredPlace, page);
                // Cleared before anything is shown, so that a later save does not jump to this
                // place again.
                restoredPlace.reset();
                // The item already on screen is shown again without a new history entry; another
                // one is visited through set_left(), which adds one.
                if (there == item) show_item(item, page, QStringLiteral("refresh"));
                else set_left(there, page);
                return;
            }
        }
        refresh();
    };
    // Lets the history ask where the user is at the moment.
    wordlist->history.place = [this] { return place_of(item); };
    lyt = new QHBoxLayout(this);
    lyt->setSpacing(0);
    lyt->setContentsMargins(0, 0, 0, 0);
    // The page on the left and the search pane on the right share the
    // width; the user moves the line between them. A page that needs more
    // room than the window has scrolls inside it (ui/Master.h).
    splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    slot = new QWidget;
    slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    leftWidget = new QWidget;
    slotLayout->addWidget(leftWidget);
    right = builders.search(*this);
    right->setMinimumWidth(150);
    splitter->addWidget(slot);
    splitter->addWidget(right);
    // Extra width goes to the page, while the search pane keeps its own.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({basics::width(800) - kPaneWidth, kPaneWidth});
    lyt->addWidget(splitter);
}

Master::~Master() {
    if (wordlist) {
        // Both callbacks capture `this` and must not outlive the frame.
        wordlist->saved = nullptr;
        wordlist->history.place = nullptr;
    }
}

// False means stay here: undo, redo and the moves in set_left() then do nothing. A refresh goes
// ahead without asking.
bool Master::may_leave() { return Draft::settle(leftWidget, prompter()); }

void Master::focus_page() {
    if (!leftWidget) return;
    // An edit left open (a cached page) first, then what the page names
    // (the gloss field of a new entry), else the page itself, so that the
    // arrow keys reach the bar's buttons.
    if (QWidget *field = Draft::openField(leftWidget)) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto *scroll = leftWidget->findChild<QScrollArea *>(QStringLiteral("page")))
        if (QWidget *page = scroll->widget(); page && page->focusProxy()) {
            page->setFocus(Qt::OtherFocusReason);
            return;
        }
    // ClickFocus leaves the area itself out of the Tab order.
    leftWidget->setFocusPolicy(Qt::ClickFocus);
    leftWidget->setFocus(Qt::OtherFocusReason);
}

void Master::undo() {
    // History is asked first, so that an open edit is not settled when there is nothing to undo.
    if (!wordlist->history.canUndo() || !may_leave()) return;
    // Taken before undo(), after which undoStep() would no longer mean this step. The `saved`
    // callback picks the place up.
    restoredPlace = wordlist->history.undoStep().place;
    wordlist->history.undo();
    wordlist->save();
}

void Master::redo() {
    if (!wordlist->history.canRedo() || !may_leave()) return;
    // As in undo(), the place is read while the step is still the next one to redo.
    restoredPlace = wordlist->history.redoStep().place;
    wordlist->history.redo();
    wordlist->save();
}

namespace {
QString text(int n) { return QString::number(n); }
// A missing field gives -1, which item_at() can tell from index 0; a field that is not a number
// gives 0.
int number(const QStringList &place, int k) { return k < place.size() ? place[k].toInt() : -1; }
} // namespace

// Describes an item by strings instead of pointers, so that item_at() can find its counterpart
// after the entries were replaced. The two must agree on the order of the fields: a word at its
// third variant gives "word", its number, "2".
QStringList Master::place_of(const Item &it) {
    switch (it.kind) {
    case Item::Kind::Word: return {QStringLiteral("word"), it.word->num->num, text(it.word->page)};
    case Item::Kind::Num: return {QStringLiteral("num"), it.num->num};
    case Item::Kind::Morpheme: {
        QStringList place{QStringLiteral("morpheme"), it.morpheme->name};
        if (!it.morpheme->syllables.isEmpty()) {
            // A name alone may fit several morphemes, so the position of the first member is
            // added; item_at() reads it back as fields 2 to 4.
            const SyllableRef &first = it.morpheme->syllables.first();
            place << first.num->num << text(first.i) << text(first.j);
        }
        return place;
    }
    case Item::Kind::Syllable: {
        const Syllable::Place &at = it.syllable->wordij;
        // A syllable outside any word has no place, and item_at() turns the empty list into the
        // empty item.
        if (!at.word) return {};
        return {QStringLiteral("syllable"), at.word->num->num, text(at.i), text(at.j)};
    }
    case Item::Kind::Tyzb: return {QStringLiteral("tyzb")};
    case Item::Kind::Sandhi:
    case Item::Kind::SoundSystem:
    // tp() has to give the same words that item_at() compares with at its end.
    case Item::Kind::Tones: return {it.tp()};
    case Item::Kind::None: break;
    }
    return {};
}

// The reverse of place_of(). When the exact item is gone it settles for the nearest one left, and
// for the empty item last. `page` is set only for a word place that still leads to an entry.
Item Master::item_at(const QStringList &place, std::optional<int> &page) {
    const QString kind = place.value(0);
    // An entry's page, or the page that records one under that number.
    const auto entry = [this](const QString &num) -> Item {
        if (num.isEmpty()) return Item();
        if (Word *w = wordlist->get_word(num)) return Item(w);
        if (Num *n = wordlist->make_num(num)) return Item(n);
        return Item();
    };
    if (kind == QLatin1String("word") || kind == QLatin1String("num")) {
        Item it = entry(place.value(1));
        // The variant may have gone meanwhile: page 3 of an entry that now has two variants
        // becomes 1, and an entry without variants gives 0.
        if (it.kind == Item::Kind::Word && kind == QLatin1String("word") && number(place, 2) >= 0)
            page = std::min(number(place, 2), std::max(0, int(it.word->ipalist.size()) - 1));
        return it;
    }
    if (kind == QLatin1String("morpheme")) {
        const QString num = place.value(2);
        const int i = number(place, 3), j = number(place, 4);
        Morpheme *byName = nullptr;
        // Name and first member together decide at once. A match by name only is kept aside,
        // because the morpheme that now holds the old first member is preferred to it.
        for (Morpheme *m : qAsConst(wordlist->morphemes)) {
            if (m->name != place.value(1)) continue;
            if (!byName) byName = m;
            // value(0) yields a default SyllableRef for a morpheme without members, hence the test
            // of first.num.
            const SyllableRef &first = m->syllables.value(0);
            if (first.num && first.num->num == num && first.i == i && first.j == j) return Item(m);
        }
        // Renamed, or merged into another: the morpheme of its first member;
        // gone: that member's entry.
        if (Word *w = wordlist->get_word(num))
            if (Syllable *s = w->get_syl(i, j); s && s->morpheme) return Item(s->morpheme);
        if (byName) return Item(byName);
        return entry(num);
    }
    if (kind == QLatin1String("syllable")) {
        Item it = entry(place.value(1));
        if (it.kind == Item::Kind::Word)
            if (Syllable *s = it.word->get_syl(number(place, 2), number(place, 3))) return Item(s);
        // Without that syllable, the entry or the number page stands in for it.
        return it;
    }
    // The place does not say which syllabary it was, so only the one on screen can be found again.
    if (kind == QLatin1String("tyzb") && item.kind == Item::Kind::Tyzb) return item;
    if (kind == QLatin1String("sandhi")) return Item::sandhi();
    if (kind == QLatin1String("soundsystem")) return Item::sound_system();
    if (kind == QLatin1String("tones")) return Item::tones();
    return Item();
}

void Master::follow_restore() {
    // Updated here, so that the next ordinary save is not taken for another restore.
    generation = wordlist->generation();
    // Places are taken before any item is looked up: looking up may make
    // number objects, but never changes what the old items describe.
    QVector<QStringList> places;
    for (const Item &it : qAsConst(items)) places << place_of(it);
    const QStringList current = place_of(item);
    for (int k = 0; k < items.size(); ++k) {
        if (items[k].kind == Item::Kind::Tyzb) continue; // a syllabary holds no entries
        // The variant found is not used: the visited list holds items only.
        std::optional<int> page;
        items[k] = item_at(places[k], page);
    }
    if (item.kind != Item::Kind::Tyzb) {
        std::optional<int> page;
        item = item_at(current, page);
    }
}

Prompter *Master::prompter() const { return wordlist->prompter; }

// Names the cached page of an item. An empty key, as for a syllable, means that the page is built
// anew each time.
QString Master::cacheKey(const Item &it) const {
    const auto address = [](const void *p) { return QString::number(quintptr(p), 16); };
    switch (it.kind) {
    case Item::Kind::Word: return QStringLiteral("w:") + address(it.word->num);
    case Item::Kind::Num: return QStringLiteral("n:") + address(it.num);
    case Item::Kind::Morpheme:
        return QStringLiteral("m:%1").arg(wordlist->morphemes.indexOf(it.morpheme));
    case Item::Kind::Tyzb:
        return QStringLiteral("t:%1:%2:").arg(int(it.tyzb->dense)).arg(int(it.tyzb->ym)) +
               it.tyzb->show_part().join(QChar(0x1F));
    case Item::Kind::Sandhi: return QStringLiteral("s:");
    case Item::Kind::SoundSystem: return QStringLiteral("y:");
    case Item::Kind::Tones: return QStringLiteral("d:");
    case Item::Kind::Syllable:
    case Item::Kind::None: break;
    }
    return QString();
}

void Master::set_left(Command command) {
    switch (command) {
    case Command::Rewind:
        // Covers both the first item and an empty list, where index is -1.
        if (index <= 0 || !may_leave()) return;
        --index;
        show_item(items[index], std::nullopt, QStringLiteral("rewind"));
        break;
    case Command::Redo:
        if (index + 1 >= items.size() || !may_leave()) return;
        // Moves before show_item(), which writes the item that redirections lead to into
        // items[index].
        ++index;
        show_item(items[index], std::nullopt, QStringLiteral("redo"));
        break;
    case Command::Refresh:
        // Neither the index nor the list of visited items grows here.
        show_item(item, std::nullopt, QStringLiteral("refresh"));
        break;
    }
}

void Master::set_left(const Item &it, std::optional<int> page) {
    if (!may_leave()) return;
    // A new visit cuts off what lay ahead. With A, B, C visited and B shown (index 1), visiting D
    // makes index 2, shortens the list to A, B and appends D.
    ++index;
    items.resize(index);
    items.push_back(it);
    show_item(it, page, it.tp());
}

// Walks the redirections from `it` to the item that should be shown. `page` goes in as the variant
// asked for and may come out changed, since a redirection can name a variant of its own.
Item Master::follow(Item it, std::optional<int> &page) const {
    if (it.isNone() || it.kind == Item::Kind::Syllable || it.kind == Item::Kind::Tyzb || it.isWholeList())
        return it;
    const auto numberOf = [](const Item &i) -> Num * {
        return i.kind == Item::Kind::Num ? i.num : i.kind == Item::Kind::Word ? i.word->num : nullptr;
    };
    // The last number met on the way is the fallback when the chain ends at something that no
    // longer exists.
    Num *lastNumber = numberOf(it);
    bool nowhere = false;
    for (int steps = 0;; ++steps) {
        // Stops chains that run in a circle; show_item() catches the exception and reports it.
        if (steps > 100000) throw std::runtime_error("redirection loop");
        const Point p = it.kind == Item::Kind::Word  ? it.word->point
                        : it.kind == Item::Kind::Num ? it.num->point
                                                     : it.morpheme->point;
        if (p.kind == Point::Kind::None && it.kind == Item::Kind::Num) {
            // A number whose recording produced no entry.
            return Item();
        }
        if (!p.target()) {
            nowhere = true;
            break;
        }
        // The last redirection that names a variant wins.
        if (p.isPair()) page = p.page;
        Item next;
        switch (p.kind) {
        case Point::Kind::Word: next = Item(p.word); break;
        case Point::Kind::Num: next = Item(p.num); break;
        case Point::Kind::Morpheme: next = Item(p.morpheme); break;
        case Point::Kind::None: break;
        }
        // An item that points to itself is the end of the chain.
        if (next == it) break;
        it = next;
        if (Num *n = numberOf(it)) lastNumber = n;
    }
    if (nowhere) {
        // A target that no longer exists: the page of the number's text.
        if (!lastNumber) return Item();
        // The variant belonged to a chain that led nowhere, so it must not be applied to this
        // number.
        page.reset();
        it = Item(lastNumber);
    }
    if (it.kind == Item::Kind::Num) {
        // A number shown after an entry was filed under it, or under its
        // text, stands for that entry: its page would record over it.
        if (Word *w = wordlist->words.value(it.num)) it = Item(w);
        else if (Word *byText = wordlist->get_word(it.num->num)) it = Item(byText);
    }
    if (it.kind == Item::Kind::Word && page) {
        // A redirection may name a variant that has gone since.
        const int variants = it.word->ipalist.size();
        // With three variants page 4 becomes 2; with none, min gives -1 and max brings it back to
        // 0.
        page = std::max(0, std::min(*page, variants - 1));
    }
    return it;
}

void Master::show_item(Item it, std::optional<int> page, const QString &place) {
    try {
        if (!it.isNone() && it.kind != Item::Kind::Syllable && it.kind != Item::Kind::Tyzb && !it.isWholeList()) {
            it = follow(it, page);
            // The history remembers where redirections lead; one that led
            // nowhere leaves its entry as it was.
            if (!it.isNone() && index >= 0 && index < items.size()) items[index] = it;
        }

        // Page and bottom bar.
        const bool fresh = it.kind == Item::Kind::Word && page.has_value();
        // A variant was asked for, and a cached page may show another one, so the cache is passed
        // over below and the page is built for this variant.
        if (fresh) it.word->page = *page;
        const QString key = cacheKey(it);
        QWidget *area = key.isEmpty() || fresh ? nullptr : cached(key);
        if (!area) {
            area = build_area(it);
            if (!key.isEmpty()) {
                // The page being replaced may still be on screen. It is then left to display(),
                // which deletes it once it is hidden and no longer in the cache.
                if (QWidget *old = pages.value(key); old && old != area && old != leftWidget)
                    old->deleteLater();
                // Must come before display(), which looks in `pages` to decide which widgets live
                // on.
                pages.insert(key, area);
            }
        }
        display(area);
        // Set only after the page is up, so that after a failed build `item` still names the page
        // on screen.
        item = it;
        place_history_buttons(area);
        refresh_right();
        focus_page();
    } catch (...) {
        // When the build failed, this is the item shown before, and `place` tells what was being
        // attempted.
        const QString where = place + item.describe();
        wordlist->add_log(describe_failure(std::current_exception()), where, false);
        // A page of before the last save is never kept on screen.
        if (leftWidget && isDropped(leftWidget)) {
            QWidget *empty = build_area(Item());
            display(empty);
            item = Item();
            place_history_buttons(empty);
        }
        if (wordlist->prompter)
            wordlist->prompter->tell(Prompter::Icon::Critical, Prompter::Parent::Frame,
                                     QStringLiteral("警告"), send_log_msg());
    }
}

// The pointer is null when the key is unknown or the widget has been destroyed, and show_item()
// builds the page in both cases.
QWidget *Master::cached(const QString &key) const { return pages.value(key); }

void Master::drop_pages() {
    for (const QPointer<QWidget> &area : qAsConst(pages))
        if (area) {
            // deleteLater() waits for the event loop, and the page on screen may be among these.
            // Until they are gone isDropped() must recognise them, so that display() leaves them
            // alone and a failure does not keep one in view.
            dropped.push_back(area);
            area->deleteLater();
        }
    pages.clear();
    // Forgets the pages that have been destroyed since, so the list does not keep growing.
    dropped.removeAll(nullptr);
}

bool Master::isDropped(QWidget *area) const {
    return std::any_of(dropped.begin(), dropped.end(), [area](const QPointer<QWidget> &p) { return p == area; });
}

QWidget *Master::build_area(const Item &it) {
    QWidget *page = nullptr;
    QWidget *bar = nullptr;
    using Memo = PageBuilders::Memo;
    switch (it.kind) {
    case Item::Kind::None:
        page = new QLabel;
        bar = builders.bottom(*this, it, nullptr, Memo::None);
        break;
    case Item::Kind::Word:
        page = builders.word(*this, it.word);
        bar = builders.bottom(*this, it, it.word->num, Memo::Editable);
        break;
    case Item::Kind::Num:
        // A number that has an entry must be shown as that entry, which follow() sees to. The
        // exception ends in show_item().
        if (wordlist->words.contains(it.num))
            throw std::logic_error("a number with an entry shown as a new number");
        page = builders.num(*this, it.num);
        bar = builders.bottom(*this, it, it.num, Memo::Disabled);
        break;
    case Item::Kind::Morpheme:
        page = builders.morpheme(*this, it.morpheme);
        bar = builders.bottom(*this, it, nullptr, Memo::Editable);
        break;
    case Item::Kind::Syllable:
        page = builders.syllable(*this, it.syllable);
        bar = builders.bottom(*this, it, nullptr, Memo::None);
        break;
    case Item::Kind::Tyzb:
    case Item::Kind::Sandhi:
    case Item::Kind::SoundSystem:
    case Item::Kind::Tones: {
        // Room on the left for the history buttons.
        QWidget *table = it.kind == Item::Kind::Tyzb        ? builders.tyzb(*this, *it.tyzb)
                         : it.kind == Item::Kind::Sandhi    ? builders.sandhi(*this)
                         : it.kind == Item::Kind::Tones     ? builders.tones(*this)
                                                            : builders.sound_system(*this);
        // These pages get no bottom bar: `bar` stays null, which is why it is tested below.
        page = new QWidget;
        auto *h = new QHBoxLayout(page);
        h->setContentsMargins(100, 0, 0, 0);
        h->addWidget(table);
        break;
    }
    }
    // The page scrolls when it needs more room than the window gives it;
    // the bar stays below it, always in view.
    auto *area = new QWidget;
    auto *v = new QVBoxLayout(area);
    v->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // focus_page() finds the scroll area by this name.
    scroll->setObjectName(QStringLiteral("page"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page fills the area when there is room and scrolls only when it cannot shrink further.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    v->addWidget(scroll, 1);
    if (bar) {
        bar->setMaximumHeight(115);
        v->addWidget(bar, 0, Qt::AlignHCenter);
    }
    // Disables the buttons that exist by now, except those marked "navigation". The back and
    // forward buttons join the area later and are not touched.
    if (read_only)
        for (QPushButton *b : area->findChildren<QPushButton *>())
            if (!b->property("navigation").toBool()) b->setEnabled(false);
    return area;
}

bool Master::isCached(QWidget *area) const {
    return std::any_of(pages.begin(), pages.end(), [area](const QPointer<QWidget> &p) { return p == area; });
}

void Master::display(QWidget *area) {
    if (area != leftWidget) {
        QWidget *old = leftWidget;
        // Only takes the widget out of the layout; it remains a child of `slot` and visible until
        // hidden below.
        slotLayout->removeWidget(old);
        slotLayout->addWidget(area);
        old->hide();
        // A cached page stays hidden for its next use and a dropped one is already due for
        // deletion, so only the others are deleted here.
        if (!isCached(old) && !isDropped(old)) old->deleteLater();
        leftWidget = area;
    }
    area->show();
}

void Master::place_history_buttons(QWidget *area) {
    if (!back) {
        back = new QPushButton(QStringLiteral("◀ 返回"));
        connect(back, &QPushButton::clicked, this, [this] { set_left(Command::Rewind); });
    }
    if (!forward) {
        forward = new QPushButton(QStringLiteral("▶ 前进"));
        connect(forward, &QPushButton::clicked, this, [this] { set_left(Command::Redo); });
    }
    for (auto [button, y] : {std::pair<QPushButton *, int>{back, 0}, {forward, 30}}) {
        // One pair of buttons moves from page to page. This has to happen before control returns
        // to the event loop, where the old page may be deleted together with its children.
        button->setParent(area);
        button->setFont(basics::st(12));
        button->setGeometry(0, y, 60, 30);
        button->raise();
        // setParent() hides a widget, so it has to be shown again.
        button->show();
    }
    back->setEnabled(index >= 1);
    // The list may be shorter than the index suggests only in being empty: with index -1 and no
    // items, 0 < 0 leaves the button disabled.
    forward->setEnabled(index + 1 < items.size());
}

void Master::refresh_right() { builders.research(right); }

void Master::hide_show_right() {
    show_right = !show_right;
    right->setVisible(show_right);
    // Sent after the change, so listeners receive the new state.
    emit rightToggled(show_right);
}
