#pragma once

#include "ScriptedPrompter.h"
#include "model/Wordlist.h"

#include <QTemporaryDir>
#include <memory>

// A word list in memory with a scripted prompter and a file in a temporary
// directory, for tests that do not care about the file.
struct TestProject {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<Wordlist> wl;

    TestProject() {
        wl = std::make_unique<Wordlist>();
        wl->prompter = &prompter;
        wl->path = dir.filePath(QStringLiteral("test.cb"));
        wl->name = QStringLiteral("test");
        wl->new_version_init(false);
    }

    // Adds an entry from a one-line transcription (parsed with the default
    // settings); fails the test when the text does not parse cleanly.
    Word *add(const QString &num, const QString &gloss, const QString &ipa = QString(),
              const QString &memo = QString()) {
        RawVariants raw;
        if (!ipa.isEmpty()) {
            ParseResult r = wl->cut_sep(ipa);
            if (!r.message.isEmpty()) throw std::logic_error(r.message.toStdString());
            raw = r.variants;
        }
        return wl->add_word(wl->make_num(num), gloss, raw, memo);
    }
    SyllableRef ref(Word *w, int i, int j) { return SyllableRef{w->num, i, j}; }
};
