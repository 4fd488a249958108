#include "exchange/xls/XlsReader.h"

#include "exchange/xls/Biff.h"
#include "exchange/xls/CompoundFile.h"

#include <QHash>
#include <QTextCodec>

#include <cstring>

namespace {

using namespace biff;

QString passwordProtected() {
    return QStringLiteral("工作簿有密码保护：请先在表格程序里取消密码，再导入。");
}

QString damagedAt(int at) { return QStringLiteral("Excel文件已损坏：工作簿在第%1字节处中断。").arg(at); }

QString wrongLength(int at) { return QStringLiteral("Excel文件已损坏：工作簿第%1字节处的记录长度不对。").arg(at); }

QString largerThanAWorkbook() { return QStringLiteral("Excel文件已损坏：工作表比Excel允许的还大。"); }

// A record of the workbook stream: where it starts, its type and its body
// (inside the stream).
struct Record {
    int at = 0;
    quint16 type = 0;
    const char *body = nullptr;
    int size = 0;
};

// Walks the records of the workbook stream from a position on.
class Records {
public:
    Records(const QByteArray &stream, int from, int longest) : m_stream(stream), m_at(from), m_longest(longest) {}
    // The next record; false at the end of the stream, and when the record
    // there is longer than the format allows or than the stream holds
    // (error() says so).
    bool next(Record *r) {
        if (m_at + 4 > m_stream.size()) return false;
        const int size = get16(m_stream, m_at + 2);
        if (size > m_longest) {
            m_error = wrongLength(m_at);
            return false;
        }
        if (m_at + 4 + size > m_stream.size()) {
            m_error = damagedAt(m_stream.size());
            return false;
        }
        r->at = m_at;
        r->type = get16(m_stream, m_at);
        r->body = m_stream.constData() + m_at + 4;
        r->size = size;
        m_at += 4 + size;
        return true;
    }
    QString error() const { return m_error; }
    // Where the stream ended, or the record that was refused starts.
    int position() const { return m_at; }

private:
    const QByteArray &m_stream;
    int m_at;
    int m_longest;
    QString m_error;
};

// A record holding data that may go on in CONTINUE records, or one of
// those: its body, and where that starts in the stream.
struct Piece {
    const char *data;
    int size;
    int at;
};

Piece bodyOf(const Record &r, int skip = 0) { return {r.body + skip, r.size - skip, r.at + 4 + skip}; }

// Reads data that goes on from a record into the CONTINUE records after it.
// Characters take a flags byte at the start of each record they go on in
// (their width may change there); all other data goes on as it is.
class Continued {
public:
    explicit Continued(const QVector<Piece> &pieces) : m_pieces(pieces) {}

    bool atEnd() const {
        for (int k = m_piece; k < m_pieces.size(); ++k)
            if ((k == m_piece ? m_pos : 0) < m_pieces[k].size) return false;
        return true;
    }
    // Where the reading stands in the stream.
    int where() const { return m_pieces[m_piece].at + m_pos; }
    // Where the data ends in the stream.
    int end() const { return m_pieces.last().at + m_pieces.last().size; }

    // `n` bytes, to `to`, or skipped when `to` is null; false when the data
    // ends before.
    bool raw(qint64 n, char *to) {
        while (n > 0) {
            while (m_pos >= m_pieces[m_piece].size) {
                if (m_piece + 1 >= m_pieces.size()) return false;
                ++m_piece;
                m_pos = 0;
            }
            const Piece &p = m_pieces[m_piece];
            const int take = int(qMin<qint64>(n, p.size - m_pos));
            if (to) {
                std::memcpy(to, p.data + m_pos, size_t(take));
                to += take;
            }
            m_pos += take;
            n -= take;
        }
        return true;
    }

    enum Result { Read, Cut, HalfCharacter };

    // A string as the format lays it out (the characters' count, a flags
    // byte, the counts of formatting runs and phonetic data when the flags
    // say so, the characters, then those runs and data), without its
    // formatting.
    Result string(QString *text) {
        char header[4];
        if (!raw(3, header)) return Cut;
        const int characters = get16(header);
        const quint8 flags = quint8(header[2]);
        qint64 extra = 0;
        if (flags & 0x08) { // formatting runs, four bytes each
            if (!raw(2, header)) return Cut;
            extra += 4 * qint64(get16(header));
        }
        if (flags & 0x04) { // phonetic data
            if (!raw(4, header)) return Cut;
            extra += qint64(get32(header));
        }
        const Result r = chars(characters, flags & 0x01, text);
        if (r != Read) return r;
        return raw(extra, nullptr) ? Read : Cut;
    }

private:
    Result chars(int count, bool wide, QString *text) {
        *text = QString(count, Qt::Uninitialized);
        ushort *out = reinterpret_cast<ushort *>(text->data());
        int left = count;
        while (left > 0) {
            if (m_pos >= m_pieces[m_piece].size) {
                do {
                    if (m_piece + 1 >= m_pieces.size()) return Cut;
                    ++m_piece;
                } while (m_pieces[m_piece].size == 0);
                wide = quint8(m_pieces[m_piece].data[0]) & 0x01;
                m_pos = 1;
                continue;
            }
            const Piece &piece = m_pieces[m_piece];
            const int width = wide ? 2 : 1;
            const int fit = qMin(left, (piece.size - m_pos) / width);
            if (fit == 0) return HalfCharacter; // at the end of a record
            const uchar *p = reinterpret_cast<const uchar *>(piece.data) + m_pos;
            for (int k = 0; k < fit; ++k) *out++ = wide ? ushort(p[2 * k] | (p[2 * k + 1] << 8)) : p[k];
            m_pos += fit * width;
            left -= fit;
        }
        return Read;
    }

    const QVector<Piece> &m_pieces;
    int m_piece = 0;
    int m_pos = 0;
};

// The message for a string that could not be read.
QString unreadString(const Continued &in, Continued::Result r) {
    if (r == Continued::HalfCharacter) return damagedAt(in.where());
    return QStringLiteral("Excel文件已损坏：文本在第%1字节处中断。").arg(in.end());
}

// The number an RK value stands for: a 30-bit integer or the upper 30 bits
// of a double, in hundredths when the lowest bit is set.
double rkNumber(quint32 rk) {
    double number;
    if (rk & 0x02) {
        number = double(qint32(rk & ~quint32(3)) / 4);
    } else {
        const quint64 bits = quint64(rk & ~quint32(3)) << 32;
        std::memcpy(&number, &bits, sizeof number);
    }
    return rk & 0x01 ? number / 100 : number;
}

double doubleAt(const char *p) {
    const quint64 bits = get64(p);
    double number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

// The text codec of a Windows code page, as the CODEPAGE record of BIFF5
// names it; null when Qt knows none.
QTextCodec *codecOf(int codepage) {
    switch (codepage) {
    case 367: return QTextCodec::codecForName("US-ASCII");
    case 1200: return QTextCodec::codecForName("UTF-16LE");
    case 10000:
    case 32768: return QTextCodec::codecForName("macintosh");
    case 32769: return QTextCodec::codecForName("windows-1252");
    case 65001: return QTextCodec::codecForName("UTF-8");
    }
    for (const char *prefix : {"windows-", "cp", "IBM"})
        if (QTextCodec *codec = QTextCodec::codecForName(prefix + QByteArray::number(codepage))) return codec;
    return nullptr;
}

// Reads the first sheet of the workbook stream of a legacy Excel file.
// Every length and position the file gives is checked before it is used.
class Workbook {
public:
    Workbook(const QByteArray &stream, bool biff8)
        : m_stream(stream), m_biff8(biff8), m_longest(biff8 ? maxRecordBody : maxRecordBodyBiff5) {}

    QString read(Sheet *sheet) {
        int firstSheet = -1;
        QString error = readGlobals(&firstSheet, &sheet->name);
        if (error.isEmpty()) error = readSheet(firstSheet, sheet);
        return error;
    }

private:
    // A text of BIFF5, in the workbook's code page.
    QString byteText(const char *p, int n) const { return m_codec->toUnicode(p, n); }

    // Reads what the workbook says before its sheets: the code page, the
    // date system, the formats, the shared strings and where the first
    // sheet starts.
    QString readGlobals(int *firstSheet, QString *name) {
        Records records(m_stream, 0, m_longest);
        Record r;
        if (!records.next(&r) || r.type != rtBof)
            return records.error().isEmpty() ? QStringLiteral("Excel文件已损坏：工作簿的开头不对。") : records.error();
        QVector<Piece> sst;
        bool inTable = false, ended = false;
        int codepage = 1252;
        QVector<Record> formats;
        QVector<int> xfFormats;
        Record sheetRecord;
        bool haveSheet = false;
        while (!ended && records.next(&r)) {
            if (r.type == rtContinue && inTable) {
                sst.append(bodyOf(r));
                continue;
            }
            inTable = false;
            switch (r.type) {
            case rtEof: ended = true; break;
            case rtFilepass: return passwordProtected();
            case rtCodepage:
                if (r.size >= 2) codepage = get16(r.body);
                break;
            case rtDatemode:
                if (r.size >= 2) m_1904 = get16(r.body) == 1;
                break;
            case rtFormat:
            case rtXf:
                // A workbook has a few hundred; a hostile one is stopped
                // where a sheet is.
                if (formats.size() + xfFormats.size() >= sheet_reader::maxCells)
                    return QStringLiteral("Excel文件已损坏：工作簿的格式太多。");
                if (r.type == rtFormat) formats.append(r);
                else xfFormats.append(r.size >= 4 ? get16(r.body + 2) : 0); // 0: no format of its own
                break;
            case rtBoundsheet:
                if (!haveSheet) sheetRecord = r;
                haveSheet = true;
                break;
            case rtSst:
                if (m_biff8 && sst.isEmpty()) {
                    sst = {bodyOf(r)};
                    inTable = true;
                }
                break;
            }
        }
        if (!records.error().isEmpty()) return records.error();
        if (!ended) return damagedAt(records.position());

        if (!m_biff8) {
            m_codec = codecOf(codepage);
            if (!m_codec) return QStringLiteral("工作簿里的文字编码无法转换（代码页%1）。").arg(codepage);
        }

        QHash<int, bool> custom; // whether each format stored in the workbook shows dates
        for (const Record &f : formats) {
            if (f.size < 3) return wrongLength(f.at);
            QString code;
            if (m_biff8) {
                const QVector<Piece> pieces{bodyOf(f, 2)};
                Continued in(pieces);
                const Continued::Result got = in.string(&code);
                if (got != Continued::Read) return unreadString(in, got);
            } else {
                const int length = quint8(f.body[2]);
                if (3 + length > f.size) return wrongLength(f.at);
                code = byteText(f.body + 3, length);
            }
            custom.insert(get16(f.body), sheet_reader::isDateFormat(code));
        }
        m_dateXfs.reserve(xfFormats.size());
        for (int id : xfFormats)
            m_dateXfs.append(custom.contains(id) ? custom.value(id) : sheet_reader::isBuiltInDateFormat(id));

        if (!haveSheet) return QStringLiteral("工作簿里没有工作表。");
        // The sheet's place, its visibility and kind, and its name in a
        // count of characters and (BIFF8) a flags byte.
        const Record &s = sheetRecord;
        if (s.size < 7 || (m_biff8 && s.size < 8)) return wrongLength(s.at);
        *firstSheet = int(qMin<quint32>(get32(s.body), quint32(m_stream.size())));
        const int characters = quint8(s.body[6]);
        if (m_biff8) {
            const bool wide = quint8(s.body[7]) & 0x01;
            if (8 + characters * (wide ? 2 : 1) > s.size) return wrongLength(s.at);
            if (wide) {
                name->resize(characters);
                for (int k = 0; k < characters; ++k) (*name)[k] = QChar(get16(s.body + 8 + 2 * k));
            } else {
                *name = QString::fromLatin1(s.body + 8, characters);
            }
        } else {
            if (7 + characters > s.size) return wrongLength(s.at);
            *name = byteText(s.body + 7, characters);
        }

        if (!sst.isEmpty()) return readSharedStrings(sst);
        return QString();
    }

    // Reads the shared-string table. Programs that write formatting runs
    // (Excel, and spreadsheet programs re-saving a list) cut them at record
    // ends like the characters. The texts are kept without their formatting.
    QString readSharedStrings(const QVector<Piece> &pieces) {
        if (pieces[0].size < 8) return damagedAt(pieces[0].at);
        const quint32 count = get32(pieces[0].data + 4);
        Continued in(pieces);
        in.raw(8, nullptr);
        // Every string takes three bytes at least: the count said is not
        // trusted.
        qint64 bytes = 0;
        for (const Piece &p : pieces) bytes += p.size;
        m_strings.reserve(int(qMin<qint64>(qMin<qint64>(count, bytes / 3), sheet_reader::maxCells)));
        for (quint32 i = 0; i < count; ++i) {
            // Fewer strings than said: the cells that ask for a missing one
            // are refused as damaged.
            if (in.atEnd()) break;
            if (m_strings.size() >= sheet_reader::maxCells)
                return QStringLiteral("Excel文件（.xls）的文本超过%1条，不像是词表。").arg(sheet_reader::maxCells);
            QString text;
            const Continued::Result got = in.string(&text);
            if (got != Continued::Read) return unreadString(in, got);
            m_strings.append(text);
        }
        return QString();
    }

    XlsValue number(double value, int xf) const {
        return sheet_reader::numberValue(value, xf < m_dateXfs.size() && m_dateXfs[xf], m_1904);
    }

    // Files the value of a cell.
    QString put(int row, int column, const XlsValue &value, Sheet *sheet) {
        if (column >= maxColumns) return largerThanAWorkbook();
        if (value.isEmpty()) return QString();
        if (sheet->cells.size() >= size_t(sheet_reader::maxCells))
            return QStringLiteral("工作表的单元格超过%1个，不像是词表。").arg(sheet_reader::maxCells);
        sheet->cells.push_back({row, column, value});
        m_rows = qMax(m_rows, row + 1);
        m_columns = qMax(m_columns, column + 1);
        return QString();
    }

    // A text of a LABEL record (or of a RSTRING, a LABEL with formatting)
    // from `skip` on, or of a STRING record of BIFF5.
    QString labelText(const Record &r, int skip, QString *text) const {
        if (m_biff8) {
            const QVector<Piece> pieces{bodyOf(r, skip)};
            Continued in(pieces);
            return in.string(text) == Continued::Read ? QString() : wrongLength(r.at);
        }
        if (r.size < skip + 2) return wrongLength(r.at);
        const int length = get16(r.body + skip);
        if (skip + 2 + length > r.size) return wrongLength(r.at);
        *text = byteText(r.body + skip + 2, length);
        return QString();
    }

    // Reads the cells of the sheet whose BOF record starts at `offset`.
    QString readSheet(int offset, Sheet *sheet) {
        Records records(m_stream, offset, m_longest);
        Record r;
        if (!records.next(&r) || r.type != rtBof)
            return QStringLiteral("Excel文件已损坏：第一张工作表不在工作簿所说的第%1字节处。").arg(offset);
        int depth = 1; // charts embedded in the sheet bring their own BOF and EOF
        int dimensionRows = 0, dimensionColumns = 0;
        bool haveDimensions = false;
        // The cell of a formula whose text result follows in a STRING record,
        // and that record with its CONTINUE records.
        int formulaRow = -1, formulaColumn = -1;
        QVector<Piece> formulaString;
        Record stringRecord;
        auto finishString = [&]() -> QString {
            QString text, error;
            if (m_biff8) {
                Continued in(formulaString);
                const Continued::Result got = in.string(&text);
                if (got != Continued::Read) error = unreadString(in, got);
            } else {
                error = labelText(stringRecord, 0, &text);
            }
            formulaString.clear();
            if (!error.isEmpty()) return error;
            XlsValue v;
            v.kind = XlsValue::Text;
            v.text = text;
            const int row = formulaRow, column = formulaColumn;
            formulaRow = formulaColumn = -1;
            return put(row, column, v, sheet);
        };
        QString error;
        while (depth > 0 && error.isEmpty() && records.next(&r)) {
            if (r.type == rtContinue && !formulaString.isEmpty()) {
                formulaString.append(bodyOf(r));
                continue;
            }
            if (!formulaString.isEmpty()) {
                error = finishString();
                if (!error.isEmpty()) break;
            }
            if (r.type == rtBof) {
                ++depth;
                continue;
            }
            if (r.type == rtEof) {
                --depth;
                continue;
            }
            if (depth != 1) continue;
            // The shortest body of each record read here. Cell records start
            // with the row, the column and the cell's format.
            const int minimum = r.type == rtDimensions   ? (m_biff8 ? 14 : 10)
                                : r.type == rtString     ? 2
                                : r.type == rtNumber     ? 14
                                : r.type == rtRk         ? 10
                                : r.type == rtLabelSst   ? 10
                                : r.type == rtBoolErr    ? 8
                                : r.type == rtFormula    ? 14
                                : r.type == rtLabel      ? 8
                                : r.type == rtRString    ? 8
                                : r.type == rtMulRk      ? 12
                                                         : 0;
            if (r.size < minimum) {
                error = wrongLength(r.at);
                break;
            }
            const int row = minimum >= 6 ? get16(r.body) : 0;
            const int column = minimum >= 6 ? get16(r.body + 2) : 0;
            const int xf = minimum >= 6 ? get16(r.body + 4) : 0;
            XlsValue v;
            switch (r.type) {
            case rtDimensions: {
                if (haveDimensions) break;
                haveDimensions = true;
                // The first row and one past the last, then the same of the
                // columns.
                const quint32 rows = m_biff8 ? get32(r.body + 4) : get16(r.body + 2);
                const quint32 columns = get16(r.body + (m_biff8 ? 10 : 6));
                if (rows > quint32(maxRows) || columns > quint32(maxColumns)) error = largerThanAWorkbook();
                dimensionRows = int(rows);
                dimensionColumns = int(columns);
                break;
            }
            case rtNumber: error = put(row, column, number(doubleAt(r.body + 6), xf), sheet); break;
            case rtRk: error = put(row, column, number(rkNumber(get32(r.body + 6)), xf), sheet); break;
            case rtMulRk: {
                // A row of RK values: a format and a value for each column
                // from the first on, and the last column at the end.
                if ((r.size - 6) % 6 != 0) {
                    error = wrongLength(r.at);
                    break;
                }
                const int count = (r.size - 6) / 6;
                for (int k = 0; k < count && error.isEmpty(); ++k) {
                    const char *p = r.body + 4 + 6 * k;
                    error = put(row, column + k, number(rkNumber(get32(p + 2)), get16(p)), sheet);
                }
                break;
            }
            case rtLabelSst: {
                const quint32 index = get32(r.body + 6);
                if (index >= quint32(m_strings.size())) {
                    error = QStringLiteral("Excel文件已损坏：第%1行第%2列的单元格要的第%3条文本，文本表里没有。")
                                .arg(row + 1)
                                .arg(column + 1)
                                .arg(qint64(index) + 1);
                    break;
                }
                v.kind = XlsValue::Text;
                v.text = m_strings[int(index)];
                error = put(row, column, v, sheet);
                break;
            }
            case rtLabel:
            case rtRString:
                v.kind = XlsValue::Text;
                error = labelText(r, 6, &v.text);
                if (error.isEmpty()) error = put(row, column, v, sheet);
                break;
            case rtBoolErr:
                // A truth value (1 or 0), or an error value as the number
                // that stands for it.
                v.kind = XlsValue::Number;
                v.number = quint8(r.body[6]);
                if (!quint8(r.body[7])) v.number = v.number ? 1 : 0;
                error = put(row, column, v, sheet);
                break;
            case rtFormula:
                // The result last computed: a number, or a kind in the
                // first byte when the last two bytes of it are FFFF.
                formulaRow = formulaColumn = -1;
                if (get16(r.body + 12) != 0xFFFF) {
                    v = number(doubleAt(r.body + 6), xf);
                } else {
                    switch (quint8(r.body[6])) {
                    case 0: // a text, in the STRING record that follows
                        formulaRow = row;
                        formulaColumn = column;
                        break;
                    case 1: // a truth value
                        v.kind = XlsValue::Number;
                        v.number = quint8(r.body[8]) ? 1 : 0;
                        break;
                    case 3: // an empty text
                        v.kind = XlsValue::Text;
                        break;
                    default: // an error value
                        v.kind = XlsValue::Number;
                        v.number = quint8(r.body[8]);
                        break;
                    }
                }
                if (error.isEmpty()) error = put(row, column, v, sheet);
                break;
            case rtString:
                if (formulaRow >= 0) {
                    formulaString = {bodyOf(r)};
                    stringRecord = r;
                }
                break;
            default: // BLANK and MULBLANK (formatted empty cells) and all else
                break;
            }
        }
        if (error.isEmpty() && !formulaString.isEmpty()) error = finishString();
        if (error.isEmpty()) error = records.error();
        if (error.isEmpty() && depth > 0) error = damagedAt(records.position());
        if (!error.isEmpty()) return error;
        // A sheet runs from the first row and column to the last used, as
        // its DIMENSIONS record says and its cells show.
        sheet->rows = qMax(dimensionRows, m_rows);
        sheet->columns = qMax(dimensionColumns, m_columns);
        return QString();
    }

    const QByteArray &m_stream;
    const bool m_biff8;
    const int m_longest;
    bool m_1904 = false;
    QTextCodec *m_codec = nullptr;
    QVector<bool> m_dateXfs; // by cell format (XF) index
    QVector<QString> m_strings;
    int m_rows = 0, m_columns = 0; // of the cells with a value
};

// Whether the compound document was cut short: its length is not a whole
// number of sectors, or its allocation table (as far as the file still
// holds it) lists a sector in use beyond the end of the file.
bool cutShort(const QByteArray &file) {
    if (file.size() < 512) return true;
    const int shift = get16(file, 0x1E);
    if (shift != 9 && shift != 12) return false; // damaged otherwise, not cut
    const qint64 sector = qint64(1) << shift;
    if (file.size() % sector != 0) return true;
    const qint64 sectors = file.size() / sector - 1; // the header takes the first
    const quint32 fatSectors = get32(file, 0x2C);
    for (quint32 i = 0; i < qMin<quint32>(fatSectors, 109); ++i) {
        const quint32 fat = get32(file, 0x4C + 4 * int(i));
        if (fat >= sectors) return fat < 0xFFFFFFFA; // a listed table sector beyond the end
        const qint64 at = (qint64(fat) + 1) * sector;
        for (qint64 k = 0; k < sector; k += 4) {
            const quint32 next = get32(file, int(at + k));
            const qint64 used = qint64(i) * (sector / 4) + k / 4;
            if (next != 0xFFFFFFFF && used >= sectors) return true;
        }
    }
    return false;
}

} // namespace

QString xls::read_workbook(const QByteArray &file, Sheet *sheet) {
    // libgsf reads the compound document around the workbook stream; the
    // records inside are read here.
    QByteArray stream;
    QString streamName;
    const QString container = cutShort(file)
                                  ? QStringLiteral("不是完整的Excel文件（.xls）：文件在第%1字节处中断。").arg(file.size())
                                  : QStringLiteral("不是可以读取的Excel文件（.xls）：文件的结构已损坏。");
    switch (compound::readStream(file, {QStringLiteral("Workbook"), QStringLiteral("Book"),
                                        QStringLiteral("EncryptedPackage")},
                                 &stream, &streamName)) {
    case compound::ReadResult::Read: break;
    case compound::ReadResult::NotCompound: return container;
    case compound::ReadResult::NoStream:
        return QStringLiteral("文件里没有Excel工作簿（可能是别的Office文档，例如Word文档）。");
    case compound::ReadResult::Failed: return container;
    }
    // What Office makes of a workbook saved with a password to open it.
    if (streamName == QLatin1String("EncryptedPackage")) return passwordProtected();
    // The version stands in the first record (BOF): 0600 for BIFF8, 0500
    // for BIFF5 and BIFF7, whose stream is named Book.
    const int version = stream.size() >= 6 ? get16(stream, 4) : 0;
    const bool biff8 = version == 0x0600 || (version != 0x0500 && streamName == QLatin1String("Workbook"));
    return Workbook(stream, biff8).read(sheet);
}
