#include "exchange/SyllabaryExport.h"

#include "analysis/Homophones.h"
#include "analysis/ResultSet.h"
#include "analysis/Tongyinzibiao.h"
#include "exchange/XlsWriter.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <algorithm>

QString syllabary_cell(const Wordlist &wl, const ResultSet &cell, bool show_ipa) {
    // The index lists entries in the order they were added; the sheet lists
    // them in number order.
    QVector<EntryPositions> entries = cell.entries;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EntryPositions &a, const EntryPositions &b) { return numLess(*a.num, *b.num); });

    QString out;
    if (!show_ipa) {
        for (int k : cell.morphemes) out += QStringLiteral("[%1]").arg(wl.morphemes.at(k)->name);
        for (const EntryPositions &e : entries) {
            const Word *w = wl.words.value(e.num);
            for (const Pos &p : e.positions) {
                QString item = w->name(p.i);
                if (w->ipalist.at(p.i).syllables.size() > 1) item += QString::number(p.j + 1);
                out += QLatin1Char('[') + item + QLatin1Char(']');
            }
        }
        return out;
    }

    QStringList multi;
    for (int k : cell.morphemes) out += wl.morphemes.at(k)->name + QStringLiteral("、");
    for (const EntryPositions &e : entries) {
        const auto lines = wl.words.value(e.num)->tyzb_line(e.positions);
        for (const QString &single : lines.first) out += single + QStringLiteral("、");
        multi += lines.second;
    }
    if (!out.isEmpty()) {
        out.chop(1); // the last "、"
        out += QLatin1Char('\n');
    }
    for (const QString &line : multi) out += line + QLatin1Char('\n');
    return out.trimmed();
}

void save_excel(Tongyinzibiao &t, const QString &path) {
    const Wordlist &wl = *t.wordlist;
    if (t.show_part().isEmpty()) throw ExportError(QStringLiteral("The syllabary has no table to write."));
    t.refresh_dic(); // what `have` answers from
    const QStringList rows = t.row_items();
    const QStringList &tones = wl.sd;
    const HomophoneIndex index = tyzb(wl, t.ym);

    XlsWriter writer;
    for (const QString &y : t.show_part()) {
        const int sheet = add_sheet(writer, y);
        write_text(writer, sheet, 0, 0, y);
        for (int c = 0; c < tones.size(); ++c) write_text(writer, sheet, 0, c + 1, tones[c]);
        int row = 1;
        for (const QString &s : rows) {
            if (t.dense && !t.have(s, y)) continue;
            write_text(writer, sheet, row, 0, s);
            for (int c = 0; c < tones.size(); ++c)
                write_text(writer, sheet, row, c + 1, syllabary_cell(wl, index.cell(y, s, tones[c]), t.show_ipa));
            ++row;
        }
    }
    save_workbook(writer, path);
}
