#pragma once

#include <QStringList>

#include <cstdio>

// jiyin-cli: the word list's batch work without a window, over the same
// core as the window. Results go to `out`; messages, questions and progress
// to `err`.
namespace cli {

enum Exit { Ok = 0, Refused = 1, Usage = 2 };

// Runs the command line `args` (without the program name).
int run(const QStringList &args, FILE *out, FILE *err);

} // namespace cli
