#pragma once

#include "model/ProjectFile.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace projectfile {

// Reads and checks a whole project from the bytes of its file; throws
// ProjectFileError naming what is wrong and where. `path` only names the
// file in the message.
std::unique_ptr<Wordlist> read(const QByteArray &data, ProjectFile::LoadInfo *info, const QString &path);

// The refusal of a file larger than any word list.
ProjectFileError tooLarge(const QString &path, qint64 size);

} // namespace projectfile
