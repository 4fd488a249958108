#include "exchange/XlsxReader.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

namespace {

// What a workbook that is a word list never comes near, and what a hostile
// one is stopped at: the inflated size of one part and the depth of its XML
// (the cells and texts are counted up to sheet_reader::maxCells).
constexpr qint64 maxPartSize = qint64(64) << 20;
constexpr int maxDepth = 64;
using sheet_reader::maxCells;
using sheet_reader::dateText;
using sheet_reader::isBuiltInDateFormat;
using sheet_reader::isDateFormat;
// The size of a sheet.
constexpr int maxRows = 1 << 20;
constexpr int maxColumns = 1 << 14;

QString damaged(const QString &what) { return QStringLiteral("Excel文件（.xlsx）已损坏：") + what; }

// The system's message for a libzip error, for the rare faults we do not
// name ourselves.
QString zipMessage(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// The XML of one part, read token by token. Refuses a document type
// definition (Excel never writes one; refusing it means no entity is ever
// expanded and nothing is ever fetched) and nesting deeper than any part
// of a workbook goes.
class XmlPart {
public:
    XmlPart(const QByteArray &data, const QString &name) : xml(data), m_name(name) {}

    // The next token; false at the end of the part or at a fault.
    bool next() {
        if (!m_error.isEmpty()) return false;
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            m_error = QStringLiteral("Excel文件（.xlsx）中的%1带有文档类型定义（DTD），Excel不会这样写；"
                                     "为了安全，不读取这样的文件。")
                          .arg(m_name);
            return false;
        case QXmlStreamReader::StartElement:
            if (++m_depth > maxDepth) {
                m_error = damaged(QStringLiteral("%1嵌套超过%2层。").arg(m_name).arg(maxDepth));
                return false;
            }
            return true;
        case QXmlStreamReader::EndElement: --m_depth; return true;
        case QXmlStreamReader::Invalid: noteXmlError(); return false;
        case QXmlStreamReader::EndDocument: return false;
        default: return true;
        }
    }
    bool isStart(QLatin1String name) const { return xml.isStartElement() && xml.name() == name; }
    bool isEnd(QLatin1String name) const { return xml.isEndElement() && xml.name() == name; }
    QStringRef attribute(QLatin1String name) const { return xml.attributes().value(name); }
    // The text of the element just started, which holds nothing else.
    QString text() {
        const QString t = xml.readElementText();
        --m_depth;
        if (xml.hasError()) noteXmlError();
        return t;
    }
    void skip() {
        xml.skipCurrentElement();
        --m_depth;
        if (xml.hasError()) noteXmlError();
    }
    void fail(const QString &why) {
        if (m_error.isEmpty()) m_error = why;
    }
    QString error() const { return m_error; }
    QString name() const { return m_name; }

    QXmlStreamReader xml;

private:
    void noteXmlError() {
        if (!m_error.isEmpty()) return;
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            m_error = damaged(QStringLiteral("%1在第%2行中断。").arg(m_name).arg(xml.lineNumber()));
        else
            m_error = damaged(QStringLiteral("%1第%2行第%3列不是正确的XML。")
                                  .arg(m_name)
                                  .arg(xml.lineNumber())
                                  .arg(xml.columnNumber()));
    }

    QString m_name;
    QString m_error;
    int m_depth = 0;
};

// Excel writes characters that XML cannot hold as _xHHHH_ (and an
// underscore that would look like one as _x005F_).
QString unescape(const QString &text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
            text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.midRef(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

class Workbook {
public:
    explicit Workbook(zip_t *zip) : m_zip(zip) {}
    QString read(Sheet *sheet);

private:
    QString readPart(const QString &name, QByteArray *data, bool *missing);
    QString readRelationships(const QString &part, QHash<QString, QPair<QString, QString>> *byId);
    QString readStyles(const QString &name);
    QString readSharedStrings(const QString &name);
    QString readSheet(const QString &name, Sheet *sheet);
    XlsValue value(const QString &type, int style, const QString &v, const QString &inlineText, bool hasInline,
                   const QString &where, QString *error) const;

    zip_t *m_zip;
    bool m_1904 = false;
    QVector<QString> m_strings;
    QVector<bool> m_dateStyles; // by cell format (xf) index
};

// The path of the part a relationship of `source` names.
QString resolve(const QString &source, const QString &target) {
    if (target.startsWith(QLatin1Char('/'))) return QDir::cleanPath(target.mid(1));
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    return QDir::cleanPath(source.left(slash + 1) + target);
}

// Where the relationships of a part are kept: xl/workbook.xml has them in
// xl/_rels/workbook.xml.rels.
QString relationshipsOf(const QString &part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString Workbook::readPart(const QString &name, QByteArray *data, bool *missing) {
    data->clear();
    *missing = false;
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), 0);
    if (index < 0) index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *missing = true;
        return QString();
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0) {
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("工作簿有密码保护：请先在表格程序里取消密码，再导入。");
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(maxPartSize))
            return QStringLiteral("Excel文件（.xlsx）中的%1解压后有%2 MB，超过了%3 MB，不像是词表。")
                .arg(name)
                .arg(st.size >> 20)
                .arg(maxPartSize >> 20);
    }
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            return QStringLiteral("工作簿有密码保护：请先在表格程序里取消密码，再导入。");
        if (code == ZIP_ER_COMPNOTSUPP)
            return damaged(QStringLiteral("%1的压缩方式无法读取。").arg(name));
        return damaged(QStringLiteral("%1无法打开（%2）。").arg(name, zipMessage(code)));
    }
    // The size said is not trusted: inflating stops at the limit.
    char buffer[1 << 16];
    QString error;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(f));
            error = code == ZIP_ER_CRC ? damaged(QStringLiteral("%1的校验和不对。").arg(name))
                                       : damaged(QStringLiteral("%1无法解压（%2）。").arg(name, zipMessage(code)));
            break;
        }
        if (n == 0) break;
        if (data->size() + n > maxPartSize) {
            error = QStringLiteral("Excel文件（.xlsx）中的%1解压后超过%2 MB，不像是词表。")
                        .arg(name)
                        .arg(maxPartSize >> 20);
            break;
        }
        data->append(buffer, int(n));
    }
    zip_fclose(f);
    if (!error.isEmpty()) data->clear();
    return error;
}

// The relationships of `part`, by their ids: type and the part they name.
// External targets are never followed, and none is kept.
QString Workbook::readRelationships(const QString &part, QHash<QString, QPair<QString, QString>> *byId) {
    const QString name = relationshipsOf(part);
    QByteArray data;
    bool missing;
    const QString error = readPart(name, &data, &missing);
    if (!error.isEmpty() || missing) return error;
    XmlPart xml(data, name);
    while (xml.next()) {
        if (!xml.isStart(QLatin1String("Relationship"))) continue;
        if (xml.attribute(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
        byId->insert(xml.attribute(QLatin1String("Id")).toString(),
                     {xml.attribute(QLatin1String("Type")).toString(),
                      resolve(part, xml.attribute(QLatin1String("Target")).toString())});
    }
    return xml.error();
}

QString Workbook::readStyles(const QString &name) {
    QByteArray data;
    bool missing;
    const QString error = readPart(name, &data, &missing);
    if (!error.isEmpty() || missing) return error;
    XmlPart xml(data, name);
    QHash<int, bool> custom;
    bool inCellFormats = false;
    while (xml.next()) {
        if (xml.isStart(QLatin1String("numFmt"))) {
            custom.insert(xml.attribute(QLatin1String("numFmtId")).toInt(),
                          isDateFormat(xml.attribute(QLatin1String("formatCode")).toString()));
        } else if (xml.isStart(QLatin1String("cellXfs"))) {
            inCellFormats = true;
        } else if (xml.isEnd(QLatin1String("cellXfs"))) {
            inCellFormats = false;
        } else if (inCellFormats && xml.isStart(QLatin1String("xf"))) {
            if (m_dateStyles.size() >= maxCells) {
                xml.fail(damaged(QStringLiteral("%1的格式太多。").arg(name)));
                break;
            }
            const int id = xml.attribute(QLatin1String("numFmtId")).toInt();
            m_dateStyles.append(custom.contains(id) ? custom.value(id) : isBuiltInDateFormat(id));
        }
    }
    return xml.error();
}

QString Workbook::readSharedStrings(const QString &name) {
    QByteArray data;
    bool missing;
    const QString error = readPart(name, &data, &missing);
    if (!error.isEmpty() || missing) return error;
    XmlPart xml(data, name);
    data.clear();
    QString text;
    bool inString = false;
    while (xml.next()) {
        if (xml.isStart(QLatin1String("si"))) {
            inString = true;
            text.clear();
        } else if (xml.isEnd(QLatin1String("si"))) {
            if (m_strings.size() >= maxCells) {
                xml.fail(QStringLiteral("Excel文件（.xlsx）的文本超过%1条，不像是词表。").arg(maxCells));
                break;
            }
            m_strings.append(unescape(text));
            inString = false;
        } else if (inString && xml.isStart(QLatin1String("rPh"))) {
            xml.skip(); // the reading of the text in kana: not part of it
        } else if (inString && xml.isStart(QLatin1String("t"))) {
            text += xml.text();
        }
    }
    return xml.error();
}

// A cell reference such as "B12": zero-based row and column.
bool parseReference(QStringRef ref, int *row, int *column) {
    int i = 0, c = 0, r = 0;
    while (i < ref.size() && ref.at(i) >= QLatin1Char('A') && ref.at(i) <= QLatin1Char('Z') && i < 3)
        c = c * 26 + (ref.at(i++).unicode() - 'A' + 1);
    const int letters = i;
    while (i < ref.size() && ref.at(i).isDigit() && ref.at(i).unicode() < 0x80 && i - letters < 8)
        r = r * 10 + (ref.at(i++).unicode() - '0');
    if (i != ref.size() || r < 1 || r > maxRows || c > maxColumns) return false;
    *row = r - 1;
    *column = letters ? c - 1 : -1; // a row reference alone leaves the column to the order
    return true;
}

// The value of an error cell, as in .xls cells that hold one.
double errorCode(const QString &text) {
    static const QHash<QString, int> codes{
        {QStringLiteral("#NULL!"), 0x00}, {QStringLiteral("#DIV/0!"), 0x07}, {QStringLiteral("#VALUE!"), 0x0F},
        {QStringLiteral("#REF!"), 0x17},  {QStringLiteral("#NAME?"), 0x1D},  {QStringLiteral("#NUM!"), 0x24},
        {QStringLiteral("#N/A"), 0x2A}};
    return codes.value(text.trimmed(), 0x2A);
}

XlsValue Workbook::value(const QString &type, int style, const QString &v, const QString &inlineText,
                         bool hasInline, const QString &where, QString *error) const {
    XlsValue value;
    if (type == QLatin1String("inlineStr")) {
        if (hasInline) {
            value.kind = XlsValue::Text;
            value.text = unescape(inlineText);
        }
        return value;
    }
    // A formula never computed, or a formatted blank.
    if (v.isEmpty() && type != QLatin1String("str")) return value;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = v.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= m_strings.size()) {
            *error = damaged(QStringLiteral("单元格%1要的第%2条文本，文本表里没有。").arg(where, v.trimmed()));
            return value;
        }
        value.kind = XlsValue::Text;
        value.text = m_strings[index];
    } else if (type == QLatin1String("str")) {
        value.kind = XlsValue::Text;
        value.text = unescape(v);
    } else if (type == QLatin1String("b")) {
        value.kind = XlsValue::Number;
        value.number = v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true") ? 1 : 0;
    } else if (type == QLatin1String("e")) {
        value.kind = XlsValue::Number;
        value.number = errorCode(v);
    } else if (type == QLatin1String("d")) {
        // An ISO 8601 date, rare: kept as the date it is.
        const QDateTime at = QDateTime::fromString(v.trimmed(), Qt::ISODate);
        if (!at.isValid()) {
            value.kind = XlsValue::Text;
            value.text = v;
            return value;
        }
        const QDate epoch = m_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        double days = double(epoch.daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
        if (!m_1904 && days < 61) days -= 1;
        value.kind = XlsValue::Date;
        value.number = days;
        value.text = dateText(days, m_1904);
    } else {
        bool ok = false;
        const double number = v.trimmed().toDouble(&ok);
        if (!ok) {
            *error = damaged(QStringLiteral("单元格%1的数值“%2”不是数字。").arg(where, v.left(40)));
            return value;
        }
        value = sheet_reader::numberValue(number, style >= 0 && style < m_dateStyles.size() && m_dateStyles[style],
                                          m_1904);
    }
    return value;
}

QString Workbook::readSheet(const QString &name, Sheet *sheet) {
    QByteArray data;
    bool missing;
    QString error = readPart(name, &data, &missing);
    if (!error.isEmpty()) return error;
    if (missing) return damaged(QStringLiteral("缺少工作表%1。").arg(name));
    XmlPart xml(data, name);
    data.clear();
    int row = -1, column = -1;
    // The cell being read.
    QString type, v, inlineText, where;
    int style = -1;
    bool inCell = false, hasInline = false;
    while (xml.next()) {
        if (xml.isStart(QLatin1String("row"))) {
            const QStringRef r = xml.attribute(QLatin1String("r"));
            bool ok = true;
            const int number = r.isEmpty() ? row + 2 : r.toInt(&ok);
            if (!ok || number < 1 || number > maxRows) {
                xml.fail(damaged(QStringLiteral("%1中的行号“%2”不对。").arg(name, r.left(20).toString())));
                break;
            }
            row = number - 1;
            column = -1;
        } else if (xml.isStart(QLatin1String("c"))) {
            const QStringRef r = xml.attribute(QLatin1String("r"));
            int cellRow = qMax(row, 0), cellColumn = column + 1;
            if (!r.isEmpty()) {
                int c = -1;
                if (!parseReference(r, &cellRow, &c)) {
                    xml.fail(damaged(QStringLiteral("%1中的单元格位置“%2”不对。").arg(name, r.left(20).toString())));
                    break;
                }
                if (c >= 0) cellColumn = c;
            }
            if (cellColumn >= maxColumns) {
                xml.fail(damaged(QStringLiteral("%1中的单元格超出了工作表。").arg(name)));
                break;
            }
            row = cellRow;
            column = cellColumn;
            type = xml.attribute(QLatin1String("t")).toString();
            style = xml.attribute(QLatin1String("s")).isEmpty() ? -1 : xml.attribute(QLatin1String("s")).toInt();
            v = QString();
            inlineText.clear();
            hasInline = false;
            inCell = true;
            where = r.isEmpty() ? QStringLiteral("（第%1行第%2列）").arg(row + 1).arg(column + 1) : r.toString();
        } else if (inCell && xml.isStart(QLatin1String("v"))) {
            v = xml.text();
        } else if (inCell && xml.isStart(QLatin1String("is"))) {
            hasInline = true;
        } else if (inCell && hasInline && xml.isStart(QLatin1String("rPh"))) {
            xml.skip();
        } else if (inCell && hasInline && xml.isStart(QLatin1String("t"))) {
            inlineText += xml.text();
        } else if (inCell && xml.isStart(QLatin1String("f"))) {
            xml.skip(); // the formula itself: its last result is in <v>
        } else if (inCell && xml.isEnd(QLatin1String("c"))) {
            inCell = false;
            if (sheet->cells.size() >= maxCells) {
                xml.fail(QStringLiteral("工作表的单元格超过%1个，不像是词表。").arg(maxCells));
                break;
            }
            sheet->rows = qMax(sheet->rows, row + 1);
            sheet->columns = qMax(sheet->columns, column + 1);
            const XlsValue value = this->value(type, style, v, inlineText, hasInline, where, &error);
            if (!error.isEmpty()) {
                xml.fail(error);
                break;
            }
            if (!value.isEmpty()) sheet->cells.insert(sheet_reader::cellKey(row, column), value);
        }
    }
    return xml.error();
}

QString Workbook::read(Sheet *sheet) {
    QHash<QString, QPair<QString, QString>> rels;
    QString error = readRelationships(QString(), &rels);
    if (!error.isEmpty()) return error;
    QString workbook;
    for (const auto &rel : rels)
        if (rel.first.endsWith(QLatin1String("/officeDocument"))) workbook = rel.second;
    if (workbook.isEmpty()) workbook = QStringLiteral("xl/workbook.xml");

    QByteArray data;
    bool missing;
    error = readPart(workbook, &data, &missing);
    if (!error.isEmpty()) return error;
    if (missing) return QStringLiteral("压缩包里没有Excel工作簿，不是Excel文件（.xlsx）。");
    QString sheetId;
    {
        XmlPart xml(data, workbook);
        bool found = false;
        while (xml.next()) {
            if (xml.isStart(QLatin1String("workbookPr"))) {
                const QStringRef d = xml.attribute(QLatin1String("date1904"));
                m_1904 = d == QLatin1String("1") || d == QLatin1String("true");
            } else if (!found && xml.isStart(QLatin1String("sheet"))) {
                found = true;
                sheet->name = xml.attribute(QLatin1String("name")).toString();
                for (const QXmlStreamAttribute &a : xml.xml.attributes())
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty()) sheetId = a.value().toString();
            }
        }
        if (!xml.error().isEmpty()) return xml.error();
        if (!found) return QStringLiteral("工作簿里没有工作表。");
    }
    data.clear();

    QHash<QString, QPair<QString, QString>> parts;
    error = readRelationships(workbook, &parts);
    if (!error.isEmpty()) return error;
    const QString base = workbook.left(workbook.lastIndexOf(QLatin1Char('/')) + 1);
    QString sheetPart = parts.value(sheetId).second;
    QString strings = base + QStringLiteral("sharedStrings.xml");
    QString styles = base + QStringLiteral("styles.xml");
    for (const auto &rel : parts) {
        if (rel.first.endsWith(QLatin1String("/sharedStrings"))) strings = rel.second;
        else if (rel.first.endsWith(QLatin1String("/styles"))) styles = rel.second;
    }
    if (sheetPart.isEmpty()) sheetPart = base + QStringLiteral("worksheets/sheet1.xml");

    error = readStyles(styles);
    if (error.isEmpty()) error = readSharedStrings(strings);
    if (error.isEmpty()) error = readSheet(sheetPart, sheet);
    return error;
}

} // namespace

QString xlsx::read_workbook(const QByteArray &file, Sheet *sheet) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(file.constData(), zip_uint64_t(file.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return QStringLiteral("内存不足。");
    }
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        const int code = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        switch (code) {
        case ZIP_ER_NOZIP:
            // A zip archive ends with its table of contents: without it the
            // file was cut short.
            return QStringLiteral("不是完整的Excel文件（.xlsx）：文件在第%1字节处中断。").arg(file.size());
        case ZIP_ER_MEMORY: return QStringLiteral("内存不足。");
        default: return damaged(QStringLiteral("压缩包的目录不对（%1）。").arg(zipMessage(code)));
        }
    }
    zip_error_fini(&error);
    Workbook workbook(zip);
    const QString why = workbook.read(sheet);
    zip_discard(zip);
    if (!why.isEmpty()) *sheet = Sheet();
    return why;
}
