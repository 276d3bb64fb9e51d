#pragma once
// How much of each input channel goes to each output channel, and the
// volume on top: what a script's Sound object sets with setVolume, setPan
// and setTransform.

#include <algorithm>

namespace swf {

struct SoundTransform {
    // Fractions (a script's percentages / 100): left to left, right to left, ...
    float leftToLeft = 1, rightToLeft = 0, leftToRight = 0, rightToRight = 1;
    float volume = 1;

    // Pan from -1 (left only) to 1 (right only); the other side is turned down.
    static SoundTransform fromPan(float pan, float volume = 1) {
        pan = std::clamp(pan, -1.0f, 1.0f);
        SoundTransform t;
        t.leftToLeft = pan > 0 ? 1 - pan : 1;
        t.rightToRight = pan < 0 ? 1 + pan : 1;
        t.volume = volume;
        return t;
    }
    float pan() const { return leftToLeft < 1 ? 1 - leftToLeft : rightToRight < 1 ? rightToRight - 1 : 0; }
    bool operator==(const SoundTransform&) const = default;
};

}  // namespace swf
