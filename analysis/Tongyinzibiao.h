#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Wordlist;

// One cell of a syllabary table that has items.
struct SyllabaryCell {
    int row = 0;    // position among the tab's row items (grid row row + 1)
    int column = 0; // position among the tones (grid column column + 1)
    QString sm, ym, sd; // the syllable: always initial, final, tone
    int count = 0;
};

// What one tab of the syllabary shows, shared by the page and the export.
struct SyllabaryTab {
    QString item;             // the tab's final (by final) or initial (by initial)
    QStringList rows;         // the row items: all initials (or finals), inventory order
    QStringList tones;        // all tones, inventory order
    QVector<int> row_labels;  // rows that are shown (compact: only rows with a cell), in order
    QVector<int> tone_headers;// tones that get a header (compact: only tones with a cell)
    QVector<SyllabaryCell> cells; // row by row, tones in order
};

// The homophone syllabary (同音字表): one table per final with the initials
// as rows and the tones as columns, or one per initial with the finals as
// rows. A cell counts a morpheme once and every syllable outside morphemes
// once. The options dialog and the page belong to the user interface; this
// holds the options and the counts they are built from.
class Tongyinzibiao {
public:
    static const QString tp; // "tyzb"

    // Counts: table item -> row item -> tone -> number of items (>= 1).
    using Counts = QHash<QString, QHash<QString, QHash<QString, int>>>;

    explicit Tongyinzibiao(Wordlist *wordlist, bool saving = false);

    Wordlist *wordlist = nullptr;
    bool init = false;     // the options were confirmed
    bool saving = false;   // built for the export: the options offer "显示IPA"
    bool dense = true;     // compact (紧凑) or complete (完整)
    bool ym = true;        // tables by final (按韵母分表) or by initial (按声母分表)
    bool show_ipa = false; // export only
    std::optional<QString> page; // the item of the tab last switched to
    Counts dic;

    // The confirmed options. `chosen`: the finals (or initials) ticked in
    // the chooser, in inventory order; none or an empty list shows every
    // final (or initial) the word list has now. The shown part is fixed from
    // then on; rows and tones always follow the current inventories.
    void set_options(bool dense, bool ym, bool show_ipa, std::optional<QStringList> chosen);
    // One table per item, in this order.
    const QStringList &show_part() const { return show_part_; }

    // Initials (by final) or finals (by initial) of the current inventories.
    const QStringList &row_items() const;

    // Counts again from the entries and morphemes as they are now. Done once
    // by set_options; the page does it at every build.
    void refresh_dic();
    int count(const QString &item, const QString &row, const QString &tone) const;
    // Whether the row of table `item` has any item in any tone (last count).
    bool have(const QString &row, const QString &item) const;
    // The layout of the table of `item` (last count).
    SyllabaryTab tab(const QString &item) const;

    // The syllable as the tables name it: initial and final without "0",
    // then the tone.
    static QString syllable_text(const QString &sm, const QString &ym, const QString &sd);

private:
    QStringList show_part_;
};
