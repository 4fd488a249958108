#pragma once

#include "exchange/xls/Biff.h"
#include "exchange/WorkbookWriter.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Writes a legacy Excel workbook (.xls, BIFF8 inside a compound document).
// Every cell is text.
class XlsWriter : public WorkbookWriter {
public:
    // The limits of the format.
    static constexpr int maxRows = biff::maxRows;
    static constexpr int maxColumns = biff::maxColumns;

    int rowLimit() const override { return maxRows; }
    int columnLimit() const override { return maxColumns; }

    XlsWriter() = default;

    bool writeText(int sheet, int row, int column, const QString &text) override;
    SaveResult save(const QString &path) override;

    // The whole file as it would be saved (empty and errorString() set when
    // the workbook cannot be written, such as one without sheets).
    QByteArray toBytes();

private:
    struct Cell {
        quint32 key : 31; // row * maxColumns + column
        quint32 wrap : 1;
        qint32 sst; // index into m_texts; -1 for a blank cell
    };
    struct Sheet {
        QString name;
        // In the order written; sorted by key, one cell per key, before the
        // sheet is written out (see settleCells).
        std::vector<Cell> cells;
        bool settled = true;
    };
    // A text of the shared string table: its UTF-16 units lie in m_blocks.
    struct Text {
        const ushort *chars;
        int size;
        bool compressed; // every unit below 0x100
    };
    class Output;

    void appendSheet(const QString &name) override;
    int addText(const QString &text);
    void settleCells();
    void settleTexts();
    bool writeStream(Output &out);

    std::vector<Sheet> m_sheets;
    // Every text written, in order, and its hash. The characters of all
    // texts lie side by side in a few big blocks rather than in a heap object
    // each: a word list of tens of thousands of entries is then a few
    // contiguous arrays.
    std::vector<Text> m_texts;
    std::vector<uint> m_hashes;
    std::vector<std::unique_ptr<ushort[]>> m_blocks;
    int m_blockFree = 0;
    // The shared string table, each text once in order of first use, and
    // the place in it of each text written (see settleTexts).
    std::vector<Text> m_strings;
    std::vector<qint32> m_sstOf;
};
