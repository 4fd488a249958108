// libFuzzer target: CLDF Wordlists (metadata and tables) and their import.
// The body is fuzz::cldf.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::cldf, data, size);
}
