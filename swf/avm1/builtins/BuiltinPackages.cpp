// The built-in package root: compiled AS2 names some built-in classes by a
// package path (`<root>.filters.BlurFilter`, `<root>.geom.Point`). The root's
// object holds one object per package with the same constructors _global has;
// a package none of whose classes exist here is left out.

#include <initializer_list>

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

struct PackageClasses {
    const char* package;
    std::initializer_list<const char*> classes;
};

const PackageClasses kPackages[] = {
    {"filters",
     {"BitmapFilter", "BlurFilter", "GlowFilter", "DropShadowFilter", "BevelFilter", "GradientGlowFilter",
      "GradientBevelFilter", "ColorMatrixFilter", "ConvolutionFilter", "DisplacementMapFilter"}},
    {"geom", {"Point", "Rectangle", "Matrix", "ColorTransform", "Transform"}},
    {"display", {"BitmapData"}},
    {"external", {"ExternalInterface"}},
};

}  // namespace

void registerBuiltinPackages(Vm& vm) {
    Object* root = vm.newObject();
    vm.builtinPackage = root;
    for (const PackageClasses& p : kPackages) {
        Object* package = nullptr;
        for (const char* name : p.classes) {
            Property* own = vm.findOwn(vm.global, vm.atom(name));
            if (!own || !asFunction(own->value)) continue;
            if (!package) {
                package = vm.newObject();
                vm.define(root, p.package, Value::object(package));
            }
            vm.define(package, name, own->value);
        }
    }
}

}  // namespace swf::avm1
