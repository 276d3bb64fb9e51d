#pragma once
// How loud each input channel is in each output channel, and the volume on
// top, in percent as a script's Sound object states them (setVolume, setPan,
// setTransform): ll is the left input in the left output, lr the right input
// in the left output, rr and rl likewise for the right output. Values are kept
// as given, so a script reads back what it set; the mixer turns them into
// gains (each clamped to ±1000 %, the volume to 0..1000 %).

#include <algorithm>

namespace swf {

struct SoundTransform {
    double volume = 100;
    double ll = 100, lr = 0, rr = 100, rl = 0;

    // Pan from -100 (left only) to 100 (right only): the other side is turned down.
    static SoundTransform fromPan(double pan, double volume = 100) {
        pan = std::clamp(pan, -100.0, 100.0);
        SoundTransform t;
        t.ll = pan > 0 ? 100 - pan : 100;
        t.rr = pan < 0 ? 100 + pan : 100;
        t.volume = volume;
        return t;
    }
    double pan() const { return ll < 100 ? 100 - ll : rr < 100 ? rr - 100 : 0; }
    bool operator==(const SoundTransform&) const = default;
};

}  // namespace swf
