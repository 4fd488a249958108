#include "exchange/XlsxReader.h"

#include <QDate>
#include <QDir>
#include <QHash>

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include <expat.h>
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

// An attribute's value (UTF-8, or null when it is missing) as text.
QString text(const char *value) { return value ? QString::fromUtf8(value) : QString(); }

// The system's message for a libzip error, for the rare faults we do not
// name ourselves.
QString zipMessage(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// One XML part, read by expat: the part's reader gets each element's start
// (with its attributes) and end, and the character data of the elements
// whose text it asked for. Names are local: namespaces are resolved and
// dropped, so that a prefixed workbook reads as an unprefixed one. A
// document type definition is refused (Excel never writes one; refusing it
// means no entity is ever expanded and nothing is ever fetched), and so is
// nesting deeper than any part of a workbook goes.
class XmlPart {
public:
    explicit XmlPart(const QString &name) : m_name(name) {
        m_parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
        if (!m_parser) {
            m_error = QStringLiteral("内存不足。");
            return;
        }
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmlPart::onStart, &XmlPart::onEnd);
        XML_SetCharacterDataHandler(m_parser, &XmlPart::onText);
        XML_SetStartDoctypeDeclHandler(m_parser, &XmlPart::onDoctype);
    }
    virtual ~XmlPart() {
        if (m_parser) XML_ParserFree(m_parser);
    }
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    // Room for the next `size` bytes of the part, which the part is
    // inflated into; null when memory is short.
    void *buffer(int size) { return m_parser ? XML_GetBuffer(m_parser, size) : nullptr; }
    // Reads the `size` bytes just put into the buffer (`last`: the part ends
    // with them). False at the first fault, which error() tells.
    bool parse(int size, bool last) {
        if (!m_error.isEmpty()) return false;
        if (XML_ParseBuffer(m_parser, size, last) == XML_STATUS_ERROR) noteXmlError();
        return m_error.isEmpty();
    }
    QString error() const { return m_error; }
    // Stops the reading with `why`, unless a fault stopped it already.
    void fail(const QString &why) {
        if (!m_error.isEmpty()) return;
        m_error = why;
        if (m_parser) XML_StopParser(m_parser, XML_FALSE);
    }
    QString name() const { return m_name; }

protected:
    virtual void start(const char *name, const char **attributes) = 0;
    virtual void end(const char *name) = 0;
    // The character data from now to the end of the current element is
    // added to `text`.
    void captureText(std::string *text) {
        m_text = text;
        m_textDepth = m_depth;
    }
    // What the current element holds does not reach the reader, nor does its
    // end.
    void skip() { m_skipDepth = m_depth; }
    // The value of the attribute without a namespace named `name`, or null.
    static const char *attribute(const char **attributes, const char *name) {
        for (; *attributes; attributes += 2)
            if (std::strcmp(attributes[0], name) == 0) return attributes[1];
        return nullptr;
    }
    // The value of the attribute in some namespace with the local name
    // `local` (r:id), or null.
    static const char *namespacedAttribute(const char **attributes, const char *local) {
        for (; *attributes; attributes += 2) {
            const char *separator = std::strrchr(attributes[0], kNamespaceSeparator);
            if (separator && std::strcmp(separator + 1, local) == 0) return attributes[1];
        }
        return nullptr;
    }

private:
    static constexpr char kNamespaceSeparator = '\x01';

    static const char *localName(const char *name) {
        const char *separator = std::strrchr(name, kNamespaceSeparator);
        return separator ? separator + 1 : name;
    }
    static void XMLCALL onStart(void *data, const char *name, const char **attributes) {
        auto *part = static_cast<XmlPart *>(data);
        if (!part->m_error.isEmpty()) return;
        if (++part->m_depth > maxDepth) {
            part->fail(damaged(QStringLiteral("%1嵌套超过%2层。").arg(part->m_name).arg(maxDepth)));
            return;
        }
        if (part->m_skipDepth) return;
        part->start(localName(name), attributes);
    }
    static void XMLCALL onEnd(void *data, const char *name) {
        auto *part = static_cast<XmlPart *>(data);
        if (!part->m_error.isEmpty()) return;
        const int depth = part->m_depth--;
        if (part->m_skipDepth) {
            if (depth == part->m_skipDepth) part->m_skipDepth = 0;
            return;
        }
        if (part->m_text && depth == part->m_textDepth) part->m_text = nullptr;
        part->end(localName(name));
    }
    static void XMLCALL onText(void *data, const char *text, int length) {
        auto *part = static_cast<XmlPart *>(data);
        if (part->m_text && !part->m_skipDepth && part->m_error.isEmpty()) part->m_text->append(text, size_t(length));
    }
    static void XMLCALL onDoctype(void *data, const char *, const char *, const char *, int) {
        auto *part = static_cast<XmlPart *>(data);
        part->fail(QStringLiteral("Excel文件（.xlsx）中的%1带有文档类型定义（DTD），Excel不会这样写；"
                                  "为了安全，不读取这样的文件。")
                       .arg(part->m_name));
    }
    void noteXmlError() {
        if (!m_error.isEmpty()) return;
        const XML_Error code = XML_GetErrorCode(m_parser);
        const qulonglong line = XML_GetCurrentLineNumber(m_parser);
        if (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_PARTIAL_CHAR)
            m_error = damaged(QStringLiteral("%1在第%2行中断。").arg(m_name).arg(line));
        else if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING)
            m_error = damaged(QStringLiteral("%1的字符编码无法读取。").arg(m_name));
        else
            m_error = damaged(QStringLiteral("%1第%2行第%3列不是正确的XML。")
                                  .arg(m_name)
                                  .arg(line)
                                  .arg(qulonglong(XML_GetCurrentColumnNumber(m_parser)) + 1));
    }

    QString m_name;
    QString m_error;
    XML_Parser m_parser = nullptr;
    int m_depth = 0;
    std::string *m_text = nullptr; // where the character data goes, if anywhere
    int m_textDepth = 0;           // the depth of the element whose text it is
    int m_skipDepth = 0;           // the depth of the element skipped, if any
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
    QString readPart(const QString &name, XmlPart *xml, bool *missing);
    QString readRelationships(const QString &part, QHash<QString, QPair<QString, QString>> *byId);
    QString readStyles(const QString &name);
    QString readSharedStrings(const QString &name);
    QString readSheet(const QString &name, Sheet *sheet);

    enum class CellType { Number, SharedString, String, InlineString, Boolean, Error, Date };
    // The type a cell's t attribute names (none: a number).
    static CellType cellType(const char *t);
    // A cell as its XML gives it.
    struct Cell {
        CellType type = CellType::Number;
        int style = -1;
        int row = 0, column = 0;
        std::string reference; // as written, when it is
        std::string v;         // the value, or its index in the shared strings
        std::string inlineText;
        bool hasInline = false;
        // Where the cell is, for a message.
        QString where() const;
    };
    XlsValue value(const Cell &cell, QString *error) const;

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

// Inflates part `name` into `xml`, which reads it as it comes. Returns what
// is wrong with the part, or with its XML; *missing when there is no such
// part.
QString Workbook::readPart(const QString &name, XmlPart *xml, bool *missing) {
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
    // The size said is not trusted: inflating stops at the limit. The pieces
    // grow with the part: the parser reads an unfinished token again from its
    // start with every piece, so that a token as long as the part (a tag
    // never closed) costs in all a few times the part, not its square.
    qint64 size = 0;
    QString error;
    for (;;) {
        const int chunk = int(qBound<qint64>(1 << 16, size, 16 << 20));
        void *buffer = xml->buffer(chunk);
        if (!buffer) {
            error = xml->error().isEmpty() ? QStringLiteral("内存不足。") : xml->error();
            break;
        }
        const zip_int64_t n = zip_fread(f, buffer, chunk);
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(f));
            error = code == ZIP_ER_CRC ? damaged(QStringLiteral("%1的校验和不对。").arg(name))
                                       : damaged(QStringLiteral("%1无法解压（%2）。").arg(name, zipMessage(code)));
            break;
        }
        size += n;
        if (size > maxPartSize) {
            error = QStringLiteral("Excel文件（.xlsx）中的%1解压后超过%2 MB，不像是词表。")
                        .arg(name)
                        .arg(maxPartSize >> 20);
            break;
        }
        if (!xml->parse(int(n), n == 0)) {
            error = xml->error();
            break;
        }
        if (n == 0) break;
    }
    zip_fclose(f);
    return error;
}

// The relationships of `part`, by their ids: type and the part they name.
// External targets are never followed, and none is kept.
QString Workbook::readRelationships(const QString &part, QHash<QString, QPair<QString, QString>> *byId) {
    const QString name = relationshipsOf(part);
    struct Relationships : XmlPart {
        Relationships(const QString &name, const QString &part, QHash<QString, QPair<QString, QString>> *byId)
            : XmlPart(name), part(part), byId(byId) {}
        void start(const char *name, const char **attributes) override {
            if (std::strcmp(name, "Relationship") != 0) return;
            if (text(attribute(attributes, "TargetMode")) == QLatin1String("External")) return;
            byId->insert(text(attribute(attributes, "Id")),
                         {text(attribute(attributes, "Type")), resolve(part, text(attribute(attributes, "Target")))});
        }
        void end(const char *) override {}
        const QString &part;
        QHash<QString, QPair<QString, QString>> *byId;
    } relationships(name, part, byId);
    bool missing;
    return readPart(name, &relationships, &missing);
}

QString Workbook::readStyles(const QString &name) {
    struct Styles : XmlPart {
        Styles(const QString &name, QVector<bool> *dateStyles) : XmlPart(name), dateStyles(dateStyles) {}
        void start(const char *name, const char **attributes) override {
            if (std::strcmp(name, "numFmt") == 0) {
                custom.insert(text(attribute(attributes, "numFmtId")).toInt(),
                              isDateFormat(text(attribute(attributes, "formatCode"))));
            } else if (std::strcmp(name, "cellXfs") == 0) {
                inCellFormats = true;
            } else if (inCellFormats && std::strcmp(name, "xf") == 0) {
                if (dateStyles->size() >= maxCells) {
                    fail(damaged(QStringLiteral("%1的格式太多。").arg(this->name())));
                    return;
                }
                const int id = text(attribute(attributes, "numFmtId")).toInt();
                dateStyles->append(custom.contains(id) ? custom.value(id) : isBuiltInDateFormat(id));
            }
        }
        void end(const char *name) override {
            if (std::strcmp(name, "cellXfs") == 0) inCellFormats = false;
        }
        QVector<bool> *dateStyles;
        QHash<int, bool> custom;
        bool inCellFormats = false;
    } styles(name, &m_dateStyles);
    bool missing;
    return readPart(name, &styles, &missing);
}

QString Workbook::readSharedStrings(const QString &name) {
    struct SharedStrings : XmlPart {
        SharedStrings(const QString &name, QVector<QString> *strings) : XmlPart(name), strings(strings) {}
        void start(const char *name, const char **) override {
            if (std::strcmp(name, "si") == 0) {
                inString = true;
                text.clear();
            } else if (inString && std::strcmp(name, "rPh") == 0) {
                skip(); // the reading of the text in kana: not part of it
            } else if (inString && std::strcmp(name, "t") == 0) {
                captureText(&text);
            }
        }
        void end(const char *name) override {
            if (std::strcmp(name, "si") != 0) return;
            if (strings->size() >= maxCells) {
                fail(QStringLiteral("Excel文件（.xlsx）的文本超过%1条，不像是词表。").arg(maxCells));
                return;
            }
            strings->append(unescape(QString::fromUtf8(text.data(), int(text.size()))));
            inString = false;
        }
        QVector<QString> *strings;
        std::string text;
        bool inString = false;
    } strings(name, &m_strings);
    bool missing;
    return readPart(name, &strings, &missing);
}

// The XML blanks around a value cut off.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal integer, blanks around it allowed.
bool toInt(std::string_view s, int *value) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return !s.empty() && error == std::errc() && end == s.data() + s.size();
}

// A cell reference such as "B12": zero-based row and column.
bool parseReference(std::string_view ref, int *row, int *column) {
    size_t i = 0;
    int c = 0, r = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) c = c * 26 + (ref[i++] - 'A' + 1);
    const size_t letters = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - letters < 8) r = r * 10 + (ref[i++] - '0');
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

Workbook::CellType Workbook::cellType(const char *t) {
    if (!t) return CellType::Number;
    if (std::strcmp(t, "s") == 0) return CellType::SharedString;
    if (std::strcmp(t, "str") == 0) return CellType::String;
    if (std::strcmp(t, "inlineStr") == 0) return CellType::InlineString;
    if (std::strcmp(t, "b") == 0) return CellType::Boolean;
    if (std::strcmp(t, "e") == 0) return CellType::Error;
    if (std::strcmp(t, "d") == 0) return CellType::Date;
    return CellType::Number;
}

QString Workbook::Cell::where() const {
    if (!reference.empty()) return QString::fromUtf8(reference.data(), int(reference.size()));
    return QStringLiteral("（第%1行第%2列）").arg(row + 1).arg(column + 1);
}

XlsValue Workbook::value(const Cell &cell, QString *error) const {
    XlsValue value;
    if (cell.type == CellType::InlineString) {
        if (cell.hasInline) {
            value.kind = XlsValue::Text;
            value.text = unescape(QString::fromUtf8(cell.inlineText.data(), int(cell.inlineText.size())));
        }
        return value;
    }
    // A formula never computed, or a formatted blank.
    if (cell.v.empty() && cell.type != CellType::String) return value;
    const auto v = [&] { return QString::fromUtf8(cell.v.data(), int(cell.v.size())); };
    switch (cell.type) {
    case CellType::SharedString: {
        int index = -1;
        if (!toInt(cell.v, &index) || index < 0 || index >= m_strings.size()) {
            *error = damaged(QStringLiteral("单元格%1要的第%2条文本，文本表里没有。").arg(cell.where(), v().trimmed()));
            return value;
        }
        value.kind = XlsValue::Text;
        value.text = m_strings[index];
        break;
    }
    case CellType::String:
        value.kind = XlsValue::Text;
        value.text = unescape(v());
        break;
    case CellType::Boolean: {
        const std::string_view b = trimmed(cell.v);
        value.kind = XlsValue::Number;
        value.number = b == "1" || b == "true" ? 1 : 0;
        break;
    }
    case CellType::Error:
        value.kind = XlsValue::Number;
        value.number = errorCode(v());
        break;
    case CellType::Date: {
        // An ISO 8601 date, rare: kept as the date it is.
        const QDateTime at = QDateTime::fromString(v().trimmed(), Qt::ISODate);
        if (!at.isValid()) {
            value.kind = XlsValue::Text;
            value.text = v();
            return value;
        }
        const QDate epoch = m_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        double days = double(epoch.daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
        if (!m_1904 && days < 61) days -= 1;
        value.kind = XlsValue::Date;
        value.number = days;
        value.text = dateText(days, m_1904);
        break;
    }
    default: {
        const std::string_view digits = trimmed(cell.v);
        bool ok = false;
        const double number = QByteArray::fromRawData(digits.data(), int(digits.size())).toDouble(&ok);
        if (!ok || digits.empty()) {
            *error = damaged(QStringLiteral("单元格%1的数值“%2”不是数字。").arg(cell.where(), v().left(40)));
            return value;
        }
        value = sheet_reader::numberValue(number, cell.style >= 0 && cell.style < m_dateStyles.size() &&
                                                      m_dateStyles[cell.style],
                                          m_1904);
    }
    }
    return value;
}

QString Workbook::readSheet(const QString &name, Sheet *sheet) {
    struct SheetPart : XmlPart {
        SheetPart(const QString &name, const Workbook &workbook, Sheet *sheet)
            : XmlPart(name), workbook(workbook), sheet(sheet) {}
        void start(const char *name, const char **attributes) override {
            if (std::strcmp(name, "row") == 0) {
                const char *r = attribute(attributes, "r");
                int number = row + 2;
                const bool ok = !r || !*r || toInt(r, &number);
                if (!ok || number < 1 || number > maxRows) {
                    fail(damaged(QStringLiteral("%1中的行号“%2”不对。").arg(this->name(), text(r).left(20))));
                    return;
                }
                row = number - 1;
                column = -1;
            } else if (std::strcmp(name, "dimension") == 0) {
                // The extent the sheet says it has ("A1:D5000"): room for
                // its cells, within the cap (memory not yet written costs
                // nothing, so a false extent does no harm).
                const char *ref = attribute(attributes, "ref");
                const char *last = ref ? std::strrchr(ref, ':') : nullptr;
                int lastRow = 0, lastColumn = 0;
                if (last && parseReference(last + 1, &lastRow, &lastColumn) && lastColumn >= 0)
                    sheet->cells.reserve(size_t(qMin(qint64(lastRow + 1) * (lastColumn + 1), qint64(maxCells))));
            } else if (std::strcmp(name, "c") == 0) {
                const char *r = attribute(attributes, "r");
                int cellRow = qMax(row, 0), cellColumn = column + 1;
                cell.reference.clear();
                if (r && *r) {
                    int c = -1;
                    if (!parseReference(r, &cellRow, &c)) {
                        fail(damaged(QStringLiteral("%1中的单元格位置“%2”不对。")
                                         .arg(this->name(), QString::fromUtf8(r).left(20))));
                        return;
                    }
                    if (c >= 0) cellColumn = c;
                    cell.reference = r;
                }
                if (cellColumn >= maxColumns) {
                    fail(damaged(QStringLiteral("%1中的单元格超出了工作表。").arg(this->name())));
                    return;
                }
                row = cell.row = cellRow;
                column = cell.column = cellColumn;
                cell.type = cellType(attribute(attributes, "t"));
                const char *s = attribute(attributes, "s");
                cell.style = -1;
                if (s && *s && !toInt(s, &cell.style)) cell.style = 0;
                cell.v.clear();
                cell.inlineText.clear();
                cell.hasInline = false;
                inCell = true;
            } else if (inCell && std::strcmp(name, "v") == 0) {
                cell.v.clear();
                captureText(&cell.v);
            } else if (inCell && std::strcmp(name, "is") == 0) {
                cell.hasInline = true;
            } else if (inCell && cell.hasInline && std::strcmp(name, "rPh") == 0) {
                skip();
            } else if (inCell && cell.hasInline && std::strcmp(name, "t") == 0) {
                captureText(&cell.inlineText);
            } else if (inCell && std::strcmp(name, "f") == 0) {
                skip(); // the formula itself: its last result is in <v>
            }
        }
        void end(const char *name) override {
            if (!inCell || std::strcmp(name, "c") != 0) return;
            inCell = false;
            if (sheet->cells.size() >= size_t(maxCells)) {
                fail(QStringLiteral("工作表的单元格超过%1个，不像是词表。").arg(maxCells));
                return;
            }
            sheet->rows = qMax(sheet->rows, row + 1);
            sheet->columns = qMax(sheet->columns, column + 1);
            QString error;
            XlsValue value = workbook.value(cell, &error);
            if (!error.isEmpty()) {
                fail(error);
                return;
            }
            if (!value.isEmpty()) sheet->cells.push_back({row, column, std::move(value)});
        }
        const Workbook &workbook;
        Sheet *sheet;
        int row = -1, column = -1;
        Cell cell; // the cell being read
        bool inCell = false;
    } part(name, *this, sheet);
    bool missing;
    const QString error = readPart(name, &part, &missing);
    if (missing) return damaged(QStringLiteral("缺少工作表%1。").arg(name));
    return error;
}

QString Workbook::read(Sheet *sheet) {
    QHash<QString, QPair<QString, QString>> rels;
    QString error = readRelationships(QString(), &rels);
    if (!error.isEmpty()) return error;
    QString workbook;
    for (const auto &rel : rels)
        if (rel.first.endsWith(QLatin1String("/officeDocument"))) workbook = rel.second;
    if (workbook.isEmpty()) workbook = QStringLiteral("xl/workbook.xml");

    struct WorkbookPart : XmlPart {
        WorkbookPart(const QString &name, Sheet *sheet) : XmlPart(name), sheet(sheet) {}
        void start(const char *name, const char **attributes) override {
            if (std::strcmp(name, "workbookPr") == 0) {
                const QString d = text(attribute(attributes, "date1904"));
                system1904 = d == QLatin1String("1") || d == QLatin1String("true");
            } else if (!found && std::strcmp(name, "sheet") == 0) {
                found = true;
                sheet->name = text(attribute(attributes, "name"));
                sheetId = text(namespacedAttribute(attributes, "id"));
            }
        }
        void end(const char *) override {}
        Sheet *sheet;
        QString sheetId;
        bool found = false, system1904 = false;
    } part(workbook, sheet);
    bool missing;
    error = readPart(workbook, &part, &missing);
    if (missing) return QStringLiteral("压缩包里没有Excel工作簿，不是Excel文件（.xlsx）。");
    if (!error.isEmpty()) return error;
    if (!part.found) return QStringLiteral("工作簿里没有工作表。");
    m_1904 = part.system1904;

    QHash<QString, QPair<QString, QString>> parts;
    error = readRelationships(workbook, &parts);
    if (!error.isEmpty()) return error;
    const QString base = workbook.left(workbook.lastIndexOf(QLatin1Char('/')) + 1);
    QString sheetPart = parts.value(part.sheetId).second;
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
