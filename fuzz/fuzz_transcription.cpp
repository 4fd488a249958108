// libFuzzer target: transcription cells. The body is fuzz::transcription.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::runOrAbort(fuzz::transcription, data, size);
}
