#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>
#include <utility>

class Num;
class Word;
class Wordlist;
class WorkbookWriter;

// A spreadsheet export that could not be written: a refused sheet name or
// cell, or a file that could not be saved.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The file may not be written: another program holds it open, or the
// folder may not be written in.
class ExportAccessDenied : public ExportError {
public:
    ExportAccessDenied(const QString &path, const QString &message) : ExportError(message), path(path) {}
    QString path;
    // What the user can do, as the window and the command line say it: close
    // the file, when it exists in a folder that may be written; otherwise
    // choose a folder that may be written.
    QString advice() const;
};

namespace workbook {

// A sheet name made of a text: the characters a sheet name may not hold
// become "_", and the name is cut to what a sheet name may hold ("词表" for
// an empty one).
QString sheet_name(const QString &text);
// Sheet names for texts in order, each as sheet_name() makes it, the later
// of two that a spreadsheet program takes for the same name (it compares
// them without regard to case) made apart by "(2)", "(3)"… at its end.
QStringList unique_sheet_names(const QStringList &texts);

// The writer's refusals, as failures of the export.
int add_sheet(WorkbookWriter &writer, const QString &name);
void write_text(WorkbookWriter &writer, int sheet, int row, int column, const QString &text);
void save_workbook(WorkbookWriter &writer, const QString &path);

// The entries in number order, entries of equal numbers in the order they
// were added: Wordlist::sort, which the navigation uses too.
QVector<std::pair<Num *, Word *>> number_order(const Wordlist &wl);

} // namespace workbook
