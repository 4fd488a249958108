/*
 * Checks how a written syllable is cut into initial, medial, nucleus, coda, citation tone and
 * sandhi tone, and how the variant map that merges initials is printed, parsed, checked and
 * applied. The segmentation tests take a Syllable from a project's word list and compare its
 * string fields with the expected segments. The cut depends on settings held by the word list, so
 * those are set before the syllable is built. The parsing and checking tests call static functions
 * of Wordlist and need no project, while changeVariants works on a live one and sees an existing
 * syllable change.
 */
#include "Fixtures.h"
#include "model/ProjectFile.h"
#include "model/Syllable.h"

#include <QtTest>

class TestSyllable : public QObject {
    Q_OBJECT
private slots:
    // Each written form through segmentation, with the medial cut (new
    // projects) and without it (projects of format version 2).
    void segmentation_data() {
        QTest::addColumn<bool>("medials");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("cut"); // end of initial, start of tone, start of coda, start of nucleus
        // An empty segment is written "0", but a missing sandhi tone is the empty string.
        QTest::addColumn<QStringList>("segments"); // sm, ym, jy, yf, yw, sd, sandhi
        auto row = [](bool medials, const char *name, const QString &text, QList<int> cut, QStringList segments) {
            // The medial setting goes into the row name because the loop below adds each form
            // twice, and two rows of one name could not be told apart in a failure.
            QTest::newRow(QStringLiteral("%1, %2").arg(QString::fromUtf8(name), medials ? "medials" : "no medials")
                              .toUtf8().constData())
                << medials << text << cut << segments;
        };
        // Forms in this loop cut alike under both settings, except ʂuei, whose u is a medial only
        // when medials are cut.
        for (bool medials : {false, true}) {
            row(medials, "ta55", "ta55", {1, 2, 2, 1}, {"t", "a", "0", "a", "0", "55", ""});
            // The nucleus runs from the fourth point to the third and the coda from the third to
            // the second: in tai55 that gives "a" from 1 to 2 and "i" from 2 to 3. The medial lies
            // between the first and fourth points, here both 1, so it is empty.
            row(medials, "tai55", "tai55", {1, 3, 2, 1}, {"t", "ai", "0", "a", "i", "55", ""});
            row(medials, "taŋ33", "taŋ33", {1, 3, 2, 1}, {"t", "aŋ", "0", "a", "ŋ", "33", ""});
            // The aspiration mark takes a position of its own, which moves the later points up by
            // one.
            row(medials, "tʰa55", "tʰa55", {2, 3, 3, 2}, {"tʰ", "a", "0", "a", "0", "55", ""});
            row(medials, "a21", "a21", {0, 1, 1, 0}, {"0", "a", "0", "a", "0", "21", ""});
            row(medials, "au33", "au33", {0, 2, 1, 0}, {"0", "au", "0", "a", "u", "33", ""});
            row(medials, "xa55", "xa55", {1, 2, 2, 1}, {"h", "a", "0", "a", "0", "55", ""});
            // The points count the text as written, so the initial ends at 2 although the variant
            // map shortens sʲ to "s".
            row(medials, "sʲa33", "sʲa33", {2, 3, 3, 2}, {"s", "a", "0", "a", "0", "33", ""});
            // Without a syllabic mark the consonant stays an initial, and the final is empty.
            row(medials, "ŋ55", "ŋ55", {1, 1, 1, 1}, {"ŋ", "0", "0", "0", "0", "55", ""});
            // Syllabic consonants are finals, whatever the medials.
            row(medials, "m̩55", "m̩55", {0, 2, 2, 0}, {"0", "m̩", "0", "m̩", "0", "55", ""});
            row(medials, "n̩21", "n̩21", {0, 2, 2, 0}, {"0", "n̩", "0", "n̩", "0", "21", ""});
            row(medials, "ŋ̍ with the mark above", "ŋ̍31", {0, 2, 2, 0}, {"0", "ŋ̍", "0", "ŋ̍", "0", "31", ""});
            // The initial stops at 2, and z with its mark fills positions 2 and 3 as the whole
            // final.
            row(medials, "tsz̩", "tsz̩55", {2, 4, 4, 2}, {"ts", "z̩", "0", "z̩", "0", "55", ""});
            row(medials, "hm̩", "hm̩21", {1, 3, 3, 1}, {"h", "m̩", "0", "m̩", "0", "21", ""});
            // Citation and sandhi tone.
            row(medials, "ʂuei214₃₅", "ʂuei214₃₅", {1, 4, medials ? 3 : 1, medials ? 2 : 1},
                {"ʂ", "uei", medials ? "u" : "0", medials ? "e" : "0", medials ? "i" : "uei", "214", "35"});
            // A subscript tone with no full-size tone before it is read as the citation tone, not
            // as sandhi.
            row(medials, "ma₅₅", "ma₅₅", {1, 2, 2, 1}, {"m", "a", "0", "a", "0", "55", ""});
        }
        // Without medials a final that begins with i, u or y has an empty
        // nucleus; with them the first vowel of the rest is the nucleus.
        row(false, "ti55", "ti55", {1, 2, 1, 1}, {"t", "i", "0", "0", "i", "55", ""});
        // The coda starts where the nucleus does, at 1, so it takes all of "iau".
        row(false, "tiau55", "tiau55", {1, 4, 1, 1}, {"t", "iau", "0", "0", "iau", "55", ""});
        // j is not one of those vowels, so "ja" stays whole as the nucleus.
        row(false, "tja55", "tja55", {1, 3, 3, 1}, {"t", "ja", "0", "ja", "0", "55", ""});
        row(false, "iaŋ", "iaŋ35", {0, 3, 0, 0}, {"0", "iaŋ", "0", "0", "iaŋ", "35", ""});
        // With no other vowel after it, i is the nucleus and not a medial.
        row(true, "ti55", "ti55", {1, 2, 2, 1}, {"t", "i", "0", "i", "0", "55", ""});
        row(true, "tiau55", "tiau55", {1, 4, 3, 2}, {"t", "iau", "i", "a", "u", "55", ""});
        row(true, "tja55", "tja55", {1, 3, 3, 2}, {"t", "ja", "j", "a", "0", "55", ""});
        row(true, "iaŋ", "iaŋ35", {0, 3, 2, 1}, {"0", "iaŋ", "i", "a", "ŋ", "35", ""});
        row(true, "uai", "kuai51", {1, 4, 3, 2}, {"k", "uai", "u", "a", "i", "51", ""});
        row(true, "yɛn", "yɛn35", {0, 3, 2, 1}, {"0", "yɛn", "y", "ɛ", "n", "35", ""});
        row(true, "in", "pin55", {1, 3, 2, 1}, {"p", "in", "0", "i", "n", "55", ""});
        row(true, "i", "pi21", {1, 2, 2, 1}, {"p", "i", "0", "i", "0", "21", ""});
        // The medial i and its diacritic fill 1 and 2, so the nucleus starts at 3 and the tone at
        // 4.
        row(true, "medial with its diacritic", "ki̯a33", {1, 4, 4, 3}, {"k", "i̯a", "i̯", "a", "0", "33", ""});
        // Texts no transcription gives, as a damaged file may hold: the
        // points stay in order.
        row(false, "letters after the tone", "ka5ta", {1, 2, 2, 1}, {"k", "a", "0", "a", "0", "5ta", ""});
        // The initial ends at 2, where the tone starts, and the other two points are held there
        // too instead of reaching the a behind the 5.
        row(false, "nucleus only after the tone", "@a5ka", {2, 2, 2, 2}, {"@a", "0", "0", "0", "0", "5ka", ""});
        // The extension B character is two UTF-16 units but one position, so the tone starts at 3
        // and not at 4.
        row(false, "extension B inside", QString::fromUcs4(U"t\U00020BB7a55"), {0, 3, 3, 0},
            {"0", QString::fromUcs4(U"t\U00020BB7a"), "0", QString::fromUcs4(U"t\U00020BB7a"), "0", "55", ""});
    }
    void segmentation() {
        QFETCH(bool, medials);
        QFETCH(QString, text);
        QFETCH(QList<int>, cut);
        QFETCH(QStringList, segments);
        TestProject p;
        // Has to come before the two calls below, since both cut by this setting.
        p.wl->settings.cut_medials = medials;
        const auto c = p.wl->cut(text);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{c[0], c[1], c[2], c[3]}), cut);
        Syllable *s = p.wl->syllable_from_text(text);
        QCOMPARE((QStringList{s->sm, s->ym, s->jy, s->yf, s->yw, s->sd, s->sandhi}), segments);
    }

    // Homophones are syllables of one citation tone, whatever their sandhi.
    void sandhiKeepsSyllablesEqual() {
        TestProject p;
        Syllable *a = p.wl->syllable_from_text(QStringLiteral("ʂuei214₃₅"));
        Syllable *b = p.wl->syllable_from_text(QStringLiteral("ʂuei214"));
        Syllable *c = p.wl->syllable_from_text(QStringLiteral("ʂuei214₂₁"));
        QVERIFY(a->sameAs(*b));
        QVERIFY(a->sameAs(*c));
        // phoneme leaves the sandhi tone out, while syllable keeps the text as written.
        QCOMPARE(a->phoneme, QStringLiteral("ʂuei214"));
        QCOMPARE(a->syllable, QStringLiteral("ʂuei214₃₅"));
    }

    void mappingMergesSegments() {
        TestProject p;
        Syllable *x = p.wl->syllable_from_text(QStringLiteral("xa55"));
        Syllable *h = p.wl->syllable_from_text(QStringLiteral("ha55"));
        // The default variants list x under h, so both initials become "h"; only the syllable
        // field still shows which was written.
        QVERIFY(x->sameAs(*h));
        QCOMPARE(x->phoneme, QStringLiteral("ha55"));
        QCOMPARE(x->syllable, QStringLiteral("xa55"));
        Syllable *ng = p.wl->syllable_from_text(QStringLiteral("ŋ55"));
        // The "0" of the empty final is not carried into the joined strings.
        QCOMPARE(ng->smym, QStringLiteral("ŋ"));
        QCOMPARE(ng->phoneme, QStringLiteral("ŋ55"));
    }

    void manualCut() {
        TestProject p;
        p.wl->settings.cut_medials = false; // the cut of format version 2
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("掉"), QStringLiteral("tiau55"));
        Syllable *s = w->get_syl(0, 0);
        // The nucleus now runs from 1 to 3, "ia", and the coda from 3 to the tone at 4, "u".
        s->manual_set(1, 3);
        QVERIFY(s->manual);
        QCOMPARE(s->yf, QStringLiteral("ia"));
        QCOMPARE(s->yw, QStringLiteral("u"));
        p.prompter.clear();
        // Changing the vowels that can open a coda cuts syllables again, but one cut by hand keeps
        // its points.
        p.wl->change_yw_vowels(QStringLiteral("u"));
        QCOMPARE(s->yf, QStringLiteral("ia"));
        // Cancelling goes back to the automatic cut under the settings of this moment, not those
        // in force when the manual cut was made.
        s->manual_cancel();
        QVERIFY(!s->manual);
        QCOMPARE(s->yf, QStringLiteral("ia"));  // with yw_vowels "u" the coda starts at u
        QCOMPARE(s->yw, QStringLiteral("u"));
        // No longer manual, the syllable follows the change: i at 1 opens the coda, which leaves
        // the nucleus empty.
        p.wl->change_yw_vowels(QStringLiteral("iuy"));
        QCOMPARE(s->yf, QStringLiteral("0"));
        QCOMPARE(s->yw, QStringLiteral("iau"));
    }

    // Points given out of order are put in order: the project saved with
    // them opens again.
    void manualCutOutOfOrder() {
        TestProject p;
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("掉"), QStringLiteral("tiau55"));
        Syllable *s = w->get_syl(0, 0);
        s->manual_set(3, 1);
        // The order in the text is end of initial, start of coda, start of tone, which is not the
        // order of the array's indexes.
        QVERIFY(s->cut[0] <= s->cut[2] && s->cut[2] <= s->cut[1]);
        // The tone still starts behind the four letters of "tiau"; manual points do not move it.
        QCOMPARE(s->cut[1], 4);
        const QByteArray bytes = ProjectFile::serialize(*p.wl);
        // Comparing bytes also catches a value that is read but written back differently.
        QCOMPARE(ProjectFile::serialize(*ProjectFile::parse(bytes)), bytes);
    }

    void fromSegments() {
        TestProject p;
        // The "0" given as initial marks an empty segment and does not appear in the joined text.
        Syllable *s = p.wl->syllable_from_segments(QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("55"));
        QCOMPARE(s->phoneme, QStringLiteral("a55"));
        QCOMPARE(s->syllable, QStringLiteral("a55"));
        QVERIFY(!s->inEntry());
        // There is no written text to hold points in, yet nucleus and coda are still filled from
        // the final.
        QVERIFY(!s->hasCut);
        QCOMPARE(s->yf, QStringLiteral("a"));
        QCOMPARE(s->yw, QStringLiteral("0"));
    }

    void variantsText() {
        // The entries print in the map's own order, v, s, h, not sorted by key.
        QCOMPARE(Wordlist::variants_text(Wordlist::defaultVariants()),
                 QStringLiteral("'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']"));
        QCOMPARE(Wordlist::variants_text({}), QString());
    }

    void readVariants_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("roundTrip");
        QTest::newRow("default form") << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']" << true
                                      << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']";
        QTest::newRow("free space, double quotes, trailing commas")
            << " \"v\" :[ 'v' ,\"ʋ\", ] ,\n 'h':['h'],  " << true << "'v': ['v', 'ʋ'], 'h': ['h']";
        QTest::newRow("repeated key: first place, last list")
            << "'a': ['a'], 'b': ['b'], 'a': ['a', 'e']" << true << "'a': ['a', 'e'], 'b': ['b']";
        // Empty text is a valid map with no entries, which is how merging is switched off in
        // changeVariants.
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("blank") << "   " << true << "";
        QTest::newRow("braces") << "{'v': ['v']}" << false << "";
        QTest::newRow("missing colon") << "'v' ['v']" << false << "";
        QTest::newRow("unquoted") << "v: [v]" << false << "";
        QTest::newRow("unterminated") << "'v': ['v'" << false << "";
        // One trailing comma is accepted above, but a comma with no entry before it is not.
        QTest::newRow("double comma") << "'v': ['v'],, 'h': ['h']" << false << "";
        QTest::newRow("junk after") << "'v': ['v'] x" << false << "";
    }
    void readVariants() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, roundTrip);
        // No value means a syntax error, which is different from an empty map, so has_value is
        // checked before the map is used.
        const std::optional<VariantMap> map = Wordlist::parse_variants(text);
        QCOMPARE(map.has_value(), ok);
        if (ok) QCOMPARE(Wordlist::variants_text(*map), roundTrip);
    }

    void checkVariants_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("default") << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']" << true
                                 << "'v': ['v', 'ʋ'], 's': ['s', 'sʲ'], 'h': ['h', 'x', 'χ']";
        // x would have two keys to be mapped to, so the whole map is refused.
        QTest::newRow("x under h and k") << "'h': ['h', 'x'], 'k': ['k', 'x']" << false << "";
        QTest::newRow("empty segment") << "'h': ['h', '']" << false << "";
        // The ligature is written out as ts in key and list; the list then lacks its own key,
        // which is put in front.
        QTest::newRow("key normalised") << "'ʦ': ['ʦʰ']" << true << "'ts': ['ts', 'tsʰ']";
        QTest::newRow("key moved to front") << "'h': ['x', 'h']" << true << "'h': ['h', 'x']";
        QTest::newRow("key added to its list") << "'h': ['x']" << true << "'h': ['h', 'x']";
    }
    void checkVariants() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        // Dereferenced without a check, so each row's text must parse; syntax errors belong in
        // readVariants_data.
        VariantMap map = *Wordlist::parse_variants(text);
        // The check also normalises the map in place, so the print below shows the changed map.
        QCOMPARE(Wordlist::check_variants(map), valid);
        if (valid) QCOMPARE(Wordlist::variants_text(map), normalised);
    }

    void changeVariants() {
        TestProject p;
        Word *w = p.add(QStringLiteral("1"), QStringLiteral("哈"), QStringLiteral("xa55"));
        QCOMPARE(w->get_syl(0, 0)->sm, QStringLiteral("h"));
        // The result has three states: no value for text that does not parse, false for a map that
        // fails the check, true for one that was applied.
        QCOMPARE(p.wl->change_variants(QStringLiteral("nonsense")), std::optional<bool>());
        QCOMPARE(p.wl->change_variants(QStringLiteral("'h': ['h', 'x'], 'k': ['k', 'x']")), std::optional<bool>(false));
        // Neither refused text has touched the settings.
        QCOMPARE(Wordlist::variants_text(p.wl->settings.variants), Wordlist::variants_text(Wordlist::defaultVariants()));
        QCOMPARE(p.wl->change_variants(QString()), std::optional<bool>(true));
        QVERIFY(p.wl->settings.variants.isEmpty());
        // The syllable made before the change is mapped anew, and with no variants x stands for
        // itself.
        QCOMPARE(w->get_syl(0, 0)->sm, QStringLiteral("x"));
        QVERIFY(p.prompter.texts(QStringLiteral("tell")).contains(QStringLiteral("设置成功。")));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSyllable)
#include "tst_syllable.moc"
