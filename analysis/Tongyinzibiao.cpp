/*
 * Builds the homophone syllabary's tables from a word list. Confirming the options fixes the table
 * items and triggers a count, which fills a nested hash keyed by table item, row item and tone.
 * The lookups and the layout read only that hash for their numbers, but take rows and tones from
 * the current inventories, so a changed word list needs a recount before they agree.
 */
#include "analysis/Tongyinzibiao.h"

#include "analysis/SyllableGrid.h"
#include "model/Syllable.h"
#include "model/Word.h"
#include "model/Wordlist.h"

#include <stdexcept>

const QString Tongyinzibiao::tp = QStringLiteral("tyzb");

Tongyinzibiao::Tongyinzibiao(Wordlist *wordlist, bool saving) : wordlist(wordlist), saving(saving) {}

void Tongyinzibiao::set_options(bool dense_, bool ym_, bool show_ipa_, std::optional<QStringList> chosen) {
    if (init) throw std::logic_error("Tongyinzibiao: options are set once");
    init = true;
    dense = dense_;
    ym = ym_;
    show_ipa = show_ipa_;
    // Must follow the assignment of ym, which picks the inventory used as default; the recount
    // below reads both. The list is copied, so later inventory changes leave it alone.
    show_part_ = chosen && !chosen->isEmpty() ? *chosen : (ym ? wordlist->ym : wordlist->sm);
    page.reset();
    refresh_dic();
}

const QStringList &Tongyinzibiao::row_items() const { return ym ? wordlist->sm : wordlist->ym; }

void Tongyinzibiao::refresh_dic() {
    dic.clear();
    if (show_part_.isEmpty()) return;
    // The homophone index walks the same items; counting them in a flat
    // table first keeps the nested counts down to one insertion per cell.
    const analysis::SyllableGrid grid(*wordlist, ym);
    QVector<bool> shown(grid.outer.size(), false);
    // An item that the grid's outer list lacks gives -1 and is skipped, so its table simply has no
    // counts.
    for (const QString &y : show_part_) {
        const int k = grid.outer.indexOf(y);
        if (k >= 0) shown[k] = true;
    }
    const int rows = grid.middle.size();
    const int tones = grid.tones.size();
    // One flat array holds every cell. With 20 rows and 4 tones, outer 1, middle 2, tone 3 lands
    // at (1 * 20 + 2) * 4 + 3 = 91.
    QVector<int> counts(grid.outer.size() * rows * tones, 0);
    for (const analysis::SyllableGrid::Item &item : grid.items)
        if (shown[item.outer]) ++counts[(item.outer * rows + item.middle) * tones + item.tone];

    // Zero counts are never inserted; have() relies on this when it takes a non-empty row as one
    // with items.
    for (int o = 0; o < grid.outer.size(); ++o) {
        if (!shown[o]) continue;
        for (int r = 0; r < rows; ++r)
            for (int t = 0; t < tones; ++t)
                if (const int n = counts[(o * rows + r) * tones + t])
                    dic[grid.outer.at(o)][grid.middle.at(r)][grid.tones.at(t)] = n;
    }
}

int Tongyinzibiao::count(const QString &item, const QString &row, const QString &tone) const {
    auto t = dic.constFind(item);
    if (t == dic.constEnd()) return 0;
    auto r = t->constFind(row);
    if (r == t->constEnd()) return 0;
    return r->value(tone, 0);
}

bool Tongyinzibiao::have(const QString &row, const QString &item) const {
    auto t = dic.constFind(item);
    if (t == dic.constEnd()) return false;
    auto r = t->constFind(row);
    return r != t->constEnd() && !r->isEmpty();
}

SyllabaryTab Tongyinzibiao::tab(const QString &item) const {
    SyllabaryTab tab;
    tab.item = item;
    tab.rows = row_items();
    tab.tones = wordlist->sd;

    const auto table = dic.constFind(item);
    const bool any = table != dic.constEnd();
    QVector<bool> toneUsed(tab.tones.size(), false);
    for (int r = 0; r < tab.rows.size(); ++r) {
        bool rowUsed = false;
        if (any) {
            const auto row = table->constFind(tab.rows[r]);
            if (row != table->constEnd()) {
                for (int c = 0; c < tab.tones.size(); ++c) {
                    const int n = row->value(tab.tones[c], 0);
                    if (n <= 0) continue;
                    SyllabaryCell cell;
                    // Indexes the full row list, not row_labels, so compact mode leaves the cell
                    // positions unchanged.
                    cell.row = r;
                    cell.column = c;
                    cell.sm = ym ? tab.rows[r] : item;
                    cell.ym = ym ? item : tab.rows[r];
                    cell.sd = tab.tones[c];
                    cell.count = n;
                    tab.cells.append(cell);
                    rowUsed = true;
                    toneUsed[c] = true;
                }
            }
        }
        if (rowUsed || !dense) tab.row_labels.append(r);
    }
    for (int c = 0; c < tab.tones.size(); ++c)
        if (toneUsed[c] || !dense) tab.tone_headers.append(c);
    return tab;
}

QString Tongyinzibiao::syllable_text(const QString &sm, const QString &ym, const QString &sd) {
    // Zeros are stripped before the tone is added, so a zero in the tone survives: "0", "a", "50"
    // gives "a50".
    QString s = sm + ym;
    s.remove(QLatin1Char('0'));
    return s + sd;
}
