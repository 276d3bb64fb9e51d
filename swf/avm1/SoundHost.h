#pragma once
// The sound stage as the Sound class sees it. A Sound object plays on a channel
// (one per object) and controls the sounds of one clip's timeline (or of the
// whole movie, for an invalid handle): their volume, pan and channel mix.
// Exported names are those of `movie` (null: the first movie), the movie of
// the code that names them.
// The VM starts with the silent implementation below until the sound stage
// installs its own.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "swf/avm1/DisplayHost.h"
#include "swf/core/SoundTransform.h"

namespace swf::avm1 {

class SoundHost {
public:
    virtual ~SoundHost() = default;
    // Duration in ms of a sound the movie exports under `exportName`; nullopt when there is none.
    virtual std::optional<double> exportedSound(std::string_view exportName, const swf::Movie* movie) = 0;
    // Prepares a sound file next to the movie; its duration in ms, nullopt when unreadable.
    virtual std::optional<double> loadLocalSound(uint32_t channel, std::string_view url, bool streaming) = 0;
    // Plays the sound attached (exportName) or loaded (empty name) on `channel`, under `target`'s mix.
    virtual void start(uint32_t channel, ClipHandle target, std::string_view exportName, double offsetSeconds,
                       int loops, const swf::Movie* movie) = 0;
    // Stops one exported sound, or every sound under `target` when the name is empty.
    virtual void stop(ClipHandle target, std::string_view exportName, const swf::Movie* movie) = 0;
    virtual double positionMs(uint32_t channel) = 0;
    virtual SoundTransform transform(ClipHandle target) = 0;
    virtual void setTransform(ClipHandle target, const SoundTransform& t) = 0;
};

// Plays nothing; keeps the mix so scripts read back what they set.
class SilentSoundHost : public SoundHost {
public:
    std::optional<double> exportedSound(std::string_view, const swf::Movie*) override { return std::nullopt; }
    std::optional<double> loadLocalSound(uint32_t, std::string_view, bool) override { return std::nullopt; }
    void start(uint32_t, ClipHandle, std::string_view, double, int, const swf::Movie*) override {}
    void stop(ClipHandle, std::string_view, const swf::Movie*) override {}
    double positionMs(uint32_t) override { return 0; }
    SoundTransform transform(ClipHandle target) override {
        auto it = mix_.find(key(target));
        return it == mix_.end() ? SoundTransform{} : it->second;
    }
    void setTransform(ClipHandle target, const SoundTransform& t) override {
        if (mix_.size() < 4096 || mix_.count(key(target))) mix_[key(target)] = t;
    }

private:
    static std::pair<uint32_t, uint32_t> key(ClipHandle h) { return {h.id, h.generation}; }
    std::map<std::pair<uint32_t, uint32_t>, SoundTransform> mix_;
};

}  // namespace swf::avm1
