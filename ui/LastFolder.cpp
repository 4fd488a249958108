/*
 * Reads and writes one settings entry that holds the folder for the next file dialog.
 */
#include "ui/LastFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kKey = QStringLiteral("lastFolder");
}

namespace last_folder {

QString start(const QString &dir) {
    // Any other folder is the caller's own choice and wins.
    if (dir != QLatin1String(".")) return dir;
    const QString last = QSettings().value(kKey).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : dir;
}

void remember(const QString &path, bool isFolder) {
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    // Absolute, since a later run may start in another folder.
    QSettings().setValue(kKey, isFolder ? info.absoluteFilePath() : info.absolutePath());
}

} // namespace last_folder
