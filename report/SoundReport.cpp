/*
 * Sets out the sound system of a word list as a paged report: a summary, charts of initials,
 * finals and tones, then homophone tables. A Report first turns the analysis into a list of
 * elements whose text is already broken into lines for the target device. One flow routine then
 * walks that list twice, first without a painter to learn the page total that the footers print.
 * Both walks must break pages alike, so positions advance whether or not there is a painter. The
 * PDF path paints into memory before it touches the target path.
 */
#include "report/SoundReport.h"

#include "analysis/SoundSystem.h"
#include "exchange/Export.h"
#include "model/SaveFile.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QBuffer>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace sound_report {

namespace {

// IPA letters and diacritics from the Latin font, Chinese from the CJK font:
// the fonts the program installs.
const QStringList kFamilies{QStringLiteral("Charis SIL"), QStringLiteral("WenQuanYi Micro Hei")};

enum class Style { Title, Heading, Body, Head, Strong, Small, Footer };

QFont font(Style style) {
    QFont f;
    f.setFamilies(kFamilies);
    f.setFamily(kFamilies.first());
    switch (style) {
    case Style::Title: f.setPointSizeF(16); f.setBold(true); break;
    case Style::Heading: f.setPointSizeF(12); f.setBold(true); break;
    case Style::Body: f.setPointSizeF(9); break;
    case Style::Head: f.setPointSizeF(9); f.setBold(true); break;
    case Style::Strong: f.setPointSizeF(10); f.setBold(true); break;
    case Style::Small: f.setPointSizeF(7.5); break;
    case Style::Footer: f.setPointSizeF(8); break;
    }
    return f;
}

// A paragraph laid out for its width.
struct Para {
    // QTextLayout cannot be copied, so this pointer makes Para move-only, and with it Cell, Row,
    // Table and Element. That is why they are handed on with std::move.
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
};

// Breaks the text with the metrics of `device`, so width and height are in its units and hold for
// that device at its present resolution. The layout is kept and drawn later without being broken
// again.
Para para(const QString &text, Style style, double width, QPaintDevice *device,
          Qt::Alignment align = Qt::AlignLeft) {
    Para p;
    p.layout = std::make_unique<QTextLayout>(text, font(style), device);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.layout->setTextOption(option);
    p.layout->beginLayout();
    for (QTextLine line = p.layout->createLine(); line.isValid(); line = p.layout->createLine()) {
        line.setLineWidth(width);
        // Lines are stacked by hand: the height summed so far is the top of the next line. Three
        // lines of height 10 sit at 0, 10 and 20 and leave p.height at 30.
        line.setPosition(QPointF(0, p.height));
        p.height += line.height();
    }
    p.layout->endLayout();
    return p;
}

struct Cell {
    std::vector<Para> paras;
    // Number of table columns the cell covers. The cells of a row are placed by adding up spans,
    // so a row may hold fewer cells than the table has columns.
    int span = 1;
    bool shaded = false;
};

using Row = std::vector<Cell>;

struct Table {
    std::vector<double> widths; // device units
    Row header;
    std::vector<Row> rows;
};

// What the report is made of, in order.
struct Element {
    // Says which of the other fields are filled. For a table or a page break text.layout stays
    // null, so it may be used only for Kind::Text.
    enum class Kind { Text, Table, PageBreak } kind = Kind::Text;
    Para text;
    double before = 0; // space above
    Table table;
};

// The report laid out once, then flowed onto pages: once to count them, once
// to draw them with "第N页，共M页".
class Report {
public:
    // The order matters: unit, width and pad have to be set before build(), because the paragraphs
    // are broken to widths derived from them. The device must therefore have its page size,
    // margins and resolution already. `wl` and `device` are kept by reference and must outlive the
    // report.
    Report(const Wordlist &wl, QPagedPaintDevice &device, const QDate &date)
        : wl(wl), device(device), date(date) {
        unit = device.logicalDpiY() / 72.0;
        width = device.width();
        footerHeight = 14 * unit;
        top = 0;
        // Tables and text end here, above the strip of 14 points kept for the footer.
        bottom = device.height() - footerHeight;
        pad = 2.5 * unit;
        build();
    }

    void paint() {
        // The measuring pass has to come first: footer() prints `pages` on the pages drawn by the
        // second pass.
        pages = flow(nullptr);
        QPainter painter(&device);
        // A printer that cannot start (its file not writable, say).
        if (!painter.isActive()) throw ExportError(QStringLiteral("无法开始输出音系报告。"));
        flow(&painter);
    }

private:
    const Wordlist &wl;
    QPagedPaintDevice &device;
    QDate date;
    double unit = 1; // one point in device units
    double width = 0, top = 0, bottom = 0, footerHeight = 0, pad = 0;
    int pages = 0;
    std::vector<Element> elements;

    // Millimetres to points to device units. At 600 dpi unit is 8.33, so 22 mm is 62.4 points or
    // about 520 units.
    double mm(double v) const { return v * 72.0 / 25.4 * unit; }

    void text(const QString &t, Style style, double before) {
        Element e;
        e.kind = Element::Kind::Text;
        e.text = para(t, style, width, &device);
        e.before = before * unit;
        elements.push_back(std::move(e));
    }
    void pageBreak() {
        Element e;
        e.kind = Element::Kind::PageBreak;
        elements.push_back(std::move(e));
    }
    // Column widths: the first `first` mm wide, the others sharing the rest
    // in the proportions given (equal when none).
    std::vector<double> widths(double first, int others, std::vector<double> shares = {}) const {
        std::vector<double> out{mm(first)};
        if (shares.empty()) shares.assign(size_t(others), 1.0);
        double sum = 0;
        for (double s : shares) sum += s;
        // With a width of 180 mm, a first column of 18 mm and shares 0.35, 1.0 and 0.8 (sum 2.15),
        // the other 162 mm split into about 26.4, 75.3 and 60.3 mm.
        for (double s : shares) out.push_back((width - mm(first)) * s / sum);
        return out;
    }
    // Width of `span` columns from `column` on. It stops at the last column, so a span that
    // reaches too far adds nothing.
    double spanWidth(const Table &t, size_t column, int span) const {
        double w = 0;
        for (size_t k = column; k < column + size_t(span) && k < t.widths.size(); ++k) w += t.widths[k];
        return w;
    }
    // Breaks the lines to the width of the columns covered, less the padding on both sides.
    // `t.widths` must be filled before this or header() is called, and `column` must be the one
    // where slice() will place the cell, or text and box will not match.
    Cell cell(const Table &t, size_t column, const QVector<QPair<QString, Style>> &lines, int span = 1,
              bool shaded = false, Qt::Alignment align = Qt::AlignLeft) {
        Cell c;
        c.span = span;
        c.shaded = shaded;
        const double w = spanWidth(t, column, span) - 2 * pad;
        for (const auto &l : lines) c.paras.push_back(para(l.first, l.second, w, &device, align));
        return c;
    }
    Row header(const Table &t, const QStringList &texts) {
        Row row;
        for (int k = 0; k < texts.size(); ++k)
            row.push_back(cell(t, size_t(k), {{texts[k], Style::Head}}, 1, true, Qt::AlignHCenter));
        return row;
    }

    // A segment with its count and examples, one line each.
    static void segmentLines(const SoundSegment &s, QVector<QPair<QString, Style>> &lines) {
        lines.append({QStringLiteral("%1  %2个").arg(s.segment).arg(s.syllables), Style::Strong});
        for (const SoundExample &e : s.examples) lines.append({e.text(), Style::Small});
    }
    // The same on one line, for the rows that span the table.
    static QString segmentLine(const SoundSegment &s) {
        QStringList examples;
        for (const SoundExample &e : s.examples) examples << e.text();
        return QStringLiteral("%1  %2个：%3").arg(s.segment).arg(s.syllables).arg(examples.join(QStringLiteral("、")));
    }

    // One row for each used row of the sound table, with a shaded label in the first column.
    // Unused rows and columns are left out, and the remaining columns share the width equally.
    void chart(const SoundTable &table) {
        Table t;
        const QVector<int> rows = table.usedRows(), columns = table.usedColumns();
        // At least one column beside the labels, even when no column is used, so that a segment
        // spanning the row still has room. The headings are padded with blanks to match.
        const int n = qMax(1, columns.size());
        t.widths = widths(22, n);
        QStringList heads{QString()};
        for (int c : columns) heads << table.columns[c];
        while (heads.size() < n + 1) heads << QString();
        t.header = header(t, heads);
        for (int r : rows) {
            Row row;
            row.push_back(cell(t, 0, {{table.rows[r], Style::Head}}, 1, true, Qt::AlignHCenter));
            // Column -1 asks for the segments that belong to the row as a whole. When there are
            // some, they fill a single cell across the n columns, one line per segment.
            const QVector<const SoundSegment *> whole = table.cell(r, -1);
            if (!whole.isEmpty()) {
                QVector<QPair<QString, Style>> lines;
                for (const SoundSegment *s : whole) lines.append({segmentLine(*s), Style::Body});
                row.push_back(cell(t, 1, lines, n));
            } else {
                for (int k = 0; k < columns.size(); ++k) {
                    QVector<QPair<QString, Style>> lines;
                    // Voiceless before voiced, as the table holds them.
                    for (const SoundSegment *s : table.cell(r, columns[k])) segmentLines(*s, lines);
                    row.push_back(cell(t, size_t(k) + 1, lines));
                }
            }
            t.rows.push_back(std::move(row));
        }
        addTable(std::move(t));
    }

    void toneChart(const QVector<SoundSegment> &tones) {
        Table t;
        t.widths = widths(18, 3, {0.35, 1.0, 0.8});
        t.header = header(t, {QStringLiteral("调值"), QStringLiteral("音节数"), QStringLiteral("例字"),
                              QStringLiteral("连读变调")});
        for (const SoundSegment &s : tones) {
            QStringList examples;
            for (const SoundExample &e : s.examples) examples << e.text();
            Row row;
            row.push_back(cell(t, 0, {{s.segment, Style::Strong}}, 1, false, Qt::AlignHCenter));
            row.push_back(cell(t, 1, {{QString::number(s.syllables), Style::Body}}, 1, false, Qt::AlignHCenter));
            row.push_back(cell(t, 2, {{examples.join(QStringLiteral("、")), Style::Body}}));
            row.push_back(cell(t, 3, {{s.sandhi.join(QStringLiteral("、")), Style::Body}}));
            t.rows.push_back(std::move(row));
        }
        addTable(std::move(t));
    }

    void syllabary(const QVector<HomophoneBlock> &blocks) {
        for (const HomophoneBlock &b : blocks) {
            Table t;
            t.widths = widths(16, b.tones.size());
            t.header = header(t, QStringList{b.final_} + b.tones);
            // Index of the next unused entry of b.cells, which lists just the filled places. It
            // moves on when the loops reach that entry's row and column, so the entries must come
            // sorted by row, then column. With entries (0,1) and (2,0), the place (0,0) stays
            // blank, (0,1) takes the first, and the second waits until row 2. An entry out of
            // order would hold up those after it.
            int c = 0;
            for (int r = 0; r < b.initials.size(); ++r) {
                Row row;
                row.push_back(cell(t, 0, {{b.initials[r], Style::Head}}, 1, true, Qt::AlignHCenter));
                for (int k = 0; k < b.tones.size(); ++k) {
                    QString words;
                    if (c < b.cells.size() && b.cells[c].row == r && b.cells[c].column == k)
                        words = unbroken(b.cells[c++].words).join(QLatin1Char(' '));
                    row.push_back(cell(t, size_t(k) + 1, {{words, Style::Body}}));
                }
                t.rows.push_back(std::move(row));
            }
            addTable(std::move(t), 6);
        }
    }

    // Words that a line break never cuts (a character from its sandhi
    // tones): a word joiner between their characters.
    static QStringList unbroken(const QStringList &words) {
        QStringList out;
        for (const QString &w : words) {
            QString joined;
            // Goes by code points, not QChars, so that no joiner lands inside a surrogate pair. A
            // word of one character comes back unchanged; one of three gets two joiners. The
            // spaces put between words by the caller remain the places to break.
            for (uint cp : text::codePoints(w)) {
                if (!joined.isEmpty()) joined += QChar(0x2060);
                joined += text::fromCodePoint(cp);
            }
            out << joined;
        }
        return out;
    }

    void addTable(Table t, double before = 4) {
        Element e;
        e.kind = Element::Kind::Table;
        e.table = std::move(t);
        e.before = before * unit;
        elements.push_back(std::move(e));
    }

    // The order of the calls here is the order in print. The texts are laid out as they are added,
    // so the analysis can go away when this returns.
    void build() {
        const SoundSystem system(wl);
        int syllables = 0;
        // Counts the syllables of all variants of all entries, so an entry with two variants of
        // two syllables adds four.
        for (const auto &item : wl.words)
            for (const Variant &v : item.second->ipalist) syllables += v.syllables.size();
        const int entries = wl.words.size();
        text(wl.name + QStringLiteral("音系"), Style::Title, 0);
        text(QStringLiteral("条目%1个，音节%2个；声母%3个，韵母%4个，声调%5个。")
                 .arg(entries)
                 .arg(syllables)
                 .arg(system.initials.segments.size())
                 .arg(system.finals.segments.size())
                 .arg(system.tones.size()),
             Style::Body, 4);
        // With nothing analysed, the report ends after the summary and a short note, without empty
        // tables.
        if (system.isEmpty()) {
            text(QStringLiteral("还没有记音。"), Style::Body, 12);
            return;
        }
        text(QStringLiteral("声母表"), Style::Heading, 14);
        chart(system.initials);
        text(QStringLiteral("韵母表"), Style::Heading, 14);
        chart(system.finals);
        text(QStringLiteral("声调表"), Style::Heading, 14);
        toneChart(system.tones);
        pageBreak();
        text(QStringLiteral("同音字表"), Style::Heading, 0);
        text(QStringLiteral("按韵母分表，行为声母，列为单字调；下标数字为连读变调。"), Style::Small, 2);
        syllabary(SoundSystem::homophone_syllabary(wl));
    }

    // ---------------------------------------------------------------- flow

    struct Flow {
        QPainter *painter;
        int page = 1;
        double y = 0;
    };

    void footer(Flow &f) const {
        if (!f.painter) return;
        QPainter &p = *f.painter;
        p.setFont(font(Style::Footer));
        p.setPen(Qt::black);
        // The footer takes the lower 60% of its strip: 8.4 of the 14 points, which leaves 5.6
        // points clear below the content.
        const QRectF line(0, device.height() - footerHeight * 0.6, width, footerHeight * 0.6);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, wl.name);
        p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, date.toString(QStringLiteral("yyyy-MM-dd")));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("第%1页，共%2页").arg(f.page).arg(pages));
    }

    void newPage(Flow &f) const {
        // The footer belongs to the page being left, so it is drawn before the device moves on and
        // before the page number goes up.
        footer(f);
        if (f.painter) device.newPage();
        ++f.page;
        f.y = top;
    }

    // Draws (or measures, without a painter) the part of a row that fits in
    // `room` from the lines `next` of each cell on; returns its height and
    // moves `next` past the lines drawn. One line at least goes in a cell
    // that has lines left, so that a line taller than a page still moves on.
    double slice(Flow &f, const Table &t, const Row &row, std::vector<int> &next, double room) const {
        // The lines of all paragraphs of a cell in one list, as paragraph and line index. The
        // numbers in `next` and `until` count along this list, so a cell can be cut between or
        // inside paragraphs.
        std::vector<std::vector<std::pair<const Para *, int>>> lines(row.size());
        for (size_t k = 0; k < row.size(); ++k)
            for (const Para &p : row[k].paras)
                for (int l = 0; l < p.layout->lineCount(); ++l) lines[k].emplace_back(&p, l);
        double height = 0;
        std::vector<int> until(row.size());
        for (size_t k = 0; k < row.size(); ++k) {
            double used = 0;
            int l = next[k];
            while (l < int(lines[k].size())) {
                const double h = lines[k][size_t(l)].first->layout->lineAt(lines[k][size_t(l)].second).height();
                // With room 100, pad 5 and lines of 40, two lines fit (80) and a third would make
                // 120, over the 90 available, so the slice is 90 high with its padding. The test
                // on `l` lets the first line through whatever its height; without it drawRow()
                // could loop forever.
                if (used + h > room - 2 * pad && l > next[k]) break;
                used += h;
                ++l;
            }
            until[k] = l;
            height = qMax(height, used);
        }
        height += 2 * pad;
        if (f.painter) {
            QPainter &p = *f.painter;
            double x = 0;
            size_t column = 0;
            for (size_t k = 0; k < row.size(); ++k) {
                // Boxes share the height of the fullest cell. A cell whose lines have run out
                // still gets its frame, so the grid stays closed on later pages.
                const double w = spanWidth(t, column, row[k].span);
                const QRectF box(x, f.y, w, height);
                if (row[k].shaded) p.fillRect(box, QColor(232, 232, 232));
                p.setPen(QPen(QColor(120, 120, 120), 0.5 * unit));
                p.drawRect(box);
                p.setPen(Qt::black);
                double y = f.y + pad;
                for (int l = next[k]; l < until[k]; ++l) {
                    const QTextLine line = lines[k][size_t(l)].first->layout->lineAt(lines[k][size_t(l)].second);
                    // QTextLine::draw() adds the line's own position in its layout. Taking
                    // line.y() off puts the line at y even when earlier lines of the paragraph
                    // went on the page before.
                    line.draw(&p, QPointF(x + pad, y - line.y()));
                    y += line.height();
                }
                x += w;
                column += size_t(row[k].span);
            }
        }
        // Moves on in both passes, with or without a painter, since the page count depends on it.
        next = until;
        f.y += height;
        return height;
    }

    bool done(const Row &row, const std::vector<int> &next) const {
        for (size_t k = 0; k < row.size(); ++k) {
            int lines = 0;
            for (const Para &p : row[k].paras) lines += p.layout->lineCount();
            if (next[k] < lines) return false;
        }
        return true;
    }

    // Height of the row when drawn whole, padding included. It has to agree with what slice()
    // computes, as the page breaks in flow() are decided by it.
    double rowHeight(const Row &row) const {
        double h = 0;
        for (const Cell &c : row) {
            double used = 0;
            for (const Para &p : c.paras) used += p.height;
            h = qMax(h, used);
        }
        return h + 2 * pad;
    }

    // Draws the row from the current position and splits it if need be. The caller decides
    // beforehand whether to start a new page; here a page is begun only when lines are left over.
    void drawRow(Flow &f, const Table &t, const Row &row) const {
        std::vector<int> next(row.size(), 0);
        slice(f, t, row, next, bottom - f.y);
        // Taller than a page: the rest on the pages after, under the header.
        while (!done(row, next)) {
            newPage(f);
            std::vector<int> head(t.header.size(), 0);
            slice(f, t, t.header, head, bottom - f.y);
            slice(f, t, row, next, bottom - f.y);
        }
    }

    // What must stand on a page for a table to start on it: its header with
    // its first row, or the start of a row taller than a page.
    double tableStart(const Table &t) const {
        const double head = rowHeight(t.header);
        double first = t.rows.empty() ? 0 : rowHeight(t.rows.front());
        // The first row is too tall even for a fresh page under the header, so asking for all of
        // it could never be met. 36 points below the header are enough to start, the same limit
        // that flow() uses for rows.
        if (first > bottom - top - head) first = 36 * unit;
        return head + first;
    }

    // Places the elements in order and returns the number of the last page. It changes nothing in
    // the report, so it can run again with the same result.
    int flow(QPainter *painter) const {
        Flow f{painter, 1, top};
        for (size_t k = 0; k < elements.size(); ++k) {
            const Element &e = elements[k];
            switch (e.kind) {
            case Element::Kind::PageBreak:
                // At the top of a page there is nothing to break from; a break there would leave a
                // blank page.
                if (f.y > top) newPage(f);
                break;
            case Element::Kind::Text: {
                // A heading stays with what follows it: the next text, or
                // the header and first row of the next table.
                double keep = e.text.height;
                if (k + 1 < elements.size()) {
                    const Element &next = elements[k + 1];
                    if (next.kind == Element::Kind::Text) keep += next.before + next.text.height;
                    // The same sum that the table case tests below, so a heading that stays on
                    // this page is not parted from its table. Only one element ahead is looked at.
                    if (next.kind == Element::Kind::Table) keep += next.before + tableStart(next.table);
                }
                // The first test keeps an element that is too tall for a page from asking for new
                // pages in vain. Space above is dropped at the top of a page, hence the same test
                // on the next line.
                if (f.y > top && f.y + e.before + keep > bottom) newPage(f);
                if (f.y > top) f.y += e.before;
                if (painter) e.text.layout->draw(painter, QPointF(0, f.y));
                f.y += e.text.height;
                break;
            }
            case Element::Kind::Table: {
                const Table &t = e.table;
                const double head = rowHeight(t.header);
                if (f.y > top) f.y += e.before;
                if (f.y > top && f.y + tableStart(t) > bottom) newPage(f);
                drawRow(f, t, t.header);
                for (const Row &row : t.rows) {
                    const double h = rowHeight(row);
                    // A row goes whole onto the next page unless it is
                    // taller than a page; such a row starts on a new page
                    // too when hardly a line of it would go on this one.
                    if (f.y + h > bottom && (h <= bottom - top - head || bottom - f.y < 36 * unit)) {
                        newPage(f);
                        drawRow(f, t, t.header);
                    }
                    drawRow(f, t, row);
                }
                break;
            }
            }
        }
        // newPage() draws the footer of the page it leaves, so the last page needs its own.
        footer(f);
        return f.page;
    }
};

} // namespace

void paint(const Wordlist &wl, QPagedPaintDevice &device, const QDate &date) {
    Report(wl, device, date).paint();
}

void save_pdf(const Wordlist &wl, const QString &path, const QDate &date) {
    QBuffer buffer;
    // The PDF is built in memory, so an exception while painting leaves the file at `path`
    // untouched.
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before buffer.data() is read, so that the PDF is
        // complete. Page size, margins and resolution are set before paint(), because Report
        // measures the device as soon as it is built.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
        writer.setResolution(600);
        writer.setTitle(wl.name + QStringLiteral("音系"));
        writer.setCreator(QStringLiteral("jiyin"));
        paint(wl, writer, date);
    }
    const SaveFile::Outcome saved = SaveFile::replace(path, buffer.data());
    // Denied access is told apart first, as the general test below would turn it into a plain
    // ExportError and the caller would lose the path.
    if (saved.result == SaveFile::Result::AccessDenied) throw ExportAccessDenied(path, saved.message);
    if (!saved.saved()) throw ExportError(saved.message);
}

} // namespace sound_report
