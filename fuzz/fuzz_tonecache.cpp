// libFuzzer target: the pitch cache of the tone analysis. The body is
// fuzz::toneCache.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::toneCache, data, size);
}
