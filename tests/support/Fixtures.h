#pragma once

#include "ScriptedPrompter.h"
#include "exchange/Import.h"
#include "model/Log.h"
#include "model/Morpheme.h"
#include "model/Wordlist.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

// The project a saved file holds, without what every save or opening
// rewrites: the time of the save, the change log, the path and name, and the
// inventories, which follow from the entries. Equal for two files of the
// same project state.
// An import as the window and jiyin-cli make it: the rows read, then one save.
inline std::optional<ImportSummary> importSaved(Wordlist &wl, const QString &path,
                                                const Columns &columns = defaultColumns) {
    std::optional<ImportSummary> summary = wordlist_import::load(wl, path, columns);
    if (summary) wl.save();
    return summary;
}

// The bytes of the file at `path`, or "<unreadable>".
inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline QByteArray savedContent(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    QJsonObject project = root.value(QStringLiteral("project")).toObject();
    for (const char *key : {"last_saved_time", "log", "path", "name", "sm", "ym", "sd"})
        project.remove(QLatin1String(key));
    root.insert(QStringLiteral("project"), project);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The lines the core says (core_log) while the object lives.
class LogLines {
public:
    LogLines() : previous(core_log::set([this](const QString &line) { lines << line; })) {}
    ~LogLines() { core_log::set(std::move(previous)); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList lines;

private:
    core_log::Sink previous;
};

// Writes `data` to `path`, the file dated `ageSeconds` back from now
// (negative: ahead); false when it cannot.
inline bool writeAged(const QString &path, const QByteArray &data, int ageSeconds) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush()) return false;
    return f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

// The morphemes as text, for comparing a project before and after reopening:
// "name:num.i.j,num.i.j" per morpheme, in list order, joined by " | ".
inline QString describeMorphemes(const Wordlist &wl) {
    QStringList out;
    for (const Morpheme *m : wl.morphemes) {
        QStringList refs;
        for (const SyllableRef &r : m->syllables)
            refs << QStringLiteral("%1.%2.%3").arg(r.num->num).arg(r.i).arg(r.j);
        out << m->name + QLatin1Char(':') + refs.join(QLatin1Char(','));
    }
    return out.join(QStringLiteral(" | "));
}

// The first broken link between entries, syllables and morphemes, or an empty
// text: back-references name the syllable's place, members name syllables
// that point back, and every syllable of a morpheme is one of its members.
inline QString linkFault(const Wordlist &wl) {
    for (const auto &item : wl.words) {
        Word *w = item.second;
        for (int i = 0; i < w->ipalist.size(); ++i)
            for (int j = 0; j < w->ipalist[i].syllables.size(); ++j) {
                const Syllable *s = w->ipalist[i].syllables[j];
                const QString at = QStringLiteral("%1.%2.%3").arg(w->num->num).arg(i).arg(j);
                if (s->wordij.word != w || s->wordij.i != i || s->wordij.j != j)
                    return at + QStringLiteral(": wrong back-reference");
                if (s->morpheme && !s->morpheme->syllables.contains(SyllableRef{w->num, i, j}))
                    return at + QStringLiteral(": not a member of its morpheme");
                if (s->morpheme && !wl.morphemes.contains(s->morpheme))
                    return at + QStringLiteral(": its morpheme is not filed");
            }
    }
    for (const Morpheme *m : wl.morphemes) {
        if (m->syllables.isEmpty()) return m->name + QStringLiteral(": no members");
        for (const SyllableRef &r : m->syllables) {
            const Syllable *s = wl.get_syl(r);
            if (!s || s->morpheme != m) return m->name + QStringLiteral(": a member does not point back");
        }
    }
    return QString();
}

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

    // Morphemes given as "name:num.i.j,num.i.j", made without questions;
    // fails the test when one is not made.
    void makeMorphemes(const QStringList &texts) {
        for (const QString &text : texts) {
            QVector<SyllableRef> refs;
            for (const QString &r : text.section(QLatin1Char(':'), 1).split(QLatin1Char(','))) {
                const QStringList parts = r.split(QLatin1Char('.'));
                refs << SyllableRef{wl->words.keyByText(parts[0]), parts[1].toInt(), parts[2].toInt()};
            }
            if (!Morpheme::create(wl.get(), text.section(QLatin1Char(':'), 0, 0), refs))
                throw std::logic_error("fixture morpheme not made");
        }
    }

    // The saved file opened again, as the user would after a restart.
    std::unique_ptr<Wordlist> reopen() {
        reopenPrompter = std::make_unique<ScriptedPrompter>();
        return Wordlist::open(wl->path, reopenPrompter.get());
    }
    std::unique_ptr<ScriptedPrompter> reopenPrompter;
};

// A project of two entries (1 水, 2 天) saved in a folder of its own.
struct SavedProject {
    TestProject p;
    QString path;
    SavedProject() {
        p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
        p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55"));
        p.wl->save();
        path = p.wl->path;
    }
    QString file(const QString &name) const { return p.dir.filePath(name); }
};
