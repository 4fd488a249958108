#include "fuzz/targets.h"

#include "analysis/Homophones.h"
#include "analysis/MinimalPairs.h"
#include "analysis/Search.h"
#include "analysis/ToneAnalysis.h"
#include "analysis/Tongyinzibiao.h"
#include "exchange/Audio.h"
#include "exchange/xls/CompoundFile.h"
#include "exchange/SheetReader.h"
#include "model/Chars.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/ProjectFile.h"
#include "model/Prompter.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include "exchange/CldfImport.h"

#if __has_include("exchange/Import.h")
#include "exchange/Import.h"
#define JIYIN_FUZZ_IMPORT 1
#endif

#include <QJsonDocument>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <vector>
#include <zip.h>
#include <memory>
#include <typeinfo>

namespace fuzz {

namespace {

void check(bool ok, const QString &what) {
    if (!ok) throw Broken(what);
}

// Answers every question without a person: the k-th question gets the
// button answers[k] (modulo the number of buttons), the first button when
// there are no answers. Characters are thereby classed in every way the
// question allows, and duplicate numbers are overwritten or kept alike.
class FixedPrompter : public Prompter {
public:
    explicit FixedPrompter(const QByteArray &answers = QByteArray()) : answers_(answers) {}

    int ask(const Question &q) override {
        if (q.buttons.isEmpty()) return -1;
        const int pick = answers_.isEmpty() ? 0 : quint8(answers_[asked_ % answers_.size()]);
        ++asked_;
        return pick % q.buttons.size();
    }
    using Prompter::tell;
    void tell(Icon, Parent, const QString &, const QString &) override {}
    using Prompter::line;
    std::optional<QString> line(const Line &q) override {
        const QString &text = q.text;
        return text; // a morpheme keeps the name proposed for it
    }
    QString openFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(Parent, const QString &, const QString &, const QString &) override { return {}; }

private:
    QByteArray answers_;
    int asked_ = 0;
};

// One working directory per process, for the files the targets write.
const QTemporaryDir &workDir() {
    static const QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("jiyin-fuzz-XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("cannot make a temporary directory");
    return dir;
}

// The answers an import gets: characters classed in turn as every class,
// duplicate numbers overwritten and kept alike.
QByteArray importAnswers() { return QByteArray("\x01\x02\x00\x03\x04", 5); }

// A fresh word list an import fills, saving to `name`.cb in the work
// directory (no file there yet).
void prepareImport(Wordlist &wl, Prompter &prompter, const QString &name) {
    wl.prompter = &prompter;
    wl.path = workDir().filePath(name + QStringLiteral(".cb"));
    wl.name = name;
    wl.new_version_init(false);
    QFile::remove(wl.path);
}

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// What every syllable of a filed entry promises the pages and analyses:
// it knows its place, its cut lies inside its text in the order
// initial <= coda <= tone, and its segments are never empty.
void checkSyllable(const Wordlist &wl, const Word *w, int i, int j, bool parsed) {
    const Syllable *s = w->ipalist[i].syllables[j];
    check(s != nullptr, QStringLiteral("entry %1 variant %2 syllable %3 is null").arg(quoted(w->num->num)).arg(i).arg(j));
    const QString where = QStringLiteral("entry %1 variant %2 syllable %3 %4")
                              .arg(quoted(w->num->num)).arg(i).arg(j).arg(quoted(s->syllable));
    check(s->wordlist == &wl, where + QStringLiteral(": belongs to another word list"));
    if (parsed) {
        check(s->wordij.word == w && s->wordij.i == i && s->wordij.j == j,
              where + QStringLiteral(": its back-reference names another place"));
    } else if (const Word *owner = s->wordij.word) {
        // A file may hold a syllable that has left its entry (no back-
        // reference), but one that names a place must be found there.
        check(owner->get_syl(s->wordij.i, s->wordij.j) == s,
              where + QStringLiteral(": its back-reference names a place that holds another syllable"));
    }
    const text::CodePoints cps = text::codePoints(s->syllable);
    check(!cps.isEmpty(), where + QStringLiteral(": empty text"));
    // A file may hold a syllable cut by hand without cut points, or with
    // points out of order: that gives odd segments, no harm. Whatever the
    // program cuts itself from a transcription is in order.
    check(s->hasCut || (!parsed && s->manual), where + QStringLiteral(": no cut"));
    const int j1 = s->cut[0], j2 = s->cut[1], j3 = s->cut[2];
    for (int c : s->cut)
        check(0 <= c && c <= cps.size(),
              where + QStringLiteral(": cut [%1, %2, %3] outside its %4 characters").arg(j1).arg(j2).arg(j3).arg(cps.size()));
    check(!parsed || (j1 <= j3 && j3 <= j2),
          where + QStringLiteral(": cut [%1, %2, %3] out of order").arg(j1).arg(j2).arg(j3));
    check(!parsed || (j1 <= s->cut[3] && s->cut[3] <= j3),
          where + QStringLiteral(": the nucleus starts at %1, outside [%2, %3]").arg(s->cut[3]).arg(j1).arg(j3));
    // A syllable cut by hand keeps the segments its file gave it.
    if (parsed || !s->manual)
        check(s->phoneme == s->smym + s->sd, where + QStringLiteral(": phoneme is not initial, final and tone"));
    if (!parsed) return;
    // (A file's variant mapping may merge "0" into an empty segment.)
    for (const QString *seg : {&s->sm, &s->ym, &s->jy, &s->yf, &s->yw})
        check(!seg->isEmpty(), where + QStringLiteral(": an empty segment"));

    // Cut from a transcription the parser accepted: a syllable ends after a
    // run of tone digits, the variant's last one on a tone of the word list.
    const bool lastOfVariant = j + 1 == w->ipalist[i].syllables.size();
    if (lastOfVariant)
        check(wl.isTone(cps.last()), where + QStringLiteral(": does not end with a tone"));
    else
        check(chars::isSyllableTone(cps.last()), where + QStringLiteral(": cut before its tone ends"));
    check(!wl.isTone(cps.first()) || j > 0, where + QStringLiteral(": begins with a tone"));
    // (A syllable made of tone characters only, such as the X of ka5X with
    // X a tone the user added, has an empty tone: nothing precedes it.)
    for (int k = j2; k < cps.size(); ++k)
        check(wl.isTone(cps[k]), where + QStringLiteral(": the tone holds a character that is no tone"));
}

void checkEntry(const Wordlist &wl, const Word *w, bool parsed) {
    check(w && w->wordlist == &wl, QStringLiteral("an entry of another word list"));
    for (int i = 0; i < w->ipalist.size(); ++i) {
        check(!w->ipalist[i].syllables.isEmpty(),
              QStringLiteral("entry %1 variant %2 without syllables").arg(quoted(w->num->num)).arg(i));
        for (int j = 0; j < w->ipalist[i].syllables.size(); ++j) checkSyllable(wl, w, i, j, parsed);
    }
}

void checkWordlist(const Wordlist &wl, bool parsed) {
    for (const auto &item : wl.words) {
        check(item.first && item.second, QStringLiteral("a null entry or number is filed"));
        check(item.second->num == item.first,
              QStringLiteral("entry %1 is filed under number %2")
                  .arg(quoted(item.second->num ? item.second->num->num : QString()), quoted(item.first->num)));
        checkEntry(wl, item.second, parsed);
    }
}

// Writes the project, reads it back and writes that again: the file the
// program saves must always open, and reading it must keep every object.
void roundTrip(const Wordlist &wl, const QString &what) {
    const QByteArray first = ProjectFile::serialize(wl);
    std::unique_ptr<Wordlist> again;
    try {
        again = ProjectFile::parse(first, nullptr, QStringLiteral("saved.cb"));
    } catch (const ProjectFileError &e) {
        throw Broken(what + QStringLiteral(": the saved project does not open: ") + e.detail);
    }
    const QByteArray second = ProjectFile::serialize(*again);
    check(second == first, what + QStringLiteral(": the saved project changes when read and saved again"));
}

} // namespace

// ---------------------------------------------------------------- project file

void projectFile(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ProjectFile::LoadInfo info;
    std::unique_ptr<Wordlist> wl;
    try {
        wl = ProjectFile::parse(bytes, &info, QStringLiteral("fuzz.cb"));
    } catch (const ProjectFileError &e) {
        check(!e.detail.isEmpty(), QStringLiteral("a refused project file without a reason"));
        return;
    }
    // Only JSON is accepted: Qt's more lenient parser reads it too.
    check(QJsonDocument::fromJson(bytes).isObject(), QStringLiteral("accepted a file that is no JSON object"));
    FixedPrompter prompter;
    wl->prompter = &prompter;
    roundTrip(*wl, QStringLiteral("as read"));

    // What opening does, then what the pages and a settings change do with
    // the project.
    wl->new_version_init(info.hadNotIpa, info.beforeToneNotations());
    wl->compute_inventories();
    checkWordlist(*wl, false);
    (void)homophones::tyzb(*wl, true);
    (void)homophones::tyzb(*wl, false);
    int focus = 0;
    for (const auto &item : wl->words) {
        const Word *w = item.second;
        (void)w->one_line();
        for (int i = 0; i < w->ipalist.size(); ++i) {
            (void)w->name(i, Word::NameMode::Tiangan, false);
            for (int j = 0; j < w->ipalist[i].syllables.size() && focus < 16; ++j, ++focus) {
                (void)homophones::same(*w, i, j);
                (void)contrasts::dif_sm_yf_yw(*w, i, j);
            }
        }
        (void)wordlist_search::search(*wl, w->gloss);
    }
    for (bool byFinal : {true, false}) {
        Tongyinzibiao table(wl.get());
        table.set_options(true, byFinal, false, std::nullopt);
        for (const QString &item : table.show_part()) (void)table.tab(item);
    }
    roundTrip(*wl, QStringLiteral("opened"));

    wl->refresh_all_morpheme(false);
    wl->compute_inventories();
    roundTrip(*wl, QStringLiteral("after re-checking the morphemes"));
}

// ---------------------------------------------------------------- transcription

namespace {

// The one-line form of a freshly made entry reads back as its variants.
void checkOneLine(Wordlist &wl, const Word *w) {
    const QString line = w->one_line();
    const ParseResult back = wl.cut_sep(line, nullptr, wl.settings.sep, QStringLiteral("separator"));
    check(back.message.isEmpty(),
          QStringLiteral("the one-line form %1 does not parse: %2").arg(quoted(line), back.message));
    check(back.variants.size() == w->ipalist.size(),
          QStringLiteral("the one-line form %1 gives %2 variants instead of %3")
              .arg(quoted(line)).arg(back.variants.size()).arg(w->ipalist.size()));
    for (int i = 0; i < back.variants.size(); ++i) {
        QString text;
        for (const Syllable *s : w->ipalist[i].syllables) text += s->syllable;
        check(back.variants[i].name == w->ipalist[i].name && back.variants[i].text == text,
              QStringLiteral("the one-line form %1 gives another variant %2").arg(quoted(line)).arg(i));
    }
}

void checkParse(Wordlist &wl, const ParseResult &r, const QString &mode) {
    for (const RawVariant &v : r.variants) {
        const QString where = QStringLiteral("mode %1, variant %2").arg(quoted(mode), quoted(v.text));
        const text::CodePoints cps = text::codePoints(v.text);
        check(!cps.isEmpty(), where + QStringLiteral(": empty transcription"));
        check(wl.isTone(cps.last()), where + QStringLiteral(": does not end with a tone"));
        check(!wl.isTone(cps.first()), where + QStringLiteral(": begins with a tone"));
        for (uint cp : cps)
            check(wl.isipa(cp), where + QStringLiteral(": U+%1 in the transcription is no transcription "
                                                       "character").arg(cp, 4, 16, QLatin1Char('0')));
        for (uint cp : text::codePoints(v.name))
            check(!chars::isNameSkip(cp) && !wl.isipa(cp),
                  where + QStringLiteral(": U+%1 in the name %2")
                              .arg(cp, 4, 16, QLatin1Char('0')).arg(quoted(v.name)));
    }
}

} // namespace

void transcription(const uint8_t *data, size_t size) {
    QString text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        const int units = int((size - 2) / 2);
        text.resize(units);
        for (int k = 0; k < units; ++k) text[k] = QChar(ushort(data[2 + 2 * k] | (data[3 + 2 * k] << 8)));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    }
    const QString standard = chars::standardize(text);
    // The parser is never given an empty text (see Wordlist::cut_sep).
    if (standard.trimmed().isEmpty()) return;

    Wordlist wl;
    FixedPrompter prompter(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    wl.prompter = &prompter;
    wl.new_version_init(false);

    // The same cell in every mode, alternately as typed and as imported;
    // each result becomes an entry: new, merged into an equal entry,
    // overwriting one with another gloss, and new again.
    static const char *const modes[] = {"auto", "separator", "ipa first", "ipa last"};
    static const char *const numbers[] = {"1", "1", "1", "2a"};
    static const char *const glosses[] = {"天", "天", "地", "地"};
    for (int k = 0; k < 4; ++k) {
        const QString mode = QLatin1String(modes[k]);
        const ImportContext context{k, QStringLiteral("1")};
        const ParseResult r = wl.cut_sep(standard, k % 2 ? &context : nullptr, wl.settings.sep, mode);
        checkParse(wl, r, mode);
        Num *num = wl.make_num(QLatin1String(numbers[k]));
        check(num != nullptr, QStringLiteral("no number"));
        const bool fresh = !wl.get_word(num->num);
        Word *w = wl.add_word(num, QString::fromUtf8(glosses[k]), r.variants, QString());
        if (!w) continue; // the overwrite was declined
        checkEntry(wl, w, true);
        if (fresh) {
            check(w->ipalist.size() == r.variants.size(), QStringLiteral("variants lost when making an entry"));
            checkOneLine(wl, w);
        }
    }
    checkWordlist(wl, true);
    wl.compute_inventories();
    roundTrip(wl, QStringLiteral("parsed entries"));
}

// ---------------------------------------------------------------- workbooks

namespace {

const QByteArray compoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// The workbook stream of BIFF5 is named Book, that of BIFF8 Workbook; the
// version stands in the first record (BOF).
QString streamName(const QByteArray &stream) {
    if (stream.size() >= 6 && quint8(stream[0]) == 0x09 && quint8(stream[1]) == 0x08 &&
        quint8(stream[4]) == 0x00 && quint8(stream[5]) == 0x05)
        return QStringLiteral("Book");
    return QStringLiteral("Workbook");
}

void checkSheet(const SheetReader &reader) {
    check(reader.rowCount() >= 0 && reader.rowCount() <= (1 << 20) && reader.columnCount() >= 0 &&
              reader.columnCount() <= (1 << 14),
          QStringLiteral("a sheet of %1 rows and %2 columns").arg(reader.rowCount()).arg(reader.columnCount()));
    check(!reader.column(-1) && !reader.column(reader.columnCount()),
          QStringLiteral("a column outside the sheet has values"));
    // Every column of a sheet of up to a million cells; of a larger one (the
    // format allows 65,536 rows by 256 columns, each cell looked up) those
    // the import reads first and the last, which keeps the check within
    // seconds under the sanitizers.
    const bool large = qint64(reader.rowCount()) * reader.columnCount() > (1 << 20);
    for (int c = 0; c < reader.columnCount(); ++c) {
        if (large && c >= 4 && c != reader.columnCount() - 1) continue;
        const std::optional<QVector<XlsValue>> column = reader.column(c);
        check(column && column->size() == reader.rowCount(),
              QStringLiteral("column %1 does not have a value for each of %2 rows").arg(c).arg(reader.rowCount()));
        for (const XlsValue &v : *column)
            check(v.kind == XlsValue::Empty || v.kind == XlsValue::Text || v.kind == XlsValue::Number ||
                      v.kind == XlsValue::Date,
                  QStringLiteral("a value of no kind"));
    }
}

// A workbook made of bare XML parts, so that the fuzzer changes the XML
// itself rather than bytes a checksum then refuses: the parts of `bytes`
// apart at each line "====", in the order sheet, shared strings, styles,
// workbook; the parts not given are those of a plain workbook. Stored
// without compression.
QByteArray xlsxOfParts(const QByteArray &bytes) {
    static const char *const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/workbook.xml"};
    QList<QByteArray> parts = bytes.split('\n');
    QVector<QByteArray> given(1);
    for (const QByteArray &line : parts) {
        if (line == "====" && given.size() < 4) given.append(QByteArray());
        else given.last() += line + '\n';
    }
    const QByteArray defaults[] = {
        "<worksheet><sheetData/></worksheet>", "<sst/>", "<styleSheet/>",
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"};
    const QString path = workDir().filePath(QStringLiteral("parts.xlsx"));
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) throw std::runtime_error("cannot make a zip archive in the temporary directory");
    std::vector<QByteArray> kept; // libzip reads the buffers when it closes the archive
    kept.reserve(5);
    auto add = [&](const char *name, const QByteArray &data) {
        kept.push_back(data);
        zip_source_t *source = zip_source_buffer(zip, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error("cannot add a part to the zip archive");
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    };
    for (int k = 0; k < 4; ++k) add(names[k], k < given.size() ? given[k] : defaults[k]);
    add("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"t/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "</Relationships>");
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write the zip archive");
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the zip archive back");
    return in.readAll();
}

// Reads the workbook `file`, written to the work directory as `name`; when
// it opens, checks the sheet and imports it into a fresh word list.
void readAndImport(const QByteArray &file, const QString &name) {
    const QString path = workDir().filePath(name);
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
            throw std::runtime_error("cannot write the workbook to the temporary directory");
    }

    SheetReader reader;
    if (!reader.open(path)) {
        // The import opens the workbook the same way and refuses it alike.
        check(!reader.errorString().isEmpty(), QStringLiteral("a refused workbook without a reason"));
        return;
    }
    checkSheet(reader);

#ifdef JIYIN_FUZZ_IMPORT
    Wordlist wl;
    FixedPrompter prompter(importAnswers());
    prepareImport(wl, prompter, QStringLiteral("import"));
    std::optional<ImportSummary> summary;
    try {
        summary = wordlist_import::load(wl, path, defaultColumns);
        if (summary) wl.save();
    } catch (const ImportError &e) {
        throw Broken(QStringLiteral("the import refuses a workbook the reader opens: ") + QString::fromUtf8(e.what()));
    }
    checkWordlist(wl, true);
    if (!summary) return;
    check(summary->unexpected == 0,
          QStringLiteral("%1 rows failed in an unforeseen way; the log says:\n%2").arg(summary->unexpected).arg(wl.log));
    check(summary->failures.size() <= summary->counted, QStringLiteral("more failures than rows"));
    try {
        std::unique_ptr<Wordlist> saved = ProjectFile::load(wl.path);
        check(saved->words.size() == wl.words.size(), QStringLiteral("the saved import lost entries"));
    } catch (const ProjectFileError &e) {
        throw Broken(QStringLiteral("the project saved by the import does not open: ") + e.detail);
    }
#endif
}

} // namespace

void xls(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArray file = bytes;
    if (!bytes.startsWith(compoundSignature)) {
        QString error;
        file = compound::build(streamName(bytes), bytes, &error);
        if (file.isEmpty()) return;
    }
    readAndImport(file, QStringLiteral("input.xls"));
}

namespace {
// The parts of a cldf input, apart at lines "====".
QVector<QByteArray> cldfParts(const QByteArray &bytes) {
    QVector<QByteArray> parts;
    int from = 0;
    for (;;) {
        const int at = bytes.indexOf("\n====\n", from);
        parts << bytes.mid(from, at < 0 ? -1 : at - from);
        if (at < 0) return parts;
        from = at + 6;
    }
}
} // namespace

void cldf(const uint8_t *data, size_t size) {
    const QVector<QByteArray> parts = cldfParts(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    static const QStringList files{QStringLiteral("forms.csv"), QStringLiteral("languages.csv"),
                                   QStringLiteral("parameters.csv"), QStringLiteral("sources.bib")};
    std::optional<cldf::Dataset> dataset;
    try {
        dataset = cldf::Dataset::parse(parts[0], [&](const QString &file) {
            const int k = files.indexOf(file);
            if (k < 0 || k + 1 >= parts.size()) throw cldf::DatasetError(QStringLiteral("找不到表格") + file);
            return parts[k + 1];
        }, QStringLiteral("input"));
    } catch (const cldf::DatasetError &e) {
        check(!e.message.isEmpty(), QStringLiteral("a refused data set without a reason"));
        return;
    }
    const QVector<cldf::DatasetLanguage> languages = dataset->languages();
    for (int k = 0; k < qMin(2, languages.size()); ++k) {
        Wordlist wl;
        FixedPrompter prompter(importAnswers());
        prepareImport(wl, prompter, QStringLiteral("cldf"));
        try {
            cldf::import_language(wl, *dataset, languages[k].id);
            wl.save();
        } catch (const cldf::DatasetError &e) {
            throw Broken(QStringLiteral("a language the data set lists was refused: ") + e.message);
        }
        checkWordlist(wl, true);
        try {
            std::unique_ptr<Wordlist> saved = ProjectFile::load(wl.path);
            check(saved->words.size() == wl.words.size(), QStringLiteral("the saved import lost entries"));
            check(saved->language == wl.language, QStringLiteral("the saved import lost the language's metadata"));
        } catch (const ProjectFileError &e) {
            throw Broken(QStringLiteral("the project made from a data set does not open: ") + e.detail);
        }
    }
}

void xlsx(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    readAndImport(bytes.startsWith("PK") ? bytes : xlsxOfParts(bytes), QStringLiteral("input.xlsx"));
}


// ---------------------------------------------------------------- commands

namespace {

// The input read a byte at a time; each byte picks among `n` choices.
class Choices {
public:
    Choices(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    int pick(int n) { return n <= 0 || !more() ? 0 : int(data_[at_++] % uint(n)); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

QString transcriptionOf(Choices &c) {
    static const QStringList syllables{QStringLiteral("pa55"), QStringLiteral("ta21"), QStringLiteral("ka35"),
                                       QStringLiteral("y31"),  QStringLiteral("y24"),  QStringLiteral("ʂuei214"),
                                       QStringLiteral("ma55")};
    QStringList variants;
    for (int v = 0, count = 1 + c.pick(2); v < count; ++v) {
        QString text;
        for (int k = 0, length = 1 + c.pick(3); k < length; ++k) text += syllables[c.pick(syllables.size())];
        variants << text;
    }
    return variants.join(QStringLiteral("；"));
}

} // namespace

CommandTally commandTally;

void commands(const uint8_t *data, size_t size) {
    Choices c(data, size);
    FixedPrompter prompter;
    auto wl = std::make_unique<Wordlist>();
    wl->prompter = &prompter;
    wl->path = workDir().filePath(QStringLiteral("commands.cb"));
    wl->name = QStringLiteral("commands");
    wl->new_version_init(false);
    wl->save();
    int next = 1;
    QStringList done;
    while (c.more()) {
        const QVector<WordMap::Item> entries = wl->sort();
        Word *some = entries.isEmpty() ? nullptr : entries[c.pick(entries.size())].second;
        const int kind = c.pick(9);
        if (kind == 7 && wl->history.canUndo()) {
            done << QStringLiteral("undo");
            ++commandTally.undos;
            wl->history.undo();
            wl->save();
        } else if (kind == 8 && wl->history.canRedo()) {
            done << QStringLiteral("redo");
            ++commandTally.redos;
            wl->history.redo();
            wl->save();
        } else {
            History::Command command(wl->history, QStringLiteral("command"));
            if (!some || kind == 0) {
                const QString num = QString::number(next++);
                done << QStringLiteral("add ") + num;
                wl->add_word(wl->make_num(num), QStringLiteral("词") + num, wl->cut_sep(transcriptionOf(c)).variants,
                             QString());
            } else if (kind == 1) {
                done << QStringLiteral("record again ") + some->num->num;
                some->replace_variants(wl->cut_sep(transcriptionOf(c)).variants);
            } else if (kind == 2) {
                done << QStringLiteral("delete ") + some->num->num;
                wl->delete_word(some);
            } else if (kind == 3 && some->ipalist.size() > 1) {
                done << QStringLiteral("delete a variant of ") + some->num->num;
                some->delete_variant(c.pick(some->ipalist.size()));
            } else if (kind == 4) {
                done << QStringLiteral("renumber ") + some->num->num;
                some->change_num(QString::number(next++) + QStringLiteral("a"));
            } else if (kind == 5 || kind == 6) {
                // Two equal occurrences make a morpheme, or the second joins
                // the first one's.
                QVector<QPair<SyllableRef, Syllable *>> all;
                for (const WordMap::Item &item : entries)
                    for (int i = 0; i < item.second->ipalist.size(); ++i)
                        for (int j = 0; j < item.second->ipalist[i].syllables.size(); ++j)
                            all.push_back({SyllableRef{item.first, i, j}, item.second->ipalist[i].syllables[j]});
                if (all.isEmpty()) continue;
                const auto a = all[c.pick(all.size())];
                QVector<SyllableRef> equal;
                for (const auto &o : all)
                    if (!(o.first == a.first) && !o.second->morpheme && o.second->sameAs(*a.second)) equal << o.first;
                if (equal.isEmpty()) continue;
                const SyllableRef b = equal[c.pick(equal.size())];
                if (a.second->morpheme) {
                    done << QStringLiteral("join");
                    a.second->morpheme->add(b.num, b.i, b.j);
                } else {
                    done << QStringLiteral("morpheme");
                    Morpheme::create(wl.get(), a.second->syllable, {a.first, b});
                }
            } else {
                continue;
            }
            ++commandTally.commands;
            wl->save();
        }
        // What was saved reads back as it was written: nothing to mend.
        ProjectFile::LoadInfo info;
        try {
            ProjectFile::load(wl->path, &info);
        } catch (const ProjectFileError &e) {
            throw Broken(QStringLiteral("after %1 the file does not open: %2").arg(done.join(QStringLiteral(", ")), e.detail));
        }
        check(info.repairs.isEmpty(), QStringLiteral("after %1 the file needs mending: %2")
                                          .arg(done.join(QStringLiteral(", ")), info.repairs.join(QLatin1Char('\n'))));
        for (const auto &item : wl->words) checkEntry(*wl, item.second, true);
    }
}

// ---------------------------------------------------------------- audio

void audio(const uint8_t *data, size_t size) {
    const QString path = workDir().filePath(QStringLiteral("input.wav"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            throw std::runtime_error("cannot write the sound file to the temporary directory");
    }
    audio::Sound sound;
    try {
        sound = audio::read(path);
    } catch (const audio::AudioError &e) {
        check(!e.reason.isEmpty(), QStringLiteral("a refused sound file without a reason"));
        return;
    }
    check(sound.rate >= 1000 && sound.rate <= 384000, QStringLiteral("a rate of %1").arg(sound.rate));
    check(sound.seconds() <= audio::longestSeconds, QStringLiteral("%1 s read").arg(sound.seconds()));
    for (float v : sound.samples) check(v >= -1.0f && v <= 1.0f, QStringLiteral("a sample of %1").arg(v));
    const audio::Peaks peaks = audio::peaks(sound, 300);
    check(peaks.lo.size() == 300 && peaks.hi.size() == 300, QStringLiteral("an outline of the wrong size"));
    for (size_t k = 0; k < peaks.lo.size(); ++k) check(peaks.lo[k] <= peaks.hi[k], QStringLiteral("an outline upside down"));
    // The pitch of whatever was read: a voiced stretch of pitches a voice
    // has, in order, or a reason.
    const tones::Pitch pitch = tones::pitch(sound);
    check(pitch.ok() != pitch.hz.empty() && pitch.hz.size() == pitch.time.size(), QStringLiteral("a pitch without frames"));
    for (size_t k = 0; k < pitch.hz.size(); ++k)
        check(pitch.hz[k] >= 60 && pitch.hz[k] <= 700 && (k == 0 || pitch.time[k] > pitch.time[k - 1]),
              QStringLiteral("a frame of %1 Hz at %2 s").arg(pitch.hz[k]).arg(pitch.time[k]));
    const QString copy = workDir().filePath(QStringLiteral("copy.wav"));
    audio::write_wav(copy, sound);
    const audio::Sound back = audio::read(copy);
    check(back.rate == sound.rate && back.samples.size() == sound.samples.size(),
          QStringLiteral("the sound written as WAV reads back otherwise"));
}

// ---------------------------------------------------------------- tone cache

void toneCache(const uint8_t *data, size_t size) {
    const QString path = workDir().filePath(QStringLiteral("tones.cache"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            throw std::runtime_error("cannot write the cache file to the temporary directory");
    }
    // Whatever it held is kept whole or not at all, and what is kept is
    // written and read back the same.
    tones::PitchCache cache(path);
    cache.put(QByteArray("fuzz"), tones::Pitch{}); // so that it is written
    check(cache.save(), QStringLiteral("the cache could not be written"));
    check(tones::PitchCache(path).size() == cache.size(), QStringLiteral("the cache reads back otherwise"));
}

// ---------------------------------------------------------------- running

Target byName(const QString &name) {
    if (name == QLatin1String("projectfile")) return projectFile;
    if (name == QLatin1String("transcription")) return transcription;
    if (name == QLatin1String("xls")) return xls;
    if (name == QLatin1String("xlsx")) return xlsx;
    if (name == QLatin1String("cldf")) return cldf;
    if (name == QLatin1String("commands")) return commands;
    if (name == QLatin1String("audio")) return audio;
    if (name == QLatin1String("tonecache")) return toneCache;
    return nullptr;
}

QString describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Broken &e) {
        return QStringLiteral("broken promise: ") + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString type = QString::fromUtf8(status == 0 && name ? name : typeid(e).name());
        std::free(name);
        return QStringLiteral("escaped %1: %2").arg(type, QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("escaped an exception that is no std::exception");
    }
}

int runOrAbort(Target target, const uint8_t *data, size_t size) {
    try {
        target(data, size);
    } catch (...) {
        std::fprintf(stderr, "\n==jiyin-fuzz== %s\n", describe(std::current_exception()).toLocal8Bit().constData());
        std::fflush(stderr);
        std::abort();
    }
    return 0;
}

} // namespace fuzz
