#pragma once
// The one format every sound is turned into before mixing: 44.1 kHz,
// interleaved stereo, signed 16-bit.

#include <cstdint>
#include <vector>

namespace swf {

constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;

// Interleaved stereo samples at kMixRate.
using PcmBuffer = std::vector<int16_t>;

inline size_t frameCountOf(const PcmBuffer& b) { return b.size() / kMixChannels; }

}  // namespace swf
