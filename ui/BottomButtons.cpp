/*
 * Builds the bar once, in the constructor, and lets the memo swing between a greyed view state and
 * an open edit state, told apart by editing_. The memo text is read and written through memo(), a
 * pointer into the word or morpheme itself. A Draft child shares the same save and view steps, so
 * that an unsaved memo can be settled before the page is left. Navigation and the search pane go
 * through Master; the neighbours are looked up while the bar is built and not again.
 */
#include "ui/BottomButtons.h"

#include "model/Morpheme.h"
#include "model/Neighbours.h"
#include "model/Wordlist.h"
#include "ui/Basics.h"
#include "ui/Draft.h"
#include "ui/Editors.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString greyLook = QStringLiteral("background-color:rgb(240,240,240);color:black;border:0px;");
const QString invisibleLook =
    QStringLiteral("background-color:rgb(240,240,240);color:rgb(240,240,240);border:0px;");
const QString blueLook = QStringLiteral("QPushButton{background-color: rgb(193, 210, 240);"
                                        "border-radius: 2px; border: 1px groove gray;"
                                        "border-style: outset}");

// A navigation button whose plain-arrow shortcut leaves the arrows to a text
// field that has the keyboard focus.
class NavigationButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Left has no modifier bits, so with a text field focused the event ends here without a click;
    // Ctrl+Left carries the Ctrl bit and navigates even while the user types.
    bool event(QEvent *e) override {
        if (e->type() == QEvent::Shortcut && !(shortcut()[0] & Qt::KeyboardModifierMask)) {
            QWidget *focus = QApplication::focusWidget();
            if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) ||
                qobject_cast<QTextEdit *>(focus))
                return true;
        }
        return QPushButton::event(e);
    }
};

} // namespace

// Without an item the widget gets no layout and its button pointers stay null. The column layout
// must be in place before add_memo_editor, which adds a row of its own to it.
BottomButtons::BottomButtons(Master &m, const Item &it, Num *reference, Memo memo, QWidget *parent)
    : QWidget(parent), wordlist(m.wordlist), item(it), change_memo(memo), master(m) {
    if (item.isNone()) return;
    auto *v = new QVBoxLayout(this);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setSpacing(10);
    h->setAlignment(Qt::AlignCenter);
    v->addWidget(row, 0, Qt::AlignCenter);
    if (change_memo != Memo::None) add_memo_editor(row);
    if (reference) add_navigation(row, reference);
    add_search_button(row);
}

QPushButton *BottomButtons::button(QPushButton *b) {
    b->setFixedSize(buttonSize);
    b->setFont(basics::st(10));
    return b;
}

// Null for an item that is neither word nor morpheme. Only add_memo_editor tests for that; the
// other users can dereference it because they are connected after the test has passed.
QString *BottomButtons::memo() const {
    if (item.kind == Item::Kind::Word) return &item.word->memo;
    if (item.kind == Item::Kind::Morpheme) return &item.morpheme->memo;
    return nullptr;
}

void BottomButtons::add_memo_editor(QWidget *row) {
    memoButton = button(new QPushButton(QStringLiteral("添加备注")));
    row->layout()->addWidget(memoButton);

    auto *memoRow = new QHBoxLayout;
    memoBox = new QPlainTextEdit;
    // As wide as the design asks where the window has the room, narrower
    // where it has not.
    memoBox->setFixedHeight(40);
    memoBox->setMinimumWidth(200);
    // On a desktop 1920 wide the limit is 675 × 1920 / 1080 = 1200 pixels.
    memoBox->setMaximumWidth(basics::width(675.0));
    memoBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    memoBox->setFont(basics::tnr(10));
    memoRow->addStretch(0);
    memoRow->addWidget(memoBox, 1);
    static_cast<QVBoxLayout *>(layout())->addLayout(memoRow);

    // Without a text to edit, ipaButton stays null and no Draft is made, so view_memo and
    // edit_memo must not run for such a bar.
    QString *text = change_memo == Memo::Editable ? memo() : nullptr;
    if (!text) {
        // A number without entry has no memo yet.
        memoBox->setEnabled(false);
        memoBox->setStyleSheet(greyLook);
        memoButton->setEnabled(false);
        return;
    }
    memoBox->setPlainText(*text);
    ipaButton = new QPushButton(QStringLiteral("添加\nIPA"));
    ipaButton->setFixedSize(40, 40);
    ipaButton->setFont(basics::st(10));
    memoRow->addWidget(ipaButton);
    memoRow->addStretch(0);
    connect(ipaButton, &QPushButton::clicked, this, &BottomButtons::insert_ipa);
    connect(memoButton, &QPushButton::clicked, this, [this] { editing_ ? save_memo() : edit_memo(); });
    view_memo();
    // view_memo has just written "修改备注", so the wording for an empty memo comes after it, and the
    // shortcut once more after the new text.
    memoButton->setText(text->isEmpty() ? QStringLiteral("添加备注") : QStringLiteral("修改备注"));
    memoButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    // A child of the bar, so that Draft::settle finds it under the page and it goes with the
    // widgets its hooks use.
    new Draft(QStringLiteral("备注"), memoBox,
              {[this] { return editing_; }, [this] { return memoBox->toPlainText() != *memo(); },
               [this] { save_memo(); },
               [this] {
                   memoBox->setPlainText(*memo());
                   view_memo();
                   memoButton->setText(memo()->isEmpty() ? QStringLiteral("添加备注") : QStringLiteral("修改备注"));
                   memoButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
               }},
              this);
}

void BottomButtons::view_memo() {
    editing_ = false;
    memoBox->setEnabled(false);
    memoBox->setStyleSheet(greyLook);
    // Setting a button's text resets its shortcut.
    memoButton->setText(QStringLiteral("修改备注"));
    memoButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    memoButton->setStyleSheet(QString());
    ipaButton->setEnabled(false);
    // Painted in its background colour rather than hidden, the button keeps its place and the memo
    // box its width.
    ipaButton->setStyleSheet(invisibleLook);
}

void BottomButtons::edit_memo() {
    editing_ = true;
    memoBox->setEnabled(true);
    memoBox->setStyleSheet(QStringLiteral("border:0px;"));
    memoButton->setText(QStringLiteral("保存修改"));
    memoButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    memoButton->setStyleSheet(blueLook);
    ipaButton->setEnabled(true);
    ipaButton->setStyleSheet(QString());
    memoBox->setFocus(Qt::OtherFocusReason);
    memoBox->moveCursor(QTextCursor::End);
}

void BottomButtons::save_memo() {
    // Too long a memo stays in the box, to be shortened.
    if (!wordlist->cell_fits(QStringLiteral("备注"), memoBox->toPlainText())) return;
    History::Command command(wordlist->history, QStringLiteral("修改备注"));
    // Leaving the edit mode first makes the draft count as unchanged before the save, which may
    // replace the page; no widget is touched after that.
    view_memo();
    *memo() = memoBox->toPlainText();
    wordlist->save();
}

// Opens the keyboard empty, with neither the variant check nor normalising, and puts the answer at
// the cursor, over the selection if there is one. Leaving the keyboard without saving changes
// nothing.
void BottomButtons::insert_ipa() {
    const auto typed = master.editors->keyboard(wordlist, QString(), false, false);
    if (typed) memoBox->insertPlainText(typed->text);
}

void BottomButtons::add_navigation(QWidget *row, const Num *reference) {
    const Neighbours n = Neighbours::of(*wordlist, reference);
    const struct {
        const char *text;
        Word *target;
        const char *shortcut;
    } buttons[] = {
        {"上一条目", n.previous, "Left"},          {"查看上个", n.previousRecorded, "Up"},
        {"记录上个", n.previousUnrecorded, "Ctrl+Left"}, {"记录下个", n.nextUnrecorded, "Ctrl+Right"},
        {"查看下个", n.nextRecorded, "Down"},      {"下一条目", n.next, "Right"},
    };
    for (const auto &b : buttons) {
        QPushButton *nav = button(new NavigationButton(QString::fromUtf8(b.text)));
        nav->setShortcut(QKeySequence(QString::fromLatin1(b.shortcut)));
        nav->setProperty("navigation", true);
        // A missing neighbour disables the button, so a click never passes on a null target.
        nav->setEnabled(b.target != nullptr);
        // Copied, since b refers to a row of a local array that is gone by the time of a click.
        Word *target = b.target;
        connect(nav, &QPushButton::clicked, this, [this, target] { master.set_left(Item(target)); });
        row->layout()->addWidget(nav);
        navigation << nav;
    }
}

void BottomButtons::add_search_button(QWidget *row) {
    searchButton =
        button(new QPushButton(master.show_right ? QStringLiteral("隐藏搜索") : QStringLiteral("显示搜索")));
    searchButton->setProperty("navigation", true);
    connect(searchButton, &QPushButton::clicked, this, [this] { master.hide_show_right(); });
    // However the pane is shown or hidden (this button, the menu, Ctrl+F),
    // the button says what it will do next.
    connect(&master, &Master::rightToggled, searchButton, [this](bool shown) {
        searchButton->setText(shown ? QStringLiteral("隐藏搜索") : QStringLiteral("显示搜索"));
    });
    row->layout()->addWidget(searchButton);
}
