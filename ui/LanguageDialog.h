#pragma once

#include "model/Language.h"

#include <QDialog>
#include <QVector>
#include <optional>

class Prompter;
class QLineEdit;
class QPlainTextEdit;

// "语言信息…": the metadata of the language a word list records, a field per
// item of Language, the source in a box of several lines. The ID follows the
// name (Language::propose_id) until the user types one. "确定" checks the
// fields (Language::problem), tells what is wrong through the prompter and
// stays open; once it has closed, the answer is in `get` (no value when the
// user cancelled).
class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    LanguageDialog(QWidget *parent, Prompter *prompter, const Language &current);

    // Opens the dialog and waits for the answer.
    static std::optional<Language> ask(QWidget *parent, Prompter *prompter, const Language &current);

    // The field of a key of Language::fields(), for tests.
    QWidget *field(const char *key) const;

    std::optional<Language> get;

private:
    Language collect() const;
    void confirm();

    QVector<QLineEdit *> lines; // by field; null for the source
    QPlainTextEdit *source = nullptr;
    bool idTyped = false;
    Prompter *prompter;
};
