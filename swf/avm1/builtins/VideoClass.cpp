// Video: an embedded video placed on the stage (DefineVideoStream). Its
// properties (width, height, smoothing, deblocking) come from the host; the
// methods clear the picture and take a stream to show.

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

Value videoCtor(Vm&, Value, std::span<const Value>) { return Value(); }

Value clear(Vm& vm, Value self, std::span<const Value>) {
    if (ClipObject* clip = asClip(self); clip && clip->clipKind == ClipKind::Video) vm.host().clearVideo(clip->handle);
    return Value();
}

// A stream of pictures from outside the movie (a local FLV through NetStream)
// is not played yet: attaching one leaves the video as it is.
Value attachVideo(Vm&, Value, std::span<const Value>) { return Value(); }

}  // namespace

void registerVideoClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(videoCtor, p);
    vm.defineNative(p, "clear", clear);
    vm.defineNative(p, "attachVideo", attachVideo);
    vm.define(vm.global, "Video", Value::object(ctor));
}

}  // namespace swf::avm1
