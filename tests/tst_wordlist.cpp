/*
 * Checks a Wordlist as a project on disk: creating, opening and saving it, its log, and the
 * upgrade of settings when a file is opened. Tests write into temporary directories and read the
 * result back through Wordlist::open, ProjectFile::load or the raw bytes. A save brings the
 * inventories sm, ym and sd up to date before it calls the saved callback, even if writing fails.
 * Failures arrive as exceptions, SaveError when saving and ProjectFileError when opening.
 */
#include "Fixtures.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

class TestWordlist : public QObject {
    Q_OBJECT
private slots:
    // The extension .cb is added when the chosen name lacks it, and the project's name is the file
    // name without it.
    void create_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("with extension") << "abc.cb" << "abc.cb" << "abc";
        QTest::newRow("extension added") << "abcdef" << "abcdef.cb" << "abcdef";
        QTest::newRow("Chinese name") << "方言词表.cb" << "方言词表.cb" << "方言词表";
    }
    void create() {
        QFETCH(QString, chosen);
        QFETCH(QString, file);
        QFETCH(QString, name);
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        auto wl = Wordlist::create(dir.filePath(chosen), &prompter);
        QCOMPARE(wl->name, name);
        QCOMPARE(wl->path, dir.filePath(file));
        QVERIFY(QFile::exists(dir.filePath(file)));
        QVERIFY(wl->log.isEmpty());
        QVERIFY(wl->sm.isEmpty() && wl->ym.isEmpty() && wl->sd.isEmpty());
        QCOMPARE(wl->settings.sep, QStringLiteral(";；/或"));
        QCOMPARE(wl->settings.sepmode, QStringLiteral("auto"));
        QCOMPARE(wl->settings.cutmode, QStringLiteral("first vowel"));
        QCOMPARE(wl->settings.yw_vowels, QStringLiteral("iuy"));
        QVERIFY(!wl->settings.see_mp);
        QVERIFY(!wl->settings.ask.has_value());
        // A new project already has a save time, since create writes the file at once.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(wl->last_saved_time).hasMatch());
    }

    void openAppendsLogEntry() {
        TestProject p;
        p.add("1", "天", "tʰiɛn55");
        p.wl->save();
        const QString stored = p.wl->last_saved_time;
        ScriptedPrompter prompter;
        auto wl = Wordlist::open(p.wl->path, &prompter);
        QCOMPARE(wl->name, QStringLiteral("test"));
        QCOMPARE(wl->path, p.wl->path);
        // The pattern is anchored at both ends, so the log must hold exactly one entry. The
        // captured time must be that of the save before, not of the opening.
        const QRegularExpression entry(QStringLiteral(
            "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] \n-{40}opened -{40}\n上次保存时间：(.*)。\n\n$"));
        const auto match = entry.match(wl->log);
        QVERIFY2(match.hasMatch(), qPrintable(wl->log));
        QCOMPARE(match.captured(1), stored);
        QCOMPARE(wl->get_word("1")->get_syl(0, 0)->sm, QStringLiteral("tʰ"));
    }

    // The inventories a file holds are those of the entries it holds, also
    // right after the change that brought a new initial, final or tone.
    void savedInventoriesAreCurrent() {
        TestProject p;
        p.add("1", "天", "tʰiɛn55");
        p.wl->save();
        // This word brings the new initial ɓ and the new tone 31. If save wrote the inventories
        // before recomputing them, the file would still list tʰ and 55 alone.
        p.add("2", "新", "ɓa31");
        p.wl->save();
        const auto back = ProjectFile::load(p.wl->path);
        QCOMPARE(back->sm, (QStringList{"tʰ", "ɓ"}));
        QCOMPARE(back->ym, p.wl->ym);
        QCOMPARE(back->sd, (QStringList{"31", "55"}));
    }

    // What a file says about where it lives is never followed: the project
    // is saved where it was opened from.
    void storedPathIsNotFollowed() {
        TestProject p;
        p.add("1", "天", "ka55");
        p.wl->save();
        QFile original(p.wl->path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        const QString copy = p.dir.filePath(QStringLiteral("copy.cb"));
        QVERIFY(QFile::copy(p.wl->path, copy));
        ScriptedPrompter prompter;
        auto wl = Wordlist::open(copy, &prompter);
        QCOMPARE(wl->path, copy);
        QCOMPARE(wl->name, QStringLiteral("copy"));
        // A changed setting makes the copy differ from the original, so a save that went to the
        // original's path would show up in the byte comparison below.
        wl->settings.see_mp = true;
        wl->save();
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
    }

    void addLogFormat() {
        TestProject p;
        p.wl->add_log(QStringList{"a", "1"}, QString(), false);
        p.wl->add_log(QStringLiteral("boom"), QStringLiteral("MainWindow.save_excel"), false);
        // An entry takes three lines: the time, the text and an empty line. The second entry
        // therefore starts at index 3. List items are joined with a space.
        const QStringList lines = p.wl->log.split('\n');
        QVERIFY(lines[0].endsWith(QStringLiteral("] ")));
        QCOMPARE(lines[1], QStringLiteral("a 1"));
        QCOMPARE(lines[2], QString());
        QVERIFY(lines[3].endsWith(QStringLiteral("] in MainWindow.save_excel")));
        QCOMPARE(lines[4], QStringLiteral("boom"));
        QVERIFY(p.wl->log.endsWith(QStringLiteral("boom\n\n")));
    }

    void dumpOrder() {
        TestProject p;
        // The three syllables give the initials tʰ, t and, for a33, which has none, 0. The tones
        // 55, 21 and 33 come out sorted.
        p.add("1", "天", "tʰiɛn55ti21；a33");
        int told = 0;
        // Whoever listens hears of the save once, with the inventories
        // already those of the new data.
        p.wl->saved = [&] {
            ++told;
            QVERIFY(QFile::exists(p.wl->path));
            QCOMPARE(p.wl->sd, (QStringList{"21", "33", "55"}));
        };
        p.wl->save();
        QCOMPARE(told, 1);
        QCOMPARE(p.wl->sm, (QStringList{"0", "t", "tʰ"}));
        QCOMPARE(p.wl->ym, (QStringList{"a", "i", "iɛn"}));
    }

    // A failed save leaves the file as it was, and still tells the listeners:
    // the data changed all the same, and pages must not go on showing the old.
    void failedSaveKeepsFileAndTells() {
        TestProject p;
        p.add("1", "天", "ka55");
        p.wl->save();
        QFile f(p.wl->path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // A directory where the temporary file should go stops even root.
        const QString good = p.wl->path;
        QVERIFY(QDir(p.dir.path()).mkdir(QStringLiteral("sub")));
        p.wl->path = p.dir.filePath(QStringLiteral("sub"));
        int told = 0;
        p.wl->saved = [&] {
            ++told;
            QCOMPARE(p.wl->sd, (QStringList{"33", "55"}));
        };
        // The time of the last good save must survive the failure, because the file on disk still
        // dates from it.
        const QString time = p.wl->last_saved_time;
        p.add("2", "地", "ta33");
        QVERIFY_EXCEPTION_THROWN(p.wl->save(), SaveError);
        QVERIFY(p.wl->save_failed);
        QCOMPARE(p.wl->last_saved_time, time);
        QCOMPARE(told, 1);
        QVERIFY(p.wl->get_word("2")); // nothing rolled back
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        // With the path restored, a plain second save is enough to recover: it clears save_failed
        // and tells the listener again.
        p.wl->path = good;
        p.wl->save();
        QVERIFY(!p.wl->save_failed);
        QCOMPARE(told, 2);
    }

    void openRefusesDamagedFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.cb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The JSON breaks off inside the words array, so the header is readable but the document
        // is not.
        f.write("{\"format\": \"jiyin-wordlist\", \"version\": 1, \"words\": [");
        f.close();
        ScriptedPrompter prompter;
        QVERIFY_EXCEPTION_THROWN(Wordlist::open(path, &prompter), ProjectFileError);
    }

    void upgradeDerivesClassesWithoutNotIpa() {
        TestProject p;
        p.wl->settings.as_vowels = QStringLiteral("jw");
        // The answer is queued first because isipa asks about the unknown Q. It files Q as a
        // consonant, a choice that will be lost with not_ipa.
        p.prompter.answers << QStringLiteral("辅音字母");
        p.wl->isipa('Q');
        p.add("1", "天", "ɥa55");
        QByteArray data = ProjectFile::serialize(*p.wl);
        QJsonDocument doc = QJsonDocument::fromJson(data);
        QJsonObject root = doc.object();
        // Remove not_ipa wherever the project object keeps it.
        std::function<void(QJsonValueRef)> strip = [&](QJsonValueRef v) {
            if (v.isObject()) {
                QJsonObject o = v.toObject();
                o.remove(QStringLiteral("not_ipa"));
                o.remove(QStringLiteral("yw_vowels"));
                for (auto it = o.begin(); it != o.end(); ++it) strip(it.value());
                v = o;
            } else if (v.isArray()) {
                QJsonArray a = v.toArray();
                for (int k = 0; k < a.size(); ++k) strip(a[k]);
                v = a;
            }
        };
        for (auto it = root.begin(); it != root.end(); ++it) strip(it.value());
        root.remove(QStringLiteral("not_ipa"));
        root.remove(QStringLiteral("yw_vowels"));
        QFile f(p.wl->path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(root).toJson());
        f.close();
        ScriptedPrompter prompter;
        auto wl = Wordlist::open(p.wl->path, &prompter);
        QCOMPARE(wl->settings.yw_vowels, QStringLiteral("iuy"));
        QVERIFY(!wl->isConsonant('Q')); // rebuilt from the base sets
        // as_vowels is still in the file and must be used when the classes are rebuilt. It names j
        // and w but not ɥ, so ɥ counts as a consonant and becomes the initial of ɥa55.
        QVERIFY(wl->isConsonant(0x0265)); // ɥ is no glide with as_vowels "jw"
        QCOMPARE(wl->get_word("1")->get_syl(0, 0)->sm, QStringLiteral("ɥ"));
    }
};

QTEST_GUILESS_MAIN(TestWordlist)
#include "tst_wordlist.moc"
