#include "exchange/Export.h"

#include "exchange/XlsWriter.h"

int add_sheet(XlsWriter &writer, const QString &name) {
    const int sheet = writer.addSheet(name);
    if (sheet < 0) throw ExportError(writer.errorString());
    return sheet;
}

void write_text(XlsWriter &writer, int sheet, int row, int column, const QString &text) {
    if (!writer.writeText(sheet, row, column, text)) throw ExportError(writer.errorString());
}

void save_workbook(XlsWriter &writer, const QString &path) {
    switch (writer.save(path)) {
    case XlsWriter::SaveResult::Saved: return;
    case XlsWriter::SaveResult::AccessDenied: throw ExportAccessDenied(path, writer.errorString());
    case XlsWriter::SaveResult::Failed: break;
    }
    throw ExportError(writer.errorString());
}
