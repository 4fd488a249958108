#pragma once

#include "exchange/SheetReader.h"

namespace xls {
// Decodes a legacy Excel workbook (.xls: BIFF5 or BIFF8 in a compound
// document), the whole file in `file`, into its first sheet. Returns an
// empty text, or what the file is not or where it is damaged, in Chinese.
QString read_workbook(const QByteArray &file, Sheet *sheet);
} // namespace xls
