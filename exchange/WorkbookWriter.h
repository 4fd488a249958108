#pragma once

#include "model/SaveFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A workbook being written, of whichever format: sheets of text cells, saved
// in one go. Nothing touches the disk before save(), and save() replaces the
// target only once the whole file has been written next to it, so a failed
// save leaves the previous file as it was.
//
// Failures are returned, never thrown: a refused sheet name or cell position
// gives false (or -1) and errorString() says why.
class WorkbookWriter {
public:
    using SaveResult = SaveFile::Result;

    virtual ~WorkbookWriter() = default;

    // The writer for the format the file name asks for: .xlsx (in any case)
    // for Office Open XML, anything else for the legacy format (.xls).
    static std::unique_ptr<WorkbookWriter> forPath(const QString &path);

    // The size of a sheet in this format.
    virtual int rowLimit() const = 0;
    virtual int columnLimit() const = 0;

    // Adds a sheet after the existing ones and returns its index, or -1 when
    // the name is refused (see checkSheetName).
    int addSheet(const QString &name);
    int sheetCount() const { return m_sheetNames.size(); }
    QString sheetName(int sheet) const { return m_sheetNames.value(sheet); }

    // Writes a text cell; a later write to the same cell replaces the earlier
    // one. An empty text leaves a blank cell. False for an unknown sheet, a
    // cell outside the sheet or a text too long for a cell; the workbook is
    // then unchanged.
    virtual bool writeText(int sheet, int row, int column, const QString &text) = 0;

    // Writes the workbook to path, replacing any file there as SaveFile does.
    virtual SaveResult save(const QString &path) = 0;

    // Why the last failing call failed.
    QString errorString() const { return m_error; }

    static constexpr int maxSheetNameLength = 31; // code points
    static constexpr int maxTextLength = 32767;   // UTF-16 units, what Excel accepts in a cell

    // Empty when name may be given to a new sheet beside `existing`;
    // otherwise the reason it may not: empty, longer than 31 code points,
    // holding one of []:*?/\, beginning or ending with an apostrophe, or
    // equal to an existing name when case is ignored.
    static QString checkSheetName(const QString &name, const QStringList &existing);

protected:
    // The result of a replacement, its message kept for errorString().
    SaveResult saved(const SaveFile::Outcome &outcome);
    // Makes room for the sheet that addSheet has accepted, at the end.
    virtual void appendSheet(const QString &name) = 0;
    // The common refusals of writeText; false with the reason set.
    bool checkCell(int sheets, int sheet, int row, int column, const QString &text);

    QString m_error;

private:
    QStringList m_sheetNames;
};
