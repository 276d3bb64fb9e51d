#pragma once
// The entry points playback uses to run ActionScript 1/2.
//
// One engine per movie: create it with the movie's SWF version and a display
// host. Then, as the movie plays:
//   - beginFrame() before the scripts of a frame (starts that frame's time budget);
//   - runActions() for each DoAction block of a frame entered, runInitActions()
//     for DoInitAction (both on the clip the code belongs to);
//   - runClipEvent() for the onClipEvent/on handlers placed with a clip
//     (parse PlaceCommand::clipActions once with parseClipActions());
//   - callHandler() for onEnterFrame, onLoad, onMouseMove... set by scripts
//     on a clip; callListener() for any other object the host was given;
//   - runTimers() once per tick for setInterval / setTimeout;
//   - needsTicks() says whether scripts want ticks while nothing else plays;
//   - collectGarbage() now and then between frames (scripts also collect at
//     their safe points when they allocate a lot).
// A script that breaks a limit (time, recursion, memory) is stopped with one
// line on the trace output; an uncaught exception ends its script. Playback
// goes on in every case.

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "swf/core/Timeline.h"
#include "swf/avm1/ClipEvents.h"
#include "swf/avm1/DisplayHost.h"
#include "swf/avm1/Vm.h"

namespace swf::avm1 {

class ScriptEngine {
public:
    ScriptEngine(int swfVersion, DisplayHost& host, Limits limits = {});

    void beginFrame();
    void runActions(const ActionBlock& block, ClipHandle clip);
    void runInitActions(const ActionBlock& block, ClipHandle clip);
    // Runs every handler of `list` that listens to `event` (and, for key presses, to `keyCode`).
    void runClipEvent(ClipHandle clip, const ClipEventList& list, ClipEvent event, uint8_t keyCode = 0);
    // Calls clip[name](args...) when it is a function; false when there is none.
    bool callHandler(ClipHandle clip, std::string_view name, std::span<const HostValue> args = {});
    // A clip placed by the timeline or attached: runs the constructor of the class
    // registered for its export name (Object.registerClass).
    void clipConstructed(ClipHandle clip);
    void runTimers();
    bool needsTicks();
    void collectGarbage();

    // Buttons and button-like clips. Button actions run like frame actions, on
    // the clip that holds the button.
    void runButtonAction(const std::vector<uint8_t>& bytes, ClipHandle clip) { runBytes(bytes, clip, false); }
    // Members of a clip's object as the pointer reads them (enabled,
    // useHandCursor, hitArea, onPress...): nullopt for undefined.
    std::optional<bool> flagMember(ClipHandle clip, std::string_view name);
    bool hasFunction(ClipHandle clip, std::string_view name);
    ClipHandle clipMember(ClipHandle clip, std::string_view name);

    // A MovieClipLoader's load went one step further (see movieLoadEvent in
    // builtins/Builtins.h): its listeners get `event`(target, args...).
    void movieLoadEvent(uint32_t ticket, std::string_view event, ClipHandle target, std::span<const HostValue> args,
                        bool last);

    // Variables by path, for text fields bound to a variable ("_root.score", "/a:b").
    HostValue getVariable(ClipHandle base, std::string_view path);
    void setVariable(ClipHandle base, std::string_view path, const HostValue& value);

    Vm& vm() { return vm_; }

private:
    template <class F>
    void guarded(F&& body);
    // Code of the movie `clip`'s timeline shows, or of the one that placed it (clip events).
    void runBytes(const std::vector<uint8_t>& bytes, ClipHandle clip, bool placement);

    Vm vm_;
    bool frameStarted_ = false;
};

}  // namespace swf::avm1
