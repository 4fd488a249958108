// libFuzzer target: sound files as recordings are read. The body is
// fuzz::audio.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::audio, data, size);
}
