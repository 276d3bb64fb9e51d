/*
 * Installs every built-in class and global function into a new VM and supplies the shared argument
 * helper. The order of the calls matters: AsBroadcaster comes before the classes that broadcast,
 * XMLNode before XML, and the SWF 8 clip properties after MovieClip. The package root comes last
 * because it copies constructors that _global already holds.
 */
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

void registerBuiltins(Vm& vm) {
    registerObjectClass(vm);
    registerFunctionClass(vm);
    registerArrayClass(vm);
    registerStringClass(vm);
    registerNumberClass(vm);
    registerBooleanClass(vm);
    registerErrorClass(vm);
    registerMathClass(vm);
    registerMovieClipClass(vm);
    registerTextFieldClass(vm);
    registerAsBroadcasterClass(vm);  // before the classes that broadcast
    registerDateClass(vm);
    registerXmlNodeClass(vm);  // before XML, which inherits from it
    registerXmlClass(vm);
    registerLoadVarsClass(vm);
    registerMovieClipLoaderClass(vm);  // after AsBroadcaster
    registerSharedObjectClass(vm);
    registerColorClass(vm);
    registerStageClass(vm);
    registerKeyClass(vm);
    registerSelectionClass(vm);
    registerVideoClass(vm);
    registerMouseClass(vm);
    registerTextFormatClass(vm);
    registerSystemClass(vm);
    registerSoundClass(vm);
    registerFilterClasses(vm);
    registerClipDisplayProperties(vm);  // after MovieClip
    registerGlobalFunctions(vm);
    registerBuiltinPackages(vm);
}

// Only a missing or undefined argument gives the fallback; null and every other value are
// converted with toNumber.
double argNumber(Vm& vm, std::span<const Value> args, size_t i, double fallback) {
    return i < args.size() && !args[i].isUndefined() ? vm.toNumber(args[i]) : fallback;
}

}  // namespace swf::avm1
