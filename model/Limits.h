#pragma once

#include <QString>
#include <QtGlobal>

// What a word list never comes near, checked before anything changes: the
// one place that states the limits a user can meet. The largest project file
// the reader accepts is ProjectFile::maxFileSize.
namespace limits {

// Characters (code points) of a gloss, memo or transcription cell, read
// from a workbook or typed in.
constexpr int cellCharacters = 10000;
// Rows of a sheet imported at once.
constexpr int rows = 1000000;

// Why a cell's text cannot be kept, `what` naming the cell ("汉语", "备注",
// "记音"): "记音有10001个字符，超过了一个单元格的上限10000个字符". Empty
// when it fits. The caller says where and what happens instead.
QString overCell(const QString &what, const QString &text);

} // namespace limits
