/*
 * Runs commands on a small word list and checks that undo and redo move both the objects in memory
 * and the saved file between the states before and after a command. A test builds a project with
 * fill, opens a History::Command in an inner block, changes and usually saves the list there, and
 * lets the end of the block close the command. The undo and redo helpers then take one step and
 * save, so that savedContent and reopen look at a file that matches memory. Table-driven tests
 * pass their change in as a function, so one test body serves several kinds of edit.
 */
#include "Fixtures.h"
#include "Perl.h"
#include "ScriptedPrompter.h"
#include "exchange/Import.h"
#include "model/History.h"
#include "model/Morpheme.h"
#include "model/ProjectFile.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// A small list with two variants, a morpheme of two entries and one of one.
void fill(TestProject &p) {
    // The tests address these entries by number and these morphemes by index, so changing a
    // number, a reading or the order of creation changes what they exercise.
    p.add(QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214"));
    p.add(QStringLiteral("2"), QStringLiteral("天"), QStringLiteral("tʰian55;tʰi55"));
    Word *di = p.add(QStringLiteral("3"), QStringLiteral("地"), QStringLiteral("ti51"));
    Word *di2 = p.add(QStringLiteral("4"), QStringLiteral("弟"), QStringLiteral("ti51 ti51"), QStringLiteral("备注"));
    p.add(QStringLiteral("5"), QStringLiteral("山"), QStringLiteral("ʂan55"));
    // Entry 4 belongs to both morphemes: its second syllable goes here and its first to the other
    // one. Deleting entry 4 therefore touches both morphemes at once.
    Morpheme::create(p.wl.get(), QStringLiteral("地"), {p.ref(di, 0, 0), p.ref(di2, 0, 1)});
    Morpheme::create(p.wl.get(), QStringLiteral("弟"), {p.ref(di2, 0, 0)});
    // Puts the starting state on disk, which the tests read as their "before". It happens outside
    // a command, and a test's first command is still expected to bring the undo count to 1.
    p.wl->save();
}

// Gives null when the number has no entry, which undoAfterFailedSave relies on after a deletion.
// Callers that dereference the result must name a number that exists at that point.
Word *entry(TestProject &p, const char *num) { return p.wl->get_word(QString::fromUtf8(num)); }

// Undo and redo as the window makes them: the step taken, then the save.
History::Step undo(TestProject &p) {
    // The step is kept across the save so that a test can check its name and place afterwards.
    History::Step step = p.wl->history.undo();
    p.wl->save();
    return step;
}
History::Step redo(TestProject &p) {
    History::Step step = p.wl->history.redo();
    p.wl->save();
    return step;
}

using Change = std::function<void(TestProject &)>;

} // namespace

// QTest keeps column values as QVariant, so the type needs this declaration before addColumn and
// QFETCH can use it. The macro specialises a Qt template and has to stand at global scope, after
// the unnamed namespace is closed.
Q_DECLARE_METATYPE(Change)

class TestHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString fixture(const QString &name) const { return m_dir.filePath(QStringLiteral("fixtures/") + name); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The returned text is an error message, empty on success; it is shown if the fixtures
        // could not be written.
        const QString fixtures = perl::writeWordlistFixtures(m_dir.filePath(QStringLiteral("fixtures")));
        QVERIFY2(fixtures.isEmpty(), qPrintable(fixtures));
    }

    // Each change runs inside the command that undoRedo opens and has to save for itself, because
    // the test compares file contents and does not save between the change and reading "after".
    void undoRedo_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("recording a new entry") << Change([](TestProject &p) {
            Num *n = p.wl->make_num(QStringLiteral("6"));
            Word *w = p.wl->add_word(n, QStringLiteral("火"), p.wl->cut_sep(QStringLiteral("xuo214")).variants, {});
            n->point = Point::to(w);
            p.wl->save();
        });
        QTest::newRow("re-transcription") << Change([](TestProject &p) {
            entry(p, "4")->replace_variants(p.wl->cut_sep(QStringLiteral("tʰi51")).variants);
            p.wl->save();
        });
        QTest::newRow("variant deletion") << Change([](TestProject &p) {
            // Entry 2 has two variants, so one is left and the entry itself survives.
            entry(p, "2")->delete_variant(0);
            p.wl->save();
        });
        QTest::newRow("entry deletion") << Change([](TestProject &p) {
            // Takes one of two members from the first morpheme and the sole member from the
            // second, so undo has to restore links in both.
            p.wl->delete_word(entry(p, "4"));
            p.wl->save();
        });
        QTest::newRow("morpheme merge") << Change([](TestProject &p) {
            p.wl->morphemes[0]->merge(p.wl->morphemes[1], Morpheme::NewName::set(QStringLiteral("低")));
            p.wl->save();
        });
        QTest::newRow("morpheme dissolved") << Change([](TestProject &p) {
            p.wl->morphemes[0]->break_();
            p.wl->save();
        });
        QTest::newRow("manual cut applied to all") << Change([](TestProject &p) {
            Syllable *s = entry(p, "3")->get_syl(0, 0);
            // The reading ti51 stands once in entry 3 and twice in entry 4, which gives the cut
            // more than one syllable to reach.
            p.wl->apply_cut(p.wl->same_before_tone(*s), Wordlist::HandCut{0, 0, 1});
            p.wl->save();
        });
        QTest::newRow("settings change") << Change([](TestProject &p) {
            // One setting goes through a method and the other is assigned directly; undo has to
            // take back both.
            p.wl->change_as_vowels(QStringLiteral("j"));
            p.wl->settings.see_mp = true;
            p.wl->save();
        });
        QTest::newRow("several saves") << Change([](TestProject &p) {
            // Two saves within one command must still make one step, since undoRedo expects an
            // undo count of 1.
            entry(p, "1")->change_gloss(QStringLiteral("河"));
            p.wl->save();
            entry(p, "5")->memo = QStringLiteral("又");
            p.wl->save();
        });
    }

    // Undoing gives back the file of before, redoing the one of after, and
    // the project opened from it is sound.
    void undoRedo() {
        QFETCH(Change, change);
        TestProject p;
        fill(p);
        const QByteArray before = savedContent(p.wl->path);
        {
            // The command lasts as long as this variable, so the block must end before the step is
            // looked at.
            History::Command command(p.wl->history, QStringLiteral("改"));
            change(p);
        }
        const QByteArray after = savedContent(p.wl->path);
        // Guards the rest of the test: a change that left the file as it was would let the
        // comparisons after undo pass without proving anything.
        QVERIFY(before != after);
        QCOMPARE(p.wl->history.undoCount(), 1);
        QCOMPARE(p.wl->history.undoStep().name, QStringLiteral("改"));

        QCOMPARE(undo(p).name, QStringLiteral("改"));
        QCOMPARE(savedContent(p.wl->path), before);
        // linkFault returns a description of the fault it finds, so an empty string means the
        // links between the objects hold.
        QCOMPARE(linkFault(*p.wl), QString());
        QVERIFY(!p.wl->history.canUndo());
        QCOMPARE(p.wl->history.redoStep().name, QStringLiteral("改"));
        QCOMPARE(savedContent(p.reopen()->path), before);

        redo(p);
        QCOMPARE(savedContent(p.wl->path), after);
        QCOMPARE(linkFault(*p.wl), QString());
        QVERIFY(!p.wl->history.canRedo());

        // A second undo shows that redo put the step back in a usable form.
        undo(p);
        QCOMPARE(savedContent(p.wl->path), before);
        QCOMPARE(savedContent(p.reopen()->path), before);
    }

    // An import that overwrote entries of a morpheme, and remembered the
    // answer "全部选是", goes back as one step.
    void import() {
        TestProject p;
        fill(p);
        const QByteArray before = savedContent(p.wl->path);
        // One answer is enough for the whole sheet, because "全部选是" also settles the later clashes
        // of numbers.
        p.prompter.answers << QStringLiteral("全部选是");
        {
            History::Command command(p.wl->history, QStringLiteral("从Excel文件导入"));
            QVERIFY(importSaved(*p.wl, fixture(QStringLiteral("conflicts.xls"))));
        }
        QCOMPARE(p.wl->get_word(QStringLiteral("3"))->gloss, QStringLiteral("z"));
        QCOMPARE(undo(p).name, QStringLiteral("从Excel文件导入"));
        QCOMPARE(savedContent(p.wl->path), before);
        QCOMPARE(p.wl->get_word(QStringLiteral("3"))->gloss, QStringLiteral("地"));
        // The remembered answer belongs to the import alone, so undo must not bring it back with
        // the other settings.
        QVERIFY(!p.wl->settings.ask.has_value());
        // The text reads name:entry.variant.syllable, counted from 0 after the entry number. So
        // 4.0.1 is the second syllable of entry 4's first variant, just as fill put it there.
        QCOMPARE(describeMorphemes(*p.reopen()), QStringLiteral("地:3.0.0,4.0.1 | 弟:4.0.0"));
    }

    // A command that changed nothing leaves no step, whether it was
    // cancelled before any change, saved what it did not change, or changed
    // something and changed it back.
    void commandsThatChangeNothingLeaveNoStep_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("cancelled") << Change([](TestProject &) {});
        QTest::newRow("saved unchanged") << Change([](TestProject &p) { p.wl->save(); });
        // The save in the middle writes a state that does differ. The step can be left out only by
        // comparing the start and end of the command, not by noting whether something was saved.
        // Flipping see_mp twice works whatever its first value is.
        QTest::newRow("changed back") << Change([](TestProject &p) {
            entry(p, "1")->change_gloss(QStringLiteral("河"));
            p.wl->settings.see_mp = !p.wl->settings.see_mp;
            p.wl->save();
            entry(p, "1")->change_gloss(QStringLiteral("水"));
            p.wl->settings.see_mp = !p.wl->settings.see_mp;
            p.wl->save();
        });
    }
    void commandsThatChangeNothingLeaveNoStep() {
        QFETCH(Change, change);
        TestProject p;
        fill(p);
        {
            History::Command command(p.wl->history, QStringLiteral("修改记音"));
            change(p);
        }
        QVERIFY(!p.wl->history.canUndo());
    }

    // Undo puts back the objects that were there: whatever holds an entry,
    // syllable or morpheme keeps holding the same object.
    void objectsStay() {
        TestProject p;
        fill(p);
        Word *di = entry(p, "3");
        Syllable *s = di->get_syl(0, 0);
        Morpheme *m = s->morpheme;
        // Without this check, a syllable that had no morpheme to begin with could pass the last
        // pointer comparison as null against null.
        QVERIFY(m);
        {
            History::Command command(p.wl->history, QStringLiteral("删除项目"));
            p.wl->delete_word(di);
            p.wl->save();
        }
        undo(p);
        // Addresses are compared before di is dereferenced; QCOMPARE leaves the test on a
        // mismatch, so the next line does not reach through a pointer that is no longer the list's
        // entry.
        QCOMPARE(entry(p, "3"), di);
        QCOMPARE(di->get_syl(0, 0), s);
        QCOMPARE(s->morpheme, m);
        QCOMPARE(describeMorphemes(*p.reopen()), QStringLiteral("地:3.0.0,4.0.1 | 弟:4.0.0"));
    }

    // A change a failing command made without saving is part of the state
    // the next command's undo goes back to, and of the one its redo leaves.
    void unsavedChangeIsKept() {
        TestProject p;
        fill(p);
        try {
            History::Command command(p.wl->history, QStringLiteral("坏"));
            entry(p, "1")->change_gloss(QStringLiteral("河"));
            // Leaves the command by unwinding, with the new gloss in memory but not in the file.
            throw std::runtime_error("half-way");
        } catch (const std::runtime_error &) {
        }
        {
            History::Command command(p.wl->history, QStringLiteral("改"));
            entry(p, "2")->change_gloss(QStringLiteral("日"));
            p.wl->save();
        }
        const QByteArray after = savedContent(p.wl->path);
        undo(p);
        // Entry 1 went from 水 to 河 in the failed command and entry 2 from 天 to 日 in the next. One
        // undo takes back 日 alone, and its save puts 河 into the file for the first time.
        QCOMPARE(entry(p, "1")->gloss, QStringLiteral("河"));
        QCOMPARE(entry(p, "2")->gloss, QStringLiteral("天"));
        QCOMPARE(p.reopen()->get_word(QStringLiteral("1"))->gloss, QStringLiteral("河"));
        redo(p);
        QCOMPARE(savedContent(p.wl->path), after);
        QCOMPARE(entry(p, "1")->gloss, QStringLiteral("河"));
        QCOMPARE(entry(p, "2")->gloss, QStringLiteral("日"));
    }

    // A command started inside another is part of it.
    void nestedCommandsAreOneStep() {
        TestProject p;
        fill(p);
        const QByteArray before = savedContent(p.wl->path);
        {
            History::Command outer(p.wl->history, QStringLiteral("外"));
            entry(p, "1")->change_gloss(QStringLiteral("河"));
            p.wl->save();
            // Destroyed before outer, as locals go in reverse order, so it ends while outer is
            // still open and must not leave a step of its own.
            History::Command inner(p.wl->history, QStringLiteral("内"));
            entry(p, "2")->change_gloss(QStringLiteral("日"));
            p.wl->save();
        }
        QCOMPARE(p.wl->history.undoCount(), 1);
        QCOMPARE(undo(p).name, QStringLiteral("外"));
        QCOMPARE(savedContent(p.wl->path), before);
    }

    // The gloss goes 水, 甲, 乙, and undo returns it to 甲 with 乙 waiting for redo. The command 丙 then
    // takes the place of 乙, so undoing it leads to 甲 again and leaves the step 甲 on top.
    void newChangeDropsRedo() {
        TestProject p;
        fill(p);
        for (const char *gloss : {"甲", "乙"}) {
            History::Command command(p.wl->history, QString::fromUtf8(gloss));
            entry(p, "1")->change_gloss(QString::fromUtf8(gloss));
            p.wl->save();
        }
        undo(p);
        QVERIFY(p.wl->history.canRedo());
        {
            History::Command command(p.wl->history, QStringLiteral("丙"));
            entry(p, "1")->change_gloss(QStringLiteral("丙"));
            p.wl->save();
        }
        QVERIFY(!p.wl->history.canRedo());
        QCOMPARE(p.wl->history.undoStep().name, QStringLiteral("丙"));
        undo(p);
        QCOMPARE(p.wl->history.undoStep().name, QStringLiteral("甲"));
        QCOMPARE(entry(p, "1")->gloss, QStringLiteral("甲"));
        QCOMPARE(p.reopen()->get_word(QStringLiteral("1"))->gloss, QStringLiteral("甲"));
    }

    // A command whose save failed is undone all the same; the undo's own
    // save writes the state of before.
    void undoAfterFailedSave() {
        TestProject p;
        fill(p);
        const QByteArray before = savedContent(p.wl->path);
        const QString path = p.wl->path;
        // The directory does not exist, so the save throws after the entry has been deleted in
        // memory.
        p.wl->path = p.dir.filePath(QStringLiteral("missing/test.cb"));
        try {
            History::Command command(p.wl->history, QStringLiteral("删除项目"));
            p.wl->delete_word(entry(p, "3"));
            p.wl->save();
            QFAIL("the save did not fail");
        } catch (const SaveError &) {
        }
        QVERIFY(p.wl->save_failed);
        QVERIFY(!entry(p, "3"));
        QCOMPARE(p.wl->history.undoStep().name, QStringLiteral("删除项目"));
        // The path has to be put right before undo, since the helper saves at once and would fail
        // in the same way.
        p.wl->path = path;
        undo(p);
        QVERIFY(!p.wl->save_failed);
        QCOMPARE(savedContent(path), before);
        QCOMPARE(p.reopen()->get_word(QStringLiteral("3"))->gloss, QStringLiteral("地"));
        // Redo brings back what the failed save had not written.
        redo(p);
        QVERIFY(!p.reopen()->get_word(QStringLiteral("3")));
    }

    // The log is the record of what happened: undo adds to it and takes
    // nothing back.
    void logKeepsGoing() {
        TestProject p;
        fill(p);
        {
            History::Command command(p.wl->history, QStringLiteral("删除项目"));
            p.wl->add_log(QStringLiteral("记下的"), QString(), false);
            p.wl->delete_word(entry(p, "5"));
            p.wl->save();
        }
        undo(p);
        QVERIFY(p.wl->log.contains(QStringLiteral("记下的")));
        // Undo writes a log line of its own with the name of the step, and the helper's save
        // carries it into the file. The before and after comparisons elsewhere can hold only if
        // savedContent leaves the log out.
        QVERIFY(p.wl->log.contains(QStringLiteral("撤销 删除项目")));
        QVERIFY(p.reopen()->log.contains(QStringLiteral("撤销 删除项目")));
    }

    void keepsTheLastHundred() {
        TestProject p;
        fill(p);
        // Each round sets a different gloss, so no command is dropped for changing nothing. The
        // glosses run from 0 to kept + 4, and the steps 0 to 4 fall off the old end.
        for (int k = 0; k < History::kept + 5; ++k) {
            History::Command command(p.wl->history, QString::number(k));
            entry(p, "1")->change_gloss(QString::number(k));
            p.wl->save();
        }
        QCOMPARE(p.wl->history.undoCount(), History::kept);
        while (p.wl->history.canUndo()) undo(p);
        // The oldest step left is the one named 5, and undoing it gives the gloss that stood
        // before it, 4.
        QCOMPARE(entry(p, "1")->gloss, QStringLiteral("4"));
        QCOMPARE(p.wl->history.redoCount(), History::kept);
    }

    // Whoever shows the project learns that its objects were replaced, and
    // hears of every change of the steps.
    void toldOfRestores() {
        TestProject p;
        fill(p);
        int told = 0;
        p.wl->history.changed = [&] { ++told; };
        p.wl->history.place = [] { return QStringList{QStringLiteral("word"), QStringLiteral("1")}; };
        {
            History::Command command(p.wl->history, QStringLiteral("删除项目"));
            p.wl->delete_word(entry(p, "1"));
            p.wl->save();
        }
        // Counts one call for the whole command, and one more after the undo; the saves in between
        // add none.
        QCOMPARE(told, 1);
        const quint64 generation = p.wl->generation();
        const History::Step step = undo(p);
        // The extra parentheses keep the commas within the braces from being read as separators of
        // macro arguments.
        QCOMPARE(step.place, (QStringList{QStringLiteral("word"), QStringLiteral("1")}));
        QCOMPARE(told, 2);
        QVERIFY(p.wl->generation() > generation);
        // The restored entry must point back to this list just like those that were never removed.
        for (const auto &item : p.wl->words) QCOMPARE(item.second->wordlist, p.wl.get());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below has to
// stay because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
