#pragma once

#include <QString>
#include <QVector>

class Word;
class Wordlist;

// Attaching a folder of recordings at once ("导入录音文件夹…", `jiyin-cli
// audio attach`): each sound file is matched to an entry by the number at
// the start of its name ("12.wav", "12a.wav", "012_太阳.wav"), and to a
// variant by a suffix "-1", "-2" after it (none: the first variant).
namespace audio_attach {

struct Item {
    enum class Kind {
        Attach,    // the variant has no recording: it gets this one
        Replace,   // the variant has one, which this would replace
        Kept,      // carried out without replacing: the variant keeps its own
        NoMatch,   // no entry or no such variant; `reason` says which
        Ambiguous, // another file is for the same variant: neither is taken
        Failed,    // carrying it out failed; `reason` says why
    };
    QString file; // the file name in the folder
    Kind kind = Kind::NoMatch;
    Word *word = nullptr; // the entry matched (Attach, Replace, Kept, Ambiguous, Failed)
    int variant = -1;
    QString reason;
};

struct Plan {
    QString folder;
    QVector<Item> items; // in file name order
    int ignored = 0;     // files whose suffix is no sound format read
    bool done = false;   // carried out
    int count(Item::Kind kind) const;
};

// What attaching the folder `dir` would do. Reads no sound; throws
// std::runtime_error with the Chinese reason when the folder cannot be read.
Plan plan(const Wordlist &wordlist, const QString &dir);

// Attaches what `plan` matched (recordings::attach), replacing existing
// recordings only when `replace`; the items say what happened. The caller
// holds one command around it and saves once.
void carry_out(Wordlist &wordlist, Plan &plan, bool replace);

// The plan or its outcome in Chinese, for the window's report and jiyin-cli.
QString report(const Plan &plan);

} // namespace audio_attach
