#pragma once

#include "exchange/Columns.h"
#include "model/Language.h"
#include "ui/Keyboard.h"

#include <QString>
#include <memory>
#include <optional>

class Prompter;
class QWidget;
class Tongyinzibiao;
class Wordlist;

// The editors that are more than one question: the IPA keyboard, the column
// dialog of the spreadsheet commands, the syllabary options and the
// language's metadata. Pages and the
// main window open them only through this seam; the application implements it
// with the real dialogs, tests with scripted answers.
class Editors {
public:
    virtual ~Editors() = default;

    // The IPA keyboard on `old`. With `check` (transcription mode) the text
    // must parse into variants; without, the answer is the text, normalised
    // when `standardize` (default: as `check`). None when the user left
    // without saving.
    virtual std::optional<Keyboard::Result> keyboard(Wordlist *wordlist, const QString &old, bool check,
                                                     std::optional<bool> standardize = std::nullopt) = 0;

    // The column dialog: whether to offer the row-number option, and whether
    // it serves the import. None when the user closed it.
    virtual std::optional<Columns> columns(bool offer, bool load) = 0;

    // A syllabary of the word list with the options the user confirmed
    // (`saving`: for the export, which also offers "显示IPA"); null when the
    // user cancelled.
    virtual std::unique_ptr<Tongyinzibiao> tyzb_options(Wordlist *wordlist, bool saving) = 0;

    // "语言信息…" on `current`: the metadata the user confirmed, checked; none
    // when the user cancelled.
    virtual std::optional<Language> language(const Language &current) = 0;
};

// The real dialogs, children of `parent` (the main window), telling their
// typing errors through `prompter`.
class QtEditors : public Editors {
public:
    QtEditors(QWidget *parent, Prompter *prompter) : parent_(parent), prompter_(prompter) {}
    void setPrompter(Prompter *prompter) { prompter_ = prompter; }

    std::optional<Keyboard::Result> keyboard(Wordlist *wordlist, const QString &old, bool check,
                                             std::optional<bool> standardize = std::nullopt) override;
    std::optional<Columns> columns(bool offer, bool load) override;
    std::unique_ptr<Tongyinzibiao> tyzb_options(Wordlist *wordlist, bool saving) override;
    std::optional<Language> language(const Language &current) override;

private:
    QWidget *parent_;
    Prompter *prompter_;
};
