#pragma once
// The sound stage as scripts' Sound objects reach it: one ScriptSound per
// Sound object (its channel), the volume and pan of each target clip's mix,
// and the channels whose sound came to its end, for onSoundComplete.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "swf/avm1/SoundHost.h"
#include "swf/sound/MovieSound.h"
#include "swf/sound/ScriptSound.h"

namespace swf {

class ScriptSoundStage final : public avm1::SoundHost {
public:
    // Sound objects that hold a sound at once; the oldest idle one is dropped beyond this.
    static constexpr size_t kMaxChannels = 1024;
    // loadSound reads files up to this size.
    static constexpr size_t kMaxLoadBytes = 64u << 20;

    // Files are read only inside `movieFolder` (see LocalFiles.h).
    ScriptSoundStage(MovieSound& sound, std::string movieFolder);
    ~ScriptSoundStage() override;

    std::optional<double> exportedSound(std::string_view exportName, const Movie* movie) override;
    std::optional<double> loadLocalSound(uint32_t channel, std::string_view url, bool streaming) override;
    void start(uint32_t channel, avm1::ClipHandle target, std::string_view exportName, double offsetSeconds,
               int loops, const Movie* movie) override;
    void stop(avm1::ClipHandle target, std::string_view exportName, const Movie* movie) override;
    double positionMs(uint32_t channel) override;
    SoundTransform transform(avm1::ClipHandle target) override;
    void setTransform(avm1::ClipHandle target, const SoundTransform& t) override;

    bool anyPlaying() const;
    // Channels whose sound finished since the last call, in the order they finished.
    std::vector<uint32_t> takeCompleted();

private:
    using TargetKey = std::pair<uint32_t, uint32_t>;
    struct Channel {
        std::unique_ptr<ScriptSound> sound;
        TargetKey target{};
        std::string attached;  // export name, empty for a loaded file
        const Movie* attachedFrom = nullptr;  // the movie exporting it
        uint64_t lastUse = 0;
    };

    static TargetKey key(avm1::ClipHandle h) { return {h.id, h.generation}; }
    Channel& channel(uint32_t id);
    SoundTransform mixOf(TargetKey target) const;

    MovieSound& sound_;
    std::string folder_;
    std::unordered_map<uint32_t, Channel> channels_;
    std::map<TargetKey, SoundTransform> mix_;
    std::shared_ptr<std::vector<uint32_t>> completed_ = std::make_shared<std::vector<uint32_t>>();
    uint64_t uses_ = 0;
};

}  // namespace swf
