/*
 * Checks the saving and reading of a project file by comparing whole object graphs, by editing the
 * bytes of a small sample file, and by making saves fail. buildFixture builds a word list through
 * the ordinary model operations; compareGraphs then walks it beside its reopened copy, with
 * Pairing holding which object stands for which. Tables of damaged, stale and repairable files are
 * made with edit, which swaps one piece of the sample per call. Refused files must arrive as
 * ProjectFileError and failed saves as SaveError.
 */
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/ProjectFile.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"
#include "model/projectfile/Json.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// An unreadable file and an empty one both give an empty array, so a caller that depends on the
// content has to check for it, as failedSaveKeepsTheOldFile does with before.
QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The data directory is a string literal from the build, joined to the rest at compile time. If
// the file cannot be read, the empty result makes the first edit on it throw.
QByteArray smallFile() { return readAll(QStringLiteral(JIYIN_TEST_DATA "/projectfile/small.cb")); }

// Replaces the first occurrence of `find`, which must be there.
QByteArray edit(const QByteArray &base, const QByteArray &find, const QByteArray &replace) {
    const int at = base.indexOf(find);
    // Without the throw, a row whose text has changed in small.cb would hand on the unedited file,
    // and a test that expects acceptance would pass without testing anything.
    if (at < 0) throw std::logic_error("fixture text not found: " + find.toStdString());
    QByteArray out = base;
    out.replace(at, find.size(), replace);
    return out;
}

// add_word may give back null; here that stops the test at once, so the fixture does not go on
// with an entry missing.
Word *addEntry(Wordlist &wl, const QString &num, const QString &gloss, const RawVariants &variants,
               const QString &memo = QString()) {
    Word *w = wl.add_word(wl.make_num(num), gloss, variants, memo);
    if (!w) throw std::logic_error("entry not added");
    return w;
}

// What the entry page does on "删除项目": the syllables leave the entry, the
// morphemes drop the occurrences (the syllables keep their own link), the
// entry leaves the word list and redirects to a fresh number.
void deleteEntry(Wordlist &wl, Word *w) {
    // delete_ is told the occurrence as number, variant and position, so this runs while the entry
    // still has its syllables in place and is still filed under its number.
    for (int i = 0; i < w->ipalist.size(); ++i)
        for (int j = 0; j < w->ipalist[i].syllables.size(); ++j) {
            Syllable *s = w->ipalist[i].syllables[j];
            s->wordij = {};
            if (s->morpheme) s->morpheme->delete_(SyllableRef{w->num, i, j}, true);
        }
    // Leaving words does not destroy w, which is still written to below; it lives on outside the
    // list.
    wl.words.remove(w->num);
    // Two Num objects with equal text now exist: w->num, which the entry keeps, and the new one it
    // points to.
    w->point = Point::to(wl.make_num(w->num->num));
}

// Objects of the fixture that the checks look at after reopening.
struct Fixture {
    // The raw pointers lead into the graph of wl and are only good while wl lives. The prompter is
    // not held here: buildFixture stores its address in wl, so the caller's prompter must outlive
    // the Fixture.
    std::unique_ptr<Wordlist> wl;
    Morpheme *water = nullptr;      // 水: live, members in three entries
    Morpheme *fire = nullptr;       // 火: live, absorbed 火二
    Morpheme *hand = nullptr;       // 手: live, built from two morphemes, ipa left its entry
    Morpheme *handOld = nullptr;    // merged into 手, reachable through the stale ipa's link
    Num *oldNum11 = nullptr;        // the number 11 before renumbering
};

// The order of the steps matters: each morpheme is created from entries that exist by then, entry
// 10 is deleted only after 手 has it as a member, and the inventories are computed after the last
// change. Three morphemes stay listed in the end, 水, 火 and 手; the others are merged away or
// dissolved.
Fixture buildFixture(ScriptedPrompter &prompter, const QString &path) {
    Fixture f;
    f.wl = std::make_unique<Wordlist>();
    Wordlist &wl = *f.wl;
    wl.prompter = &prompter;
    wl.path = path;
    wl.name = Wordlist::nameFromPath(path);
    wl.new_version_init(false);
    wl.settings.see_mp = true;
    wl.settings.not_ipa.append('#');
    wl.settings.tones.append(0x02E5);
    wl.settings.variants.push_back({QStringLiteral("ts"), {QStringLiteral("ts"), QStringLiteral("\u02A6")}});
    wl.add_log(QStringLiteral("导入 10 行"), QStringLiteral("import"), false);

    // The memo holds characters that JSON must escape: quote, backslash, newline, tab and the
    // control character U+0001.
    addEntry(wl, "1", "水", {{"", "ɕy21"}}, QStringLiteral("常用 \"引号\" \\ 反斜杠\n第二行\t制表\u0001"));
    Word *w2 = addEntry(wl, "2", "喝水", {{"", "xo55ɕy21"}, {"老", "ho55ɕy21"}});
    addEntry(wl, "3", "冷水", {{"", "lən21ɕy21"}});
    Word *w10 = addEntry(wl, "10", "手", {{"", "ɕiu21"}});
    addEntry(wl, "11", "手心", {{"", "ɕiu21ɕin55"}});
    addEntry(wl, "12", "手掌", {{"", "ɕiu21tsaŋ21"}});
    addEntry(wl, "20", "火", {{"", "xo21"}});
    addEntry(wl, "21", "大火", {{"", "ta55xo21"}, {"新", "tai55xo21"}});
    // The first character of this gloss lies outside the BMP, so it is two units in QString and
    // four bytes in the file.
    Word *w30 = addEntry(wl, "30", QString::fromUcs4(U"\U00020000天"), {{"", "tʰiau55"}});
    Word *w40 = addEntry(wl, "40", "吃", {{"", "tɕʰi55"}, {"", "tɕʰiʔ5"}});
    // A value other than zero, so that a page lost on the way shows up in the comparison.
    w2->page = 1;

    // Gives the Num object the entry is filed under. The members have to share it, since roundTrip
    // compares the number of a member with that of the entry by address; a fresh make_num with the
    // same text would fail there.
    auto num = [&](const char *t) { return wl.get_word(QString::fromUtf8(t))->num; };
    // Each triple is number, variant and syllable, the last two counted from zero: entry 2 has
    // xo55ɕy21 and ho55ɕy21, so {2, 0, 1} and {2, 1, 1} are the ɕy21 of each variant.
    f.water = Morpheme::create(&wl, QStringLiteral("水"),
                               {{num("1"), 0, 0}, {num("2"), 0, 1}, {num("2"), 1, 1}, {num("3"), 0, 1}});
    f.water->memo = QStringLiteral("名词");

    f.fire = Morpheme::create(&wl, QStringLiteral("火"), {{num("20"), 0, 0}});
    Morpheme *fire2 = Morpheme::create(&wl, QStringLiteral("火二"), {{num("21"), 0, 1}, {num("21"), 1, 1}});
    f.fire->merge(fire2);

    // A morpheme whose first member's entry is deleted keeps that syllable
    // as its pronunciation; merged into a new one, it passes it on.
    f.handOld = Morpheme::create(&wl, QStringLiteral("手"), {{num("10"), 0, 0}, {num("11"), 0, 0}});
    deleteEntry(wl, w10);
    Morpheme *hand2 = Morpheme::create(&wl, QStringLiteral("手二"), {{num("12"), 0, 0}});
    // 手 gets no members of its own in the call: they come from the two morphemes passed as the
    // last argument, which leave the list of live ones.
    f.hand = Morpheme::create(&wl, QStringLiteral("手"), {}, {f.handOld, hand2});

    // Renumbering leaves the old number only in the merged-away member list.
    f.oldNum11 = num("11");
    Word *w11 = wl.get_word(QStringLiteral("11"));
    // The old Num has to be fetched before this call, which files the entry under another Num
    // object.
    w11->change_num(QStringLiteral("11a"));

    // Overwriting entry 3 keeps 水 on the equal syllable at the same place.
    wl.settings.ask = true;
    // With ask set to true the existing number 3 is overwritten and the prompter is not called.
    // lən21ɕy21 becomes liaŋ21ɕy21: the second place holds ɕy21 before and after, so the new
    // syllable takes over the link to 水.
    addEntry(wl, "3", "凉水", {{"", "liaŋ21ɕy21"}});
    // Leaves a definite false in the settings, distinct from the unset state that small.cb stores
    // as null.
    wl.settings.ask = false;

    // A manual cut, and a morpheme dissolved again.
    w30->ipalist[0].syllables[0]->manual_set(2, 4);
    Morpheme *eat = Morpheme::create(&wl, QStringLiteral("吃"), {{w40->num, 0, 0}});
    eat->break_();

    wl.compute_inventories();
    wl.last_saved_time = QStringLiteral("2024-05-01 10:00:00");
    return f;
}

// Pairs the objects of two graphs as they are met and fails when one object
// of either graph would have to stand for two of the other.
class Pairing {
public:
    // Records that a of one graph is b in the other. If the reader had made two objects from one,
    // a would be met again with another b and the first lookup would fail; if it had joined two
    // into one, the second a would find b taken in back_. Null matches only null and is not
    // recorded.
    bool pair(const void *a, const void *b) {
        if (!a || !b) return a == b;
        if (fwd_.contains(a)) return fwd_.value(a) == b;
        if (back_.contains(b)) return false;
        fwd_.insert(a, b);
        back_.insert(b, a);
        return true;
    }
    // Gives null for an object that was not paired before, as QHash::value returns a default
    // pointer; the callers check this with QVERIFY. The casts turn the untyped pointer back into
    // T, which is right only because objects are paired with objects of their own type.
    template <class T> T *image(T *a) const { return static_cast<T *>(const_cast<void *>(fwd_.value(a))); }

private:
    QHash<const void *, const void *> fwd_, back_;
};

} // namespace

// Slots ending in _data supply the rows; the private members before the slots are helpers that Qt
// Test does not run. dir_ is one folder for the whole run, so a test that opens a project there
// first writes it, whatever earlier rows left behind.
class TestProjectFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path(const QString &name) const { return dir_.filePath(name); }

    // QCOMPARE and QVERIFY return from the function they stand in, so a mismatch here ends only
    // this helper. The failure is recorded, which is what the tests ask with currentTestFailed
    // after compareGraphs. All three targets are paired whatever the kind, so a target that is
    // null on one side must be null on the other.
    void comparePoint(Pairing &p, const Point &a, const Point &b) {
        QCOMPARE(int(a.kind), int(b.kind));
        QCOMPARE(a.page, b.page);
        QVERIFY(p.pair(a.word, b.word));
        QVERIFY(p.pair(a.num, b.num));
        QVERIFY(p.pair(a.morpheme, b.morpheme));
    }

    // Walks both word lists side by side and compares every reachable object
    // field by field; sharing must come back as sharing.
    void compareGraphs(const Wordlist &a, const Wordlist &b) {
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.path, a.path);
        QCOMPARE(b.settings.sep, a.settings.sep);
        QCOMPARE(b.settings.sepmode, a.settings.sepmode);
        QCOMPARE(b.settings.cutmode, a.settings.cutmode);
        QCOMPARE(b.settings.as_vowels, a.settings.as_vowels);
        QCOMPARE(b.settings.yw_vowels, a.settings.yw_vowels);
        QCOMPARE(b.settings.variants, a.settings.variants);
        QCOMPARE(b.settings.consonants.text(), a.settings.consonants.text());
        QCOMPARE(b.settings.vowels.text(), a.settings.vowels.text());
        QCOMPARE(b.settings.diacritics.text(), a.settings.diacritics.text());
        QCOMPARE(b.settings.tones.text(), a.settings.tones.text());
        QCOMPARE(b.settings.not_ipa.text(), a.settings.not_ipa.text());
        QCOMPARE(b.settings.see_mp, a.settings.see_mp);
        QCOMPARE(b.settings.ask, a.settings.ask);
        QCOMPARE(b.log, a.log);
        QCOMPARE(b.last_saved_time, a.last_saved_time);
        QCOMPARE(b.sm, a.sm);
        QCOMPARE(b.ym, a.ym);
        QCOMPARE(b.sd, a.sd);
        QVERIFY(!b.saved);

        Pairing p;
        // These four lists are the queues of a walk through the graph. They start with what the
        // word list itself names and grow as fields lead to objects outside it, such as deleted
        // entries or merged-away morphemes.
        QVector<const Word *> words;
        QVector<const Num *> nums;
        QVector<const Syllable *> syls;
        QVector<const Morpheme *> morphs;
        QCOMPARE(b.words.size(), a.words.size());
        // Position by position, so the order of the entries is part of the comparison. The key and
        // the entry are both paired here, and later x->num has to agree with these pairs.
        for (int k = 0; k < a.words.size(); ++k) {
            QVERIFY(p.pair(a.words.at(k).first, b.words.at(k).first));
            QVERIFY(p.pair(a.words.at(k).second, b.words.at(k).second));
            nums << a.words.at(k).first;
            words << a.words.at(k).second;
        }
        QCOMPARE(b.morphemes.size(), a.morphemes.size());
        for (int k = 0; k < a.morphemes.size(); ++k) {
            QVERIFY(p.pair(a.morphemes[k], b.morphemes[k]));
            morphs << a.morphemes[k];
        }
        QSet<const void *> seen;
        // Queues an object at its first meeting only. Entries and syllables point at each other,
        // so without seen the walk would not end.
        auto visit = [&](auto *x, auto &list) {
            if (x && !seen.contains(x)) {
                seen.insert(x);
                list << x;
            }
        };
        auto visitPoint = [&](const Point &pt) {
            visit(pt.word, words);
            visit(pt.num, nums);
            visit(pt.morpheme, morphs);
        };
        // What is already queued has to be in seen before the walk, or it would be queued a second
        // time from the first field that leads to it.
        for (const auto *x : qAsConst(words)) seen.insert(x);
        for (const auto *x : qAsConst(nums)) seen.insert(x);
        for (const auto *x : qAsConst(morphs)) seen.insert(x);
        // Each inner loop empties its own list and may add to the others: a number can lead to an
        // entry after the entries are done. The outer loop therefore goes round until all four
        // positions reach the end. Indexes are used because the lists grow during the loop, which
        // could invalidate iterators.
        for (int w = 0, n = 0, s = 0, m = 0;
             w < words.size() || n < nums.size() || s < syls.size() || m < morphs.size();) {
            for (; w < words.size(); ++w) {
                const Word *x = words[w];
                // x was paired when it was queued, so a null image means that an object was put in
                // the list without its partner.
                const Word *y = p.image(x);
                QVERIFY(y);
                QVERIFY(p.pair(x->num, y->num));
                visit(x->num, nums);
                QCOMPARE(y->gloss, x->gloss);
                QCOMPARE(y->memo, x->memo);
                QCOMPARE(y->page, x->page);
                QCOMPARE(y->wordlist, &b);
                comparePoint(p, x->point, y->point);
                visitPoint(x->point);
                // The sizes are compared before the elements, because the loop indexes both lists
                // and a failing QCOMPARE leaves the function first.
                QCOMPARE(y->ipalist.size(), x->ipalist.size());
                for (int i = 0; i < x->ipalist.size(); ++i) {
                    QCOMPARE(y->ipalist[i].name, x->ipalist[i].name);
                    QCOMPARE(y->ipalist[i].syllables.size(), x->ipalist[i].syllables.size());
                    for (int j = 0; j < x->ipalist[i].syllables.size(); ++j) {
                        QVERIFY(p.pair(x->ipalist[i].syllables[j], y->ipalist[i].syllables[j]));
                        visit(x->ipalist[i].syllables[j], syls);
                    }
                }
            }
            for (; n < nums.size(); ++n) {
                const Num *x = nums[n];
                const Num *y = p.image(x);
                QVERIFY(y);
                QCOMPARE(y->num, x->num);
                QCOMPARE(y->digits, x->digits);
                QCOMPARE(y->m, x->m);
                QCOMPARE(y->infinite, x->infinite);
                comparePoint(p, x->point, y->point);
                visitPoint(x->point);
            }
            for (; s < syls.size(); ++s) {
                const Syllable *x = syls[s];
                const Syllable *y = p.image(x);
                QVERIFY(y);
                QCOMPARE(y->syllable, x->syllable);
                QCOMPARE(y->manual, x->manual);
                QCOMPARE(y->hasCut, x->hasCut);
                // cut has a meaning only with hasCut; a syllable made from segments has none, and
                // its three numbers are not compared.
                if (x->hasCut)
                    for (int k = 0; k < 3; ++k) QCOMPARE(y->cut[k], x->cut[k]);
                QCOMPARE(y->sm, x->sm);
                QCOMPARE(y->ym, x->ym);
                QCOMPARE(y->sd, x->sd);
                QCOMPARE(y->yf, x->yf);
                QCOMPARE(y->yw, x->yw);
                QCOMPARE(y->smym, x->smym);
                QCOMPARE(y->phoneme, x->phoneme);
                QCOMPARE(y->wordlist, &b);
                QVERIFY(p.pair(x->wordij.word, y->wordij.word));
                visit(x->wordij.word, words);
                // Without an entry the two indexes say nothing, so they are compared just for
                // syllables that have one.
                if (x->wordij.word) {
                    QCOMPARE(y->wordij.i, x->wordij.i);
                    QCOMPARE(y->wordij.j, x->wordij.j);
                }
                QVERIFY(p.pair(x->morpheme, y->morpheme));
                visit(x->morpheme, morphs);
            }
            for (; m < morphs.size(); ++m) {
                const Morpheme *x = morphs[m];
                const Morpheme *y = p.image(x);
                QVERIFY(y);
                QCOMPARE(y->name, x->name);
                QCOMPARE(y->init, x->init);
                QCOMPARE(y->deleted, x->deleted);
                QCOMPARE(y->memo, x->memo);
                QCOMPARE(y->wordlist, &b);
                QVERIFY(p.pair(x->ipa, y->ipa));
                visit(x->ipa, syls);
                QCOMPARE(y->syllables.size(), x->syllables.size());
                for (int k = 0; k < x->syllables.size(); ++k) {
                    // A member names its entry through a Num object, and pairing it makes sure
                    // that the reopened member shares the number the entry has and not merely an
                    // equal one.
                    QVERIFY(p.pair(x->syllables[k].num, y->syllables[k].num));
                    visit(x->syllables[k].num, nums);
                    QCOMPARE(y->syllables[k].i, x->syllables[k].i);
                    QCOMPARE(y->syllables[k].j, x->syllables[k].j);
                }
                comparePoint(p, x->point, y->point);
                visitPoint(x->point);
            }
        }
    }

private slots:
    // A failure in initTestCase makes Qt Test skip the other tests, which could not write their
    // files without the folder.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Guards the fixture: if a model operation stopped leaving, say, a merged-away morpheme with
    // an old number, roundTrip could still pass and just test less.
    void fixtureIsWhatItClaims() {
        ScriptedPrompter prompter;
        Fixture f = buildFixture(prompter, path("claims.cb"));
        const Wordlist &wl = *f.wl;
        // Seven morphemes are created: 水, 火, 火二, a first 手, 手二, the new 手 and 吃. Four go: 火二, the
        // first 手 and 手二 by merging, 吃 by being dissolved.
        QCOMPARE(wl.morphemes.size(), 3);
        QVERIFY(wl.morphemes.contains(f.water) && wl.morphemes.contains(f.fire) &&
                wl.morphemes.contains(f.hand));
        // The pronunciation followed the members when entry 10 went.
        QVERIFY(f.hand->ipa->inEntry());
        QCOMPARE(f.hand->ipa->morpheme, f.hand);
        QCOMPARE(f.handOld->point.morpheme, f.hand);
        QVERIFY(!wl.words.contains(f.oldNum11));
        // The first 手 had members in entries 10 and 11. Deleting 10 took away the one in front, so
        // what comes first now is the one in 11, still with the number from before the
        // renumbering.
        QCOMPARE(f.handOld->syllables.first().num, f.oldNum11);
        QVERIFY(wl.get_word(QStringLiteral("11a")));
        QVERIFY(!wl.get_word(QStringLiteral("10")));
        QCOMPARE(wl.get_word(QStringLiteral("3"))->gloss, QStringLiteral("凉水"));
        QCOMPARE(wl.get_word(QStringLiteral("3"))->ipalist[0].syllables[1]->morpheme, f.water);
        QVERIFY(wl.get_word(QStringLiteral("30"))->ipalist[0].syllables[0]->manual);
        QVERIFY(prompter.asked.isEmpty());
    }

    // Compares in two ways: object by object, which shows where something is lost, and byte by
    // byte after a second writing, which covers whatever the file holds.
    void roundTrip() {
        ScriptedPrompter prompter;
        const QString file = path("roundtrip.cb");
        Fixture f = buildFixture(prompter, file);
        ProjectFile::save(*f.wl, file);

        const QByteArray bytes = readAll(file);
        QVERIFY(bytes.startsWith("{\"format\":\"jiyin-wordlist\",\"version\":4,"));
        // Qt's own parser reads the file as well, so the output is JSON by a reader other than the
        // one under test.
        QVERIFY(QJsonDocument::fromJson(bytes).isObject());

        ProjectFile::LoadInfo info;
        // Set to the opposite of what is expected, so the check below shows that load wrote the
        // field.
        info.hadNotIpa = false;
        std::unique_ptr<Wordlist> back = ProjectFile::load(file, &info);
        QVERIFY(info.hadNotIpa);
        QVERIFY(back->settings.tones.contains(0x02E5));
        compareGraphs(*f.wl, *back);
        // compareGraphs cannot stop this test by itself, and after a mismatch the checks below
        // might follow null pointers.
        if (QTest::currentTestFailed()) return;
        // Written again, the reopened project gives the very same file.
        QCOMPARE(ProjectFile::serialize(*back), bytes);

        // The sharing the analyses rely on.
        const Wordlist &b = *back;
        for (const Morpheme *m : b.morphemes) {
            QCOMPARE(m->wordlist, &b);
            for (const SyllableRef &r : m->syllables) {
                QVERIFY(b.words.contains(r.num)); // the key object itself
                QCOMPARE(b.words.value(r.num)->num, r.num);
                QCOMPARE(b.get_syl(r)->morpheme, m);
            }
        }
        for (const auto &item : b.words) {
            QCOMPARE(item.second->num, item.first);
            for (int i = 0; i < item.second->ipalist.size(); ++i)
                for (int j = 0; j < item.second->ipalist[i].syllables.size(); ++j) {
                    const Syllable *s = item.second->ipalist[i].syllables[j];
                    QCOMPARE(s->wordij.word, item.second);
                    QCOMPARE(s->wordij.i, i);
                    QCOMPARE(s->wordij.j, j);
                    QVERIFY(!s->morpheme || s->morpheme->wordlist == &b);
                }
        }
        const Word *water = b.get_word(QStringLiteral("1"));
        const Morpheme *waterM = water->ipalist[0].syllables[0]->morpheme;
        QVERIFY(b.morphemes.contains(const_cast<Morpheme *>(waterM)));
        QCOMPARE(waterM->ipa, water->ipalist[0].syllables[0]);
        QCOMPARE(waterM->memo, QStringLiteral("名词"));
        QCOMPARE(water->memo, f.wl->get_word(QStringLiteral("1"))->memo);

        // 手: its pronunciation is a member's syllable (it followed the
        // members when entry 10 went).
        const Morpheme *hand = b.morphemes[2];
        QCOMPARE(hand->name, QStringLiteral("手"));
        QVERIFY(hand->ipa->inEntry());
        QCOMPARE(hand->ipa->morpheme, hand);
        const Word *w11 = b.get_word(QStringLiteral("11a"));
        QCOMPARE(w11->num->point.word, w11);
        // 手 was created while this entry was still 11, so change_num has put the new number into
        // its member; the first, merged-away 手 keeps the old one.
        QVERIFY(hand->syllables.contains(SyllableRef{w11->num, 0, 0}));

        // The manual cut survives as stored.
        const Syllable *tian = b.get_word(QStringLiteral("30"))->ipalist[0].syllables[0];
        QVERIFY(tian->manual);
        QCOMPARE(tian->yf, QStringLiteral("ia"));
        QCOMPARE(tian->yw, QStringLiteral("u"));
    }

    // Objects that only redirections reach: a dissolved morpheme leading to
    // a deleted entry, which leads to a fresh number; a syllable made from
    // segments; a redirection pair whose entry is gone.
    void unfiledObjectsReachedThroughRedirections() {
        // The word list files only entry 5, and the rest hangs on its number: 5 points to the
        // dissolved morpheme, that to the deleted entry 坏, that to a second number 6, while the
        // morpheme's ipa leads on to nowhere. A writer that went through the list alone would lose
        // all of it.
        Wordlist wl;
        wl.path = path("unfiled.cb");
        Word *kept = wl.add_word(wl.make_num("5"), "好", {{"", "xau35"}}, QString());
        Word *gone = wl.new_word();
        gone->num = wl.make_num("6");
        gone->gloss = QStringLiteral("坏");
        // A second Num with the text 6; a check near the end asks that it stays a different object
        // from gone->num.
        gone->point = Point::to(wl.make_num("6"));
        Morpheme *dissolved = wl.new_morpheme();
        dissolved->name = QStringLiteral("坏");
        dissolved->init = true;
        dissolved->deleted = true;
        // Neither member resolves: 坏 is not filed, and 99 has no entry. That is allowed since the
        // morpheme is deleted.
        dissolved->syllables = {{gone->num, 0, 0}, {wl.make_num("99"), 3, 7}};
        dissolved->point = Point::to(gone, 0);
        // Such a syllable has no cut; its phoneme is the three segments joined, h, uai and 51 to
        // huai51.
        dissolved->ipa = wl.syllable_from_segments(QStringLiteral("h"), QStringLiteral("uai"), QStringLiteral("51"));
        Morpheme *nowhere = wl.new_morpheme();
        nowhere->init = true;
        nowhere->deleted = true;
        // The cast picks the overload for entries. The result is of kind Word with no word but
        // page 1, which is not the same as Point::none and must stay distinct in the file.
        nowhere->point = Point::to(static_cast<Word *>(nullptr), 1);
        dissolved->ipa->morpheme = nowhere;
        kept->num->point = Point::to(dissolved);
        kept->point = Point::none();

        const QByteArray bytes = ProjectFile::serialize(wl);
        std::unique_ptr<Wordlist> back = ProjectFile::parse(bytes);
        compareGraphs(wl, *back);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(ProjectFile::serialize(*back), bytes);
        const Morpheme *d = back->get_word("5")->num->point.morpheme;
        QVERIFY(d && d->deleted);
        QVERIFY(!d->ipa->hasCut);
        QCOMPARE(d->ipa->phoneme, QStringLiteral("huai51"));
        QCOMPARE(d->point.page, 0);
        QCOMPARE(d->point.word->gloss, QStringLiteral("坏"));
        QCOMPARE(d->point.word->point.num->num, QStringLiteral("6"));
        QVERIFY(d->point.word->point.num != d->point.word->num);
        QCOMPARE(int(back->get_word("5")->point.kind), int(Point::Kind::None));
        const Point &np = d->ipa->morpheme->point;
        QCOMPARE(int(np.kind), int(Point::Kind::Word));
        QVERIFY(!np.word);
        QCOMPARE(np.page, 1);
    }

    void unicodeAndControlCharactersRoundTrip() {
        Wordlist wl;
        // The x keeps the two lone surrogates apart; side by side they would form a valid pair and
        // stand for one character.
        wl.name = QStringLiteral("名\"\\/\b\f\n\r\t") + QChar(0) + QChar(0x1F) + QChar(0x7F) +
                  QChar(0x2028) + QChar(0x2029) + QString::fromUcs4(U"\U0002A6D6\U0001F600") +
                  QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00);
        wl.log = QString(100000, QChar(0x6C34));
        const QByteArray bytes = ProjectFile::serialize(wl);
        // The NUL in the name has to leave as an escape, so no zero byte may appear in the output.
        QVERIFY(!bytes.contains('\0'));
        std::unique_ptr<Wordlist> back = ProjectFile::parse(bytes);
        // A lone surrogate (a broken text from a spreadsheet) has no place in
        // a file that must open again: it is saved as U+FFFD.
        QString expected = wl.name;
        // The replacement touches only the lone units: the two characters above the BMP are D869
        // DED6 and D83D DE00, which contain neither D800 nor DC00.
        expected.replace(QChar(0xD800), QChar::ReplacementCharacter).replace(QChar(0xDC00), QChar::ReplacementCharacter);
        QCOMPARE(back->name, expected);
        QCOMPARE(back->log, wl.log);
    }

    // A variant keeps its recording's name through a save and a reading;
    // one without a recording writes no name at all.
    void recordingNamesRoundTrip() {
        const QByteArray data = edit(smallFile(), "{\"name\":\"\",\"syllables\":[\"s1\"]",
                                     "{\"name\":\"\",\"audio\":\"1-1 太阳.flac\",\"syllables\":[\"s1\"]");
        std::unique_ptr<Wordlist> wl = ProjectFile::parse(data);
        QCOMPARE(wl->get_word("1")->ipalist[0].audio, QStringLiteral("1-1 太阳.flac"));
        QVERIFY(wl->get_word("2")->ipalist[0].audio.isEmpty());
        const QString file = path("recordings.cb");
        ProjectFile::save(*wl, file);
        const QByteArray saved = readAll(file);
        QCOMPARE(saved.count("\"audio\""), 1);
        std::unique_ptr<Wordlist> back = ProjectFile::load(file);
        QCOMPARE(back->get_word("1")->ipalist[0].audio, QStringLiteral("1-1 太阳.flac"));
        QVERIFY(back->get_word("2")->ipalist[0].audio.isEmpty());
    }

    // The syllables marked on a recording come back to the same second;
    // a variant without them writes none.
    void spansRoundTrip() {
        const QByteArray data = edit(smallFile(), "{\"name\":\"\",\"syllables\":[\"s1\"]",
                                     "{\"name\":\"\",\"audio\":\"1-1.wav\",\"spans\":[[0.1,0.4375]],\"syllables\":[\"s1\"]");
        std::unique_ptr<Wordlist> wl = ProjectFile::parse(data);
        // 1.0 / 3 has no finite decimal form, so it comes back equal only if enough digits are
        // written; 0.4375 is 7/16 and exact in binary. There is one span because the variant has
        // one syllable.
        wl->get_word("1")->ipalist[0].spans = {Span{1.0 / 3, 0.4375}};
        const QString file = path("spans.cb");
        ProjectFile::save(*wl, file);
        QCOMPARE(readAll(file).count("\"spans\""), 1);
        std::unique_ptr<Wordlist> back = ProjectFile::load(file);
        QCOMPARE(back->get_word("1")->ipalist[0].spans, QVector<Span>({Span{1.0 / 3, 0.4375}}));
        QVERIFY(back->get_word("2")->ipalist[0].spans.isEmpty());
    }

    void smallFileLoads() {
        ProjectFile::LoadInfo info;
        std::unique_ptr<Wordlist> wl = ProjectFile::parse(smallFile(), &info);
        QVERIFY(info.hadNotIpa);
        QCOMPARE(wl->words.size(), 2);
        QCOMPARE(wl->settings.yw_vowels, QStringLiteral("iu"));
        QCOMPARE(wl->settings.not_ipa.text(), QStringLiteral("@"));
        QVERIFY(wl->settings.see_mp);
        // ask is optional: null in the file means that no answer is stored, which is neither true
        // nor false.
        QVERIFY(!wl->settings.ask.has_value());
        QCOMPARE(wl->get_word("2")->ipalist[1].name, QStringLiteral("老"));
        QVERIFY(wl->get_word("2")->ipalist[1].syllables[0]->manual);
        // Compares addresses: the pronunciation is the syllable object of entry 1 itself, not a
        // copy with the same text.
        QCOMPARE(wl->morphemes.first()->ipa, wl->get_word("1")->ipalist[0].syllables[0]);
    }

    // Fields that older project files may lack: accepted, the upgrade's
    // defaults in place, and the caller told whether `not_ipa` was there.
    void olderFiles_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("hadNotIpa");
        const QByteArray base = smallFile();
        QTest::newRow("no yw_vowels") << edit(base, "\"yw_vowels\":\"iu\",", "") << true;
        QTest::newRow("no not_ipa") << edit(base, "\"not_ipa\":\"@\",", "") << false;
        // Taken out piece by piece, and each edit throws if its text is missing, so the row surely
        // lacks all five fields.
        QByteArray bare = edit(base, "\"not_ipa\":\"@\",", "");
        for (const char *k : {"\"consonants\":\"ptkxhɕlmns\",", "\"vowels\":\"aeiouyə\",",
                              "\"diacritics\":\"ʰ\",", "\"tones\":\"0123456789\","})
            bare = edit(bare, k, "");
        QTest::newRow("no not_ipa nor classes") << bare << false;
        QTest::newRow("no log") << edit(base, ",\"log\":\"[2024-05-01 09:59:00] in import\\n导入\\n\\n\"", "") << true;
        QByteArray noManual = base;
        // QByteArray::replace changes every place, while edit stops at the first; here no syllable
        // may keep the field.
        noManual.replace("\"manual\":false,", "");
        noManual.replace("\"manual\":true,", "");
        QTest::newRow("no manual") << noManual << true;
        QTest::newRow("no inventories")
            << edit(base, "\"sm\":[\"h\",\"ɕ\"],\"ym\":[\"o\",\"y\"],\"sd\":[\"21\",\"55\"],", "") << true;
        QTest::newRow("no name nor path") << edit(base, "\"name\":\"small\",\"path\":\"/tmp/small.cb\",", "") << true;
    }
    void olderFiles() {
        QFETCH(QByteArray, data);
        QFETCH(bool, hadNotIpa);
        ProjectFile::LoadInfo info;
        info.hadNotIpa = !hadNotIpa;
        std::unique_ptr<Wordlist> wl;
        try {
            wl = ProjectFile::parse(data, &info);
        } catch (const ProjectFileError &e) {
            QFAIL(e.what());
        }
        QCOMPARE(info.hadNotIpa, hadNotIpa);
        QCOMPARE(wl->words.size(), 2);
        // The extra checks are tied to the names of the rows: a renamed row would still run but
        // lose its check. The prefix "no not_ipa" takes in the row without classes as well.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (tag == QLatin1String("no yw_vowels")) QCOMPARE(wl->settings.yw_vowels, QStringLiteral("iuy"));
        if (tag == QLatin1String("no log")) QVERIFY(wl->log.isEmpty());
        if (tag.startsWith(QLatin1String("no not_ipa"))) QVERIFY(wl->settings.not_ipa.text().isEmpty());
        if (tag == QLatin1String("no manual"))
            for (const auto &item : wl->words)
                for (const Variant &v : item.second->ipalist)
                    for (const Syllable *s : v.syllables) QVERIFY(!s->manual);
    }

    // States that operations legitimately leave behind must open.
    void legitimateStaleStates_data() {
        QTest::addColumn<QByteArray>("data");
        const QByteArray base = smallFile();
        const QByteArray extraNum = ",\n{\"id\":\"n9\",\"num\":\"9\",\"point\":{\"kind\":\"num\",\"to\":\"n9\"}}\n]";
        // The first line that begins with a closing bracket ends the nums table, so the extra
        // record goes in there. The rows below look for "\n]}" in the same way to reach the end of
        // the last table.
        QByteArray withNum = edit(base, "\n]", extraNum); // after the last number
        // m2 is not in the list of live morphemes and points to m1. Its members go nowhere, as 9
        // has no entry and entry 1 has no eighth variant. That is fine for a morpheme that is no
        // longer live; the same in a listed one is damage, as damaged_data shows.
        QTest::newRow("merged-away morpheme with members that no longer resolve")
            << edit(edit(withNum, "\"morpheme\":null}", "\"morpheme\":\"m2\"}"), "\n]}",
                    ",\n{\"id\":\"m2\",\"name\":\"冰\",\"init\":true,\"deleted\":false,\"memo\":\"\",\"ipa\":\"s2\","
                    "\"syllables\":[[\"n9\",4,4],[\"n1\",7,0]],\"point\":{\"kind\":\"morpheme\",\"to\":\"m1\"}}\n]}");
        QTest::newRow("dissolved morpheme, pair redirection to an entry")
            << edit(base, "\n]}",
                    ",\n{\"id\":\"m2\",\"name\":\"冰\",\"init\":true,\"deleted\":true,\"memo\":\"\",\"ipa\":null,"
                    "\"syllables\":[[\"n2\",9,9]],\"point\":{\"kind\":\"word\",\"to\":\"w2\",\"page\":1}}\n]}");
        QTest::newRow("pair redirection whose entry is gone")
            << edit(base, "\"point\":{\"kind\":\"word\",\"to\":\"w1\"}", "\"point\":{\"kind\":\"word\",\"to\":null,\"page\":0}");
        QTest::newRow("no redirection")
            << edit(base, "\"point\":{\"kind\":\"num\",\"to\":\"n1\"}", "\"point\":null");
        QTest::newRow("syllable outside any entry as ipa")
            << edit(edit(base, "\"ipa\":\"s1\"", "\"ipa\":\"s6\""), "\n],\n\"morphemes\"",
                    ",\n{\"id\":\"s6\",\"syllable\":\"ɕy21\",\"sm\":\"ɕ\",\"ym\":\"y\",\"sd\":\"21\",\"yf\":\"y\",\"yw\":\"0\","
                    "\"smym\":\"ɕy\",\"phoneme\":\"ɕy21\",\"wordij\":null,\"morpheme\":\"m1\"}\n],\n\"morphemes\"");
        QTest::newRow("discarded syllable still linked to a live morpheme")
            << edit(base, "\"wordij\":[\"w2\",0,0],\"morpheme\":null", "\"wordij\":[\"w2\",0,0],\"morpheme\":\"m1\"");
        // A page is not checked against the number of variants, so 5 opens; a negative one is
        // refused in damaged_data.
        QTest::newRow("page beyond the variants") << edit(base, "\"page\":1", "\"page\":5");
        QTest::newRow("unreachable extra number") << withNum;
        // A syllable cut by hand keeps the segments of the mapping of its time.
        QTest::newRow("manual segments under an earlier mapping")
            << edit(base, "\"sm\":\"0\",\"ym\":\"ho\",\"sd\":\"55\",\"yf\":\"ho\",\"yw\":\"0\",\"smym\":\"ho\",\"phoneme\":\"ho55\"",
                    "\"sm\":\"0\",\"ym\":\"xo\",\"sd\":\"55\",\"yf\":\"xo\",\"yw\":\"0\",\"smym\":\"xo\",\"phoneme\":\"xo55\"");
    }
    void legitimateStaleStates() {
        QFETCH(QByteArray, data);
        try {
            std::unique_ptr<Wordlist> wl = ProjectFile::parse(data);
            QVERIFY(!ProjectFile::serialize(*wl).isEmpty());
        } catch (const ProjectFileError &e) {
            QFAIL(e.what());
        }
    }

    void damaged_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected"); // a fragment of the description
        const QByteArray base = smallFile();
        // Makes small.cb with one place changed and the fragment that the refusal must contain. An
        // empty fragment is contained in any text, so rows with "" only ask that the file is
        // refused, not why.
        auto row = [&](const char *name, const QByteArray &find, const QByteArray &replace, const char *expected) {
            QTest::newRow(name) << edit(base, find, replace) << QString::fromUtf8(expected);
        };
        QTest::newRow("empty file") << QByteArray() << "文件是空的";
        QTest::newRow("not JSON") << QByteArray("词表\n1\t水\tɕy21\n") << "文件不是记音词表";
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        QTest::newRow("binary") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << "文件不是记音词表";
        // Half the file: the message must name the byte where the text stops, which is the length
        // of what is left.
        QTest::newRow("truncated") << base.left(base.size() / 2) << QString("文件在第%1字节处中断").arg(base.size() / 2);
        QTest::newRow("truncated at the end") << base.left(base.size() - 3) << "中断";
        QTest::newRow("top level array") << QByteArray("[]") << "最外层不是对象";
        QTest::newRow("other JSON") << QByteArray("{\"words\":[]}") << "format";
        // Deep nesting has to be refused by a limit; a reader that calls itself for each bracket
        // without one could run out of stack at 200000.
        QTest::newRow("deeply nested arrays") << QByteArray(200000, '[') << "文件不是记音词表";
        QTest::newRow("deeply nested closed")
            << QByteArray(5000, '[') + QByteArray(5000, ']') << "文件不是记音词表";
        row("deep value inside", "\"memo\":\"常用\"",
            "\"memo\":" + QByteArray(3000, '[') + QByteArray(3000, ']'), "");
        row("wrong format", "jiyin-wordlist", "jiyin-wordlist2", "format");
        // The current format is 4, as roundTrip sees in the header, so 5 comes from a newer
        // program and gets a message of its own.
        row("newer version", "\"version\":1", "\"version\":5", "较新版本");
        row("version zero", "\"version\":1", "\"version\":0", "version");
        row("version as text", "\"version\":1", "\"version\":\"1\"", "version");
        row("missing project", "\"project\":", "\"projekt\":", "project");
        row("missing syllables table", "\"syllables\":[\n", "\"syllablez\":[\n", "syllables");
        row("table not an array", "\"nums\":[", "\"nums\":{\"a\":[", "");
        // The replacement closes the list at once and opens a fresh object with id n0 for the rest
        // of the record, so the JSON stays valid and the fault lies in the kind of the first
        // record.
        row("record not an object", "{\"id\":\"n1\"", "[\"n1\"],{\"id\":\"n0\"", "第1条编号应为对象，实为列表");
        row("missing id", "{\"id\":\"w1\",", "{", "id");
        row("empty id", "{\"id\":\"w1\",", "{\"id\":\"\",", "第1条词语的标识（id）为空");
        row("numeric id", "{\"id\":\"w1\",", "{\"id\":1,", "应为文字，实为数字");
        row("duplicate id", "{\"id\":\"s2\"", "{\"id\":\"s1\"", "第2条音节的标识（id）“s1”重复");
        // The tables share one set of ids: w1 as a morpheme clashes with the entry w1 although the
        // tables differ.
        row("duplicate id across tables", "{\"id\":\"m1\"", "{\"id\":\"w1\"", "“w1”重复");
        row("gloss is a number", "\"gloss\":\"水\"", "\"gloss\":5", "文件不是记音词表：第1条词语的汉语（gloss）应为文字，实为数字。");
        row("missing gloss", "\"gloss\":\"水\",", "", "gloss");
        row("missing see_mp", "\"see_mp\":true,", "", "see_mp");
        row("missing ask", "\"ask\":null,", "", "ask");
        row("ask as text", "\"ask\":null", "\"ask\":\"yes\"", "重复编号的回答（ask）应为真假值");
        row("manual as number", "\"manual\":true", "\"manual\":1", "手动切分（manual）应为真假值");
        row("variants not pairs", "[\"v\",[\"v\",\"ʋ\"]]", "[\"v\",\"v\",\"ʋ\"]", "声韵母归并（variants）第1项应为");
        row("variant segment a number", "[\"v\",[\"v\",\"ʋ\"]]", "[\"v\",[\"v\",3]]", "应为文字");
        row("inventory of numbers", "\"sd\":[\"21\",\"55\"]", "\"sd\":[21,55]", "声调（sd）第1项应为文字");
        row("empty number", "\"num\":\"1\"", "\"num\":\"\"", "第1条编号的编号（num）“”不是编号");
        row("superscript number", "\"num\":\"1\"", "\"num\":\"²3\"", "“²3”不是编号");
        row("dangling syllable in a variant", "\"syllables\":[\"s1\"]", "\"syllables\":[\"s9\"]", "“s9”在文件中不存在");
        row("variant without syllables", "\"syllables\":[\"s1\"]", "\"syllables\":[]", "读音没有音节");
        row("morpheme where a syllable belongs", "\"ipa\":\"s1\"", "\"ipa\":\"m1\"", "应为音节，但“m1”是语素");
        row("syllable where a number belongs", "[\"n1\",0,0]", "[\"s1\",0,0]", "应为编号，但“s1”是音节");
        row("number where an entry belongs", "\"wordij\":[\"w1\",0,0]", "\"wordij\":[\"n1\",0,0]", "应为词语，但“n1”是编号");
        row("entry as morpheme", "\"morphemes\":[\"m1\"]", "\"morphemes\":[\"w1\"]", "应为语素，但“w1”是词语");
        row("dangling entry in words", "[\"n2\",\"w2\"]", "[\"n2\",\"w7\"]", "“w7”在文件中不存在");
        row("entry without number", "\"num\":\"n1\"", "\"num\":null", "应为编号的标识，实为空值");
        row("number filed twice", "[\"n2\",\"w2\"]", "[\"n1\",\"w2\"]", "编号“1”下有两个词语");
        row("morpheme listed twice", "\"morphemes\":[\"m1\"]", "\"morphemes\":[\"m1\",\"m1\"]", "重复列出了同一个语素");
        row("negative member index", "[\"n2\",0,1]", "[\"n2\",-1,1]", "为负数-1");
        row("fractional index", "[\"n2\",0,1]", "[\"n2\",0,0.5]", "应为整数，实为0.5");
        row("huge index", "[\"n2\",0,1]", "[\"n2\",0,1e300]", "1e+300太大");
        // 4294967296 is 2 to the power of 32; cut down to 32 bits it would become 0 and pass for a
        // valid index.
        row("index beyond int", "[\"n2\",0,1]", "[\"n2\",4294967296,1]", "4294967296太大");
        row("overflowing number", "[\"n2\",0,1]", "[\"n2\",0,1e999]", "");
        row("negative page", "\"page\":1", "\"page\":-1", "为负数");
        // The indexes count from 0 and the message from 1, so [n2,5,1] is reported as the second
        // syllable of the sixth variant.
        row("member out of range", "[\"n2\",0,1]", "[\"n2\",5,1]", "没有第6个读音的第2个音节");
        row("member naming an unknown number", "[[\"n1\",0,0]", "[[\"n3\",0,0]", "“n3”在文件中不存在");
        // Number 9 exists in the table but no entry is filed under it, so a live morpheme cannot
        // have a member there.
        QTest::newRow("member of an unfiled number")
            << edit(edit(base, "\n]", ",\n{\"id\":\"n9\",\"num\":\"9\",\"point\":null}\n]"), "[[\"n1\",0,0]",
                    "[[\"n9\",0,0]")
            << "编号“9”下没有词语";
        row("live morpheme without members", "\"syllables\":[[\"n1\",0,0],[\"n2\",0,1],[\"n2\",1,1]]",
            "\"syllables\":[]", "没有成员");
        row("member triple too short", "[\"n2\",0,1]", "[\"n2\",0]", "实有2项");
        row("empty syllable text", "\"syllable\":\"xo55\"", "\"syllable\":\"\"", "音节文字（syllable）为空");
        // The three points are where the initial ends, where the tone starts and where the coda
        // starts: [0,2,2] on ho55 means no initial, tone from 2 and no coda. 9 lies beyond the
        // four characters. In the rows below, [2,2,1] starts the coda before the initial ends and
        // [0,1,2] starts it after the tone has begun.
        row("cut outside the text", "\"cut\":[0,2,2]", "\"cut\":[0,9,2]", "超出了4个字符");
        row("cut of two points", "\"cut\":[0,2,2]", "\"cut\":[0,2]", "应有3个切分点");
        row("cut negative", "\"cut\":[0,2,2]", "\"cut\":[-1,2,2]", "为负数");
        row("initial ending after the coda starts", "\"cut\":[0,2,2]", "\"cut\":[2,2,1]", "次序不对");
        row("coda starting after the tone", "\"cut\":[0,2,2]", "\"cut\":[0,1,2]", "次序不对");
        // With the initial ending at 0 there is none, which is written "0" and not as an empty
        // text.
        row("manual cut with empty segments", "\"sm\":\"0\",\"ym\":\"ho\",\"sd\":\"55\",\"yf\":\"ho\",\"yw\":\"0\",\"smym\":\"ho\",\"phoneme\":\"ho55\"",
            "\"sm\":\"\",\"ym\":\"\",\"sd\":\"\",\"yf\":\"\",\"yw\":\"\",\"smym\":\"\",\"phoneme\":\"\"",
            "第4条音节的声母（sm）“”与音节文字“ho55”和切分位置[0, 2, 2]不符，应为“0”");
        row("manual initial where the cut gives none", "\"sm\":\"0\",\"ym\":\"ho\"", "\"sm\":\"h\",\"ym\":\"o\"",
            "声母（sm）“h”与音节文字“ho55”和切分位置");
        // The phoneme must be the segments joined, where a "0" initial adds nothing: 0, ho and 55
        // give ho55.
        row("phoneme not from its segments", "\"phoneme\":\"ho55\",\"wordij\":[\"w2\",1,0]",
            "\"phoneme\":\"xo55\",\"wordij\":[\"w2\",1,0]", "音位（phoneme）“xo55”与声母、韵母和声调不符");
        row("segment missing", "\"sm\":\"h\",", "", "缺少声母（sm）");
        row("back-reference malformed", "\"wordij\":[\"w2\",0,0]", "\"wordij\":\"w2\"", "应为列表");
        row("point of unknown kind", "\"point\":{\"kind\":\"num\",\"to\":\"n1\"}",
            "\"point\":{\"kind\":\"page\",\"to\":\"n1\"}", "“page”无法识别");
        row("point to the wrong kind", "\"point\":{\"kind\":\"word\",\"to\":\"w1\"}",
            "\"point\":{\"kind\":\"word\",\"to\":\"n1\"}", "应为词语，但“n1”是编号");
        row("point without target", "\"point\":{\"kind\":\"word\",\"to\":\"w1\"}", "\"point\":{\"kind\":\"word\"}", "缺少目标（to）");
        // A recording's name leads nowhere but into the audio folder.
        auto audio = [&](const char *name, const QByteArray &file, const char *expected) {
            row(name, "{\"name\":\"\",\"syllables\":[\"s1\"]",
                "{\"name\":\"\",\"audio\":" + file + ",\"syllables\":[\"s1\"]", expected);
        };
        audio("recording in another folder", "\"../x.wav\"", "第1条词语的记音（ipalist）第1项的录音文件（audio）“../x.wav”");
        audio("recording by absolute path", "\"/etc/passwd.wav\"", "含有“/”");
        // Four backslashes in C++ are two in the file and one in the name after the JSON is read.
        audio("recording with a backslash", "\"a\\\\b.wav\"", "含有“/”或“\\”");
        audio("hidden recording", "\".x.wav\"", "以“.”开头");
        audio("recording with a control character", "\"a\\u0007.wav\"", "控制字符");
        audio("recording with a newline", "\"a\\n.wav\"", "控制字符");
        audio("recording not a sound file", "\"12-1.txt\"", "扩展名");
        audio("recording without suffix", "\"12-1\"", "扩展名");
        // 252 letters and ".wav" make 256 bytes, one more than allowed.
        audio("recording name too long", "\"" + QByteArray(252, 'a') + ".wav\"", "255字节");
        audio("recording name a number", "12", "应为文字");
        // The syllables marked on a recording: one stretch of seconds per syllable.
        auto spans = [&](const char *name, const QByteArray &audio, const QByteArray &value, const char *expected) {
            row(name, "{\"name\":\"\",\"syllables\":[\"s1\"]",
                "{\"name\":\"\"," + audio + "\"spans\":" + value + ",\"syllables\":[\"s1\"]", expected);
        };
        const QByteArray wav = "\"audio\":\"1-1.wav\",";
        spans("spans without a recording", "", "[[0,0.5]]", "音节范围（spans）标在没有录音的读音上");
        // The rules these rows go through: a recording must be there, one pair of seconds per
        // syllable, no negative time, the end after the start, and each pair beginning no earlier
        // than the one before it ended.
        spans("spans more than syllables", wav, "[[0,0.5],[0.5,0.9]]", "应有1段（每个音节一段），实有2段");
        spans("spans none for a syllable", wav, "[]", "应有1段");
        spans("span negative", wav, "[[-0.1,0.5]]", "为负数");
        spans("span ending before it starts", wav, "[[0.5,0.2]]", "第1段的终点不在起点之后");
        spans("span of text", wav, "[[\"0\",0.5]]", "应为秒数");
        spans("span of three numbers", wav, "[[0,0.2,0.5]]", "实有3项");
        spans("spans not a list", wav, "{}", "应为列表");
        row("spans overlapping", "{\"name\":\"\",\"syllables\":[\"s2\",\"s3\"]",
            "{\"name\":\"\",\"audio\":\"2-1.wav\",\"spans\":[[0,0.5],[0.4,0.9]],\"syllables\":[\"s2\",\"s3\"]",
            "第2条词语的记音（ipalist）第1项的音节范围（spans）第2段与前一段重叠或顺序颠倒");
        row("point is text", "\"point\":{\"kind\":\"word\",\"to\":\"w1\"}", "\"point\":\"w1\"", "应为对象");
    }
    // Inconsistencies the reader mends, as nothing is lost by it: the file
    // opens, the change log says what was mended, and the word list saved
    // then opens with nothing to mend.
    void repairedOnReading_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("repair"); // a fragment of it
        const QByteArray base = smallFile();
        auto row = [&](const char *name, const QByteArray &find, const QByteArray &replace, const char *repair) {
            QTest::newRow(name) << edit(base, find, replace) << QString::fromUtf8(repair);
        };
        // The entry's own lists decide where a syllable stands: this one is the first of the first
        // variant, so a wordij that says otherwise or is missing is put right to [w2,0,0].
        row("back-reference out of range", "\"wordij\":[\"w2\",0,0]", "\"wordij\":[\"w2\",2,0]",
            "编号“2”的词语的第1个读音的第1个音节“xo55”的位置（wordij）有误，已改正");
        row("back-reference beyond the variant", "\"wordij\":[\"w2\",0,0]", "\"wordij\":[\"w2\",0,2]",
            "的位置（wordij）有误，已改正");
        row("back-reference missing", "\"wordij\":[\"w2\",0,0]", "\"wordij\":null", "的位置（wordij）有误，已改正");
        // Between a morpheme and a syllable the member list decides. A listed syllable without a
        // link gets it; a syllable that names a morpheme which does not list it loses it.
        row("member syllable not linked back", "\"wordij\":[\"w2\",0,1],\"morpheme\":\"m1\"",
            "\"wordij\":[\"w2\",0,1],\"morpheme\":null", "的第2个成员所指的音节没有指回这个语素，已补上");
        row("syllable naming a morpheme that does not list it", "\"wordij\":[\"w2\",0,0],\"morpheme\":null",
            "\"wordij\":[\"w2\",0,0],\"morpheme\":\"m1\"", "不在所属语素“水”的成员中，已取消它与语素的联系");
        row("member listed twice", "\"syllables\":[[\"n1\",0,0],", "\"syllables\":[[\"n1\",0,0],[\"n1\",0,0],",
            "语素列表中第1个语素“水”的第2个成员重复，已删去");
        // The ipa of a live morpheme has to be the syllable of one of its members; where it is
        // null or some other syllable, the first member's is taken.
        row("live morpheme without ipa", "\"ipa\":\"s1\"", "\"ipa\":null", "的读音（ipa）不是成员的音节");
        row("pronunciation not a member", "\"ipa\":\"s1\"", "\"ipa\":\"s2\"", "已改为第一个成员的音节");
    }
    void repairedOnReading() {
        QFETCH(QByteArray, data);
        QFETCH(QString, repair);
        const QString file = path("repaired.cb");
        QVERIFY(writeAll(file, data));
        ScriptedPrompter prompter;
        std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter);
        QVERIFY2(wl->log.contains(repair), qPrintable(wl->log));
        QCOMPARE(linkFault(*wl), QString());
        for (const Morpheme *m : wl->morphemes) QCOMPARE(m->ipa, wl->get_syl(m->syllables.first()));
        wl->save();
        ProjectFile::LoadInfo info;
        const std::unique_ptr<Wordlist> again = ProjectFile::load(file, &info);
        QCOMPARE(info.repairs, QStringList());
        QCOMPARE(again->words.size(), 2);
    }

    // A morpheme of one syllable whose entry is recorded again with a
    // variant more: its pronunciation is the member's new syllable, not the
    // one that left the entry, and the file saved opens with nothing to mend.
    void pronunciationFollowsItsMembers_data() {
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("members");
        // members counts what entry 1 keeps in the morpheme; entry 2 adds one more. With y31；y24
        // the first variant matches the old syllable and stays, with y24 nothing matches, and with
        // y31；y31 only one of the two equal variants is taken.
        QTest::newRow("a variant added") << "y31；y24" << 1;
        QTest::newRow("the member's syllable changed") << "y24" << 0;
        QTest::newRow("a second member stays") << "y31；y31" << 1;
    }
    void pronunciationFollowsItsMembers() {
        QFETCH(QString, again);
        QFETCH(int, members);
        TestProject p;
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("鱼"), QStringLiteral("y31"));
        Word *other = p.add(QStringLiteral("2"), QStringLiteral("雨"), QStringLiteral("y31"));
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("鱼"), {p.ref(w, 0, 0), p.ref(other, 0, 0)});
        QVERIFY(m);
        // The old syllable leaves the entry here even where its text comes again, so an ipa that
        // was not moved along would have no entry behind it.
        w->replace_variants(p.wl->cut_sep(again).variants);
        QCOMPARE(m->syllables.size(), members + 1);
        QCOMPARE(m->ipa, p.wl->get_syl(m->syllables.first()));
        QCOMPARE(m->ipa->wordij.word != nullptr, true);
        p.wl->save();
        ProjectFile::LoadInfo info;
        const std::unique_ptr<Wordlist> reopened = ProjectFile::load(p.wl->path, &info);
        QCOMPARE(info.repairs, QStringList());
        QCOMPARE(reopened->morphemes.first()->ipa->wordij.word != nullptr, true);
    }

    // What cannot be mended without losing something is refused, every
    // place at once.
    void refusedWithEveryPlace() {
        const QByteArray base = smallFile();
        // One syllable object in two places, and two entries leading to each other.
        const QByteArray twice = edit(base, "\"syllables\":[\"s4\",\"s5\"]", "\"syllables\":[\"s4\",\"s3\"]");
        // Two swaps: the first sends entry 2 to entry 1; the second then finds entry 1's own point
        // first and sends it to entry 2, which closes the ring 1→2→1.
        const QByteArray cycle = edit(edit(twice, "{\"kind\":\"word\",\"to\":\"w2\"}", "{\"kind\":\"word\",\"to\":\"w1\"}"),
                                      "{\"kind\":\"word\",\"to\":\"w1\"}", "{\"kind\":\"word\",\"to\":\"w2\"}");
        try {
            ProjectFile::parse(cycle);
            QFAIL("a damaged file was accepted");
        } catch (const ProjectFileError &e) {
            // s3 now stands in both variants of entry 2, and the description must name both places
            // where the one object is used.
            QVERIFY2(e.detail.contains(QStringLiteral("编号“2”的词语的第2个读音的第2个音节“ɕy21”与编号“2”的词语的第1个读音的第2个音节“ɕy21”是同一个音节")),
                     qPrintable(e.detail));
            // Both faults must be in the one exception. The ring may be reported from either
            // entry, hence the two accepted spellings.
            const QString ring = e.detail.mid(e.detail.indexOf(QStringLiteral("重定向（point）成环：")));
            QVERIFY2(ring.contains(QStringLiteral("第1条词语（水）→第2条词语（喝水）")) ||
                         ring.contains(QStringLiteral("第2条词语（喝水）→第1条词语（水）")),
                     qPrintable(e.detail));
        }
    }

    void damaged() {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        const QString file = path("damaged.cb");
        QVERIFY(writeAll(file, data));
        try {
            ProjectFile::load(file);
            QFAIL("a damaged file was accepted");
        } catch (const ProjectFileError &e) {
            QVERIFY2(e.detail.contains(expected), qPrintable(e.detail));
            QCOMPARE(e.path, file);
            QVERIFY(QString::fromUtf8(e.what()).contains(file));
        }
    }

    // Strict JSON in UTF-8 only: whatever else a file holds is damage and is
    // refused with the place; what JSON allows in other spellings reads as
    // the plain form.
    void strictReading_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("refusal"); // a fragment of it; empty: the file opens
        QTest::addColumn<bool>("asWritten");  // opens as the file before the edit
        const QByteArray base = smallFile();
        // A row ends in one of three ways: a refusal with the given fragment, a file equal to
        // small.cb once serialised, or, with no fragment and asWritten false, a file that opens
        // without being compared with small.cb.
        auto row = [&](const char *name, const QByteArray &find, const QByteArray &replace, const char *refusal,
                       bool asWritten = false) {
            QTest::newRow(name) << edit(base, find, replace) << QString::fromUtf8(refusal) << asWritten;
        };
        QTest::newRow("as written") << base << QString() << true;
        row("whole number as a fraction", "\"page\":1", "\"page\":1.0", "", true);
        row("whole number with an exponent", "[\"n2\",0,1]", "[\"n2\",0,1e0]", "", true);
        row("negative zero", "\"page\":0", "\"page\":-0", "", true);
        row("escape in a key", "\"gloss\":\"水\"", "\"glo\\u0073s\":\"水\"", "", true);
        row("escaped id", "\"syllables\":[\"s1\"]", "\"syllables\":[\"\\u00731\"]", "", true);
        // Ids of any form, as long as every reference spells them alike.
        QTest::newRow("ids of another form")
            << QByteArray(base).replace("\"n1\"", "\"N-1\"").replace("\"s2\"", "\"s02\"") << QString() << true;
        row("space around", "\"page\":1", " \"page\" :\r\n 1 ", "", true);
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + base << QString() << true;
        row("escaped letters", "\"gloss\":\"水\"", "\"gloss\":\"\\u6c34\\/\\b\\f\"", "");
        row("escaped surrogate pair", "\"gloss\":\"水\"", "\"gloss\":\"\\ud840\\udc00\"", "");
        row("escaped NUL", "\"memo\":\"常用\"", "\"memo\":\"\\u0000\"", "");
        // EF BF BE is U+FFFE, a noncharacter but validly encoded; it is the encoding that is
        // checked, not the use of the character.
        row("noncharacter", "\"memo\":\"常用\"", "\"memo\":\"\xEF\xBF\xBE\"", "");
        row("four-byte character", "\"memo\":\"常用\"", "\"memo\":\"\xF0\xA0\x80\x80\"", "");
        row("byte-order mark in a text", "\"memo\":\"常用\"", "\"memo\":\"\xEF\xBB\xBF常用\"", "");

        row("number with leading zeros", "[\"n2\",0,1]", "[\"n2\",0,0000000001]", "有无效的数字");
        // Twenty nines are about 1e20, above the 1.8e19 that 64 bits can hold.
        row("whole number beyond 64 bits", "[\"n2\",0,1]", "[\"n2\",0,99999999999999999999]", "数字超出范围");
        row("escaped lone low surrogate", "\"gloss\":\"水\"", "\"gloss\":\"\\udc00x\"", "不成对的代理项");
        row("escaped lone high surrogate", "\"gloss\":\"水\"", "\"gloss\":\"\\ud800\\u0041\"", "不成对的代理项");
        row("key given twice", "\"gloss\":\"水\"", "\"gloss\":\"火\",\"gloss\":\"水\"",
            "第1条词语的键“gloss”出现了不止一次");
        row("id given twice", "{\"id\":\"s2\"", "{\"id\":\"s9\",\"id\":\"s2\"", "键“id”出现了不止一次");
        row("unused key given twice", "\"gloss\":\"水\"", "\"x\":1,\"x\":2,\"gloss\":\"水\"", "键“x”出现了不止一次");
        row("key of the project given twice", "\"see_mp\":", "\"see_mp\":false,\"see_mp\":",
            "词表设置（project）的键“see_mp”");
        row("raw control character", "\"memo\":\"常用\"", "\"memo\":\"\t\"", "未转义的控制字符");
        // The explicit length 10 takes the zero byte in; as a C string the replacement would end
        // before it.
        row("NUL in a text", "\"memo\":\"常用\"", QByteArray("\"memo\":\"\0\"", 10), "未转义的控制字符");
        row("unknown escape", "\"memo\":\"常用\"", "\"memo\":\"\\x41\"", "无效的转义符");
        // C0 AF spells "/" in two bytes where one is enough, ED A0 80 below is the surrogate D800,
        // and E5 B8 lacks its third byte. A tolerant decoder would put U+FFFD there and change the
        // text silently.
        row("overlong UTF-8", "\"memo\":\"常用\"", "\"memo\":\"\xC0\xAF\"", "不是UTF-8文字");
        row("UTF-8 of a surrogate", "\"memo\":\"常用\"", "\"memo\":\"\xED\xA0\x80\"", "不是UTF-8文字");
        row("truncated character", "\"memo\":\"常用\"", "\"memo\":\"\xE5\xB8\"", "不是UTF-8文字");
        // 65 brackets exceed the limit of 64 by themselves, whatever the depth at which the memo
        // stands.
        row("nesting too deep", "\"memo\":\"常用\"", "\"memo\":" + QByteArray(65, '[') + QByteArray(65, ']'),
            "嵌套超过64层");
        // The tables are read record by record; their records and what lies
        // between them are checked as strictly as the rest.
        row("brackets in a text", "\"memo\":\"常用\"", "\"memo\":\"]},{[\"", "");
        // Dividing a table into records depends on its brackets, and those inside a text must not
        // count. An escaped quote does not end the text, and an escaped backslash does not escape
        // the quote after it.
        row("escaped quote and backslash in a text", "\"memo\":\"常用\"", "\"memo\":\"\\\"]}\\\\\"", "");
        row("escape in the key of a table", "\n\"words\":", "\n\"w\\u006frds\":", "", true);
        row("table given twice", "\n\"morphemes\":[", "\n\"morphemes\":[],\"morphemes\":[", "最外层的键“morphemes”出现了不止一次");
        row("record that is no object", "\"nums\":[", "\"nums\":[1,", "第1条编号应为对象");
        row("comma after the last record", "}\n],\n\"syllables\"", "},\n],\n\"syllables\"", "格式有误");
        row("record without its closing brace", "\"gloss\":\"水\"", "\"gloss\":\"水\",\"x\":{", "缺少键名");
        row("record with a bracket too many", "\"gloss\":\"水\"", "\"gloss\":\"水\"}", "缺少逗号或括号");
        QTest::newRow("trailing garbage") << base + "x" << "在记音词表结束之后还有内容" << false;
        QTest::newRow("trailing NUL") << base + QByteArray(1, '\0') << "在记音词表结束之后还有内容" << false;
        QTest::newRow("two documents") << base + base << "在记音词表结束之后还有内容" << false;
    }
    void strictReading() {
        QFETCH(QByteArray, data);
        QFETCH(QString, refusal);
        QFETCH(bool, asWritten);
        std::unique_ptr<Wordlist> wl;
        try {
            wl = ProjectFile::parse(data);
        } catch (const ProjectFileError &e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.detail));
            QVERIFY2(e.detail.contains(refusal), qPrintable(e.detail));
            QVERIFY2(e.detail.startsWith(QStringLiteral("文件不是记音词表：")), qPrintable(e.detail));
            return;
        }
        QVERIFY2(refusal.isEmpty(), "a damaged file was accepted");
        const QByteArray saved = ProjectFile::serialize(*wl);
        // Serialising gives the ids afresh, so files that spell their ids differently still come
        // out alike.
        if (asWritten) QCOMPARE(saved, ProjectFile::serialize(*ProjectFile::parse(smallFile())));
        // Saved and read again, the file must not change any more, even in the rows whose content
        // differs from small.cb.
        QCOMPARE(ProjectFile::serialize(*ProjectFile::parse(saved)), saved);
    }

    // The tables are read a record at a time; a record that is no JSON
    // sends the reading back to the whole file (strictReading: the same
    // refusals either way).
    void tablesReadRecordByRecord() {
        const QByteArray base = smallFile();
        projectjson::Document d;
        QVERIFY(d.parseByRecords(base, {"nums", "words", "syllables", "morphemes"}));
        const projectjson::Array words = d.root().toObject().value("words").toArray();
        QCOMPARE(words.size(), 2);
        QCOMPARE(words[0].toObject().value("gloss").toString(), QStringLiteral("水"));
        QVERIFY(d.root().toObject().value("project").isObject());

        projectjson::Document damaged;
        // An unquoted text leaves the brackets balanced, so dividing the table succeeds and the
        // fault appears only when that record is taken: cut[1] reads well while cut[0] throws
        // Unsplit.
        QVERIFY(damaged.parseByRecords(edit(base, "\"gloss\":\"水\"", "\"gloss\":水"),
                                       {"nums", "words", "syllables", "morphemes"}));
        const projectjson::Array cut = damaged.root().toObject().value("words").toArray();
        QCOMPARE(cut[1].toObject().value("gloss").toString(), QStringLiteral("喝水"));
        QVERIFY_EXCEPTION_THROWN(cut[0], projectjson::Unsplit);

        projectjson::Document twice;
        QVERIFY(!twice.parseByRecords(edit(base, "\n\"morphemes\":[", "\n\"morphemes\":[],\"morphemes\":["),
                                      {"nums", "words", "syllables", "morphemes"}));
    }

    void unreadableFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << path("no-such-file.cb") << "文件不存在";
        QTest::newRow("directory") << dir_.path() << "不是文件";
        // /dev/zero has no end, so the kind of the file has to be known before its content is
        // read.
        QTest::newRow("device") << QStringLiteral("/dev/zero") << "不是文件";
    }
    void unreadableFiles() {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        try {
            ProjectFile::load(file);
            QFAIL("accepted");
        } catch (const ProjectFileError &e) {
            QVERIFY2(e.detail.contains(expected), qPrintable(e.detail));
        }
    }

    // Refused from its size alone, without reading it (the file is sparse).
    void hugeFileIsRefused() {
        const QString file = path("huge.cb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("{\"format\":\"jiyin-wordlist\"") > 0);
            // resize sets the length to one byte over the limit without writing the content. The
            // start looks like a project, so it is the size that is refused.
            QVERIFY(f.resize(ProjectFile::maxFileSize + 1));
        }
        try {
            ProjectFile::load(file);
            QFAIL("accepted");
        } catch (const ProjectFileError &e) {
            QVERIFY2(e.detail.contains(QStringLiteral("超过了记音词表的上限")), qPrintable(e.detail));
        }
        QFile::remove(file);
    }

    // Random damage to a real file: every outcome is a project or a
    // ProjectFileError, never a crash or another exception.
    void randomDamageNeverCrashes() {
        ScriptedPrompter prompter;
        Fixture f = buildFixture(prompter, path("random.cb"));
        const QByteArray good = ProjectFile::serialize(*f.wl);
        // A fixed seed gives the same damage in each run, so a failure can be repeated.
        QRandomGenerator rng(20240501);
        // Ids, whole numbers, true, false and null: swapping one of these for another value often
        // leaves valid JSON, so the damage gets past the parser to the checks of fields and links.
        static const QRegularExpression token(QStringLiteral("\"[nwsm]\\d+\"|-?\\d+|true|false|null"));
        QVector<QPair<int, int>> tokens;
        // fromLatin1 makes one character of each byte, so the positions of the matches are byte
        // positions; decoded as UTF-8 they would shift after the first Chinese character.
        const QString text = QString::fromLatin1(good); // byte offsets: only ASCII tokens matter
        auto it = token.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            tokens << qMakePair(m.capturedStart(), m.capturedLength());
        }
        QVERIFY(tokens.size() > 100);
        // The set mixes ids of each table with values at the edges: 2147483648 is one more than a
        // 32-bit int holds, 1e400 is beyond a double.
        static const char *const replacements[] = {"\"n1\"", "\"w1\"", "\"s1\"", "\"m1\"", "\"x\"", "-1", "0", "1",
                                                   "7", "2147483648", "1e400", "0.5", "null", "true", "[]", "{}",
                                                   "\"\"", "[[[[[]]]]]"};
        const int n = int(sizeof replacements / sizeof *replacements);
        int accepted = 0, refused = 0;
        for (int round = 0; round < 600; ++round) {
            QByteArray bad = good;
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                // One edit in four sets a random byte, which may break the JSON or the UTF-8
                // itself; the others swap whole tokens.
                if (rng.bounded(4) == 0) {
                    // a raw byte flip
                    const int at = int(rng.bounded(bad.size()));
                    bad[at] = char(rng.bounded(256));
                } else {
                    const auto t = tokens[int(rng.bounded(tokens.size()))];
                    // The positions are those of the undamaged file. After an earlier edit of
                    // another length they may fall beside the token, which is damage just as well;
                    // only a stretch past the end is left out.
                    if (t.first + t.second > bad.size()) continue;
                    bad.replace(t.first, t.second, replacements[rng.bounded(n)]);
                }
            }
            try {
                std::unique_ptr<Wordlist> wl = ProjectFile::parse(bad);
                ProjectFile::serialize(*wl);
                ++accepted;
            } catch (const ProjectFileError &) {
                // No other exception is caught, so one of a different type would not count as a
                // refusal but bring the test down.
                ++refused;
            }
        }
        QVERIFY(refused > 0);
        qInfo("random damage: %d accepted, %d refused", accepted, refused);
    }

    void saveReplacesTheFile() {
        ScriptedPrompter prompter;
        const QString file = path("replace.cb");
        QVERIFY(writeAll(file, "old"));
        Fixture f = buildFixture(prompter, file);
        ProjectFile::save(*f.wl, file);
        QCOMPARE(readAll(file), ProjectFile::serialize(*f.wl));
        // Nothing but the project itself is left in the directory.
        const QStringList left = QDir(dir_.path()).entryList({QStringLiteral("replace*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("replace.cb")});
    }

    // A save killed before its rename leaves its temporary file; the next
    // save of that project removes such files older than itself, and only them.
    void saveRemovesLeftoversOfKilledSaves_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds"); // negative: newer than the save
        QTest::addColumn<bool>("removed");
        // A file is removed only if its name is that of the project followed by ".saving-" and a
        // suffix, and if it is older than the save; the rows below break one of these conditions
        // each.
        QTest::newRow("temporary file of a killed save") << "left.cb.saving-ylQXqo" << 3600 << true;
        QTest::newRow("one a second old") << "left.cb.saving-A1b2C3" << 1 << true;
        // An age of -3600 dates the file an hour ahead, so it counts as newer than this save.
        QTest::newRow("a save still being written") << "left.cb.saving-ylQXqo" << -3600 << false;
        QTest::newRow("another project's") << "other.cb.saving-ylQXqo" << 3600 << false;
        // Six letters after the dot may well be the user's own copy.
        QTest::newRow("the user's backup") << "left.cb.backup" << 3600 << false;
        QTest::newRow("the user's copy 01") << "left.cb.Copy01" << 3600 << false;
        QTest::newRow("a longer suffix") << "left.cb.backup1" << 3600 << false;
        QTest::newRow("a suffix with a dot") << "left.cb.ab.def" << 3600 << false;
        QTest::newRow("a shorter suffix") << "left.cb.old" << 3600 << false;
    }
    void saveRemovesLeftoversOfKilledSaves() {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("left.cb"));
        const QString leftover = dir.filePath(name);
        QVERIFY(writeAged(leftover, "{\"format\":\"jiyin-wordlist\"", ageSeconds));
        ScriptedPrompter prompter;
        Fixture fixture = buildFixture(prompter, file);
        ProjectFile::save(*fixture.wl, file);
        QCOMPARE(QFileInfo::exists(leftover), !removed);
        QCOMPARE(readAll(file), ProjectFile::serialize(*fixture.wl));
        QVERIFY(ProjectFile::load(file));
    }

    // A save goes out in pieces: records and texts that straddle the pieces,
    // and a text longer than a piece, arrive whole and in order.
    void largeSaveIsTheSerialisation() {
        ScriptedPrompter prompter;
        const QString file = path("large.cb");
        Fixture f = buildFixture(prompter, file);
        for (int k = 0; k < 1500; ++k)
            addEntry(*f.wl, QString::number(1000 + k), "水\"\t", {{"", "ɕy21xo55"}}, QStringLiteral("备注 %1").arg(k));
        // The log alone takes over 300000 bytes, as each of its first 100000 characters needs
        // three. The characters after them have to be escaped, so the text does not go out as a
        // plain copy.
        f.wl->log += QString(100000, QChar(0x6C34)) + QStringLiteral("\"\\\n\u0001") + QString(30000, QLatin1Char('x'));
        const QByteArray bytes = ProjectFile::serialize(*f.wl);
        QVERIFY(bytes.size() > 1000000);
        QByteArray streamed;
        int pieces = 0;
        ProjectFile::write(*f.wl, [&](const char *data, qint64 size) {
            streamed.append(data, int(size));
            ++pieces;
        });
        QCOMPARE(streamed, bytes);
        QVERIFY(pieces > 1);
        ProjectFile::save(*f.wl, file);
        QCOMPARE(readAll(file), bytes);
        std::unique_ptr<Wordlist> back = ProjectFile::load(file);
        QCOMPARE(ProjectFile::serialize(*back), bytes);
    }

    // Root ignores permission bits, so the failures here come from the
    // file system's shape and from a file-size limit standing in for a
    // full disk.
    void failedSaveKeepsTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("parent is a regular file") << "parent-file";
        QTest::newRow("path is a directory") << "directory";
        QTest::newRow("disk full while writing") << "full";
        QTest::newRow("disk full after many pieces") << "full-late";
    }
    void failedSaveKeepsTheOldFile() {
        QFETCH(QString, how);
        ScriptedPrompter prompter;
        QTemporaryDir here;
        QVERIFY(here.isValid());
        const QString good = here.filePath("good.cb");
        Wordlist small;
        small.path = good;
        ProjectFile::save(small, good);
        const QByteArray before = readAll(good);
        QVERIFY(!before.isEmpty());

        Fixture f = buildFixture(prompter, good);
        QString target = good;
        if (how == QLatin1String("parent-file")) target = good + QStringLiteral("/inside.cb");
        if (how == QLatin1String("directory")) {
            target = here.filePath("folder.cb");
            QVERIFY(QDir(here.path()).mkdir("folder.cb"));
        }
        struct rlimit saved {};
        void (*oldHandler)(int) = SIG_DFL;
        const bool full = how.startsWith(QLatin1String("full"));
        if (full) {
            // Large enough to go out in many pieces, the last ones refused.
            qint64 limit = before.size() + 100;
            // The low limit stops the save soon after it starts; here 600 more entries and 300000
            // bytes let many pieces go out before one is refused.
            if (how == QLatin1String("full-late")) {
                for (int k = 0; k < 600; ++k)
                    addEntry(*f.wl, QString::number(1000 + k), "水", {{"", "ɕy21xo55"}});
                limit = 300000;
            }
            // Writes beyond the limit fail with EFBIG, as on a full disk.
            QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
            // Crossing the limit raises SIGXFSZ, whose default action ends the process; only when
            // it is ignored does the write return an error.
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit tight = saved;
            // Only the soft limit is lowered: a process may raise it again up to the hard one,
            // which the restoring below needs.
            tight.rlim_cur = rlim_t(limit);
            QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
            // Makes sure that the project does not fit, since otherwise the save would succeed and
            // prove nothing.
            QVERIFY(ProjectFile::serialize(*f.wl).size() > limit);
        }
        QString reason;
        try {
            ProjectFile::save(*f.wl, target);
        } catch (const SaveError &e) {
            reason = e.reason;
            QCOMPARE(e.path, target);
        }
        // Put back before the checks below, which leave the function on failure; the limit holds
        // for the whole process and would hit later tests.
        if (full) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        }
        QVERIFY2(!reason.isEmpty(), "the save did not fail with a reason");
        QCOMPARE(readAll(good), before);
        if (how == QLatin1String("directory")) QVERIFY(QFileInfo(target).isDir());
        // The folder made for the directory row is not in the list, which holds files only, so
        // good.cb has to be alone in each row.
        const QStringList left = QDir(here.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("good.cb")});
    }

    // The way the program opens a file: reading, then the upgrade.
    void openedThroughTheWordlist() {
        ScriptedPrompter prompter;
        const QString file = path("opened.cb");
        QVERIFY(writeAll(file, edit(smallFile(), "\"not_ipa\":\"@\",", "")));
        std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter);
        QCOMPARE(wl->path, file);
        // Name and path come from where the file was opened; small.cb itself says "small" and
        // "/tmp/small.cb".
        QCOMPARE(wl->name, QStringLiteral("opened"));
        QVERIFY(wl->settings.not_ipa.text().isEmpty());
        QVERIFY(wl->settings.consonants.contains('p') && wl->settings.consonants.contains(0x0255));
        QVERIFY(wl->log.endsWith(QStringLiteral("上次保存时间：2024-05-01 10:00:00。\n\n")));
        // The hand cut stays; the automatic ones are cut again.
        QVERIFY(wl->get_word("2")->ipalist[1].syllables[0]->manual);
        QCOMPARE(wl->get_word("2")->ipalist[1].syllables[0]->sm, QStringLiteral("0"));
    }

    // Opening tells whether the file wants a save: only when the upgrade or
    // the segmentation again changed what it holds. The opening's own log
    // entry then waits for the next save.
    void openingTellsWhetherItChanged_data() {
        QTest::addColumn<QString>("source"); // a file of tests/data, or none: a project as saved
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<bool>("changed");
        QTest::newRow("as saved") << QString() << QByteArray() << QByteArray() << false;
        // The name follows the path of the file, so a different one inside it is no change worth a
        // save.
        QTest::newRow("under another name") << QString() << QByteArray("\"name\":\"base\"")
                                            << QByteArray("\"name\":\"别的\"") << false;
        QTest::newRow("a syllable's segments cut otherwise now")
            << QString() << QByteArray("\"sm\":\"ɕ\"") << QByteArray("\"sm\":\"x\"") << true;
        QTest::newRow("inventory of tones out of date")
            << QString() << QByteArray("\"sd\":[\"21\",\"55\"]") << QByteArray("\"sd\":[\"21\"]") << true;
        QTest::newRow("character classes from before not_ipa")
            << QString() << QByteArray("\"not_ipa\":\"@\",") << QByteArray() << true;
        QTest::newRow("format version 2") << "sandhi-v2.cb" << QByteArray() << QByteArray() << true;
        QTest::newRow("format version 1") << "tones-v1.cb" << QByteArray() << QByteArray() << true;
    }
    void openingTellsWhetherItChanged() {
        QFETCH(QString, source);
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replace);
        QFETCH(bool, changed);
        ScriptedPrompter prompter;
        QByteArray data;
        // small.cb is of format 1, so it is opened and saved once first. The edits then apply to a
        // file of the current format, and the row without an edit shows that such a file opens
        // unchanged.
        if (source.isEmpty()) {
            const QString small = path("small.cb");
            QVERIFY(writeAll(small, smallFile()));
            std::unique_ptr<Wordlist> wl = Wordlist::open(small, &prompter);
            wl->path = path("base.cb");
            wl->name = Wordlist::nameFromPath(wl->path);
            wl->save();
            data = readAll(wl->path);
        } else {
            data = readAll(QStringLiteral(JIYIN_TEST_DATA "/projectfile/") + source);
        }
        if (!find.isEmpty()) data = edit(data, find, replace);
        const QString file = path("opening.cb");
        QVERIFY(writeAll(file, data));
        bool moved = !changed;
        std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter, &moved);
        QCOMPARE(moved, changed);
        QVERIFY(wl->log.contains(QStringLiteral("opened")));
        // The entry "opened" is written in both cases, but the log counts as unsaved only where
        // the opening changed something.
        QCOMPARE(wl->log_unsaved(), changed);
        // Opening must not write: the file on disk still has the bytes from before, even where a
        // save is due.
        QCOMPARE(readAll(file), data);
    }

    // Written before ⁰ ⁶–⁹ were normalised and the subscript digits were tone
    // characters: the entries they touch are cut again, as if typed now.
    void olderToneNotationsCutAgain() {
        ScriptedPrompter prompter;
        const QString file = path("tones-v1.cb");
        QVERIFY(writeAll(file, readAll(QStringLiteral(JIYIN_TEST_DATA "/projectfile/tones-v1.cb"))));
        // Writes each syllable as text(sd), so pʰian51₅₅(51) shows that the subscripts stay in the
        // text but not in sd.
        auto syllables = [](const Wordlist &wl, const char *num, int i = 0) {
            QStringList out;
            for (const Syllable *s : wl.get_word(QString::fromUtf8(num))->ipalist[i].syllables)
                out << QStringLiteral("%1(%2)").arg(s->syllable, s->sd);
            return out.join(QLatin1Char(' '));
        };
        {
            std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter);
            QCOMPARE(syllables(*wl, "1"), QStringLiteral("pan0(0) ʂaŋr214(214)"));
            QCOMPARE(syllables(*wl, "2"), QStringLiteral("pʰian51₅₅(51)"));
            QCOMPARE(syllables(*wl, "4"), QStringLiteral("ma6(6)"));
            // Untouched: the entry without such notations, the hand cut of an
            // unchanged syllable in a touched entry.
            QCOMPARE(syllables(*wl, "3"), QStringLiteral("pʰian51(51)"));
            const Syllable *hand = wl->get_word("2")->ipalist[1].syllables[0];
            QVERIFY(hand->manual);
            QCOMPARE(hand->sm, QStringLiteral("0"));
            QCOMPARE(hand->ym, QStringLiteral("ta"));
            // The same citation tone: the occurrence stays in the morpheme.
            Morpheme *m = wl->morphemes.value(0);
            QVERIFY(m);
            QCOMPARE(m->syllables.size(), 2);
            QCOMPARE(wl->get_word("2")->ipalist[0].syllables[0]->morpheme, m);
            // The subscripts are tone characters whatever was answered before.
            QVERIFY(wl->settings.tones.contains(0x2085) && wl->settings.tones.contains(0x2089));
            QCOMPARE(wl->settings.not_ipa.text(), QStringLiteral("@"));
            QVERIFY(wl->log.contains(QStringLiteral("重新切分了编号为1、2、4的记音。")));
            QVERIFY(prompter.asked.isEmpty());
            wl->save();
        }
        QVERIFY(readAll(file).startsWith("{\"format\":\"jiyin-wordlist\",\"version\":4,"));
        std::unique_ptr<Wordlist> again = Wordlist::open(file, &prompter);
        QCOMPARE(syllables(*again, "1"), QStringLiteral("pan0(0) ʂaŋr214(214)"));
        QCOMPARE(syllables(*again, "2"), QStringLiteral("pʰian51₅₅(51)"));
        QCOMPARE(again->get_word("2")->ipalist[0].syllables[0]->sandhi, QStringLiteral("55"));
        QVERIFY(again->get_word("2")->ipalist[1].syllables[0]->manual);
        again->compute_inventories();
        QCOMPARE(again->sd, (QStringList{"0", "214", "51", "55", "6"}));
        // One such entry in the log after two openings: the second, in format 4, had nothing to
        // cut again.
        QCOMPARE(again->log.count(QStringLiteral("按新的声调写法")), 1);
    }

    // Written before citation and sandhi tone were apart: tones are read
    // again (texts unchanged), syllabic consonants become finals, hand cuts
    // stay, morphemes hold, and medials stay off until the user turns them on.
    void sandhiOfVersionTwoReadAgain() {
        ScriptedPrompter prompter;
        const QString file = path("sandhi-v2.cb");
        QVERIFY(writeAll(file, readAll(QStringLiteral(JIYIN_TEST_DATA "/projectfile/sandhi-v2.cb"))));
        // One line per entry, each syllable with its fields in the order syllable, sm, ym, jy, yf,
        // yw, sd, sandhi. Without a sandhi tone the part ends in a blank, which the expected texts
        // therefore have too.
        auto segments = [](const Wordlist &wl, const char *num) {
            QStringList out;
            for (const Syllable *s : wl.get_word(QString::fromUtf8(num))->ipalist[0].syllables)
                out << QStringList{s->syllable, s->sm, s->ym, s->jy, s->yf, s->yw, s->sd, s->sandhi}.join(QLatin1Char(' '));
            return out.join(QStringLiteral(" | "));
        };
        // With medials off, jy is 0 and ʂuei has all of uei in yw; once they are turned on below,
        // the same syllable gives u, e and i.
        const QString shui = QStringLiteral("ʂuei214₃₅ ʂ uei 0 0 uei 214 35");
        {
            std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter);
            QVERIFY(!wl->settings.cut_medials);
            QCOMPARE(segments(*wl, "1"), shui);
            QCOMPARE(segments(*wl, "2"), shui + QStringLiteral(" | kuo214 k uo 0 0 uo 214 "));
            QCOMPARE(segments(*wl, "3"), QStringLiteral("m̩55 0 m̩ 0 m̩ 0 55 "));
            // Cut by hand with no initial: these segments stay, while the tone is read again as 33
            // and 55.
            QCOMPARE(segments(*wl, "4"), QStringLiteral("tan33₅₅ 0 tan 0 tan 0 33 55"));
            QVERIFY(wl->get_word("4")->ipalist[0].syllables[0]->manual);
            QCOMPARE(segments(*wl, "5"), QStringLiteral("ta55 t a 0 a 0 55 "));
            QCOMPARE(wl->morphemes.size(), 1);
            QCOMPARE(wl->morphemes[0]->syllables.size(), 2);
            QVERIFY(wl->settings.diacritics.contains(0x030D));
            QVERIFY(wl->log.contains(QStringLiteral("重新切分了编号为1、2、3、4的记音。")));
            QVERIFY(prompter.asked.isEmpty());
            wl->save();
        }
        QVERIFY(readAll(file).startsWith("{\"format\":\"jiyin-wordlist\",\"version\":4,"));
        {
            std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter);
            // The file is now in format 4, so this comes from the stored setting and no longer
            // from the upgrade.
            QVERIFY(!wl->settings.cut_medials);
            QCOMPARE(segments(*wl, "1"), shui);
            QCOMPARE(segments(*wl, "4"), QStringLiteral("tan33₅₅ 0 tan 0 tan 0 33 55"));
            // 35 is missing from the list, as it occurs here only as a sandhi tone.
            QCOMPARE(wl->sd, (QStringList{"214", "33", "55"}));
            QCOMPARE(wl->log.count(QStringLiteral("重新切分")), 1);
            // Turned on, the medials are cut and saved with the project.
            wl->change_cut_medials(true);
            wl->save();
        }
        std::unique_ptr<Wordlist> wl = Wordlist::open(file, &prompter);
        QVERIFY(wl->settings.cut_medials);
        QCOMPARE(segments(*wl, "1"), QStringLiteral("ʂuei214₃₅ ʂ uei u e i 214 35"));
        QCOMPARE(segments(*wl, "4"), QStringLiteral("tan33₅₅ 0 tan 0 tan 0 33 55"));
        QCOMPARE(wl->morphemes[0]->syllables.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
