#pragma once

#include <QString>

// The folder of the last file or folder chosen for opening or exporting,
// kept between runs in the program's settings, so that the next file dialog
// starts there instead of in whatever folder the program was started from.
namespace last_folder {

// Where a dialog asked to start at `dir` starts: the remembered folder when
// `dir` is "." (the current folder) and that folder still exists.
QString start(const QString &dir);
// Remembers the folder of `path` (a file), or `path` itself when `isFolder`.
void remember(const QString &path, bool isFolder = false);

} // namespace last_folder
