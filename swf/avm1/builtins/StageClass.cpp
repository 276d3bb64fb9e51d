// Stage: the size the host reports, the scale mode, alignment and menu flag
// scripts set (passed on to the host), and onResize listeners.

#include <cctype>
#include <string>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/InputEvents.h"

namespace swf::avm1 {

namespace {

// Only the settings scripts write are kept here; width and height are asked of the host on every
// read.
struct StagePart final : NativePart {
    std::string scaleMode = "showAll";
    std::string align;  // letters among L, T, R, B in that order
    bool showMenu = true;
};

// Null before registerStageClass has run; every accessor then returns undefined.
StagePart* stage(Vm& vm) { return vm.input.stage ? partOf<StagePart>(Value::object(vm.input.stage)) : nullptr; }

Value width(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.host().stageSize().x); }
Value height(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.host().stageSize().y); }

Value scaleMode(Vm& vm, Value, std::span<const Value>) {
    StagePart* s = stage(vm);
    return s ? vm.str(s->scaleMode) : Value();
}

Value setScaleMode(Vm& vm, Value, std::span<const Value> args) {
    StagePart* s = stage(vm);
    if (!s || args.empty()) return Value();
    std::string mode = vm.toUtf8(args[0]), lower;
    // Matching ignores case, so "NOSCALE" is stored as "noScale".
    for (char c : mode) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // Unknown modes show all.
    const char* known = lower == "noscale" ? "noScale" : lower == "exactfit" ? "exactFit"
                        : lower == "noborder" ? "noBorder" : "showAll";
    s->scaleMode = known;
    // The host always receives the normalised name, even when the mode did not change.
    vm.host().setStageOption("scaleMode", s->scaleMode);
    return Value();
}

Value align(Vm& vm, Value, std::span<const Value>) {
    StagePart* s = stage(vm);
    return s ? vm.str(s->align) : Value();
}

Value setAlign(Vm& vm, Value, std::span<const Value> args) {
    StagePart* s = stage(vm);
    if (!s || args.empty()) return Value();
    std::string given = vm.toUtf8(args[0]);
    s->align.clear();
    // The outer loop fixes the order and drops duplicates: "bR" gives "RB", "tltl" gives "LT", and
    // any other character is ignored.
    for (char letter : {'L', 'T', 'R', 'B'}) {
        for (char c : given) {
            if (std::toupper(static_cast<unsigned char>(c)) == letter) {
                s->align.push_back(letter);
                break;
            }
        }
    }
    // The rebuilt string is sent even when it is empty, which clears alignment.
    vm.host().setStageOption("align", s->align);
    return Value();
}

Value showMenu(Vm& vm, Value, std::span<const Value>) {
    StagePart* s = stage(vm);
    return s ? Value::boolean(s->showMenu) : Value();
}

Value setShowMenu(Vm& vm, Value, std::span<const Value> args) {
    StagePart* s = stage(vm);
    if (!s || args.empty()) return Value();
    s->showMenu = vm.toBoolean(args[0]);
    vm.host().setStageOption("showMenu", s->showMenu);
    return Value();
}

}  // namespace

void stageResized(Vm& vm) {
    // Does nothing when the Stage object was never registered.
    if (vm.input.stage) runGuarded(vm, [&] { broadcast(vm, Value::object(vm.input.stage), "onResize"); });
}

void registerStageClass(Vm& vm) {
    Object* s = vm.newObject();
    // vm.input.stage is a raw pointer, so this root keeps the Stage alive if a script deletes the
    // global.
    vm.extraRoots.push_back(Value::object(s));
    vm.input.stage = s;
    attachPart<StagePart>(Value::object(s));
    makeBroadcaster(vm, s);
    defineAccessor(vm, s, "width", width);
    defineAccessor(vm, s, "height", height);
    defineAccessor(vm, s, "scaleMode", scaleMode, setScaleMode);
    defineAccessor(vm, s, "align", align, setAlign);
    defineAccessor(vm, s, "showMenu", showMenu, setShowMenu);
    vm.define(vm.global, "Stage", Value::object(s));
}

}  // namespace swf::avm1
