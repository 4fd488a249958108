// What the reader accepts, every command keeps sound: random commands, undos
// and redos on a word list, each saved; after each the file reopens with
// nothing to mend and every link in place.
#include "Fixtures.h"
#include "model/ProjectFile.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The pool is kept small so that the same syllable turns up in many entries; the morpheme step
// needs such equal occurrences to pair.
const QStringList kSyllables{"pa55", "ta21", "ka35", "y31", "y24", "ʂuei214", "ma55"};

// Makes one or two variants of one to three syllables each, joined by the full-width semicolon
// that cut_sep later splits at. With two variants of lengths 1 and 3 the result may be
// "y31；pa55ta21ka35".
QString transcription(QRandomGenerator &random) {
    QStringList variants;
    const int count = 1 + int(random.bounded(2));
    for (int v = 0; v < count; ++v) {
        QString text;
        const int length = 1 + int(random.bounded(3));
        for (int k = 0; k < length; ++k) text += kSyllables[int(random.bounded(kSyllables.size()))];
        variants << text;
    }
    return variants.join(QStringLiteral("；"));
}

// The filed occurrences, each with its syllable.
QVector<QPair<SyllableRef, Syllable *>> occurrences(Wordlist &wl) {
    // The syllable pointers are borrowed from the list's words, so the result is gathered afresh
    // for each morpheme step and not kept across commands.
    QVector<QPair<SyllableRef, Syllable *>> out;
    for (const auto &item : wl.words) {
        Word *w = item.second;
        for (int i = 0; i < w->ipalist.size(); ++i)
            for (int j = 0; j < w->ipalist[i].syllables.size(); ++j)
                out.push_back({SyllableRef{w->num, i, j}, w->ipalist[i].syllables[j]});
    }
    return out;
}

} // namespace

class TestRandomCommands : public QObject {
    Q_OBJECT

private slots:
    void everyStateReopens_data() {
        QTest::addColumn<quint32>("seed");
        // Each seed is a row of its own: the generator repeats its sequence for a given seed, so a
        // failing row can be run again alone.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void everyStateReopens() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        TestProject p;
        p.wl->save();
        // Adding and renumbering draw on the same counter, which undo does not turn back, so no
        // number is handed out twice: an add may take "3" and the next renumbering "4a".
        int nextNumber = 1;
        QStringList done;
        for (int step = 0; step < 250; ++step) {
            Wordlist &wl = *p.wl;
            const QVector<WordMap::Item> entries = wl.sort();
            Word *some = entries.isEmpty() ? nullptr : entries[int(random.bounded(entries.size()))].second;
            // Kinds 7 and 8 without anything to undo or redo fall through to the command branch:
            // they add a word if the list is empty and otherwise end in the last continue.
            const int kind = int(random.bounded(9));
            QString what;
            try {
                if (kind == 7 && wl.history.canUndo()) {
                    what = QStringLiteral("undo");
                    wl.history.undo();
                } else if (kind == 8 && wl.history.canRedo()) {
                    what = QStringLiteral("redo");
                    wl.history.redo();
                } else {
                    History::Command command(wl.history, QStringLiteral("step"));
                    // An empty list forces an add, so the branches below may use the chosen entry
                    // without a null check.
                    if (!some || kind == 0) {
                        what = QStringLiteral("add");
                        const QString num = QString::number(nextNumber++);
                        wl.add_word(wl.make_num(num), QStringLiteral("词") + num,
                                    wl.cut_sep(transcription(random)).variants, QString());
                    } else if (kind == 1) {
                        what = QStringLiteral("record again ") + some->num->num;
                        some->replace_variants(wl.cut_sep(transcription(random)).variants);
                    } else if (kind == 2) {
                        // The label is made before the change, while the entry still has the
                        // number to report.
                        what = QStringLiteral("delete ") + some->num->num;
                        wl.delete_word(some);
                    } else if (kind == 3 && some->ipalist.size() > 1) {
                        what = QStringLiteral("delete a variant of ") + some->num->num;
                        some->delete_variant(int(random.bounded(some->ipalist.size())));
                    } else if (kind == 4) {
                        what = QStringLiteral("renumber ") + some->num->num;
                        some->change_num(QString::number(nextNumber++) + QStringLiteral("a"));
                    } else if (kind == 5 || kind == 6) {
                        // A morpheme of two equal occurrences without one, or
                        // an occurrence joining a morpheme of its sound.
                        const auto all = occurrences(wl);
                        if (all.size() < 2) continue;
                        const auto a = all[int(random.bounded(all.size()))];
                        QVector<SyllableRef> equal;
                        for (const auto &o : all)
                            if (!(o.first == a.first) && !o.second->morpheme && o.second->sameAs(*a.second))
                                equal << o.first;
                        // Besides skipping a sound that has no free partner, this keeps the random
                        // index below from being drawn from an empty range.
                        if (equal.isEmpty()) continue;
                        const SyllableRef b = equal[int(random.bounded(equal.size()))];
                        if (a.second->morpheme) {
                            what = QStringLiteral("join");
                            // The partner was picked among syllables without a morpheme, so
                            // joining never takes one away from another morpheme.
                            a.second->morpheme->add(b.num, b.i, b.j);
                        } else {
                            what = QStringLiteral("morpheme");
                            Morpheme::create(&wl, a.second->syllable, {a.first, b});
                        }
                    } else {
                        // Reached, for example, by kind 3 on an entry with a single variant. The
                        // step still counts towards the 250 but changes nothing, so the reopening
                        // check is skipped.
                        continue;
                    }
                    wl.save();
                }
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("step %1 (%2) failed: %3").arg(step).arg(what, QString::fromLocal8Bit(e.what()))));
            }
            // The labels pile up so that a failed check prints the whole path that led to the
            // state, not just its last step.
            done << what;
            ProjectFile::LoadInfo info;
            std::unique_ptr<Wordlist> reopened;
            try {
                reopened = ProjectFile::load(wl.path, &info);
            } catch (const ProjectFileError &e) {
                QFAIL(qPrintable(QStringLiteral("after %1: %2").arg(done.join(QStringLiteral(", ")), e.detail)));
            }
            // A file that needed mending can still load, so loading without an error is not
            // enough: the list of repairs must be empty too.
            QVERIFY2(info.repairs.isEmpty(),
                     qPrintable(QStringLiteral("after %1: %2").arg(done.join(QStringLiteral(", ")), info.repairs.join('\n'))));
            QCOMPARE(linkFault(*reopened), QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestRandomCommands)
#include "tst_randomcommands.moc"
