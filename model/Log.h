#pragma once

#include <QString>
#include <functional>

// What the core says while it works (a save done, an import's failed rows, a
// state the history could not keep, a copy that failed): lines for whoever
// runs the core to show. The core never prints; the program (the window,
// jiyin-cli, the benchmark, a test) sets where the lines go, and until it
// does they go nowhere. Not the change log, which stays in the project.
namespace core_log {

using Sink = std::function<void(const QString &line)>;

// Sends the lines to `sink` from now on (nowhere when it is empty); returns
// where they went before.
Sink set(Sink sink);

void write(const QString &line);

} // namespace core_log
