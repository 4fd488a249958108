#pragma once

#include <QtGlobal>

namespace projectfile {

// Where the last walk over the project (Graph) numbered an object. The
// writer asks for the serial of every reference it writes; looked up by
// address in a hash table instead, that was half of a save at 50,000
// entries (a save within twice the time of writing and syncing its bytes).
struct Mark {
    mutable quint32 walk = 0; // 0: never met
    mutable qint32 serial = 0;
};

} // namespace projectfile
