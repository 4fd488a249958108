#pragma once

#include "exchange/Columns.h"
#include "model/Prompter.h"

#include <QHash>
#include <QStringList>

#include <cstdio>
#include <optional>

// Answers the model's questions without a window: the class of each
// character that belongs to none (from a table, with a default for the
// rest) and the duplicate-number question (one answer for all, or asked on
// the terminal). Messages go to standard error. Counts what it was asked.
class BatchPrompter : public Prompter {
public:
    // Buttons of the character question, in the model's order.
    enum CharClass { NotIpa = 0, Consonant = 1, Vowel = 2, Diacritic = 3, Tone = 4 };

    QHash<uint, CharClass> classes;
    CharClass otherClass = NotIpa;
    bool overwrite = false; // duplicate numbers with another gloss
    bool askTerminal = false; // ask the duplicate question on the terminal instead
    bool quiet = false;     // keep the messages to itself

    int classified = 0; // characters asked about
    int duplicates = 0; // duplicate questions answered for all
    int others = 0;     // any other question, answered with its last button

    // "not", "consonant", "vowel", "diacritic", "tone" (or the button texts).
    static bool parseClass(const QString &text, CharClass *out);
    // "C=CLASS,...,*=CLASS": the class of each character, "*" for every
    // character not listed. False with the reason in *why.
    bool parseClasses(const QString &text, QString *why);

    int ask(const Question &q) override;
    using Prompter::tell;
    void tell(Icon, Parent, const QString &title, const QString &text) override;
    using Prompter::line;
    std::optional<QString> line(const Line &) override {
        ++others;
        return std::nullopt;
    }
    QString openFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }

    // A line the core says while it works (core_log), among the messages.
    void note(const QString &line) { say(line + QLatin1Char('\n')); }

    // Where the terminal's answers come from and its questions and messages
    // go; `clearLine` when that is a terminal whose line may hold progress.
    FILE *in = stdin;
    FILE *out = stderr;
    bool clearLine = false;

private:
    int askOn(const Question &q, const QStringList &buttons);
    void say(const QString &text, bool always = false);
};

// The column numbers as typed in the column dialog, one-based: number,
// gloss, transcription and memo ("1,2,3,4"); with `rowNumbers` only gloss,
// transcription and memo, the row numbers giving the entry numbers. A
// number column of 0 means row numbers as well. False with the reason, in
// Chinese, in *why.
bool parseColumns(const QString &text, bool rowNumbers, Columns *out, QString *why);
