// MovieClip (and Button) methods: each one a call on the display host.

#include <cmath>
#include <utility>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

ClipHandle clipOf(Value self) {
    ClipObject* c = asClip(self);
    // A non-clip self gives a default ClipHandle; most functions below test valid() before using
    // it.
    return c ? c->handle : ClipHandle{};
}

std::string textArg(Vm& vm, std::span<const Value> args, size_t i) { return vm.toUtf8(arg(args, i)); }

Value clipValue(Vm& vm, ClipHandle h) { return Value::object(vm.clipObject(h)); }

// gotoAndPlay / gotoAndStop take a frame number (from 1) or a label.
void gotoFrame(Vm& vm, Value self, std::span<const Value> args, bool play) {
    const ClipHandle h = clipOf(self);
    if (!h.valid()) return;
    // frameInClip resolves the number or label. When it yields nothing, no goto happens and the
    // play state is left unchanged.
    if (auto f = vm.frameInClip(h, arg(args, 0))) vm.host().gotoFrame(h, *f, play);
}

Value gotoAndPlay(Vm& vm, Value self, std::span<const Value> args) { gotoFrame(vm, self, args, true); return Value(); }
Value gotoAndStop(Vm& vm, Value self, std::span<const Value> args) { gotoFrame(vm, self, args, false); return Value(); }
Value play(Vm& vm, Value self, std::span<const Value>) { vm.host().play(clipOf(self)); return Value(); }
Value stop(Vm& vm, Value self, std::span<const Value>) { vm.host().stop(clipOf(self)); return Value(); }
Value nextFrame(Vm& vm, Value self, std::span<const Value>) { vm.host().nextFrame(clipOf(self)); return Value(); }
Value prevFrame(Vm& vm, Value self, std::span<const Value>) { vm.host().prevFrame(clipOf(self)); return Value(); }

Value getDepth(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = clipOf(self);
    // For a non-clip self the result is undefined rather than a number.
    return h.valid() ? Value::number(vm.host().depth(h)) : Value();
}

int depthArg(Vm& vm, std::span<const Value> args, size_t i) {
    double d = vm.toNumber(arg(args, i));
    // NaN and the infinities become 0. Finite values are clamped to the int32 range before the
    // cast, because converting an out-of-range double to int is undefined behaviour. For example,
    // 3e9 becomes 2147483647, and 2.7 and -2.7 truncate to 2 and -2.
    return std::isfinite(d) ? static_cast<int>(std::clamp(d, -2147483648.0, 2147483647.0)) : 0;
}

Value createEmptyMovieClip(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    // Both a name and a depth are required; with fewer arguments the host is not called and
    // undefined is returned.
    if (!h.valid() || args.size() < 2) return Value();
    return clipValue(vm, vm.host().createEmptyClip(h, textArg(vm, args, 0), depthArg(vm, args, 1)));
}

// Makes a clip through `make` with `init` (an object or not) as the pending init
// object: a host that runs the clip's class constructor at once copies the init
// object's properties just before it, so the constructor sees them. A host that
// constructs nothing leaves them to be copied here.
template <class Make>
Value makeClipWithInit(Vm& vm, Value init, Make&& make) {
    Object* const initObject = thisObject(init);
    struct Pending {
        Vm& vm;
        Object* saved;
        ~Pending() { vm.pendingClipInit = saved; }
    } pending{vm, std::exchange(vm.pendingClipInit, initObject)};
    const ClipHandle made = make();
    // Whatever is still pending after make() counts as not yet copied; a host that copied the
    // properties cleared it.
    Object* const notCopied = vm.pendingClipInit;
    // The outer value is restored before copying, so that a clip made during the copy does not
    // pick up this init object.
    vm.pendingClipInit = pending.saved;
    Value v = clipValue(vm, made);
    if (notCopied && v.isObject()) {
        // The new clip's value stays rooted while copyInitObject runs.
        Vm::TempRoot keep(vm, v);
        vm.copyInitObject(v, notCopied);
    }
    return v;
}

Value attachMovie(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    // The arguments are linkage id, new name and depth, with an optional init object at index 3.
    // Fewer than three arguments return undefined.
    if (!h.valid() || args.size() < 3) return Value();
    return makeClipWithInit(vm, arg(args, 3), [&] {
        return vm.host().attach(h, textArg(vm, args, 0), textArg(vm, args, 1), depthArg(vm, args, 2));
    });
}

Value duplicateMovieClip(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    // The arguments are new name and depth, with an optional init object at index 2.
    if (!h.valid() || args.size() < 2) return Value();
    return makeClipWithInit(vm, arg(args, 2), [&] {
        return vm.host().duplicate(h, textArg(vm, args, 0), depthArg(vm, args, 1));
    });
}

Value removeMovieClip(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = clipOf(self);
    if (h.valid()) vm.host().remove(h);
    return Value();
}

Value swapDepths(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    if (!h.valid() || args.empty()) return Value();
    // There are three forms. A clip argument swaps with that clip. A string swaps with the sibling
    // of that name under the same parent, where the lookup is told whether the movie version is 7
    // or later, and an unknown name does nothing. Anything else is taken as a target depth.
    if (ClipObject* other = asClip(args[0])) vm.host().swapWith(h, other->handle);
    else if (args[0].isString()) {
        ClipHandle p = vm.host().parent(h);
        ClipHandle o = vm.host().childByName(p, vm.toUtf8(args[0]), vm.version() >= 7);
        if (o.valid()) vm.host().swapWith(h, o);
    } else {
        vm.host().swapDepths(h, depthArg(vm, args, 0));
    }
    return Value();
}

Value getNextHighestDepth(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = clipOf(self);
    return h.valid() ? Value::number(vm.host().nextHighestDepth(h)) : Value();
}

Value getInstanceAtDepth(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    ClipHandle c = vm.host().instanceAtDepth(h, depthArg(vm, args, 0));
    // An empty depth gives undefined, not null.
    return c.valid() ? clipValue(vm, c) : Value();
}

Value getBounds(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    // If argument 0 is not a clip, the bounds are given in the clip's own space. getRect is
    // registered to this same function.
    ClipObject* space = asClip(arg(args, 0));
    HostRect r = vm.host().bounds(h, space ? space->handle : h);
    Object* o = vm.newObject();
    vm.define(o, "xMin", Value::number(r.xMin), 0);
    vm.define(o, "xMax", Value::number(r.xMax), 0);
    vm.define(o, "yMin", Value::number(r.yMin), 0);
    vm.define(o, "yMax", Value::number(r.yMax), 0);
    return Value::object(o);
}

Value hitTest(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    if (!h.valid()) return Value::boolean(false);
    // The clip form takes precedence. Otherwise the point form needs x and y, with argument 2 (the
    // shape flag) converted to a boolean. One non-clip argument, or none, gives false.
    if (ClipObject* other = asClip(arg(args, 0))) return Value::boolean(vm.host().hitTestClip(h, other->handle));
    if (args.size() >= 2)
        return Value::boolean(vm.host().hitTestPoint(h, vm.toNumber(args[0]), vm.toNumber(args[1]),
                                                     vm.toBoolean(arg(args, 2))));
    return Value::boolean(false);
}

void convertPoint(Vm& vm, Value self, Value pointV, bool toGlobal) {
    ClipHandle h = clipOf(self);
    // The point object is changed in place: x and y are both read before either is written back. A
    // non-object point is ignored.
    if (!h.valid() || !pointV.isObject()) return;
    String* x = vm.atom("x");
    String* y = vm.atom("y");
    HostPoint p{vm.toNumber(vm.getMember(pointV, x)), vm.toNumber(vm.getMember(pointV, y))};
    HostPoint q = toGlobal ? vm.host().localToGlobal(h, p) : vm.host().globalToLocal(h, p);
    vm.setMember(pointV, x, Value::number(q.x));
    vm.setMember(pointV, y, Value::number(q.y));
}

Value localToGlobal(Vm& vm, Value self, std::span<const Value> args) { convertPoint(vm, self, arg(args, 0), true); return Value(); }
Value globalToLocal(Vm& vm, Value self, std::span<const Value> args) { convertPoint(vm, self, arg(args, 0), false); return Value(); }

Value startDrag(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    std::optional<HostRect> rect;
    // A constraint rectangle is passed only when all four bounds arguments 1 to 4 are present.
    // With two to four arguments, the drag is unconstrained.
    if (args.size() >= 5)
        rect = HostRect{vm.toNumber(args[1]), vm.toNumber(args[2]), vm.toNumber(args[3]), vm.toNumber(args[4])};
    vm.host().startDrag(h, vm.toBoolean(arg(args, 0)), rect);
    return Value();
}

// self is ignored; the host stops whatever drag is active.
Value stopDrag(Vm& vm, Value, std::span<const Value>) { vm.host().stopDrag(); return Value(); }

// The value goes through int32 and keeps only the low 24 bits, dropping any alpha byte: 0x80FF0000
// becomes 0xFF0000, and -1 becomes 0xFFFFFF.
uint32_t colorArg(Vm& vm, std::span<const Value> args, size_t i) { return static_cast<uint32_t>(vm.toInt32(arg(args, i))) & 0xFFFFFF; }

Value clear(Vm& vm, Value self, std::span<const Value>) { vm.host().clearDrawing(clipOf(self)); return Value(); }

Value lineStyle(Vm& vm, Value self, std::span<const Value> args) {
    std::optional<double> thickness;
    // An undefined thickness is passed as an empty optional so the host can tell it apart from 0.
    if (!arg(args, 0).isUndefined()) thickness = vm.toNumber(args[0]);
    HostFields options;
    static const char* const names[] = {"pixelHinting", "noScale", "capsStyle", "jointStyle", "miterLimit"};
    // Arguments 3 to 7 become named options in the order of names. For example, five arguments
    // yield pixelHinting and noScale, and the bound of 8 keeps the index inside the five names.
    for (size_t i = 3; i < args.size() && i < 8; ++i) options.emplace_back(names[i - 3], vm.toHostValue(args[i]));
    // The colour comes from argument 1 and the alpha from argument 2, with 100 as the fallback.
    vm.host().lineStyle(clipOf(self), thickness, colorArg(vm, args, 1), argNumber(vm, args, 2, 100), options);
    return Value();
}

Value beginFill(Vm& vm, Value self, std::span<const Value> args) {
    vm.host().beginFill(clipOf(self), colorArg(vm, args, 0), argNumber(vm, args, 1, 100));
    return Value();
}

Value beginGradientFill(Vm& vm, Value self, std::span<const Value> args) {
    GradientFill g;
    // Only the exact string "radial" selects a radial gradient; any other type, including a
    // missing one, is not radial.
    g.radial = vm.toUtf8(arg(args, 0)) == "radial";
    auto numbers = [&](Value v, auto&& sink) {
        // A non-array argument leaves its list empty; colours are masked to 24 bits, like
        // colorArg.
        if (ArrayObject* a = asArray(v)) for (const Value& e : a->items) sink(vm.toNumber(e));
    };
    numbers(arg(args, 1), [&](double d) { g.colors.push_back(static_cast<uint32_t>(toInt32(d)) & 0xFFFFFF); });
    numbers(arg(args, 2), [&](double d) { g.alphas.push_back(d); });
    numbers(arg(args, 3), [&](double d) { g.ratios.push_back(d); });
    Value m = arg(args, 4);
    // A non-object matrix leaves g's matrix fields as GradientFill initialises them.
    if (m.isObject()) {
        auto get = [&](const char* n) { return vm.toNumber(vm.getMember(m, vm.atom(n))); };
        if (vm.toUtf8(vm.getMember(m, vm.atom("matrixType"))) == "box") {
            double w = get("w"), h = get("h"), r = get("r"), x = get("x"), y = get("y");
            // The unit gradient square is 1638.4 twips, i.e. 81.92 pixels, wide; the box
            // scales it to w x h, then rotates it: (a, b) is the image of the x axis.
            double sx = w / 1638.4 * 20, sy = h / 1638.4 * 20;
            g.a = std::cos(r) * sx;
            g.b = std::sin(r) * sx;
            g.c = -std::sin(r) * sy;
            g.d = std::cos(r) * sy;
            g.tx = x + w / 2;
            g.ty = y + h / 2;
        } else {
            g.a = get("a"); g.b = get("b"); g.c = get("c"); g.d = get("d"); g.tx = get("tx"); g.ty = get("ty");
        }
    }
    // The extra fields are added only when present, in positional order.
    if (args.size() > 5) g.extra.emplace_back("spreadMethod", vm.toHostValue(args[5]));
    if (args.size() > 6) g.extra.emplace_back("interpolationMethod", vm.toHostValue(args[6]));
    if (args.size() > 7) g.extra.emplace_back("focalPointRatio", vm.toHostValue(args[7]));
    vm.host().beginGradientFill(clipOf(self), g);
    return Value();
}

Value endFill(Vm& vm, Value self, std::span<const Value>) { vm.host().endFill(clipOf(self)); return Value(); }

Value moveTo(Vm& vm, Value self, std::span<const Value> args) {
    // Missing coordinates fall back to 0. The same holds for lineTo, and for curveTo's four
    // values, taken in argument order.
    vm.host().moveTo(clipOf(self), argNumber(vm, args, 0, 0), argNumber(vm, args, 1, 0));
    return Value();
}

Value lineTo(Vm& vm, Value self, std::span<const Value> args) {
    vm.host().lineTo(clipOf(self), argNumber(vm, args, 0, 0), argNumber(vm, args, 1, 0));
    return Value();
}

Value curveTo(Vm& vm, Value self, std::span<const Value> args) {
    vm.host().curveTo(clipOf(self), argNumber(vm, args, 0, 0), argNumber(vm, args, 1, 0), argNumber(vm, args, 2, 0),
                      argNumber(vm, args, 3, 0));
    return Value();
}

Value createTextField(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    // All six arguments are required: the name, the depth, and four numbers passed to the host in
    // order.
    if (!h.valid() || args.size() < 6) return Value();
    ClipHandle t = vm.host().createTextField(h, textArg(vm, args, 0), depthArg(vm, args, 1), vm.toNumber(args[2]),
                                             vm.toNumber(args[3]), vm.toNumber(args[4]), vm.toNumber(args[5]));
    return clipValue(vm, t);
}

UrlMethod methodArg(Vm& vm, std::span<const Value> args, size_t i) {
    std::string m = vm.toUtf8(arg(args, i));
    // The match ignores case, so "GET" and "Post" are recognised; anything else, including a
    // missing argument, yields UrlMethod::None.
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return m == "get" ? UrlMethod::Get : (m == "post" ? UrlMethod::Post : UrlMethod::None);
}

Value loadMovie(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = clipOf(self);
    if (h.valid()) vm.host().loadMovie(h, textArg(vm, args, 0), methodArg(vm, args, 1));
    return Value();
}

Value unloadMovie(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = clipOf(self);
    if (h.valid()) vm.host().unloadMovie(h);
    return Value();
}

Value loadVariables(Vm& vm, Value self, std::span<const Value> args) {
    // Only clips load variables; the URL is argument 0.
    if (asClip(self)) loadVariablesInto(vm, self, textArg(vm, args, 0));
    return Value();
}

Value getUrl(Vm& vm, Value, std::span<const Value> args) {
    // self is ignored. The target window is an empty string when not given, and the method comes
    // from argument 2.
    vm.host().getUrl(textArg(vm, args, 0), args.size() > 1 ? textArg(vm, args, 1) : std::string(), methodArg(vm, args, 2));
    return Value();
}

}  // namespace

void registerMovieClipClass(Vm& vm) {
    Object* p = vm.movieClipProto;
    // Both constructors do nothing; the prototypes carry all the behaviour.
    FunctionObject* ctor = vm.newNative([](Vm&, Value, std::span<const Value>) { return Value(); }, p);
    struct Entry { const char* name; NativeFn fn; };
    static const Entry methods[] = {
        {"gotoAndPlay", gotoAndPlay}, {"gotoAndStop", gotoAndStop}, {"play", play}, {"stop", stop},
        {"nextFrame", nextFrame}, {"prevFrame", prevFrame}, {"getDepth", getDepth},
        {"createEmptyMovieClip", createEmptyMovieClip}, {"attachMovie", attachMovie},
        {"duplicateMovieClip", duplicateMovieClip}, {"removeMovieClip", removeMovieClip},
        {"swapDepths", swapDepths}, {"getNextHighestDepth", getNextHighestDepth},
        {"getInstanceAtDepth", getInstanceAtDepth}, {"getBounds", getBounds}, {"getRect", getBounds},
        {"hitTest", hitTest}, {"localToGlobal", localToGlobal}, {"globalToLocal", globalToLocal},
        {"startDrag", startDrag}, {"stopDrag", stopDrag}, {"clear", clear}, {"lineStyle", lineStyle},
        {"beginFill", beginFill}, {"beginGradientFill", beginGradientFill}, {"endFill", endFill},
        {"moveTo", moveTo}, {"lineTo", lineTo}, {"curveTo", curveTo}, {"createTextField", createTextField},
        {"loadMovie", loadMovie}, {"unloadMovie", unloadMovie}, {"loadVariables", loadVariables},
        {"getURL", getUrl},
    };
    // getRect is registered to the same function as getBounds.
    for (const Entry& e : methods) vm.defineNative(p, e.name, e.fn);
    // Buttons share the geometry and depth methods.
    for (const char* name : {"getDepth", "swapDepths", "getBounds", "hitTest", "localToGlobal", "globalToLocal"})
        vm.define(vm.buttonProto, name, vm.getMember(Value::object(p), vm.atom(name)));
    vm.define(vm.global, "MovieClip", Value::object(ctor));
    vm.define(vm.global, "Button", Value::object(vm.newNative([](Vm&, Value, std::span<const Value>) { return Value(); },
                                                              vm.buttonProto)));
}

}  // namespace swf::avm1
