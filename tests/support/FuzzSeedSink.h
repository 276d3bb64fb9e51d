#pragma once
// Keeps what the tests build as raw material for the fuzzers' starting corpora.
// When QUORVI_FUZZ_SEED_DIR names a folder, every movie the test support writes
// goes into <folder>/movies, every action block the script tests run into
// <folder>/actions (one byte of SWF version, then the code), every ABC file
// the AS3 tests assemble into <folder>/abc, the markup the
// class tests hand to the built-in objects into <folder>/texts and the JPEG
// streams the bitmap tests encode into <folder>/jpegs, each under the hash of
// its bytes, so a test run collects each distinct input once.
// fuzz/seeds/make_fuzz_seeds turns them into one corpus per fuzz target.
// Without the variable nothing is written.

#include <cstdint>
#include <span>
#include <string_view>

namespace swftest {

// Inputs over this size are left out: fuzzers run small inputs many times faster.
inline constexpr size_t kMaxFuzzSeedBytes = 64 * 1024;

void keepFuzzSeed(std::string_view kind, std::span<const uint8_t> bytes);

}  // namespace swftest
