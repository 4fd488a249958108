#pragma once

#include "model/Prompter.h"

#include <QHash>
#include <QStringList>

#include <cstdio>

namespace bench {

// Answers the model's questions without a person: the class of each
// character that belongs to none (from a table, with a default for the
// rest) and the duplicate-number question (one answer for all). Messages go
// to standard error. Counts what it was asked.
class BatchPrompter : public Prompter {
public:
    // Buttons of the character question, in the model's order.
    enum CharClass { NotIpa = 0, Consonant = 1, Vowel = 2, Diacritic = 3, Tone = 4 };

    QHash<uint, CharClass> classes;
    CharClass otherClass = NotIpa;
    bool overwrite = false; // duplicate numbers with another gloss
    bool quiet = false;     // keep the messages to itself

    int classified = 0; // characters asked about
    int duplicates = 0; // duplicate questions (at most one: the answer is for all)
    int others = 0;     // any other question, answered with its last button

    // "not", "consonant", "vowel", "diacritic", "tone" (or the button texts).
    static bool parseClass(const QString &text, CharClass *out) {
        static const QHash<QString, CharClass> names{
            {QStringLiteral("not"), NotIpa},         {QStringLiteral("不是"), NotIpa},
            {QStringLiteral("consonant"), Consonant}, {QStringLiteral("辅音字母"), Consonant},
            {QStringLiteral("vowel"), Vowel},         {QStringLiteral("元音字母"), Vowel},
            {QStringLiteral("diacritic"), Diacritic}, {QStringLiteral("附加符号"), Diacritic},
            {QStringLiteral("tone"), Tone},           {QStringLiteral("声调字母"), Tone},
        };
        const auto it = names.constFind(text.trimmed());
        if (it == names.constEnd()) return false;
        *out = *it;
        return true;
    }

    int ask(const Question &q) override {
        QStringList buttons;
        for (const Button &b : q.buttons) buttons << b.text;
        // "……字符 X 是否是IPA字母？……": X is the code point before the marker
        // (the context before it is the cell, which may hold anything).
        static const QString marker = QStringLiteral(" 是否是IPA字母");
        const int at = q.text.lastIndexOf(marker);
        if (buttons.size() == 5 && buttons.first() == QStringLiteral("不是") && at > 0) {
            ++classified;
            int start = at - 1;
            if (start > 0 && q.text.at(start).isLowSurrogate() && q.text.at(start - 1).isHighSurrogate())
                --start;
            const uint cp = q.text.mid(start, at - start).toUcs4().value(0);
            const CharClass c = classes.value(cp, otherClass);
            const QString shown = QChar::isPrint(cp) ? q.text.mid(start, at - start) : QString();
            std::fprintf(stderr, "U+%04X %s: %s\n", cp, shown.toUtf8().constData(), buttons[c].toUtf8().constData());
            return c;
        }
        const int all = buttons.indexOf(overwrite ? QStringLiteral("全部选是") : QStringLiteral("全部选否"));
        if (all >= 0) {
            ++duplicates;
            return all;
        }
        ++others;
        std::fprintf(stderr, "%s: %s\n", q.text.toUtf8().constData(),
                     buttons.isEmpty() ? "" : buttons.constLast().toUtf8().constData());
        return buttons.size() - 1;
    }

    void tell(Icon, Parent, const QString &title, const QString &text) override {
        if (!quiet)
            std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    }
    using Prompter::line;
    std::optional<QString> line(const Line &) override {
        ++others;
        return std::nullopt;
    }
    QString openFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
};

} // namespace bench
