// Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/:
// project files written by the real writer, typical transcription cells,
// and workbooks written by the independent Perl writer of tests/tools and
// by our own XlsWriter (whole, and as bare workbook streams, which the xls
// target wraps in a compound document itself).
//
//   build-fuzz/fuzz_make_seeds <source directory>
//
// The seeds are committed; run this again only when the formats change.
// The sound files of fuzz/corpus/audio are not made here: they are short
// speech (espeak-ng) and tones (sox) in each format read, a 4 GB claim and
// a cut-off header, made once by hand.

#include "exchange/CldfExport.h"
#include "exchange/xls/CompoundFile.h"
#include "exchange/xls/XlsWriter.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/ProjectFile.h"
#include "model/Prompter.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// The folder that write() puts its seeds under. main sets it before the first seed is made.
QString corpus;

// Replaces a seed of the same name. A file that cannot be opened or takes fewer bytes than given
// ends the program with status 1, so that a run with a missing seed does not pass for a good one.
void write(const QString &target, const QString &name, const QByteArray &bytes) {
    const QString dir = corpus + QLatin1Char('/') + target;
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Ends the program when the file cannot be opened and does not return empty bytes, which would
// otherwise be written out as a seed.
QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

// Answers in turn from a list of button texts.
class ListPrompter : public Prompter {
public:
    // Used up from the front, one for each question, whether or not it matches a button. The order
    // must therefore be that in which the calls ask.
    QStringList answers;
    int ask(const Question &q) override {
        const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
        // The text must match exactly. An answer that is on no button, like a list that has run
        // out, falls through to the first button.
        for (int k = 0; k < q.buttons.size(); ++k)
            if (q.buttons[k].text == a) return k;
        return 0;
    }
    using Prompter::tell;
    void tell(Icon, Parent, const QString &, const QString &) override {}
    using Prompter::line;
    // Accepts the text the question already offers.
    std::optional<QString> line(const Line &q) override { return q.text; }
    QString openFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
};

// Runs the transcription through the real parser first, so that the entry gets its variants and
// syllables the way the program itself makes them.
Word *add(Wordlist &wl, const QString &num, const QString &gloss, const QString &ipa, const QString &memo = {}) {
    const ParseResult r = wl.cut_sep(ipa);
    return wl.add_word(wl.make_num(num), gloss, r.variants, memo);
}

// The list keeps the plain pointer to the prompter, so the caller must declare the prompter before
// the list. The path is only a value held in the list: the seeds are taken from serialize() or
// exported elsewhere, and nothing here saves to it.
std::unique_ptr<Wordlist> newList(ListPrompter *prompter) {
    auto wl = std::make_unique<Wordlist>();
    wl->prompter = prompter;
    wl->name = QStringLiteral("seed");
    wl->path = QStringLiteral("/tmp/seed.cb");
    wl->new_version_init(false);
    return wl;
}

void projectFiles(const QString &source) {
    write(QStringLiteral("projectfile"), QStringLiteral("small.cb"),
          readFile(source + QStringLiteral("/tests/data/projectfile/small.cb")));

    ListPrompter prompter;
    {
        // A list without entries, in a block of its own so that it is gone before the larger one
        // is built.
        auto wl = newList(&prompter);
        wl->compute_inventories();
        write(QStringLiteral("projectfile"), QStringLiteral("empty.cb"), ProjectFile::serialize(*wl));
    }

    // Entries with variants, morphemes made, merged and dissolved, an entry
    // renumbered and one overwritten (both leave redirections behind), a
    // syllable cut by hand, characters the user classed, another mapping.
    auto wl = newList(&prompter);
    // Must be set before the entries are added, since the questions come up during add() and take
    // these in turn. Moving an entry that asks would hand its answer to another question.
    prompter.answers = QStringList{QStringLiteral("不是"), QStringLiteral("声调字母")};
    Word *water = add(*wl, QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ɕy21；ʂuei214（文）"));
    add(*wl, QStringLiteral("2"), QStringLiteral("喝水"), QStringLiteral("xo55ɕy21；ho55ɕy21（老）"), QStringLiteral("常用"));
    add(*wl, QStringLiteral("3"), QStringLiteral("天"), QStringLiteral("天tʰi55地ti33"));
    add(*wl, QStringLiteral("4a"), QStringLiteral("鼻子"), QStringLiteral("pi̤35 m̩21 tsɿ̃0"));
    add(*wl, QStringLiteral("5"), QStringLiteral("山"), QStringLiteral("san55@"));
    add(*wl, QStringLiteral("6"), QStringLiteral("日"), QStringLiteral("ʐʅ51"));
    add(*wl, QStringLiteral("7"), QStringLiteral("七"), QStringLiteral("tɕʰi55"));
    add(*wl, QStringLiteral("8"), QStringLiteral("八"), QStringLiteral("pa55ka~"));
    // Number 2 and its gloss come a second time with a new transcription, unlike number 6 below,
    // whose gloss changes from 日 to 热.
    add(*wl, QStringLiteral("2"), QStringLiteral("喝水"), QStringLiteral("xo55ɕy21（新）"));
    // Replaces the list, so that an answer left over from the entries above cannot reach the
    // question about number 6.
    prompter.answers = QStringList{QStringLiteral("是")};
    add(*wl, QStringLiteral("6"), QStringLiteral("热"), QStringLiteral("ʐə51"));

    Num *n1 = water->num;
    Num *n2 = wl->get_word(QStringLiteral("2"))->num;
    // After the entry, the two numbers pick a variant and a syllable, both counted from 0: {n2, 0,
    // 1} is ɕy21, the second syllable of the first variant of 喝水, and {n2, 1, 1} is the same
    // syllable in the variant ho55ɕy21.
    Morpheme *m1 = Morpheme::create(wl.get(), QStringLiteral("水"), {{n1, 0, 0}, {n2, 0, 1}});
    Morpheme *m2 = Morpheme::create(wl.get(), QStringLiteral("水2"), {{n2, 1, 1}});
    // From here on only m1 is used, and m2 is not touched again.
    m1->merge(m2);
    Morpheme *m3 = Morpheme::create(wl.get(), QStringLiteral("喝"), {{n2, 0, 0}});
    m3->break_(0);
    Morpheme::create(wl.get(), QStringLiteral("天"), {{wl->get_word(QStringLiteral("3"))->num, 0, 0}});
    wl->get_word(QStringLiteral("4a"))->ipalist[0].syllables[1]->manual_set(0, 1);
    // Looked up under the old number, so this has to come after the entry was added as 7; nothing
    // below asks for 7 again.
    wl->get_word(QStringLiteral("7"))->change_num(QStringLiteral("17"));
    wl->change_variants(QStringLiteral("'v': ['v', 'ʋ'], 'h': ['h', 'x', 'χ'], 'ts': ['ts', 'ʦ']"));
    wl->change_yw_vowels(QStringLiteral("iu"));
    wl->add_log(QStringLiteral("导入"), QStringLiteral("import"), false);
    // A fixed text, so that this field does not change each time the seeds are made.
    wl->last_saved_time = QStringLiteral("2024-05-01 10:00:00");
    // Run again after the last change to entries and mappings, so that the saved inventories
    // belong to the state that is written.
    wl->compute_inventories();
    const QByteArray full = ProjectFile::serialize(*wl);
    write(QStringLiteral("projectfile"), QStringLiteral("morphemes.cb"), full);

    // A file from before the character classes were saved.
    QByteArray old = full;
    // Cuts from the start of one key to the start of a later one, so the commas between go with
    // the part removed and the JSON stays well formed. If either key is not found, indexOf gives
    // -1, the test below fails and the bytes stay whole.
    const int at = old.indexOf("\"consonants\":");
    const int end = old.indexOf("\"see_mp\":");
    if (at > 0 && end > at) old.remove(at, end - at);
    write(QStringLiteral("projectfile"), QStringLiteral("no-classes.cb"), old);
}

void transcriptions() {
    const char *const cells[] = {
        "ka55；kʰa33（老）", "天ka55地kʰa33", "ka55天kʰa33地", "天ka55。", "ka55 kʰa33", "ka55;;kʰa33",
        "ka", "55ka33", "ka55ta33", "tʰau214", "Aka55天Bkʰa33地", "ka55；", "；ka55", "ka55（ta）",
        "天或地ka55", "ka55\u3000（老）", "tʂʰa˥˩", "ʦʰa:²¹", "ｋａ55", "ɡa55 ga55", "pi̤³⁵ m̩˨˩ tsɿ̃0",
        "ʂuei214；ʂui214（文）", "tiau55/tʰiau55", "sʲa33 xa55 m̩55 ŋ55", "ka-55!", "ka55\U00020000ta33",
        "tɕʰi55 (口语) / tɕi55", "a21au33ti55tja55",
    };
    // Counted from 1 and padded to two digits, so that the names sort in the order of the table:
    // cell01, cell02 and so on up to cell28.
    int k = 0;
    for (const char *cell : cells)
        write(QStringLiteral("transcription"), QStringLiteral("cell%1").arg(++k, 2, 10, QLatin1Char('0')),
              QByteArray(cell));
    // A lone surrogate reaches the parser only through UTF-16 (a workbook).
    QByteArray utf16("\xFF\xFE", 2);
    // Both halves are alone: 0xD800 is followed by the digit 5 and not by a low half, and 0xDC00
    // comes after a digit and not after a high half.
    for (ushort u : {ushort('k'), ushort('a'), ushort(0xD800), ushort('5'), ushort('5'), ushort(0xDC00)}) {
        // Low byte first, as the mark FF FE at the front announces: 'k' becomes 6B 00 and 0xD800
        // becomes 00 D8.
        utf16 += char(u & 0xFF);
        utf16 += char(u >> 8);
    }
    write(QStringLiteral("transcription"), QStringLiteral("utf16-surrogates"), utf16);
}

// The workbook stream of a compound document, for the seeds the xls target
// wraps itself.
QByteArray streamOf(const QString &path) {
    // Reads the file and takes its stream named Workbook or Book. If the file cannot be opened or
    // has neither, the program ends, so the caller can count on a stream that was really read.
    QByteArray stream;
    QString name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) ||
        compound::readStream(file.readAll(), {QStringLiteral("Workbook"), QStringLiteral("Book")}, &stream, &name) !=
        compound::ReadResult::Read) {
        std::fprintf(stderr, "no workbook stream in %s\n", qPrintable(path));
        std::exit(1);
    }
    // The padding of small streams says nothing.
    while (stream.endsWith('\0')) stream.chop(1);
    return stream;
}

void workbooks(const QString &source) {
    // Deleted with its contents when the function returns, so whatever is to be kept has to go
    // through write() before that.
    QTemporaryDir dir;
    for (const char *script : {"xls_fixtures.pl", "wordlist_fixtures.pl"}) {
        // Each script gets a folder named after itself, so files of the same name from the two
        // cannot overwrite each other. That is why the paths below end in .pl/ although they are
        // folders.
        const QString out = dir.path() + QLatin1Char('/') + QLatin1String(script);
        QDir().mkpath(out);
        QProcess perl;
        perl.start(QStringLiteral("perl"), {source + QStringLiteral("/tests/tools/") + QLatin1String(script), out});
        // False as well when perl could not be started or is still running after two minutes, so
        // these cases end the program like a failing script.
        if (!perl.waitForFinished(120000) || perl.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", script, perl.readAllStandardError().constData());
            std::exit(1);
        }
    }
    const QString perlXls = dir.path() + QStringLiteral("/xls_fixtures.pl/");
    const QString perlWords = dir.path() + QStringLiteral("/wordlist_fixtures.pl/");
    const QString xls = QStringLiteral("xls");
    for (const char *name : {"wordlist.xls", "offset.xls", "date1904.xls", "formulas.xls", "empty.xls"})
        write(xls, QStringLiteral("perl-") + QLatin1String(name), readFile(perlXls + QLatin1String(name)));
    for (const char *name : {"words.xls", "rows.xls", "conflicts.xls"})
        write(xls, QStringLiteral("perl-") + QLatin1String(name), readFile(perlWords + QLatin1String(name)));
    // Two of the workbooks go in a second time as bare streams: in this form a mutation reaches
    // the records directly and is not spent on the container around them.
    write(xls, QStringLiteral("stream-words.biff"), streamOf(perlWords + QStringLiteral("words.xls")));
    write(xls, QStringLiteral("stream-formulas.biff"), streamOf(perlXls + QStringLiteral("formulas.xls")));

    XlsWriter writer;
    const int sheet = writer.addSheet(QStringLiteral("词表"));
    const QStringList header{QStringLiteral("编号"), QStringLiteral("汉语"), QStringLiteral("记音"), QStringLiteral("备注")};
    for (int c = 0; c < 4; ++c) writer.writeText(sheet, 0, c, header[c]);
    // Rows picked for the import to decide on: number 2 twice with one gloss, 3 twice with
    // different ones, a row with no number, a number with a superscript, a syllable without a
    // tone, a character outside the basic plane (two units in UTF-16) and a tab inside a memo.
    const char *const rows[][4] = {
        {"1", "水", "ʂuei214；ʂui214（文）", ""},   {"2", "天", "tʰi55 xa33", "常用"},
        {"2", "天", "tʰian55（文）", ""},           {"3", "地", "ti51", ""},
        {"3", "弟", "ti51", ""},                    {"4", "山", "san55；ka", ""},
        {"5a", "鼻子", "pi35（口语）", ""},          {"¹2", "二", "ɚ51", ""},
        {"", "跳过", "ka55", ""},                   {"6", "\U00020000", "ka55\U00020000ta33", "a\tb"},
    };
    int r = 0;
    for (const auto &row : rows) {
        // Raised before the row is written, because row 0 holds the headings: the ten entries land
        // in rows 1 to 10.
        ++r;
        for (int c = 0; c < 4; ++c) writer.writeText(sheet, r, c, QString::fromUtf8(row[c]));
    }
    writer.writeText(writer.addSheet(QStringLiteral("second")), 0, 0, QStringLiteral("x"));
    const QByteArray ours = writer.toBytes();
    write(xls, QStringLiteral("writer.xls"), ours);
    const QString oursPath = dir.filePath(QStringLiteral("writer.xls"));
    QFile f(oursPath);
    if (f.open(QIODevice::WriteOnly)) f.write(ours);
    // streamOf opens the file by its path, so the buffered bytes must be on disk before the call
    // below.
    f.close();
    write(xls, QStringLiteral("stream-writer.biff"), streamOf(oursPath));
}

// Runs of commands: bytes of fixed random sequences, long enough for a few
// hundred commands each.
void commandRuns() {
    for (quint32 seed = 1; seed <= 5; ++seed) {
        // A new generator for each run, seeded with the run's number: run3 has the same bytes
        // every time, whatever is done to the other runs.
        QRandomGenerator random(seed);
        // Left unfilled because the loop below sets each of the 1200 bytes.
        QByteArray bytes(1200, Qt::Uninitialized);
        for (char &b : bytes) b = char(random.bounded(256));
        write(QStringLiteral("commands"), QStringLiteral("run%1").arg(seed), bytes);
    }
}

} // namespace

// CLDF Wordlists as the cldf target takes them: the metadata, then forms,
// languages, parameters and sources, apart at lines "====". Our own export of
// a small list with the language's metadata, and a hand-made data set of two
// languages in another dialect of CSV.
void datasets() {
    ListPrompter prompter;
    auto wl = newList(&prompter);
    QTemporaryDir dir;
    wl->language.name = QStringLiteral("北京话");
    wl->language.id = QStringLiteral("Beijing");
    wl->language.glottocode = QStringLiteral("beij1234");
    wl->language.latitude = QStringLiteral("39.9");
    wl->language.longitude = QStringLiteral("116.4");
    wl->language.source = QStringLiteral("@book{li2024, title={北京话词汇}}");
    add(*wl, QStringLiteral("1"), QStringLiteral("水"), QStringLiteral("ʂuei214；ʂui214（文）"));
    add(*wl, QStringLiteral("2"), QStringLiteral("喝水"), QStringLiteral("xɤ55ʂuei214"), QStringLiteral("口语"));
    // A comma, quotation marks and a line break inside fields make the export quote them: in CSV
    // the gloss becomes "说,""话""", and the memo spreads one record over two lines.
    add(*wl, QStringLiteral("3"), QStringLiteral("说,\"话\""), QStringLiteral("t͡sʰaː35"), QStringLiteral("第一行\n第二行"));
    add(*wl, QStringLiteral("5甲"), QStringLiteral("天"), QStringLiteral("tʰian55"));
    // An entry with no transcription at all.
    add(*wl, QStringLiteral("6"), QStringLiteral("地"), QString());
    const QString out = dir.filePath(QStringLiteral("cldf"));
    cldf::save_cldf(*wl, out);
    QByteArray joined;
    // The order is fixed by what the cldf target expects, with the metadata first. The separator
    // goes in only when something is already there, so five files are joined by four separators
    // and none stands at the start.
    for (const char *file : {"cldf-metadata.json", "forms.csv", "languages.csv", "parameters.csv", "sources.bib"}) {
        QFile f(out + QLatin1Char('/') + QLatin1String(file));
        if (!f.open(QIODevice::ReadOnly)) std::exit(1);
        if (!joined.isEmpty()) joined += "\n====\n";
        joined += f.readAll();
    }
    write(QStringLiteral("cldf"), QStringLiteral("export.cldf"), joined);
    // The quoted p;2 holds the delimiter and the next field a line break, so splitting at
    // semicolons or lines alone would go wrong. Form b1 ends in an empty field. Language B has a
    // glottocode of the wrong shape and a latitude of 100, beyond the 90 degrees possible. The
    // parts for parameters and sources are absent.
    write(QStringLiteral("cldf"), QStringLiteral("two-languages.cldf"),
          "{\"dialect\": {\"delimiter\": \";\", \"trim\": true, \"commentPrefix\": \"#\"},\n"
          " \"tables\": [{\"url\": \"forms.csv\", \"tableSchema\": {\"columns\": [{\"name\": \"ID\"},\n"
          "   {\"name\": \"Language_ID\"}, {\"name\": \"Parameter_ID\"}, {\"name\": \"Value\"}, {\"name\": \"Benzi\"}]}},\n"
          "  {\"url\": \"languages.csv\"}]}\n"
          "====\n"
          "# forms\nID;Language_ID;Parameter_ID;Value;Benzi\na1;A;p1;pa⁵⁵;八\na2;A;\"p;2\";\"tʰa³³\n\";他\nb1;B;p1;pa;\n"
          "====\n"
          "ID;Name;Glottocode;Latitude\nA;甲;aaaa1234;10.5\nB;乙;BAD;100\n");
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE_DIR\n");
        return 2;
    }
    // Decodes the argument the way Qt decodes file names, so that a source folder with non-ASCII
    // letters is found.
    const QString source = QFile::decodeName(argv[1]);
    corpus = source + QStringLiteral("/fuzz/corpus");
    // The five steps do not build on one another. Each writes its seeds as it goes, so when one
    // ends the program, the seeds of the steps before it have already been replaced.
    projectFiles(source);
    transcriptions();
    workbooks(source);
    datasets();
    commandRuns();
    return 0;
}
