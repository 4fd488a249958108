#pragma once

#include <QString>
#include <QStringList>

// What `jiyin [PROJECT.cb]` was asked on its command line. Help and version
// are answered before the toolkit starts, so that they need no display.
struct CommandLine {
    bool help = false;
    bool version = false;
    QString project; // the project to open at once; empty for none
    QString error;   // a usage error, in Chinese; empty when none

    // `args` without the program name and the toolkit's own options.
    static CommandLine parse(const QStringList &args);
    static QString helpText();
    static QString versionText();
};
