#pragma once
// Finds the frames in a run of Speex data. Speex frames carry no length and a
// movie may store them back to back bit after bit, or each padded to a byte
// with the codec's terminator; the decoder stops a packet at a terminator and
// cannot start in the middle of one. The frame sizes follow from the mode
// numbers in each frame's header, so the run is walked here and every frame
// is handed out as a packet of its own, padded to a byte as the decoder likes.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace swf {

// Calls `frame` with each frame as a byte-aligned packet, in order. Returns
// false (and hands out nothing) when the data does not parse as frames of the
// known narrowband and wideband modes either way; the caller then gives the
// decoder the data as it is.
bool forEachSpeexFrame(std::span<const uint8_t> data, const std::function<void(std::span<const uint8_t>)>& frame);

}  // namespace swf
