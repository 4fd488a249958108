#pragma once

#include "model/Wordlist.h"

#include <QDialog>
#include <QVector>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QPushButton;
class UpDownLineEdit;

// Cutting one syllable by hand (手动切分): how many characters the initial,
// the medial and the nucleus take, the coda taking the rest before the tone,
// applied to this syllable or to every syllable with the same text before
// its tone.
class ManualCutDialog : public QDialog {
    Q_OBJECT
public:
    explicit ManualCutDialog(Syllable *syllable);

    // Runs the dialog of `syllable`; once it is closed, applies what the
    // user chose and saves.
    static void manual_set_ui(Syllable *syllable);

    // What an apply button chose: the syllables, and the counts of the
    // initial, the medial and the nucleus (none: back to the automatic cut).
    // None when the dialog was cancelled.
    struct Choice {
        QVector<Syllable *> targets;
        std::optional<Wordlist::HandCut> counts;
        bool all = false; // every syllable alike, not only this one
    };
    std::optional<Choice> chosen;

private:
    void refresh();
    void setCounts(const int *cut);
    void apply(bool all);

    Syllable *syllable;
    int L; // characters before the tone
    QCheckBox *manual;
    UpDownLineEdit *a, *m, *b;
    QLabel *medialStart, *nucleusStart, *codaStart, *codaLength;
    QLabel *initialPreview, *medialPreview, *nucleusPreview, *codaPreview;
    QPushButton *toAll, *toThis;
    std::optional<int> countA, countM, countB;
};
