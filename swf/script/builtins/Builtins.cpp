/*
 * Registers the core built-in classes and global functions on a VM in a fixed order, and reads
 * numeric arguments with a fallback.
 */
#include "swf/script/builtins/Builtins.h"

namespace swf::script {

void registerBuiltins(Vm& vm) {
    registerObjectClass(vm);
    registerFunctionClass(vm);
    registerArrayClass(vm);
    registerStringClass(vm);
    registerNumberClass(vm);
    registerBooleanClass(vm);
    registerMathClass(vm);
    registerMovieClipClass(vm);
    registerTextFieldClass(vm);
    registerGlobalFunctions(vm);
}

double argNumber(Vm& vm, std::span<const Value> args, size_t i, double fallback) {
    // An absent or undefined argument gives the fallback; null and every other value go through
    // vm.toNumber.
    return i < args.size() && !args[i].isUndefined() ? vm.toNumber(args[i]) : fallback;
}

}  // namespace swf::script
