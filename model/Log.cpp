/*
 * Keeps one process-wide sink: set() swaps it, and write() calls it unless it is empty.
 */
#include "model/Log.h"

namespace core_log {

namespace {
Sink &current() {
    static Sink sink;
    return sink;
}
} // namespace

Sink set(Sink sink) {
    std::swap(current(), sink);
    return sink;
}

void write(const QString &line) {
    if (current()) current()(line);
}

} // namespace core_log
