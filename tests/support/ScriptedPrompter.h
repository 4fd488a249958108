#pragma once

#include "model/Prompter.h"

#include <QQueue>
#include <QStringList>
#include <stdexcept>

// A Prompter for tests: records every box and answers from queues. A box
// asked without a scripted answer is a test failure (std::logic_error).
class ScriptedPrompter : public Prompter {
public:
    struct Record {
        QString kind; // "ask", "tell", "line", "open", "save", "dir", "choose" (buttons: the items)
        Icon icon = Icon::Question;
        Parent parent = Parent::None;
        QString title;
        QString text;
        QStringList buttons;
        QString detail; // shown under the text
    };

    QVector<Record> asked;
    QQueue<QString> answers;                       // button texts for ask()
    QQueue<std::optional<QString>> lineAnswers;    // for line()
    QQueue<QString> fileAnswers;                   // for openFileName()/saveFileName()
    QQueue<QString> choiceAnswers;                 // item texts for choose(), or "<cancel>"

    int ask(const Question &q) override {
        Record r{QStringLiteral("ask"), q.icon, q.parent, q.title, q.text, {}, q.detail};
        for (const Button &b : q.buttons) r.buttons << b.text;
        asked.push_back(r);
        if (answers.isEmpty())
            throw std::logic_error("unscripted question: " + q.text.toStdString());
        const QString a = answers.dequeue();
        const int i = r.buttons.indexOf(a);
        if (i < 0 && a != QLatin1String("<dismiss>"))
            throw std::logic_error("scripted answer is not a button: " + a.toStdString());
        return i;
    }
    void tell(Icon icon, Parent parent, const QString &title, const QString &text) override {
        asked.push_back({QStringLiteral("tell"), icon, parent, title, text, {}});
    }
    void tell(Icon icon, Parent parent, const QString &title, const QString &text, const QString &detail) override {
        asked.push_back({QStringLiteral("tell"), icon, parent, title, text, {}, detail});
    }
    using Prompter::line;
    // A scripted answer that fails the question's check is refused as the
    // dialog would: a "tell" warning is recorded and the next answer taken.
    std::optional<QString> line(const Line &q) override {
        asked.push_back({QStringLiteral("line"), Icon::Question, Parent::None, q.prompt, q.text, {q.emptyText}});
        for (;;) {
            if (lineAnswers.isEmpty())
                throw std::logic_error("unscripted line question: " + q.prompt.toStdString());
            std::optional<QString> a = lineAnswers.dequeue();
            if (a && q.check && !q.check(*a)) {
                tell(Icon::Warning, Parent::Dialog, QStringLiteral("提示"), q.refusal);
                continue;
            }
            if (a && a->isEmpty()) return q.emptyText;
            return a;
        }
    }
    QString openFileName(Parent parent, const QString &caption, const QString &, const QString &filter) override {
        asked.push_back({QStringLiteral("open"), Icon::Question, parent, caption, filter, {}});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString saveFileName(Parent parent, const QString &caption, const QString &, const QString &filter) override {
        asked.push_back({QStringLiteral("save"), Icon::Question, parent, caption, filter, {}});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString directory(Parent parent, const QString &caption, const QString &) override {
        asked.push_back({QStringLiteral("dir"), Icon::Question, parent, caption, QString(), {}});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }

    std::optional<int> choose(Parent parent, const QString &title, const QString &label,
                              const QStringList &items) override {
        asked.push_back({QStringLiteral("choose"), Icon::Question, parent, title, label, items});
        if (choiceAnswers.isEmpty()) throw std::logic_error("unscripted choice: " + label.toStdString());
        const QString a = choiceAnswers.dequeue();
        if (a == QLatin1String("<cancel>")) return std::nullopt;
        const int i = items.indexOf(a);
        if (i < 0) throw std::logic_error("scripted choice is not an item: " + a.toStdString());
        return i;
    }

    // Texts of every box of the given kind, in order.
    QStringList texts(const QString &kind = QString()) const {
        QStringList out;
        for (const Record &r : asked)
            if (kind.isEmpty() || r.kind == kind) out << r.text;
        return out;
    }
    void clear() { asked.clear(); }
};
