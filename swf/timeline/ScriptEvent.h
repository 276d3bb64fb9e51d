#pragma once
// What the script engine must run, recorded by the timeline in the order the
// player runs it. The player drains the queue after each tick or goto.

#include <cstdint>
#include <string>
#include <vector>

#include "swf/core/Timeline.h"
#include "swf/timeline/ObjectHandle.h"

namespace swf {

enum class ScriptEventKind : uint8_t {
    InitActions,   // a sprite's DoInitAction block, once per movie
    FrameActions,  // one DoAction block of the frame `target` just entered
    Construct,     // clip events of a newly placed clip, in this order
    Initialize,
    Load,
    EnterFrame,    // once per tick for every clip, before the tick's frame actions
    Unload,        // the clip is gone: `target` no longer resolves
};

struct ScriptEvent {
    ScriptEventKind kind = ScriptEventKind::FrameActions;
    ObjectHandle target;  // the clip the code runs in
    // InitActions and FrameActions: the block (owned by the movie, which
    // outlives the instance). Null for clip events.
    const ActionBlock* actions = nullptr;
    // Clip events: the clip's raw clip action records (owned by the movie), if any.
    const std::vector<uint8_t>* clipActions = nullptr;
    std::string targetPath;  // the clip's slash path when the event was queued
};

}  // namespace swf
