#pragma once

#include <QDate>
#include <QString>

class QPagedPaintDevice;
class Wordlist;

// The printable report of the sound system (音系报告): the tables of
// initials, finals and tones with their counts and examples, then the
// homophone syllabary in the traditional layout (a block per final, the
// initials down, the citation tones across, the characters of each syllable
// in its cell), each page with the project's name, the date and its number
// in the footer. Drawn with Qt's text layout in the fonts the program
// installs (Charis SIL for IPA, WenQuanYi Micro Hei for Chinese); a table
// row is never cut by a page break unless it is taller than a page.
//
// Needs a QGuiApplication (fonts); the core it reads links Qt Core only, so
// this lives apart, for the window and the command line alike.
namespace sound_report {

// Draws the report onto a paged device (a PDF writer, a printer), from
// its first page on, in the device's page size and margins.
void paint(const Wordlist &wl, QPagedPaintDevice &device, const QDate &date = QDate::currentDate());

// Writes the report as a PDF file at `path`, A4, fonts embedded, replacing
// the file as every file is replaced. Throws ExportAccessDenied when the
// file may not be written, ExportError for another failure.
void save_pdf(const Wordlist &wl, const QString &path, const QDate &date = QDate::currentDate());

} // namespace sound_report
