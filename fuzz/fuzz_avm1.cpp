// Random action streams run as a frame script on a fake display tree, with
// short limits. The first byte picks the SWF version; the rest is byte code.
// Saved inputs in tests/data/fuzz/fuzz_avm1 are replayed by the unit tests too.

#include <cstddef>
#include <cstdint>

#include "tests/support/ScriptFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swftest::runScriptFuzzInput(data, size);
    return 0;
}
