#pragma once
// The live state of a playing movie: the display list of the main timeline
// and of every sprite instance on it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/render/DrawList.h"

namespace swf {

class MovieInstance {
public:
    // Sprites nested deeper than this are kept as empty objects; a sprite whose
    // timeline places itself would otherwise nest without end.
    static constexpr int kMaxNesting = 64;
    // Placements that would create more live display objects than this are ignored.
    static constexpr size_t kMaxLiveObjects = 100000;

    explicit MovieInstance(std::shared_ptr<const Movie> movie);
    ~MovieInstance();
    MovieInstance(const MovieInstance&) = delete;
    MovieInstance& operator=(const MovieInstance&) = delete;

    size_t frameCount() const;    // frames of the main timeline (from the tags), >= 1
    size_t currentFrame() const;  // 0-based

    // One tick at the frame rate: every sprite instance advances one frame
    // (looping); the main timeline advances too when `advanceMain` (looping at its end).
    void tick(bool advanceMain);

    // Shows main-timeline frame `index` (clamped). Going backwards rebuilds the
    // display list from the start without side effects; objects present in both
    // frames keep their state (a sprite keeps its own current frame).
    void gotoFrame(size_t index);

    // True when something visible changed since the last call to buildDrawList.
    bool dirty() const;

    // Flattens the display list (depth order, nested sprites, masks) into `out`.
    void buildDrawList(DrawList& out);

    const Movie& movie() const;

    // Sound ids of StartSound commands in frames entered since the last call, in
    // order: frames reached by tick(), and the target frame of a forward gotoFrame.
    // Frames skipped by a jump and every frame of a backward rebuild start nothing.
    std::vector<uint16_t> takeStartedSounds();
    // The same, with everything each start command says (sound info, class name).
    std::vector<StartSoundCommand> takeSoundStarts();

    // Display objects alive at every nesting level (for limits and diagnostics).
    size_t liveObjectCount() const;

    // Ids the main timeline has redefined so far (id -> dictionary key of the
    // definition in force), for references resolved while drawing.
    const CharacterBindings& characterBindings() const;
    // Changes whenever the bindings change.
    uint64_t bindingsSerial() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace swf
