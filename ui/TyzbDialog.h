#pragma once

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <memory>

class QCheckBox;
class QRadioButton;
class Tongyinzibiao;
class Wordlist;

// The options of a syllabary: tables by final or by initial, compact or
// complete, optionally only some finals (or initials) picked in a chooser,
// and for the export "显示IPA". Constructing builds the dialog; `ask` builds
// and runs it. On "确定" it sets the syllabary's options, which makes its
// `init` yes. Closed any other way, the syllabary is left untouched.
class TyzbDialog : public QDialog {
    Q_OBJECT
public:
    TyzbDialog(Tongyinzibiao &tyzb, QWidget *parent = nullptr);

    // A syllabary of the word list whose options the user confirmed; null
    // when the dialog was closed without "确定". `saving`: for the export.
    static std::unique_ptr<Tongyinzibiao> ask(Wordlist *wordlist, bool saving, QWidget *parent = nullptr);

    // Positions (in the inventory of the mode) ticked in the chooser: for the
    // current mode, and remembered per mode while the dialog lives.
    QVector<int> selected, selected_ym, selected_sm;

    QRadioButton *by_ym = nullptr, *by_sm = nullptr;
    QRadioButton *dense = nullptr, *complete = nullptr;
    QCheckBox *part = nullptr;
    QCheckBox *ipa = nullptr; // only when built for the export

private:
    bool mode_ym() const;
    const QStringList &inventory() const;
    void switch_mode();
    void choose();
    void confirm();

    Tongyinzibiao &tyzb;
};
