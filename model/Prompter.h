#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// Everything the model has to ask or tell the user goes through this seam.
// The application implements it with real Qt dialogs; tests and batch tools
// answer from a script.
class Prompter {
public:
    enum class Icon { Information, Warning, Critical, Question };

    // Whose child the box is. The UI maps these to its windows; "None" is a
    // top-level box without parent; "Dialog" is the modal dialog that asks
    // (such as the IPA keyboard asking before it closes).
    enum class Parent { None, Frame, MainWindow, Dialog };

    enum class Role { Yes, No, Accept, Reject };

    struct Button {
        QString text;
        Role role = Role::Yes;
    };

    struct Question {
        Icon icon = Icon::Question;
        Parent parent = Parent::None;
        QString title;
        QString text;
        QVector<Button> buttons;
        // What the text is about, shown under it in smaller print (the box's
        // informative text); empty for none.
        QString detail;
    };

    virtual ~Prompter() = default;

    // A question box with custom buttons. Returns the index of the button
    // pressed, or -1 when the box was dismissed without one (only possible
    // when some button has the No or Reject role).
    virtual int ask(const Question &question) = 0;

    // An information, warning or critical box with an OK button.
    virtual void tell(Icon icon, Parent parent, const QString &title, const QString &text) = 0;
    // The same with the cause under the text. One that cannot show it apart
    // gives it after the text.
    virtual void tell(Icon icon, Parent parent, const QString &title, const QString &text,
                      const QString &detail) {
        tell(icon, parent, title, detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
    }

    // The one-line question: prompt, pre-filled text, and the text an empty
    // answer stands for. A typed text that fails `check` is refused with a
    // warning box saying `refusal`, and the question stays open.
    struct Line {
        QString prompt;
        QString text;
        QString emptyText;
        std::function<bool(const QString &)> check;
        QString refusal = QStringLiteral("错误，请重新输入！");
        // Asks for an entry number: a short field in the caption's font.
        bool number = false;
    };

    // No value when the user closed the dialog.
    virtual std::optional<QString> line(const Line &question) = 0;
    std::optional<QString> line(const QString &prompt, const QString &text, const QString &emptyText) {
        return line(Line{prompt, text, emptyText, {}});
    }

    // File choices; an empty text when the user cancelled.
    virtual QString openFileName(Parent parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(Parent parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    // A folder to write into (made when missing); an empty text when the user
    // cancelled. One that cannot ask answers so.
    virtual QString directory(Parent parent, const QString &caption, const QString &dir) {
        Q_UNUSED(parent);
        Q_UNUSED(caption);
        Q_UNUSED(dir);
        return {};
    }

    // One of `items` chosen from a list (its index); no value when the user
    // cancelled. One that cannot ask answers so.
    virtual std::optional<int> choose(Parent parent, const QString &title, const QString &label,
                                      const QStringList &items) {
        Q_UNUSED(parent);
        Q_UNUSED(title);
        Q_UNUSED(label);
        Q_UNUSED(items);
        return std::nullopt;
    }

    // Convenience for the common "提示" boxes.
    void info(const QString &text, Parent parent = Parent::None) {
        tell(Icon::Information, parent, QStringLiteral("提示"), text);
    }
    void warn(const QString &text, Parent parent = Parent::None) {
        tell(Icon::Warning, parent, QStringLiteral("提示"), text);
    }
};

// Builds a question whose buttons all carry the yes role: such a box can be
// left only through one of them.
inline Prompter::Question buttonsOnlyQuestion(Prompter::Parent parent, const QString &title,
                                               const QString &text, const QStringList &buttons) {
    Prompter::Question q;
    q.parent = parent;
    q.title = title;
    q.text = text;
    for (const QString &b : buttons)
        q.buttons.push_back({b, Prompter::Role::Yes});
    return q;
}
