#pragma once

// The bodies of the fuzz targets. The libFuzzer programs of this directory
// and the normal test suite (tests/tst_fuzz_regressions.cpp, which replays
// the committed corpus and every input that ever failed) run the very same
// code, so a fixed fault stays fixed in every build.
//
// A target returns normally for every input the program handles soundly:
// refused files and rejected texts are sound. It throws fuzz::Broken when a
// promise of the code is broken (a loaded project that does not load again,
// a syllable cut outside its text, an unforeseen failure during an import),
// and lets any other exception escape, which is a fault as well: the inputs
// are all things a user can hand the program.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace fuzz {

class Broken : public std::logic_error {
public:
    explicit Broken(const QString &what) : std::logic_error(what.toStdString()) {}
};

using Target = void (*)(const uint8_t *data, size_t size);

// Bytes of a project file (.cb): read; when that succeeds, upgrade, analyse,
// write and read the result again.
void projectFile(const uint8_t *data, size_t size);

// A transcription cell as typed or imported: UTF-8 text, or UTF-16LE after
// the byte-order mark FF FE (so that lone surrogates get in too). Parsed in
// every mode and made into entries.
void transcription(const uint8_t *data, size_t size);

// A legacy Excel workbook: the whole file when it starts with the compound
// document signature, otherwise the workbook stream put into a compound
// document. Read with SheetReader, then imported into a fresh word list.
void xls(const uint8_t *data, size_t size);

// An Office Open XML workbook (.xlsx), the whole file. Read with
// SheetReader, then imported into a fresh word list.
void xlsx(const uint8_t *data, size_t size);

// A CLDF Wordlist: its metadata file, then forms.csv, languages.csv,
// parameters.csv and sources.bib, apart at lines "====" (the later ones may
// be left out). Read as the metadata says; when that succeeds, its first two
// languages are each imported into a fresh word list, saved and read again.
void cldf(const uint8_t *data, size_t size);

// Commands a user gives, picked by the input's bytes: entries added,
// recorded again, deleted, renumbered, variants deleted, morphemes made and
// joined, undo and redo, each saved. After each the saved file reads back
// with nothing to mend.
void commands(const uint8_t *data, size_t size);
// What `commands` has given in this process, for a count of the attacks.
struct CommandTally {
    long long commands = 0, undos = 0, redos = 0;
};
extern CommandTally commandTally;

// A sound file of any format, the whole file: read as a recording is
// (audio::read); when that succeeds, its outline taken and the sound written
// as WAV and read back the same.
void audio(const uint8_t *data, size_t size);

// The pitch cache of the tone analysis (NAME.audio/tones.cache), the whole
// file: read, written again with one entry more, and read back.
void toneCache(const uint8_t *data, size_t size);

// Names as used by the directories fuzz/corpus/<name> and
// fuzz/regressions/<name>; null for an unknown name.
Target byName(const QString &name);

// What an escaping exception was, for a report.
QString describe(std::exception_ptr failure);

// The libFuzzer entry: runs the target and turns any failure into an abort
// with its description, which libFuzzer records as a crash.
int runOrAbort(Target target, const uint8_t *data, size_t size);

} // namespace fuzz
