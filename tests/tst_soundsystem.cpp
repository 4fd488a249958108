// The sound system at a glance: initials placed by manner and place, finals
// by medial and coda, tones with the sandhi tones they show, each with its
// count and examples; and the homophone syllabary as the report prints it.
#include "SoundFixture.h"
#include "analysis/SoundSystem.h"

#include <QtTest>

namespace {

// "塞音 送气|双唇|清"; the zero initial and "其他" have no place.
QString placed(const QString &sm) {
    // place_initial answers with indexes, not names: row into initialRows(), column into places().
    // The column is -1 when there is no place, so value() is needed here: it gives an empty string
    // for an index out of range, where [] or at() would assert. Voicing is left out for such an
    // initial too, so "0" comes out as "零声母||", with both bars kept.
    const InitialPlace p = SoundSystem::place_initial(sm);
    return SoundSystem::initialRows().value(p.row) + QLatin1Char('|') + SoundSystem::places().value(p.column) +
           QLatin1Char('|') + (p.column < 0 ? QString() : p.voiced ? QStringLiteral("浊") : QStringLiteral("清"));
}

QString examples(const SoundSegment *s) {
    if (!s) return QStringLiteral("<none>");
    QStringList out;
    for (const SoundExample &e : s->examples) out << e.text();
    // The number is the count of syllables, not of the examples after it; the two differ when
    // fewer examples are given than there are syllables.
    return QStringLiteral("%1 ×%2：%3").arg(s->segment).arg(s->syllables).arg(out.join(QStringLiteral("、")));
}

// The segments of one cell, looked up by the names of its row and column and joined in the order
// the table gives them, so the order is tested too. An empty column name stands for -1, the index
// of segments without a place. indexOf also gives -1 for an unknown name, so the names must be
// spelled exactly as in the table.
QString cellText(const SoundTable &t, const QString &row, const QString &column) {
    QStringList out;
    for (const SoundSegment *s : t.cell(t.rows.indexOf(row), column.isEmpty() ? -1 : t.columns.indexOf(column)))
        out << s->segment;
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test pairs the slots by name: x_data() fills the rows and x() runs once for each of them,
// while a slot without a _data partner runs once. QFETCH finds a column by its name and type, so
// both must agree with addColumn.
class TestSoundSystem : public QObject {
    Q_OBJECT
private slots:
    // Initials from the inventories of real dialects: the base letters
    // place them, diacritics stay in the label.
    void initials_data() {
        // The columns have to be added before the first row. The plain literals become QStrings
        // read as UTF-8, so the file must stay in that encoding.
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("expected");
        // Beijing
        QTest::newRow("p") << "p" << "塞音 不送气|双唇|清";
        QTest::newRow("pʰ") << "pʰ" << "塞音 送气|双唇|清";
        QTest::newRow("tsʰ") << "tsʰ" << "塞擦音 送气|舌尖前|清";
        // The label ʈʂ is what standardize makes of the usual spelling tʂ. The dialect charts
        // below show the same change: tʂ goes in and ʈʂ is listed.
        QTest::newRow("ʈʂ (tʂ as normalised)") << chars::standardize("tʂ") << "塞擦音 不送气|舌尖后|清";
        QTest::newRow("ʐ") << "ʐ" << "擦音|舌尖后|浊";
        QTest::newRow("tɕʰ") << "tɕʰ" << "塞擦音 送气|舌面前|清";
        QTest::newRow("x") << "x" << "擦音|舌根|清";
        // No place and therefore no voicing: both parts after the row stay empty, as they do for
        // "其他".
        QTest::newRow("zero") << "0" << "零声母||";
        // Suzhou, Shanghai, Wenzhou (Wu)
        QTest::newRow("b") << "b" << "塞音 不送气|双唇|浊";
        QTest::newRow("ȵ") << "ȵ" << "鼻音|舌面前|浊";
        QTest::newRow("ʑ") << "ʑ" << "擦音|舌面前|浊";
        QTest::newRow("dʑ") << "dʑ" << "塞擦音 不送气|舌面前|浊";
        QTest::newRow("ɦ") << "ɦ" << "擦音|喉|浊";
        QTest::newRow("ʔ") << "ʔ" << "塞音 不送气|喉|清";
        // Guangzhou, Taishan (Yue)
        QTest::newRow("kʷ") << "kʷ" << "塞音 不送气|舌根|清";
        // The ʰ must still be found when ʷ stands between it and the letter; the labialisation
        // itself changes neither row nor column.
        QTest::newRow("kʷʰ") << "kʷʰ" << "塞音 送气|舌根|清";
        QTest::newRow("ɬ") << "ɬ" << "擦音|舌尖中|清";
        QTest::newRow("j") << "j" << "近音|舌面中|浊";
        QTest::newRow("w") << "w" << "近音|双唇|浊";
        // Xi'an (Central Plains Mandarin)
        QTest::newRow("pf") << "pf" << "塞擦音 不送气|唇齿|清";
        // An affricate takes the place of its fricative part: p alone is 双唇, but pf and pfʰ go
        // under 唇齿 with f.
        QTest::newRow("pfʰ") << "pfʰ" << "塞擦音 送气|唇齿|清";
        QTest::newRow("v") << "v" << "擦音|唇齿|浊";
        // Hainan, Fuzhou (Min)
        QTest::newRow("ɓ") << "ɓ" << "塞音 不送气|双唇|浊";
        QTest::newRow("β") << "β" << "擦音|双唇|浊";
        // Shuangfeng (Xiang): breathy voiced stops, written two ways
        QTest::newRow("bʱ") << "bʱ" << "塞音 送气|双唇|浊";
        // After a stop ɦ is read as breathy release and puts the initial in the aspirated row;
        // alone, as in the row "ɦ" above, it is a glottal fricative.
        QTest::newRow("dɦ") << "dɦ" << "塞音 送气|舌尖中|浊";
        // Meixian (Hakka), Nanchang (Gan)
        QTest::newRow("ŋ") << "ŋ" << "鼻音|舌根|浊";
        QTest::newRow("tʰ") << "tʰ" << "塞音 送气|舌尖中|清";
        // Yunnan, Guizhou: palatal affricate as normalised, prenasalised stops
        QTest::newRow("cç") << chars::standardize("tç") << "塞擦音 不送气|舌面中|清";
        QTest::newRow("mb") << "mb" << "塞音 不送气|双唇|浊";
        // Prenasalisation does not make a nasal: mb is placed by its b and ᵑɡ by its ɡ, whether
        // the nasal is a full letter or a raised one.
        QTest::newRow("ᵑɡ") << "ᵑɡ" << "塞音 不送气|舌根|浊";
        // Voiceless nasal of the Yi and Tibeto-Burman neighbours
        QTest::newRow("m̥") << "m̥" << "鼻音|双唇|清";
        // Aspiration divides the stops and affricates into two rows, but there is a single row of
        // fricatives, so the ʰ leaves sʰ where s would be.
        QTest::newRow("sʰ") << "sʰ" << "擦音|舌尖前|清";
        // What the table cannot place
        QTest::newRow("letter not in the table") << "ɧ" << "其他||";
        // Two letters are not enough to make an affricate: k and p are both stops, so the pair is
        // not placed by either of them.
        QTest::newRow("double articulation") << "kp" << "其他||";
        QTest::newRow("three letters") << "tsx" << "其他||";
    }
    void initials() {
        QFETCH(QString, initial);
        QFETCH(QString, expected);
        QCOMPARE(placed(initial), expected);
    }

    // The charts of initials of eighteen dialect descriptions, each built
    // from a fixture with one syllable per initial (the variant mapping
    // cleared, so that the chart shows them as recorded): a row per manner,
    // its places in order, voiceless before voiced; nothing under "其他".
    void dialectCharts_data() {
        // The initials are separated by single blanks, "0" for the zero initial. The chart has one
        // line per manner, "manner：place segments｜place segments", with no line break after the
        // last one.
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("chart");
        QTest::newRow("北京") << "p pʰ m f t tʰ n l ts tsʰ s tʂ tʂʰ ʂ ʐ tɕ tɕʰ ɕ k kʰ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌尖后 ʈʂ｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌尖后 ʈʂʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n\n"
            "擦音：唇齿 f｜舌尖前 s｜舌尖后 ʂ ʐ｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("济南") << "p pʰ m f t tʰ n l ts tsʰ s tʂ tʂʰ ʂ ʐ tɕ tɕʰ ɕ k kʰ ŋ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌尖后 ʈʂ｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌尖后 ʈʂʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：唇齿 f｜舌尖前 s｜舌尖后 ʂ ʐ｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("西安") << "p pʰ m f v pf pfʰ t tʰ n l ts tsʰ s z tʂ tʂʰ ʂ ʐ tɕ tɕʰ ɕ k kʰ ŋ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：唇齿 pf｜舌尖前 ts｜舌尖后 ʈʂ｜舌面前 tɕ\n"
            "塞擦音 送气：唇齿 pfʰ｜舌尖前 tsʰ｜舌尖后 ʈʂʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：唇齿 f v｜舌尖前 s z｜舌尖后 ʂ ʐ｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("太原") << "p pʰ m f v t tʰ n l ts tsʰ s z tɕ tɕʰ ɕ k kʰ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n\n"
            "擦音：唇齿 f v｜舌尖前 s z｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        // There is no l in this list, so the chart has no line "边音" at all: a manner without
        // segments is left out, not shown empty.
        QTest::newRow("武汉") << "p pʰ m f t tʰ n ts tsʰ s z tɕ tɕʰ ɕ k kʰ ŋ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：唇齿 f｜舌尖前 s z｜舌面前 ɕ｜舌根 x\n"
            "零声母：0";
        QTest::newRow("成都") << "p pʰ m f v t tʰ n ts tsʰ s z tɕ tɕʰ ȵ ɕ k kʰ ŋ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌面前 ȵ｜舌根 ŋ\n"
            "擦音：唇齿 f v｜舌尖前 s z｜舌面前 ɕ｜舌根 x\n"
            "零声母：0";
        QTest::newRow("合肥") << "p pʰ m f t tʰ l ts tsʰ s z tʂ tʂʰ ʂ ʐ tɕ tɕʰ ɕ k kʰ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌尖后 ʈʂ｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌尖后 ʈʂʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m\n"
            "擦音：唇齿 f｜舌尖前 s z｜舌尖后 ʂ ʐ｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("扬州") << "p pʰ m f t tʰ l ts tsʰ s tɕ tɕʰ ɕ k kʰ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m\n"
            "擦音：唇齿 f｜舌尖前 s｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        // The chart does not follow the order of the input: b is given after pʰ but stands beside
        // p, as the voiced partner in the same cell. The g typed here is the ordinary letter, and
        // the chart lists it as the IPA ɡ.
        QTest::newRow("苏州") << "p pʰ b m f v t tʰ d n l ts tsʰ s z tɕ tɕʰ dʑ ȵ ɕ k kʰ g ŋ h ɦ 0"
            << "塞音 不送气：双唇 p b｜舌尖中 t d｜舌根 k ɡ\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌面前 tɕ dʑ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌面前 ȵ｜舌根 ŋ\n"
            "擦音：唇齿 f v｜舌尖前 s z｜舌面前 ɕ｜喉 h ɦ\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("温州") << "p pʰ b m f v t tʰ d n l ts tsʰ dz s z tɕ tɕʰ dʑ ȵ ɕ ʑ k kʰ g ŋ h ɦ 0"
            << "塞音 不送气：双唇 p b｜舌尖中 t d｜舌根 k ɡ\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts dz｜舌面前 tɕ dʑ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌面前 ȵ｜舌根 ŋ\n"
            "擦音：唇齿 f v｜舌尖前 s z｜舌面前 ɕ ʑ｜喉 h ɦ\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("长沙") << "p pʰ m f t tʰ l ts tsʰ s z tʂ tʂʰ ʂ ʐ tɕ tɕʰ ȵ ɕ k kʰ ŋ x 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌尖后 ʈʂ｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌尖后 ʈʂʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌面前 ȵ｜舌根 ŋ\n"
            "擦音：唇齿 f｜舌尖前 s z｜舌尖后 ʂ ʐ｜舌面前 ɕ｜舌根 x\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        // Both letters of the voiced retroflex change: dʐ is listed as ɖʐ. Without f or v the line
        // of fricatives begins at 舌尖前, as places without segments are skipped.
        QTest::newRow("双峰") << "p pʰ b m t tʰ d l ts tsʰ dz s z tʂ tʂʰ dʐ ʂ tɕ tɕʰ dʑ ȵ ɕ k kʰ g ŋ x ɣ 0"
            << "塞音 不送气：双唇 p b｜舌尖中 t d｜舌根 k ɡ\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts dz｜舌尖后 ʈʂ ɖʐ｜舌面前 tɕ dʑ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌尖后 ʈʂʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌面前 ȵ｜舌根 ŋ\n"
            "擦音：舌尖前 s z｜舌尖后 ʂ｜舌面前 ɕ｜舌根 x ɣ\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("南昌") << "p pʰ m f t tʰ l ts tsʰ s tɕ tɕʰ ȵ ɕ k kʰ ŋ h 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts｜舌面前 tɕ\n"
            "塞擦音 送气：舌尖前 tsʰ｜舌面前 tɕʰ\n"
            "鼻音：双唇 m｜舌面前 ȵ｜舌根 ŋ\n"
            "擦音：唇齿 f｜舌尖前 s｜舌面前 ɕ｜喉 h\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("梅县") << "p pʰ m f v t tʰ n l ts tsʰ s k kʰ ŋ h 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts\n"
            "塞擦音 送气：舌尖前 tsʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：唇齿 f v｜舌尖前 s｜喉 h\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        // kʷ shares the cell of k, since labialisation has no column of its own, and follows it
        // there although ŋ and h stand between them in the input.
        QTest::newRow("广州") << "p pʰ m f t tʰ n l tʃ tʃʰ ʃ k kʰ ŋ h kʷ kʷʰ 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k kʷ\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ kʷʰ\n"
            "塞擦音 不送气：舌叶 tʃ\n"
            "塞擦音 送气：舌叶 tʃʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：唇齿 f｜舌叶 ʃ｜喉 h\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        // ɬ is a lateral, but its friction decides: it goes with the fricatives under 舌尖中, not
        // into the line "边音" beside l.
        QTest::newRow("阳江") << "p pʰ m f t tʰ n l tʃ tʃʰ ʃ ɬ k kʰ ŋ h kʷ kʷʰ 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k kʷ\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ kʷʰ\n"
            "塞擦音 不送气：舌叶 tʃ\n"
            "塞擦音 送气：舌叶 tʃʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：唇齿 f｜舌尖中 ɬ｜舌叶 ʃ｜喉 h\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("厦门") << "p pʰ b m t tʰ l n ts tsʰ s dz k kʰ g ŋ h ʔ 0"
            << "塞音 不送气：双唇 p b｜舌尖中 t｜舌根 k ɡ｜喉 ʔ\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts dz\n"
            "塞擦音 送气：舌尖前 tsʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：舌尖前 s｜喉 h\n"
            "边音：舌尖中 l\n"
            "零声母：0";
        QTest::newRow("福州") << "p pʰ m t tʰ n l ts tsʰ s k kʰ ŋ h 0"
            << "塞音 不送气：双唇 p｜舌尖中 t｜舌根 k\n"
            "塞音 送气：双唇 pʰ｜舌尖中 tʰ｜舌根 kʰ\n"
            "塞擦音 不送气：舌尖前 ts\n"
            "塞擦音 送气：舌尖前 tsʰ\n"
            "鼻音：双唇 m｜舌尖中 n｜舌根 ŋ\n"
            "擦音：舌尖前 s｜喉 h\n"
            "边音：舌尖中 l\n"
            "零声母：0";
    }
    void dialectCharts() {
        QFETCH(QString, initials);
        QFETCH(QString, chart);
        TestProject p;
        p.wl->settings.variants.clear();
        int n = 0;
        // The running number keeps entry numbers and glosses distinct. "0" is only a label, so the
        // zero initial is recorded as the bare syllable "a33"; p becomes "pa33".
        for (const QString &i : initials.split(' '))
            addTyped(p, QString::number(++n), QStringLiteral("字%1").arg(n), (i == "0" ? QString() : i) + "a33");
        // The inventories are computed once all the syllables are in and before SoundSystem is
        // built from the word list.
        p.wl->compute_inventories();
        const SoundSystem s(*p.wl);
        // Each initial given must come out as one segment: 22 for Beijing. A merged, lost or
        // wrongly divided initial shows here before the chart is compared.
        QCOMPARE(s.initials.segments.size(), initials.split(' ').size());
        QStringList rows;
        for (int r : s.initials.usedRows()) {
            QStringList cells;
            // Starts at -1 to take in the segments without a place. That is where "0" is found,
            // and an initial under "其他" would add a line that the expected chart does not have.
            for (int c = -1; c < s.initials.columns.size(); ++c) {
                QStringList here;
                for (const SoundSegment *seg : s.initials.cell(r, c)) here << seg->segment;
                if (!here.isEmpty()) cells << (c < 0 ? QString() : s.initials.columns[c] + ' ') + here.join(' ');
            }
            rows << s.initials.rows[r] + "：" + cells.join("｜");
        }
        QCOMPARE(rows.join("\n"), chart);
    }

    void finalRows_data() {
        QTest::addColumn<QString>("ym");
        QTest::addColumn<QString>("jy");
        QTest::addColumn<QString>("row");
        QTest::newRow("open") << "aŋ" << "0" << "开口";
        QTest::newRow("medial i") << "aŋ" << "i" << "齐齿";
        QTest::newRow("medial u") << "a" << "u" << "合口";
        QTest::newRow("medial y") << "ɛ" << "y" << "撮口";
        // With no medial given, the first letter of the final decides the row, so an undivided iau
        // is placed as if its i had been the medial.
        QTest::newRow("not cut: first letter i") << "iau" << "0" << "齐齿";
        QTest::newRow("the vowel i alone") << "i" << "0" << "齐齿";
        // An empty medial means the same as "0".
        QTest::newRow("y alone") << "y" << "" << "撮口";
        QTest::newRow("ɿ") << "ɿ" << "0" << "舌尖元音";
        QTest::newRow("ʅ") << "ʅ" << "0" << "舌尖元音";
        // The syllabic mark alone does not decide: z̩ is grouped with the apical vowels, while ŋ̍
        // below is a syllabic consonant.
        QTest::newRow("z̩ of tsz̩") << "z̩" << "0" << "舌尖元音";
        QTest::newRow("ŋ̍") << "ŋ̍" << "0" << "自成音节";
        // A final that is just a nasal is syllabic even when the mark is not written.
        QTest::newRow("m") << "m" << "0" << "自成音节";
    }
    void finalRows() {
        QFETCH(QString, ym);
        QFETCH(QString, jy);
        QFETCH(QString, row);
        QCOMPARE(SoundSystem::finalRows().value(SoundSystem::final_row(ym, jy)), row);
    }

    void codas_data() {
        QTest::addColumn<QString>("yw");
        QTest::addColumn<QString>("column");
        QTest::newRow("none") << "0" << "无韵尾";
        QTest::newRow("i") << "i" << "元音韵尾";
        QTest::newRow("u") << "u" << "元音韵尾";
        QTest::newRow("ŋ") << "ŋ" << "-ŋ";
        QTest::newRow("m") << "m" << "-m";
        // The mark of no audible release is ignored, so k̚ shares a column with plain k.
        QTest::newRow("unreleased k̚") << "k̚" << "-k";
        QTest::newRow("ʔ") << "ʔ" << "-ʔ";
        QTest::newRow("l") << "l" << "其他";
    }
    void codas() {
        QFETCH(QString, yw);
        QFETCH(QString, column);
        // coda_column leaves it to the caller to say what a vowel is. One QChar holds codes up to
        // 0xFFFF, which is enough for the codas in these rows.
        const auto isVowel = [](uint cp) { return QStringLiteral("aeiouyɛɔəɪʊø").contains(QChar(cp)); };
        QCOMPARE(SoundSystem::codaColumns().value(SoundSystem::coda_column(yw, isVowel)), column);
    }

    // The tables of a word list: every initial, final and tone once, in its
    // row and column, with its count and examples.
    void tables() {
        TestProject p;
        fillWu(p);
        const SoundSystem s(*p.wl);
        QCOMPARE(cellText(s.initials, "塞音 不送气", "双唇"), QString("p b"));
        QCOMPARE(cellText(s.initials, "塞音 送气", "双唇"), QString("pʰ"));
        QCOMPARE(cellText(s.initials, "零声母", ""), QString("0"));
        QCOMPARE(cellText(s.initials, "塞擦音 不送气", "舌尖前"), QString("ts"));
        QCOMPARE(s.initials.find("b")->voiced, true);
        // One-syllable transcriptions first, an entry without gloss never.
        QCOMPARE(examples(s.initials.find("p")), QString("p ×3：八 paʔ5、帮 pɑ̃44"));
        QCOMPARE(examples(s.initials.find("t")), QString("t ×3：懂 toŋ35、东 toŋ44"));
        // The example shows the whole gloss but only the syllable that has the initial, with its
        // sandhi tone lowered after the citation tone: 44 becoming 21.
        QCOMPARE(examples(s.initials.find("ɕ")), QString("ɕ ×1：东西 ɕi44₂₁"));
        // The first in number order, whatever comes first among the examples.
        QCOMPARE(s.initials.find("t")->first.num->num, QString("9"));
        QCOMPARE(cellText(s.initials, "塞音 不送气", "喉"), QString("ʔ"));

        // The second vowel of iɪ, like that of uø below, is not taken for a coda; the first letter
        // gives the row.
        QCOMPARE(cellText(s.finals, "齐齿", "无韵尾"), QString("i iɪ"));
        QCOMPARE(cellText(s.finals, "合口", "无韵尾"), QString("uø"));
        QCOMPARE(cellText(s.finals, "撮口", "无韵尾"), QString("y"));
        QCOMPARE(cellText(s.finals, "开口", "-ŋ"), QString("oŋ"));
        QCOMPARE(cellText(s.finals, "开口", "-ʔ"), QString("aʔ"));
        // Here ŋ is the syllable itself, so it is not put under "-ŋ" as the coda of oŋ is.
        QCOMPARE(cellText(s.finals, "自成音节", "无韵尾"), QString("ŋ̍"));
        QCOMPARE(cellText(s.finals, "舌尖元音", "无韵尾"), QString("ɿ"));
        QCOMPARE(cellText(s.finals, "开口", "无韵尾"), QString("a o ɑ̃ ɛ"));

        QStringList tones;
        for (const SoundSegment &t : s.tones)
            tones << QStringLiteral("%1 ×%2 [%3]").arg(t.segment).arg(t.syllables).arg(t.sandhi.join(QStringLiteral("、")));
        // Sandhi tones are counted inside the citation tone they belong to: 21 and 55 appear under
        // 44 and have no entry of their own. The order is that of text, not of numbers, which puts
        // 5 after 44.
        QCOMPARE(tones, (QStringList{"13 ×3 []", "35 ×1 []", "44 ×11 [21 ×1、55 ×1]", "5 ×1 []"}));
        QCOMPARE(examples(&s.tones[0]), QString("13 ×3：爬 bo13、鱼 ŋ̍13"));
    }

    // A word list counts as empty when it has no syllables, even if it has entries: this one has a
    // gloss and no transcription.
    void emptyList() {
        TestProject p;
        p.add("1", "一");
        p.wl->compute_inventories();
        const SoundSystem s(*p.wl);
        QVERIFY(s.isEmpty());
        QVERIFY(s.initials.segments.isEmpty());
        QVERIFY(SoundSystem::homophone_syllabary(*p.wl).isEmpty());
    }

    // The syllabary's blocks: a final each, its initials and tones, the
    // characters of the cells with their sandhi; a morpheme once, by name
    // and memo.
    void homophoneSyllabary() {
        TestProject p;
        addTyped(p, "1", "东", "toŋ44");
        addTyped(p, "2", "东西", "toŋ44₅₅ ɕi44₂₁");
        addTyped(p, "3", "冬天", "toŋ44 tʰi44");
        addTyped(p, "4", "懂", "toŋ35");
        addTyped(p, "5", "通", "tʰoŋ44");
        // Three characters over two syllables: they cannot be paired one to one, so the cell shows
        // the whole gloss instead of a single character.
        addTyped(p, "6", "打东洋", "ta35 toŋ44");
        p.wl->compute_inventories();
        // The morpheme takes the first syllable of the first variant of 冬天. That syllable is then
        // listed under the morpheme's name with its memo in brackets, "冬（冬天）", in place of the
        // character from the gloss.
        Morpheme *m = Morpheme::create(p.wl.get(), QStringLiteral("冬"), {p.ref(p.wl->get_word("3"), 0, 0)});
        QVERIFY(m);
        m->memo = QStringLiteral("冬天");
        const QVector<HomophoneBlock> blocks = SoundSystem::homophone_syllabary(*p.wl);
        QStringList finals;
        for (const HomophoneBlock &b : blocks) finals << b.final_;
        // The finals have an order of their own: oŋ is met first, in entry 1, but its block comes
        // last.
        QCOMPARE(finals, (QStringList{"a", "i", "oŋ"}));
        const HomophoneBlock &b = blocks[2];
        QCOMPARE(b.initials, (QStringList{"t", "tʰ"}));
        QCOMPARE(b.tones, (QStringList{"35", "44"}));
        QStringList cells;
        for (const HomophoneCell &c : b.cells)
            cells << QStringLiteral("%1.%2 %3").arg(c.row).arg(c.column).arg(c.words.join(QLatin1Char(' ')));
        // Row and column are indexes into the block's initials and tones, so "0.1" is t with 44.
        // Cells without words are left out: nothing has tʰ with 35, hence no "1.0". 东 and 东₅₅ stay
        // apart because the sandhi is part of the text.
        QCOMPARE(cells, (QStringList{"0.0 懂", "0.1 冬（冬天） 东 东₅₅ 打东洋", "1.1 通"}));
    }
};

// Supplies main() with a QCoreApplication, so the test needs no display. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSoundSystem)
#include "tst_soundsystem.moc"
