/*
 * Moves, copies and names the sound files of a word list so that the file name kept in a variant
 * matches a file in the audio folder. A new recording is first written under a one-off name in
 * deleted/, then the variant's old file is retired there, and only then is the new one renamed
 * into place. These steps go through one rename helper that refuses to overwrite and that reports
 * each finished rename to the history, so undo can walk them backwards. Replaying a history step
 * uses the bare rename instead, and copying a whole project's folder works on the disk alone.
 * Names are relative to the audio folder until a path is needed.
 */
#include "model/Recordings.h"

#include "exchange/Audio.h"
#include "model/Failure.h"
#include "model/Log.h"
#include "model/Num.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>

namespace recordings {

namespace {

const QString deletedName = QStringLiteral("deleted");

// Lower-cased, so "A.WAV" gives "wav" and compares equal to the stored suffixes; a name without a
// dot gives an empty text.
QString suffix_of(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Cuts at the last dot only: "a.b.wav" gives "a.b". A folder in front stays part of the stem.
QString stem_of(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// A name in `dir` (relative to the audio folder, "" or "deleted") for
// `stem`.`suffix` that no file holds: the name itself, else "_2", "_3"...
QString free_name(const QString &root, const QString &dir, const QString &stem, const QString &suffix) {
    const QString prefix = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    // With "12a-1.wav" and "12a-1_2.wav" both in deleted/, k = 1 and k = 2 are taken and
    // "deleted/12a-1_3.wav" is returned. The result is relative to `root`, ready for move().
    // Nothing is created here, so the name is only free until something else takes it.
    for (int k = 1;; ++k) {
        const QString name = prefix + stem + (k > 1 ? QStringLiteral("_%1").arg(k) : QString()) +
                             QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(root + QLatin1Char('/') + name)) return name;
    }
}

QString no_such_variant() { return QStringLiteral("没有这个读音"); }

// Renames `from` to `to` in the audio folder `root`, never over a file:
// empty when it went, else the reason.
QString rename_in(const QString &root, const QString &from, const QString &to) {
    const QString src = root + QLatin1Char('/') + from, dst = root + QLatin1Char('/') + to;
    // Checked apart from the rename itself so that the user or the log gets the real reason rather
    // than a bare "cannot rename".
    if (!QFileInfo::exists(src)) return QStringLiteral("录音文件缺失");
    if (QFileInfo::exists(dst)) return QStringLiteral("已有同名文件");
    // Creates the folder of the target on demand, so a first move into deleted/ needs no
    // preparation by the caller.
    if (!QDir().mkpath(QFileInfo(dst).absolutePath()))
        return QStringLiteral("无法建立文件夹%1").arg(QFileInfo(dst).absolutePath());
    if (!QFile::rename(src, dst)) return QStringLiteral("无法改名");
    return QString();
}

// Renames `from` to `to` (both relative to the audio folder) and tells the
// history. Never replaces a file: false, and `why` set, when it could not.
bool move(Wordlist &wl, const QString &from, const QString &to, QString *why = nullptr) {
    // The history hears of a move only after the rename went through; otherwise undo would try to
    // reverse a step that never happened.
    const QString reason = rename_in(folder(wl), from, to);
    if (!reason.isEmpty()) {
        if (why) *why = reason;
        return false;
    }
    wl.history.moved(from, to);
    return true;
}

// The recording named `audio` moved to deleted/ and `audio` cleared. A file
// already gone only clears it; one that cannot move keeps it as it is.
bool retire(Wordlist &wl, QString &audio) {
    // Having no recording counts as success, so callers need not test for one first.
    if (audio.isEmpty()) return true;
    const QString root = folder(wl);
    // The missing file is treated as retired: there is nothing to move, and refusing would leave
    // the variant tied to a name it could never get rid of. No history step is made, since no file
    // moved.
    if (!QFileInfo::exists(root + QLatin1Char('/') + audio)) {
        core_log::write(QStringLiteral("录音文件%1已不在，只从记音中去掉").arg(root + QLatin1Char('/') + audio));
        audio.clear();
        return true;
    }
    QString why;
    // The file keeps its own stem in deleted/: "12a-1.wav" becomes "deleted/12a-1.wav", or
    // "deleted/12a-1_2.wav" when an earlier one lies there.
    if (!move(wl, audio, free_name(root, deletedName, stem_of(audio), suffix_of(audio)), &why)) {
        core_log::write(QStringLiteral("无法把录音文件%1移到deleted：%2").arg(root + QLatin1Char('/') + audio, why));
        return false;
    }
    audio.clear();
    return true;
}

// The syllables marked on the recording go with it.
bool retire(Wordlist &wl, Word &word, int i) {
    Variant &v = word.ipalist[i];
    const bool gone = retire(wl, v.audio);
    // Tests the name rather than `gone`: when the move failed, the recording is still in use and
    // its marks still fit it, so both stay.
    if (v.audio.isEmpty()) v.spans.clear();
    return gone;
}

// Where a new recording waits in deleted/ until it takes its place, and
// where it goes back on undo: "new-12a-1-20261218-093005-1.wav". The file
// made there is never taken back, so the name is never used twice: an
// earlier step, undone, finds its own name free.
QString staging_name(const QString &root, const Word &word, int i, const QString &suffix) {
    // Counts across all word lists for as long as the program runs, which tells apart recordings
    // made within the same second.
    static int made = 0;
    const QString stem = QStringLiteral("new-%1-%2-%3")
                             .arg(stem_of(name_for(word, i, suffix)),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                             .arg(++made);
    return free_name(root, deletedName, stem, suffix);
}

// Makes the file at `staged` (in deleted/, relative to the folder) the
// recording of variant `i`, the old one retired.
void install(Wordlist &wl, Word &word, int i, const QString &staged, const QString &suffix) {
    // Retiring comes before the target name is chosen: it frees "12a-1.wav", so the new file can
    // take that name instead of "12a-1_2.wav".
    if (!retire(wl, word, i))
        throw audio::AudioError(QStringLiteral("无法把原有的录音移到deleted文件夹"));
    const QString root = folder(wl);
    const QString target = free_name(root, QString(), stem_of(name_for(word, i, suffix)), suffix);
    QString why;
    // This puts a second step in the history after the retiring one. Undone in reverse, the new
    // file goes back to its staging name first, which clears the place for the old file.
    if (!move(wl, staged, target, &why)) throw audio::AudioError(QStringLiteral("无法放入录音文件夹：%1").arg(why));
    word.ipalist[i].audio = target;
}

// Guards the commands that add a recording, before they touch the disk; a bad index there is
// reported as an error, while remove() ignores it.
void check_variant(const Word &word, int i) {
    if (i < 0 || i >= word.ipalist.size()) throw audio::AudioError(no_such_variant());
}

} // namespace

QString copy_new(const QString &source, const QString &target, bool durable) {
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(target);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return QStringLiteral("无法读取%1（%2）").arg(source, system_error_text(errno));
    // O_EXCL makes creation fail when the name exists, even if it appeared after the caller
    // looked. This is what guarantees that nothing is replaced; callers must therefore pass a free
    // name.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(in);
        return QStringLiteral("无法写入%1（%2）").arg(target, system_error_text(error));
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // Interrupted by a signal before anything was read: not a failure, so try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        // write() may take less than it was given. With n = 65536 and a first write of 4096, the
        // next one starts at buffer + 4096 with 61440 bytes left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write of zero bytes sets no errno; EIO stands in so that the loop ends with an
                // error instead of spinning.
                error = w < 0 ? errno : EIO;
                break;
            }
            done += w;
        }
        // The break inside the write loop leaves only that loop; this one ends the copying.
        if (error) break;
    }
    if (!error && durable && ::fsync(out) != 0) error = errno;
    // close() can be the first to report a write that failed late, so its result counts too. An
    // earlier error is kept, as it is nearer the cause.
    if (::close(out) != 0 && !error) error = errno;
    ::close(in);
    if (error) {
        // Our own half-written copy, named by nothing.
        ::unlink(to.constData());
        return QStringLiteral("无法复制%1（%2）").arg(source, system_error_text(error));
    }
    return QString();
}

// One sync for a batch of copies instead of one per file (a folder of 5,000
// recordings attached in 5 s, where a sync each took ten times that).
void sync_under(const QString &dir) {
    // A folder that cannot be opened is passed over silently: the files are written either way,
    // only the forced flush is missing.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

QString folder(const QString &projectPath) {
    // A project not saved yet has no path and so no folder. Callers test for the empty text,
    // because joining a file name to it would give a path at the root of the file system.
    if (projectPath.isEmpty()) return QString();
    QString base = projectPath;
    // Only an exact ".cb" is cut; any other name keeps its ending and gets ".audio" after it.
    if (base.endsWith(QLatin1String(".cb"))) base.chop(3);
    return base + QStringLiteral(".audio");
}

QString folder(const Wordlist &wordlist) { return folder(wordlist.path); }

QString deleted_folder(const Wordlist &wordlist) { return folder(wordlist) + QLatin1Char('/') + deletedName; }

// Builds the path from the stored name alone and does not look whether the file is there.
QString path_of(const Wordlist &wordlist, const Word &word, int i) {
    if (i < 0 || i >= word.ipalist.size() || word.ipalist[i].audio.isEmpty()) return QString();
    return folder(wordlist) + QLatin1Char('/') + word.ipalist[i].audio;
}

const QStringList &stored_suffixes() {
    // Worked out once, on first use: the four formats, less those the audio library on this
    // machine cannot read.
    static const QStringList all = [] {
        const QStringList readable = audio::readable_suffixes();
        QStringList out;
        for (const char *s : {"wav", "flac", "ogg", "mp3"})
            if (readable.contains(QLatin1String(s))) out << QLatin1String(s);
        return out;
    }();
    return all;
}

QString name_problem(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("为空");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("不是录音文件夹里的文件名（含有“/”或“\\”）");
    if (name.contains(QLatin1String(".."))) return QStringLiteral("不是录音文件夹里的文件名（含有“..”）");
    if (name.startsWith(QLatin1Char('.'))) return QStringLiteral("不是录音文件夹里的文件名（以“.”开头）");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("含有控制字符");
    // Counted in UTF-8 bytes, not characters: 90 Chinese characters of 3 bytes each are 270 bytes
    // and too long.
    if (name.toUtf8().size() > 255) return QStringLiteral("太长（超过255字节）");
    // The suffixes any of our builds stores, so that a project opens on a
    // machine whose library reads fewer formats: its row says so instead.
    static const QStringList known{QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                   QStringLiteral("mp3")};
    if (!known.contains(suffix_of(name)))
        return QStringLiteral("不是录音文件的扩展名（应为%1）").arg(known.join(QStringLiteral("、")));
    return QString();
}

QString name_for(const Word &word, int i, const QString &suffix) {
    QString stem = word.num ? word.num->num : QString();
    for (QChar &c : stem)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.') || c.category() == QChar::Other_Control ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('_');
    // Room for "-N_K.suffix" within 255 bytes, cut between characters.
    text::CodePoints cps = text::codePoints(stem);
    // Each round drops the last code point and subtracts its UTF-8 size, so the total stays right
    // without encoding the whole text again, and no character is split.
    int bytes = text::fromCodePoints(cps).toUtf8().size();
    while (bytes > 200) bytes -= text::fromCodePoint(cps.takeLast()).toUtf8().size();
    stem = text::fromCodePoints(cps);
    // An entry without a number, or with an empty one, still gets a usable name: "_-1.wav" for its
    // first variant.
    if (stem.isEmpty()) stem = QStringLiteral("_");
    return QStringLiteral("%1-%2.%3").arg(stem).arg(i + 1).arg(suffix);
}

void attach(Wordlist &wl, Word &word, int i, const QString &source) { attach(wl, word, i, source, true); }

void attach(Wordlist &wl, Word &word, int i, const QString &source, bool durable) {
    check_variant(word, i);
    if (folder(wl).isEmpty()) throw audio::AudioError(QStringLiteral("词表还没有保存，没有录音文件夹"));
    // Reading the whole sound first proves that the file can be decoded before a folder or a file
    // is made. The samples are used only if the format has to be converted.
    const audio::Sound sound = audio::read(source);
    const QString suffix = QFileInfo(source).suffix().toLower();
    // A format that can be read but is not stored goes on as samples and is written as WAV by
    // keep(), which does its own staging.
    if (!stored_suffixes().contains(suffix)) {
        keep(wl, word, i, sound);
        return;
    }
    const QString root = folder(wl);
    // Making deleted/ also makes the audio folder above it, so this covers a project's first
    // recording.
    if (!QDir().mkpath(deleted_folder(wl)))
        throw audio::AudioError(QStringLiteral("无法建立文件夹%1").arg(deleted_folder(wl)));
    const QString staged = staging_name(root, word, i, suffix);
    // The original bytes are copied rather than the decoded sound, so the recording keeps its
    // format and quality.
    const QString failed = copy_new(source, root + QLatin1Char('/') + staged, durable);
    if (!failed.isEmpty()) throw audio::AudioError(failed);
    install(wl, word, i, staged, suffix);
}

void keep(Wordlist &wl, Word &word, int i, const audio::Sound &sound) {
    check_variant(word, i);
    if (folder(wl).isEmpty()) throw audio::AudioError(QStringLiteral("词表还没有保存，没有录音文件夹"));
    // Checked before any file is written, so a sound that is too long leaves the folder and the
    // old recording untouched.
    if (sound.seconds() > audio::longestSeconds)
        throw audio::AudioError(QStringLiteral("录音太长（超过%1分钟）").arg(int(audio::longestSeconds / 60)));
    const QString root = folder(wl);
    if (!QDir().mkpath(deleted_folder(wl)))
        throw audio::AudioError(QStringLiteral("无法建立文件夹%1").arg(deleted_folder(wl)));
    const QString suffix = QStringLiteral("wav");
    const QString staged = staging_name(root, word, i, suffix);
    audio::write_wav(root + QLatin1Char('/') + staged, sound);
    install(wl, word, i, staged, suffix);
}

void sync(const Wordlist &wl) {
    // A project that never had a recording has no folder, and then there is nothing to flush.
    if (!folder(wl).isEmpty() && QFileInfo(folder(wl)).isDir()) sync_under(folder(wl));
}

void remove(Wordlist &wl, Word &word, int i) {
    // An index out of range is taken like a variant without a recording: nothing to remove.
    if (i < 0 || i >= word.ipalist.size()) return;
    if (!retire(wl, word, i)) throw audio::AudioError(QStringLiteral("无法把录音移到deleted文件夹"));
}

QString spans_problem(const QVector<Span> &spans, int syllables) {
    if (spans.size() != syllables)
        return QStringLiteral("应有%1段（每个音节一段），实有%2段").arg(syllables).arg(spans.size());
    // Holds the end of the previous span. Spans may touch: for two syllables, 0.1–0.4 and 0.4–0.9
    // pass, since 0.4 is not less than 0.4, while a second span from 0.3 is refused.
    double last = 0;
    for (int k = 0; k < spans.size(); ++k) {
        const Span &s = spans[k];
        // Must come before the comparisons below: NaN makes each of them false and would slip
        // through.
        if (!std::isfinite(s.start) || !std::isfinite(s.end) || s.start < 0)
            return QStringLiteral("第%1段的起止不是非负的秒数").arg(k + 1);
        if (s.end <= s.start) return QStringLiteral("第%1段的终点不在起点之后").arg(k + 1);
        if (s.start < last) return QStringLiteral("第%1段与前一段重叠或顺序颠倒").arg(k + 1);
        last = s.end;
    }
    return QString();
}

void set_spans(Word &word, int i, const QVector<Span> &spans) {
    // A logic_error, not an AudioError: reaching this means that the calling code skipped its
    // checks, not that the user did something wrong.
    if (i < 0 || i >= word.ipalist.size()) throw std::logic_error("no such variant to mark");
    Variant &v = word.ipalist[i];
    // Empty spans skip the test, so marks can be cleared even when the variant has no recording.
    if (!spans.isEmpty() && (v.audio.isEmpty() || !spans_problem(spans, v.syllables.size()).isEmpty()))
        throw std::logic_error("syllable spans that do not fit the variant");
    v.spans = spans;
}

void rename_to_places(Wordlist &wl, Word &word) {
    const QString root = folder(wl);
    if (root.isEmpty()) return;
    for (int i = 0; i < word.ipalist.size(); ++i) {
        // A reference into the variant, so that assigning the new name below updates the word
        // itself. When the move fails it still names the file that exists.
        QString &audio = word.ipalist[i].audio;
        if (audio.isEmpty()) continue;
        const QString wanted = name_for(word, i, suffix_of(audio));
        // Needed for more than speed: free_name() would find the recording's own file in the way
        // and rename it to "_2".
        if (audio == wanted) continue;
        // Files are renamed one after another, so an exchange of places shows. If variants 1 and 2
        // of 12a swapped, the first holds "12a-2.wav", finds "12a-1.wav" taken and becomes
        // "12a-1_2.wav"; the second then finds "12a-2.wav" free and takes it.
        const QString target = free_name(root, QString(), stem_of(wanted), suffix_of(audio));
        QString why;
        if (move(wl, audio, target, &why))
            audio = target;
        else
            core_log::write(QStringLiteral("录音文件%1没有改名为%2：%3").arg(audio, target, why));
    }
}

// The names come by value because retire() clears each one it has dealt with. One that cannot be
// moved is logged and does not stop the rest.
void retire_names(Wordlist &wl, QStringList names) {
    if (folder(wl).isEmpty()) return;
    for (QString &name : names) retire(wl, name);
}

void remove_all(Wordlist &wl, Word &word) {
    if (folder(wl).isEmpty()) return;
    // Results are ignored on purpose of the loop: a file that cannot move is logged and keeps its
    // name in the variant, and the others still go.
    for (int i = 0; i < word.ipalist.size(); ++i) retire(wl, word, i);
}

void replay(Wordlist &wl, const QString &from, const QString &to) {
    const QString root = folder(wl);
    // Uses rename_in() and not move(), since the history itself is asking; telling it again would
    // record the replay as a new step.
    const QString why = rename_in(root, from, to);
    if (!why.isEmpty())
        core_log::write(QStringLiteral("录音文件%1没有移到%2：%3")
                            .arg(root + QLatin1Char('/') + from, root + QLatin1Char('/') + to, why));
}

QString copy_folder(const QString &fromProject, const QString &toProject) {
    const QString from = folder(fromProject), to = folder(toProject);
    if (from.isEmpty() || to.isEmpty() || !QFileInfo(from).isDir()) return QString();
    // Canonical paths also catch the same folder reached through a link. Without this test each
    // file would find itself at its target and be moved aside. A target folder that does not exist
    // yet gives an empty path, which never equals that of the existing source.
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath()) return QString();
    QStringList failed;
    // Walks subfolders and hidden files too, which is how deleted/ comes along and undo in the
    // copy finds its files.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = QDir(from).relativeFilePath(source);
        // Leftovers of a copy killed half-way are not recordings.
        if (rel.contains(QLatin1String(".saving-"))) continue;
        const QString target = to + QLatin1Char('/') + rel;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            // One failure is noted and the walk goes on, so the user gets as much of the folder as
            // can be copied and a full list of the rest.
            failed << QStringLiteral("无法建立文件夹%1").arg(QFileInfo(target).absolutePath());
            continue;
        }
        if (QFileInfo::exists(target)) {
            // Only the file name is used for the place aside: an existing "deleted/12a-1.wav"
            // moves to "deleted/12a-1_2.wav", not into a deleted/ within deleted/.
            const QString aside = to + QLatin1Char('/') + free_name(to, deletedName, stem_of(QFileInfo(rel).fileName()),
                                                                     suffix_of(rel));
            if (!QDir().mkpath(to + QLatin1Char('/') + deletedName) || !QFile::rename(target, aside)) {
                failed << QStringLiteral("%1已存在，无法移开").arg(target);
                continue;
            }
        }
        // Relies on the step above having cleared the target, as copy_new() refuses a name that
        // exists. Not durable one by one; the sync after the loop covers them all.
        const QString error = copy_new(source, target, false);
        if (!error.isEmpty()) failed << error;
    }
    sync_under(to);
    return failed.join(QLatin1Char('\n'));
}

} // namespace recordings
