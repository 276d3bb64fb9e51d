#pragma once
// The keyboard focus's seam to ActionScript: tab properties read from the
// objects, bound variables, and the focus and change events scripts hear.

#include "swf/playback/KeyboardFocus.h"
#include "swf/avm1/ScriptEngine.h"

namespace swf {

class FocusScriptBridge final : public FocusScripts {
public:
    explicit FocusScriptBridge(avm1::ScriptEngine& engine) : engine_(engine) {}

    TabInfo tabInfo(ObjectHandle object) override;
    std::optional<std::string> variable(ObjectHandle clip, const std::string& name) override;
    void setVariable(ObjectHandle clip, const std::string& name, const std::string& value) override;
    void focusChanged(ObjectHandle from, ObjectHandle to) override;
    void textChanged(ObjectHandle field) override;
    void pressClip(ObjectHandle clip) override;

private:
    avm1::ScriptEngine& engine_;
};

}  // namespace swf
