#pragma once

#include <array>

// Where the four fields of an entry stand in a sheet: zero-based column
// indexes of the number, the gloss, the transcription and the memo. A number
// column of -1 means the sheet has none: row numbers are the entry numbers.
using Columns = std::array<int, 4>;

constexpr Columns defaultColumns{0, 1, 2, 3};

enum ColumnRole { NumColumn = 0, GlossColumn = 1, IpaColumn = 2, MemoColumn = 3 };
