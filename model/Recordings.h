#pragma once

#include <QString>
#include <QStringList>

class Word;
class Wordlist;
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
// ever removes a sound file. Like every model command these change the word
// list and the folder but do not save; the caller saves once.
namespace recordings {

// The audio folder of the project at `wordlist.path` ("/a/b/x.cb" -> "/a/b/x.audio").
QString folder(const Wordlist &wordlist);

// The full path of variant `i` of `word`'s recording; empty when it has none.
QString path_of(const Wordlist &wordlist, const Word &word, int i);

// Makes `source` (a sound file anywhere) the recording of variant `i`: it is
// checked (audio::read), copied into the folder under the variant's own name,
// and a recording the variant had moves to deleted/. Throws audio::AudioError
// with the Chinese reason, changing nothing.
void attach(Wordlist &wordlist, Word &word, int i, const QString &source);

// Writes `sound` (just recorded) as WAV and makes it the recording of variant
// `i`, as attach() does.
void keep(Wordlist &wordlist, Word &word, int i, const audio::Sound &sound);

// Takes the recording from variant `i` ("删除录音"): the file moves to deleted/.
void remove(Wordlist &wordlist, Word &word, int i);

} // namespace recordings
