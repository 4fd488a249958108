#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Word;
class Wordlist;
struct Span;
struct Variant;

namespace audio {
struct Sound;
}

// Where a project's recordings live and the commands that change them. The
// sound files sit in a folder beside the project file, "<name>.audio/",
// each named after its entry's number and variant ("12a-1.wav"); the project
// file keeps that name in the variant (Variant::audio). A recording that
// leaves the word list (replaced, deleted, its variant or entry deleted)
// moves to "<name>.audio/deleted/" and comes back with undo: nothing here
// ever removes a sound file. Every move is told to the history, which makes
// it backwards on undo and again on redo. Like every model command these
// change the word list and the folder but do not save; the caller saves once.
namespace recordings {

// The audio folder of the project at `wordlist.path` ("/a/b/x.cb" -> "/a/b/x.audio").
QString folder(const Wordlist &wordlist);
QString folder(const QString &projectPath);
// Where recordings that left the word list go: "<folder>/deleted".
QString deleted_folder(const Wordlist &wordlist);

// The full path of variant `i` of `word`'s recording; empty when it has none.
QString path_of(const Wordlist &wordlist, const Word &word, int i);

// The suffixes a stored recording may have: the formats attached files are
// kept in (anything else is kept as WAV).
const QStringList &stored_suffixes();

// Why `name` cannot be a recording's file name in the audio folder, in
// Chinese; empty when it can: a plain file name (no '/', '\', "..", leading
// '.' or control character), at most 255 bytes, with a stored suffix.
QString name_problem(const QString &name);

// The file name of variant `i` of `word` for its number now, with `suffix`
// ("wav"): "12a-1.wav". Characters a file name cannot hold become '_'.
QString name_for(const Word &word, int i, const QString &suffix);

// Makes `source` (a sound file anywhere) the recording of variant `i`: it is
// checked (audio::read), copied into the folder under the variant's own name
// (kept as WAV when its format is not one of stored_suffixes()), and a
// recording the variant had moves to deleted/. Throws audio::AudioError with
// the Chinese reason, changing nothing.
void attach(Wordlist &wordlist, Word &word, int i, const QString &source);
// The same in a batch: the copy is not synced to the disk one by one; the
// batch calls sync() once at its end, before the project is saved.
void attach(Wordlist &wordlist, Word &word, int i, const QString &source, bool durable);
// Everything written in the audio folder reaches the disk.
void sync(const Wordlist &wordlist);

// Copies `source` to `target`, a new file: a name no file holds, so that
// nothing is replaced and a copy cut off leaves only a file nobody names.
// With `durable` the file reaches the disk before this returns; a batch
// instead calls sync_under() once at its end. Returns what failed, in
// Chinese; empty when it went.
QString copy_new(const QString &source, const QString &target, bool durable);
// Everything written on the file system that holds `dir` reaches the disk.
void sync_under(const QString &dir);

// Writes `sound` (just recorded) as WAV and makes it the recording of variant
// `i`, as attach() does.
void keep(Wordlist &wordlist, Word &word, int i, const audio::Sound &sound);

// Takes the recording from variant `i` ("删除录音"): the file moves to
// deleted/. Nothing happens when the variant has none; a file already gone
// only clears the variant.
void remove(Wordlist &wordlist, Word &word, int i);

// Why `spans` cannot be the syllables marked on a recording of a variant of
// `syllables` syllables, in Chinese; empty when they can: one per syllable,
// each from a non-negative second to a later one, in order, none over the
// next.
QString spans_problem(const QVector<Span> &spans, int syllables);

// Marks the syllables of variant `i` on its recording ("标记音节"), or
// clears them with no spans. The variant has a recording and `spans` fit it
// (spans_problem); the caller checks that first.
void set_spans(Word &word, int i, const QVector<Span> &spans);

// After the entry's number or its variants' places changed (renumbering,
// a variant deleted): every recording of `word` is renamed to its name
// now. A name already taken gets a suffix ("13-1_2.wav"); a file that cannot
// be renamed keeps its name, logged.
void rename_to_places(Wordlist &wordlist, Word &word);

// The entry is deleted: all its recordings move to deleted/.
void remove_all(Wordlist &wordlist, Word &word);

// Recordings of variants that are no more (a transcription edited to fewer
// variants): the files named move to deleted/.
void retire_names(Wordlist &wordlist, QStringList names);

// A move the history makes again, `from` and `to` relative to the audio
// folder: skipped and logged when `from` is gone or `to` is taken.
void replay(Wordlist &wordlist, const QString &from, const QString &to);

// "另存为…": the audio folder of the project at `fromProject` copied beside
// `toProject`, deleted/ included. A file already at a copy's place moves to
// the copy's deleted/ first (never overwritten). Returns what failed, in
// Chinese; empty when all went or there was nothing to copy.
QString copy_folder(const QString &fromProject, const QString &toProject);

} // namespace recordings
