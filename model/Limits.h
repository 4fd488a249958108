#pragma once

#include <QtGlobal>

// What a word list never comes near, checked before anything changes: the
// one place that states the limits a user can meet. The largest project file
// the reader accepts is ProjectFile::maxFileSize.
namespace limits {

// Characters (code points) of a gloss, memo or transcription cell read
// from a workbook.
constexpr int cellCharacters = 10000;
// Rows of a sheet imported at once.
constexpr int rows = 1000000;

} // namespace limits
