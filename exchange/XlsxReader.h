#pragma once

#include "exchange/SheetReader.h"

namespace xlsx {
// Decodes an Office Open XML workbook (.xlsx: a zip archive of XML parts),
// the whole file in `file`, into its first sheet. Returns an empty text, or
// what the file is not or where it is damaged, in Chinese. A hostile file is
// refused within bounded memory and time: every part is inflated at most to
// a fixed size, no document type definition is accepted (so no entity is
// expanded and nothing is fetched), and cells and texts are counted.
QString read_workbook(const QByteArray &file, Sheet *sheet);
} // namespace xlsx
