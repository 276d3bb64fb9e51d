#pragma once
// Built-in classes and global functions. Each class lives in its own file with
// a registration function that installs it into a fresh VM; a new class is
// added by writing its file and calling its function from registerBuiltins.

#include <string_view>

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

void registerBuiltins(Vm& vm);

void registerGlobalFunctions(Vm& vm);
void registerObjectClass(Vm& vm);
void registerFunctionClass(Vm& vm);
void registerArrayClass(Vm& vm);
void registerStringClass(Vm& vm);
void registerNumberClass(Vm& vm);
void registerBooleanClass(Vm& vm);
void registerMathClass(Vm& vm);
void registerMovieClipClass(Vm& vm);
void registerTextFieldClass(Vm& vm);
void registerAsBroadcasterClass(Vm& vm);
void registerDateClass(Vm& vm);
void registerXmlNodeClass(Vm& vm);
void registerXmlClass(Vm& vm);
void registerLoadVarsClass(Vm& vm);
void registerMovieClipLoaderClass(Vm& vm);
void registerSharedObjectClass(Vm& vm);
void registerColorClass(Vm& vm);
void registerStageClass(Vm& vm);
void registerKeyClass(Vm& vm);
void registerMouseClass(Vm& vm);
void registerSelectionClass(Vm& vm);
void registerVideoClass(Vm& vm);
void registerTextFormatClass(Vm& vm);
void registerSystemClass(Vm& vm);
void registerSoundClass(Vm& vm);
void registerFilterClasses(Vm& vm);
void registerClipDisplayProperties(Vm& vm);
void registerErrorClass(Vm& vm);
// After every class: fills the built-in package root with the global constructors.
void registerBuiltinPackages(Vm& vm);

// A MovieClipLoader's load (by the host's ticket) went one step further:
// `event` reaches its listeners with `args`; `last` ends the load.
void movieLoadEvent(Vm& vm, uint32_t ticket, std::string_view event, std::span<const Value> args, bool last);

// Reads name=value pairs (URL-encoded) from a file next to the movie into `target`.
void loadVariablesInto(Vm& vm, Value target, std::string_view url);
std::u16string escapeText(std::u16string_view s);
std::u16string unescapeText(std::u16string_view s);

// Small helpers for natives.
inline Object* thisObject(Value self) { return self.isObject() ? self.asObject() : nullptr; }
double argNumber(Vm& vm, std::span<const Value> args, size_t i, double fallback);

}  // namespace swf::avm1
