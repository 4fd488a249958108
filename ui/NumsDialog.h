#pragma once

#include "exchange/Columns.h"

#include <QDialog>
#include <QVector>
#include <optional>

class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;

// The column dialog of the spreadsheet import and export: the one-based
// columns of number, gloss, transcription and memo, and, when offered, the
// option to do without a number column. Constructing builds the dialog;
// `ask` builds and runs it. Once it has closed, the answer is in `get`
// (zero-based columns, the number column -1 for row numbers; no value when
// the dialog was closed without a valid confirmation).
class NumsDialog : public QDialog {
    Q_OBJECT
public:
    // `offer`: show the row-number option. `load`: the import's wording
    // ("以行号为编号") rather than the export's ("以编号为行号"). Typing
    // errors are told through `prompter`.
    NumsDialog(QWidget *parent, Prompter *prompter, bool offer, bool load);

    // Opens the dialog and waits for the answer.
    static std::optional<Columns> ask(QWidget *parent, Prompter *prompter, bool offer, bool load);

    std::optional<Columns> get;
    // Set once the user typed in a field: the option then leaves the texts
    // as they are.
    bool edited = false;

private:
    void toggled(bool on);
    void set_texts(const QStringList &texts);
    void confirm();

    QVector<QLineEdit *> edits;
    QLabel *numLabel = nullptr;
    QCheckBox *check = nullptr;
    Prompter *prompter;
};
