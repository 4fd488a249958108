#pragma once

#include "analysis/Tongyinzibiao.h"
#include "model/Chars.h"
#include "model/Wordlist.h"
#include "ui/Editors.h"

#include <QQueue>
#include <QStringList>
#include <functional>
#include <stdexcept>

// Editors for tests: records what was opened and answers from queues, or
// from a function a test sets in place of a queue. An editor opened without
// an answer is a test failure.
class ScriptedEditors : public Editors {
public:
    struct Opened {
        QString kind; // "keyboard", "columns", "tyzb", "language"
        QString text; // the keyboard's starting text
        bool flag = false; // keyboard: transcription mode; tyzb: for the export
    };
    QVector<Opened> opened;

    // Keyboard answers: the text typed and confirmed, or none for
    // "discarded". As with the real keyboard, free text comes back as typed;
    // in transcription mode the text is normalised (unless told otherwise)
    // and parsed with the word list's own rules, and must parse.
    QQueue<std::optional<QString>> keyboardAnswers;
    std::function<std::optional<QString>(const QString &old, bool check)> typeIn;

    QQueue<std::optional<Columns>> columnAnswers;
    std::function<std::optional<Columns>(bool offer, bool load)> pickColumns;

    // Makes the syllabary; null for "cancelled".
    std::function<std::unique_ptr<Tongyinzibiao>(Wordlist *, bool saving)> options;

    // The metadata confirmed in "语言信息…", from the one shown; none for
    // "cancelled".
    std::function<std::optional<Language>(const Language &current)> describe;

    std::optional<Keyboard::Result> keyboard(Wordlist *wordlist, const QString &old, bool check,
                                             std::optional<bool> standardize = std::nullopt) override {
        opened.push_back({QStringLiteral("keyboard"), old, check});
        std::optional<QString> typed;
        if (typeIn) typed = typeIn(old, check);
        else if (!keyboardAnswers.isEmpty()) typed = keyboardAnswers.dequeue();
        else throw std::logic_error("unscripted keyboard");
        if (!typed) return std::nullopt;
        if (!check) return Keyboard::Result{{}, *typed};
        const QString text = standardize.value_or(check) ? chars::standardize(*typed) : *typed;
        const ParseResult parsed = wordlist->cut_sep(text);
        if (!parsed.message.isEmpty())
            throw std::logic_error("scripted keyboard text does not parse: " + parsed.message.toStdString());
        return Keyboard::Result{parsed.variants, text};
    }
    std::optional<Columns> columns(bool offer, bool load) override {
        opened.push_back({QStringLiteral("columns"), QString(), load});
        if (pickColumns) return pickColumns(offer, load);
        if (columnAnswers.isEmpty()) throw std::logic_error("unscripted column dialog");
        return columnAnswers.dequeue();
    }
    std::unique_ptr<Tongyinzibiao> tyzb_options(Wordlist *wordlist, bool saving) override {
        opened.push_back({QStringLiteral("tyzb"), QString(), saving});
        if (!options) throw std::logic_error("unscripted syllabary options");
        return options(wordlist, saving);
    }
    std::optional<Language> language(const Language &current) override {
        opened.push_back({QStringLiteral("language"), current.name, false});
        if (!describe) throw std::logic_error("unscripted language dialog");
        return describe(current);
    }
};
