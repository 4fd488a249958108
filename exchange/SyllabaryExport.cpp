#include "exchange/SyllabaryExport.h"

#include "analysis/Homophones.h"
#include "analysis/ResultSet.h"
#include "analysis/Tongyinzibiao.h"
#include "exchange/WorkbookWriter.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The texts of many cells at once, in the order given; the number order is
// worked out once for all of them.
std::vector<QString> syllabary_cells(const Wordlist &wl, const std::vector<const ResultSet *> &cells,
                                     bool show_ipa) {
    // A cell lists its entries in the order they were added, and the sheet
    // lists them in number order: the order of the word list's own sort, which
    // keeps entries of equal numbers in the order they were added.
    const QVector<WordMap::Item> sorted = workbook::number_order(wl);
    QHash<const Num *, int> ranks; // where each entry stands in number order, by its number object
    ranks.reserve(sorted.size());
    for (int r = 0; r < sorted.size(); ++r) ranks.insert(sorted[r].first, r);

    std::vector<QString> out;
    out.reserve(cells.size());
    for (const ResultSet *cell : cells) {
        std::vector<std::pair<int, const QVector<Pos> *>> entries; // rank, positions
        entries.reserve(size_t(cell->entries.size()));
        for (const EntryPositions &e : cell->entries) {
            const int rank = ranks.value(e.num, -1);
            if (rank >= 0) entries.emplace_back(rank, &e.positions);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });

        // With the transcription: the first line gathers the cell's morphemes
        // and its one-syllable items, `lines` its multi-syllable items.
        QString first, lines;
        for (int k : cell->morphemes) {
            if (show_ipa) first += wl.morphemes.at(k)->name + QStringLiteral("、");
            else first += QStringLiteral("[%1]").arg(wl.morphemes.at(k)->name);
        }
        for (const auto &[rank, positions] : entries) {
            const Word *w = sorted[rank].second;
            if (show_ipa) {
                // What Word::tyzb_line gives, written straight into the cell:
                // each variant with a syllable here, in variant order, on the
                // first line when it has one syllable, else on a line of its own.
                for (int i : Word::variants_of(*positions)) {
                    const bool single = w->ipalist.at(i).syllables.size() == 1;
                    QString &to = single ? first : lines;
                    w->append_tyzb_item(i, *positions, to);
                    if (single)
                        to += QStringLiteral("、");
                    else
                        to += QLatin1Char('\n');
                }
            } else {
                for (const Pos &p : *positions) {
                    QString item = w->name(p.i);
                    if (w->ipalist.at(p.i).syllables.size() > 1) item += QString::number(p.j + 1);
                    first += QLatin1Char('[') + item + QLatin1Char(']');
                }
            }
        }
        if (show_ipa) {
            if (!first.isEmpty()) {
                first.chop(1); // the last "、"
                first += QLatin1Char('\n');
            }
            first = (first + lines).trimmed();
        }
        out.push_back(first);
    }
    return out;
}

} // namespace

QString syllabary_export::syllabary_cell(const Wordlist &wl, const ResultSet &cell, bool show_ipa) {
    return syllabary_cells(wl, {&cell}, show_ipa).front();
}

void syllabary_export::save_excel(Tongyinzibiao &t, const QString &path) {
    const Wordlist &wl = *t.wordlist;
    if (t.show_part().isEmpty()) throw ExportError(QStringLiteral("The syllabary has no table to write."));
    const QStringList rows = t.row_items();
    const QStringList &tones = wl.sd;
    const HomophoneIndex index = homophones::tyzb(wl, t.ym);

    // The rows of every sheet first, then the texts of all their cells at
    // once. A dense table leaves out the rows without any item in any tone,
    // those of the index included that the tone inventory lacks: what the
    // syllabary counts, from the same items as they are now.
    const auto anyItem = [&](const QString &y, const QString &s) {
        for (const QString &tone : index.tones())
            if (!index.cell(y, s, tone).isEmpty()) return true;
        return false;
    };
    std::vector<std::vector<const QString *>> sheetRows;
    std::vector<const ResultSet *> cells;
    for (const QString &y : t.show_part()) {
        sheetRows.emplace_back();
        for (const QString &s : rows) {
            if (t.dense && !anyItem(y, s)) continue;
            sheetRows.back().push_back(&s);
            for (const QString &tone : tones) cells.push_back(&index.cell(y, s, tone));
        }
    }
    const std::vector<QString> texts = syllabary_cells(wl, cells, t.show_ipa);

    const std::unique_ptr<WorkbookWriter> workbook = WorkbookWriter::forPath(path);
    WorkbookWriter &writer = *workbook;
    size_t cell = 0;
    const QStringList names = workbook::unique_sheet_names(t.show_part());
    for (int k = 0; k < t.show_part().size(); ++k) {
        const QString &y = t.show_part()[k];
        const int sheet = workbook::add_sheet(writer, names[k]);
        workbook::write_text(writer, sheet, 0, 0, y);
        for (int c = 0; c < tones.size(); ++c) workbook::write_text(writer, sheet, 0, c + 1, tones[c]);
        int row = 1;
        for (const QString *s : sheetRows[size_t(k)]) {
            workbook::write_text(writer, sheet, row, 0, *s);
            for (int c = 0; c < tones.size(); ++c) workbook::write_text(writer, sheet, row, c + 1, texts[cell++]);
            ++row;
        }
    }
    workbook::save_workbook(writer, path);
}
