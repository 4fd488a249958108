#pragma once

#include "model/Word.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class Wordlist;

// The on-screen IPA keyboard: a modal dialog whose keys type into one edit
// line. Constructing builds it; `ask` builds and runs it. Once it has
// closed, the answer is in `new_`.
//
// With `check` on (transcription mode) the text must parse into variants and
// the answer is the variant list; with `check` off (free-text mode) the
// answer is the text.
class Keyboard : public QDialog {
    Q_OBJECT
public:
    struct Result {
        RawVariants variants; // with checking: the parsed variants
        QString text;         // the text handed back (with checking: the text parsed)
    };

    // `standardize` defaults to `check`.
    explicit Keyboard(Wordlist *wordlist, const QString &old = QString(), bool check = true,
                      QWidget *parent = nullptr, std::optional<bool> standardize = std::nullopt);

    // Opens the keyboard and waits for the user: none when they left
    // without saving.
    static std::optional<Result> ask(Wordlist *wordlist, const QString &old, bool check,
                                     QWidget *parent = nullptr,
                                     std::optional<bool> standardize = std::nullopt);

    // Opens with the cursor at the end of the line, nothing selected.
    void setVisible(bool visible) override;

    // No value when the user left without saving.
    std::optional<Result> new_;

    Wordlist *wordlist;
    const QString old;
    const bool check;
    const bool standardize;
    // The recorded tones (the inventory of the last save), read once.
    const QStringList tones;
    // Superscript mode: the next key types its superscript form.
    bool shift = false;

    // The edit line and the command buttons, for the callers' tests.
    QLineEdit *edit = nullptr;
    QPushButton *backspace = nullptr;
    QPushButton *up = nullptr; // "转为上标" / "上标模式"
    QPushButton *ok = nullptr;

    // What a key shows: combining marks stand on a dotted circle so that
    // they can be seen on their own; everything else shows itself.
    static QString label(const QString &text);

protected:
    // Every way out (close button, Escape, success) passes here: a changed
    // text is not dropped without asking.
    void done(int result) override;

private:
    struct Key {
        QPushButton *button;
        QString text;
        QString up; // empty: no superscript form
    };

    QPushButton *add_key(QGridLayout *grid, int row, int column, const QString &text,
                         const QString &up = QString(), int w = 27, int h = 27, int fontSize = 12);
    void press(int k);
    void delete_back();
    void toggle_shift();
    void confirm();
    bool may_close();
    // Parses with checking; none after a refusal, which has been shown.
    std::optional<RawVariants> parse(const QString &text, bool diagnostics);

    QVector<Key> keys;
    // The keys without a superscript form, disabled in superscript mode.
    QVector<QPushButton *> no_up;

    // The selection the user had made before pressing a key (a key press
    // takes the focus from the edit line, which clears its selection) and
    // the current one; start -1 for none.
    struct Selection {
        int start = -1;
        int length = 0;
    };
    Selection previous, current;
    void selection_changed();
    // Selects the remembered selection again; false when there is none.
    bool restore_selection();
};
