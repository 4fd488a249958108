#pragma once

#include "ui/Basics.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;

// The modal one-line question. Constructing builds it; `ask` builds and runs
// it. Once it has closed, the answer is in `get` (no value when the dialog
// was closed without confirming).
class LineDialog : public QDialog {
    Q_OBJECT
public:
    // Whether a typed text may be taken; a check that refuses one tells the
    // user why itself, and the dialog stays open.
    using Check = std::function<bool(const QString &)>;

    LineDialog(const QString &label, const QString &line = QString(),
               const QString &no_text = QString(), QWidget *parent = nullptr,
               Check check = Check(), std::optional<int> width = std::nullopt,
               basics::FontMaker font = basics::ks);

    // Opens the dialog and waits for the answer.
    static std::optional<QString> ask(const QString &label, const QString &line = QString(),
                                      const QString &no_text = QString(), QWidget *parent = nullptr,
                                      Check check = Check(), std::optional<int> width = std::nullopt,
                                      basics::FontMaker font = basics::ks);

    // The confirmed text, or `no_text` for an empty field.
    std::optional<QString> get;
    QString no_text;
    Check check;

private:
    void confirm();

    QLineEdit *edit;
};
