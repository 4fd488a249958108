#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class Prompter;
class QWidget;

// An edit a page opens in place: the number and gloss, a morpheme's name, a
// memo. While its edit mode is open, the user's typing there is a draft: the
// page is not left with it unsaved without asking, Ctrl+Z and Ctrl+Y take
// back its typing, and the cursor returns to it.
//
// Made as a child of the page's widgets, so that it goes with the page.
class Draft : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The edit mode is open.
        std::function<bool()> open;
        // What the fields hold differs from the stored text.
        std::function<bool()> changed;
        // Stores the text (a command of its own, saved).
        std::function<void()> save;
        // Back to the stored text, edit mode closed.
        std::function<void()> discard;
    };

    // `what` names the text in the question: "备注", "汉语".
    Draft(const QString &what, QWidget *field, Hooks hooks, QObject *parent);

    const QString what;
    // Where the user types: the focus goes there while the edit is open.
    QPointer<QWidget> field;
    Hooks hooks;

    bool isOpen() const { return hooks.open(); }
    bool isChanged() const { return hooks.open() && hooks.changed(); }

    // Marks a text field as one of an edit's fields: while it is enabled (its
    // edit open) and has typing of its own, Ctrl+Z and Ctrl+Y are its own.
    static void markField(QWidget *field);
    static bool isField(const QWidget *w);

    // Asks about every changed draft under `area`: "备注尚未保存。是否保存？"
    // with "保存", "不保存" and "取消". False when the user chose "取消" (or
    // closed the box): the page is not to be left.
    static bool settle(QWidget *area, Prompter *prompter);
    // The field of the first open draft under `area`, if any.
    static QWidget *openField(QWidget *area);
};
