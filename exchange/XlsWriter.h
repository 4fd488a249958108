#pragma once

#include "exchange/Biff.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Writes a legacy Excel workbook (.xls, BIFF8 inside a compound document).
// Every cell is text. Nothing touches the disk before save(), and save()
// replaces the target only once the whole file has been written next to it,
// so a failed save leaves the previous file as it was.
//
// Failures are returned, never thrown: a refused sheet name or cell position
// gives false (or -1) and errorString() says why.
class XlsWriter {
public:
    enum class SaveResult {
        Saved,
        AccessDenied, // the file or its directory may not be written (EACCES/EPERM)
        Failed,       // anything else: no such directory, a directory in the way, disk full...
    };

    // The limits of the format.
    static constexpr int maxRows = biff::maxRows;
    static constexpr int maxColumns = biff::maxColumns;
    static constexpr int maxSheetNameLength = 31; // code points
    // UTF-16 units, what Excel accepts in a cell.
    static constexpr int maxTextLength = 32767;

    XlsWriter() = default;

    // Adds a sheet after the existing ones and returns its index, or -1 when
    // the name is refused (see checkSheetName).
    int addSheet(const QString &name);

    // Writes a text cell; a later write to the same cell replaces the earlier
    // one. An empty text leaves a blank cell. False for an unknown sheet, a
    // row outside 0..65535, a column outside 0..255 or a text too long for a
    // cell; the workbook is then unchanged.
    bool writeText(int sheet, int row, int column, const QString &text);

    // Writes the workbook to path, replacing any file there.
    SaveResult save(const QString &path);

    // Why the last failing call failed.
    QString errorString() const { return m_error; }

    int sheetCount() const { return int(m_sheets.size()); }
    QString sheetName(int sheet) const {
        return sheet >= 0 && sheet < sheetCount() ? m_sheets[size_t(sheet)].name : QString();
    }

    // Empty when name may be given to a new sheet beside `existing`;
    // otherwise the reason it may not: empty, longer than 31 code points,
    // holding one of []:*?/\, beginning or ending with an apostrophe, or
    // equal to an existing name when case is ignored.
    static QString checkSheetName(const QString &name, const QStringList &existing);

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
    QString m_error;
};
