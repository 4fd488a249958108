#pragma once

#include "model/ProjectFile.h"

#include <QByteArray>

class Wordlist;

namespace projectfile {

class Graph;

// The bytes of the project file: `g` is the walk of `wl`.
QByteArray serialize(const Graph &g, const Wordlist &wl);
// The same bytes handed to `sink` piece by piece, through a buffer of fixed size.
void write(const Graph &g, const Wordlist &wl, const ProjectFile::Sink &sink);

} // namespace projectfile
