// Random ABC files: decoded with every check, then every method body verified.
// The seed corpus holds the files the tests assemble and the DoABC blocks of
// the test movies (fuzz/seeds/make_fuzz_seeds.cpp).

#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::avm2::AbcLimits limits;
    limits.maxRecords = 200'000;  // a fuzz input is small; this keeps each run quick
    const auto decoded = swf::avm2::decodeAbc(std::span<const uint8_t>(data, size), limits);
    if (!decoded.ok()) return 0;
    for (uint32_t i = 0; i < decoded.file->bodies.size(); ++i) swf::avm2::verifyBody(*decoded.file, i);
    return 0;
}
