// System: capabilities of this player, security stubs, useCodepage.

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

constexpr const char* kVersion = "LNX 10,0,0,0";  // the same as $version and getVersion()

// allowDomain and allowInsecureDomain ignore their arguments and always answer true.
Value yes(Vm&, Value, std::span<const Value>) { return Value::boolean(true); }

void defineCapabilities(Vm& vm, Object* caps) {
    HostPoint screen = vm.host().screenResolution();
    struct Flag { const char* name; const char* code; bool value; };
    // What this player does: audio (MP3 included) and embedded video decode; no encoders,
    // printing, accessibility, IME or network streaming.
    const Flag flags[] = {
        {"avHardwareDisable", "AVD", true}, {"hasAccessibility", "ACC", false}, {"hasAudio", "A", true},
        {"hasAudioEncoder", "AE", false},   {"hasEmbeddedVideo", "EV", true},   {"hasIME", "IME", false},
        {"hasMP3", "MP3", true},            {"hasPrinting", "PR", false},       {"hasScreenBroadcast", "SB", false},
        {"hasScreenPlayback", "SP", false}, {"hasStreamingAudio", "SA", true},  {"hasStreamingVideo", "SV", false},
        {"hasVideoEncoder", "VE", false},   {"isDebugger", "DEB", false},       {"localFileReadDisable", "LFD", false},
        {"hasTLS", "TLS", false},
    };
    std::string server;
    for (const Flag& f : flags) {
        vm.define(caps, f.name, Value::boolean(f.value), 0);
        // Each flag adds CODE=t or CODE=f. Only the first has no leading "&", so the string begins
        // "AVD=t&ACC=f&A=t".
        server += std::string(server.empty() ? "" : "&") + f.code + "=" + (f.value ? "t" : "f");
    }
    struct Text { const char* name; const char* code; std::string value; };
    const Text texts[] = {
        {"os", "OS", "Linux"},       {"version", "V", kVersion},   {"manufacturer", "M", "Quorvi Linux"},
        {"playerType", "PT", "StandAlone"}, {"language", "L", "en"}, {"screenColor", "COL", "color"},
    };
    for (const Text& t : texts) {
        vm.define(caps, t.name, vm.str(t.value), 0);
        // Text values are escaped with escapeText before being joined; each is preceded by "&"
        // because the flags always come first.
        server += std::string("&") + t.code + "=" + toUtf8(escapeText(fromAscii(t.value)));
    }
    struct Number { const char* name; double value; };
    const Number numbers[] = {
        {"screenResolutionX", screen.x}, {"screenResolutionY", screen.y}, {"screenDPI", 72}, {"pixelAspectRatio", 1},
    };
    for (const Number& n : numbers) vm.define(caps, n.name, Value::number(n.value), 0);
    // The resolution is cast to int in the server string, so a 1920 by 1080 screen appears as
    // "R=1920x1080".
    server += "&R=" + std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)) +
              "&DP=72&AR=1.0";
    // Defined last so that it holds every flag, text and number added above.
    vm.define(caps, "serverString", vm.str(server), 0);
}

}  // namespace

void registerSystemClass(Vm& vm) {
    Object* system = vm.newObject();
    vm.define(vm.global, "System", Value::object(system));
    Object* caps = vm.newObject();
    vm.define(system, "capabilities", Value::object(caps), 0);
    defineCapabilities(vm, caps);
    Object* security = vm.newObject();
    vm.define(system, "security", Value::object(security), 0);
    vm.defineNative(security, "allowDomain", yes);
    vm.defineNative(security, "allowInsecureDomain", yes);
    vm.defineNative(security, "loadPolicyFile", returnUndefined);
    // useCodepage and exactSettings are plain values; nothing in this file reads them back.
    vm.define(system, "useCodepage", Value::boolean(false), 0);
    vm.define(system, "exactSettings", Value::boolean(true), 0);
    // setClipboard and showSettings accept any call and return undefined.
    vm.defineNative(system, "setClipboard", returnUndefined);
    vm.defineNative(system, "showSettings", returnUndefined);
}

}  // namespace swf::avm1
