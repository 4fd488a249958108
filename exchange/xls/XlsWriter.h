#pragma once

#include "exchange/xls/Biff.h"
#include "exchange/WorkbookWriter.h"

#include <QHash>
#include <QString>
#include <QStringList>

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
        qint32 sst; // place of the text in m_strings; -1 for a blank cell
    };
    struct Sheet {
        QString name;
        // In the order written; sorted by key, one cell per key, before the
        // sheet is written out (see settleCells).
        std::vector<Cell> cells;
        bool settled = true;
    };
    class Output;

    void appendSheet(const QString &name) override;
    int addText(const QString &text);
    void settleCells();
    bool writeStream(Output &out);

    std::vector<Sheet> m_sheets;
    // The shared string table, each text once in order of first use, and
    // the place in it of each text.
    std::vector<QString> m_strings;
    QHash<QString, int> m_sstIndex;
};
