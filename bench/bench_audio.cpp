/*
 * Times the work on recordings: drawing a waveform, attaching a folder of files to a project, and
 * opening the project that results. The sounds are generated here, so no recorded material is
 * needed. The steps depend on their order, since the project saved by the last attach run is the
 * one that the opening figure reads.
 */
#include "Bench.h"

#include "cli/BatchPrompter.h"
#include "exchange/Audio.h"
#include "exchange/AudioAttach.h"
#include "model/Recordings.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <memory>

namespace bench {

void bench_audio(const QString &project, const Options &o, const QString &dir, BatchPrompter &prompter) {
    // The waveform of a 3 s recording as its row draws it: the file read
    // and its outline taken.
    audio::Sound sound;
    sound.rate = 48000;
    sound.samples.resize(size_t(3 * sound.rate));
    // A quick sine under a slow one, which swells and fades so that the outline varies. At 48,000
    // samples a second, 0.05 radians per sample is about 382 Hz and 0.0003 about 2.3 Hz. The
    // product stays within 0.4 either way, clear of the full scale of 1.
    for (size_t k = 0; k < sound.samples.size(); ++k)
        sound.samples[k] = float(0.4 * std::sin(double(k) * 0.05) * std::sin(double(k) * 0.0003));
    const QString three = dir + QStringLiteral("/three-seconds.wav");
    audio::write_wav(three, sound);
    report("audio.waveform", measure(o.fastRuns, [] {}, [&] { audio::peaks(audio::read(three), 1000); }));

    // A folder of a recording per entry ("12.wav", half a second each),
    // attached to a copy of the project and saved once.
    std::unique_ptr<Wordlist> wl = Wordlist::open(project, &prompter);
    const QString folder = dir + QStringLiteral("/recordings");
    QDir().mkpath(folder);
    audio::Sound half;
    half.rate = 16000;
    // 8,000 samples at 16,000 a second make the half second.
    half.samples.assign(8000, 0.1f);
    const QString one = dir + QStringLiteral("/half-second.wav");
    audio::write_wav(one, half);
    // QFile::copy does not overwrite: a recording already in the folder under that number stays as
    // it is.
    for (const auto &item : wl->words) QFile::copy(one, folder + QLatin1Char('/') + item.first->num + QStringLiteral(".wav"));
    count("audio.attach.files", wl->words.size(), "files");
    const QString recorded = dir + QStringLiteral("/recorded.cb");
    // Declared outside the two lambdas because the untimed one opens the project and the timed one
    // changes it.
    std::unique_ptr<Wordlist> target;
    int attached = 0;
    const int runs = std::min(o.runs, 3);
    report("audio.attach", measure(runs,
                                   [&] {
                                       // Every run must start from a project without attached
                                       // recordings. The list of the last run is let go before its
                                       // files are deleted, and the old project file has to go
                                       // because QFile::copy refuses an existing target.
                                       target.reset();
                                       QDir(recordings::folder(recorded)).removeRecursively();
                                       QFile::remove(recorded);
                                       QFile::copy(project, recorded);
                                       target = Wordlist::open(recorded, &prompter);
                                   },
                                   [&] {
                                       audio_attach::Plan plan = audio_attach::plan(*target, folder);
                                       {
                                           // The inner block ends the command before the save
                                           // below.
                                           History::Command c(target->history, QStringLiteral("导入录音文件夹"));
                                           audio_attach::carry_out(*target, plan, false);
                                       }
                                       target->save();
                                       attached = plan.count(audio_attach::Item::Kind::Attach);
                                   }));
    count("audio.attach.attached", attached, "files");
    target.reset();
    // Opening the project with a recording per entry, beside `open`.
    std::unique_ptr<Wordlist> opened;
    // Dropping the list of the last run is untimed; the save is timed when opening changed the
    // project.
    report("audio.open", measure(o.runs, [&] { opened.reset(); }, [&] {
               bool changed = false;
               opened = Wordlist::open(recorded, &prompter, &changed);
               if (changed) opened->save();
           }));
    if (!o.keep) {
        // Only the two folders with their many recordings are deleted here; the single files
        // written above stay in `dir`.
        QDir(folder).removeRecursively();
        QDir(recordings::folder(recorded)).removeRecursively();
    }
}

} // namespace bench
