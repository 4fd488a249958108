#pragma once

#include "exchange/WorkbookWriter.h"

#include <vector>

// Writes an Office Open XML workbook (.xlsx) through libxlsxwriter. Every
// cell is text; a text with a line break wraps, as in the .xls workbooks.
class XlsxWriter : public WorkbookWriter {
public:
    // The limits of the format.
    static constexpr int maxRows = 1048576;
    static constexpr int maxColumns = 16384;

    int rowLimit() const override { return maxRows; }
    int columnLimit() const override { return maxColumns; }
    bool writeText(int sheet, int row, int column, const QString &text) override;
    SaveResult save(const QString &path) override;

private:
    void appendSheet(const QString &name) override;

    struct Cell {
        quint64 key; // row * maxColumns + column
        QString text;
    };
    struct Sheet {
        QString name;
        std::vector<Cell> cells; // in the order written
    };
    std::vector<Sheet> m_sheets;
};
