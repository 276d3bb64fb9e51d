#pragma once
// quorvi-render --audio: plays a movie from its first frame without a window
// or an audio device and writes what the mixer produces as a WAV file.

#include <cstddef>
#include <string>

namespace swf {
class MoviePlayer;
}

namespace quorvi {

// Plays `ticks` frames' worth of time (at the movie's frame rate) as fast as
// it can. Returns false (and sets `error`) when the file cannot be written.
bool exportAudio(swf::MoviePlayer& player, size_t ticks, const std::string& wavPath, std::string& error);

}  // namespace quorvi
