#include "cli/Cli.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The results go to standard output; what the core prints there while it
    // works (a line per save, the import's failed rows) joins the messages
    // on standard error, so that the output stays what a script reads.
    FILE *out = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const int code = cli::run(app.arguments().mid(1), out ? out : stderr, stderr);
    if (out) std::fclose(out);
    return code;
}
