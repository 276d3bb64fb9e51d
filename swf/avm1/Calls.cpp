// Calling functions: frames for byte code functions, native calls, `new`.

#include <algorithm>
#include <cmath>
#include <optional>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// Restores the VM's stacks when a call ends, however it ends, and gives an
// uncaptured activation back to the pool. The code runs under the SWF version
// of its own movie, and its caller's comes back with the return.
struct FrameScope {
    FrameScope(Vm& vm, CallFrame& f)
        : vm_(vm), f_(f), savedSp_(vm.sp_), savedRegTop_(vm.regTop_), savedVersion_(vm.version_) {
        vm_.frames_.push_back(&f);
        ++vm_.callDepth_;
        if (f.code->version) vm_.version_ = f.code->version;
    }
    ~FrameScope() {
        vm_.version_ = savedVersion_;
        vm_.frames_.pop_back();
        vm_.sp_ = savedSp_;
        vm_.regTop_ = savedRegTop_;
        --vm_.callDepth_;
        if (f_.locals && f_.locals->pooledActivation) vm_.releaseActivation(f_.locals);
        f_.locals = nullptr;
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    Vm& vm_;
    CallFrame& f_;
    uint32_t savedSp_, savedRegTop_;
    int savedVersion_;
};

std::shared_ptr<const swf::Movie> Vm::codeMovie() const {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if ((*it)->owner && *(*it)->owner) return (*(*it)->owner)->movie;
    return nullptr;
}

CallFrame& Vm::frameAtDepth() {
    size_t depth = frames_.size();
    if (depth == frameStore_.size()) frameStore_.push_back(std::make_unique<CallFrame>());
    CallFrame& f = *frameStore_[depth];
    f.reset();
    return f;
}

Object* Vm::newActivation() {
    if (activationPool_.empty()) {
        auto* o = new Object(nullptr);
        o->pooledActivation = true;
        return o;
    }
    Object* o = activationPool_.back().release();
    activationPool_.pop_back();
    return o;
}

void Vm::releaseActivation(Object* o) {
    // Keep a few small ones; a call that made many locals gives its storage back.
    constexpr size_t kPoolSize = 64, kKeepBytes = 4096;
    if (activationPool_.size() >= kPoolSize || o->props.byteSize() > kKeepBytes) {
        delete o;
        return;
    }
    o->props.clear();
    o->proto = nullptr;
    o->watches.reset();
    o->native.reset();
    o->marked = false;
    activationPool_.emplace_back(o);
}

void Vm::captureActivation(CallFrame& f) {
    Object* o = f.locals;
    if (!o || !o->pooledActivation) return;
    o->pooledActivation = false;
    o->marked = false;
    heap_.adopt(o);
    trackCell();
}

// Native code calling script may hold values in C++ locals the collector cannot
// see: the call runs at an unsafe depth, where safe points do not collect.
Value Vm::call(Value fn, Value self, std::span<const Value> args) {
    FunctionObject* f = asFunction(fn);
    if (!f) return Value();
    DepthScope unsafe(unsafeDepth_);
    return invoke(f, self, args, nullptr, false);
}

Value Vm::callFromHost(Value fn, Value self, std::span<const Value> args) {
    FunctionObject* f = asFunction(fn);
    if (!f) return Value();
    if (!frames_.empty()) return call(fn, self, args);
    size_t rootsBefore = tempRoots_.size();
    tempRoots_.push_back(fn);
    tempRoots_.push_back(self);
    tempRoots_.insert(tempRoots_.end(), args.begin(), args.end());
    struct Unroot {
        std::vector<Value>& roots;
        size_t size;
        ~Unroot() { roots.resize(size); }
    } unroot{tempRoots_, rootsBefore};
    if (f->native) {
        DepthScope unsafe(unsafeDepth_);
        return f->native(*this, self, args);
    }
    return invoke(f, self, args, nullptr, false);
}

Value Vm::callMethod(Value obj, String* name, std::span<const Value> args) {
    Value fn = getMember(obj, name);
    if (!asFunction(fn)) return Value();
    TempRoot keep(*this, fn);
    return call(fn, obj, args);
}

Value Vm::construct(Value ctor, std::span<const Value> args) { return construct(ctor, args, true); }

Value Vm::construct(Value ctor, std::span<const Value> args, bool nested) {
    FunctionObject* f = asFunction(ctor);
    if (!f) return Value();
    Value protoV = getMember(ctor, names_.prototype);
    Object* proto = protoV.isObject() ? protoV.asObject() : objectProto;
    Object* obj = newObject(proto);
    TempRoot keep(*this, Value::object(obj));
    obj->props.add(names_.constructor2, ctor, DontEnum);
    if (version_ < 6) obj->props.add(names_.constructor, ctor, DontEnum);
    if (f->native) {
        if (f->constructor) {
            DepthScope unsafe(unsafeDepth_);
            Value made = f->constructor(*this, Value::object(obj), args);
            if (made.isObject() && made.asObject() != obj) {
                Object* m = made.asObject();
                if (m->kind != ObjectKind::Clip) m->proto = proto;
                return made;
            }
            return Value::object(obj);
        }
        DepthScope unsafe(unsafeDepth_);
        f->native(*this, Value::object(obj), args);
        return Value::object(obj);
    }
    if (nested) {
        DepthScope unsafe(unsafeDepth_);
        invoke(f, Value::object(obj), args, proto, true);
    } else {
        invoke(f, Value::object(obj), args, proto, true);
    }
    return Value::object(obj);
}

Value Vm::invoke(FunctionObject* fn, Value self, std::span<const Value> args, Object* home, bool) {
    if (callDepth_ >= limits_.maxCallDepth)
        fail("Script stopped: more than " + std::to_string(limits_.maxCallDepth) + " nested calls");
    if (fn->native) {
        // Natives nest too (an array holding itself joins itself through toString),
        // so they count against the same depth as script calls.
        DepthScope nested(callDepth_);
        return fn->native(*this, self, args);
    }
    if (!fn->code) return Value();
    if ((++timeCheckCounter_ & 255) == 0) checkTime();
    const FunctionCode& code = *fn->code;
    uint32_t regCount = code.v2 ? std::max<uint32_t>(code.registerCount, 1) : 4;
    auto argc = static_cast<uint32_t>(args.size());
    if (static_cast<uint64_t>(regTop_) + regCount + argc > regCapacity_)
        fail("Script stopped: the call stack overflowed");

    // The frame of this depth, every field set once (cheaper than a reset first).
    const size_t depth = frames_.size();
    if (depth == frameStore_.size()) [[unlikely]]
        frameStore_.push_back(std::make_unique<CallFrame>());
    CallFrame& f = *frameStore_[depth];
    Value* const regs = &regArea_[regTop_];
    f.code = &code.body;
    f.owner = &fn->owner;
    f.pc = 0;
    f.regs = regs;
    f.regCount = regCount;
    f.args = regs + regCount;
    f.argc = argc;
    std::fill(regs, regs + regCount, Value());
    for (uint32_t i = 0; i < argc; ++i) Value::copy(f.args[i], args[i]);
    f.callee = fn;
    f.caller = depth == 0 || !frames_.back()->callee ? Value::null() : Value::object(frames_.back()->callee);
    f.thisValue = self.isObject() ? self : (fn->definedOn ? Value::object(fn->definedOn) : self);
    f.argumentsObject = nullptr;
    f.locals = nullptr;
    f.scope = &fn->scope;
    f.withs.clear();
    f.target = f.originalTarget = fn->definedOn;
    f.home = home;
    f.pool = fn->pool;
    f.result = Value();
    f.done = false;
    f.isFunction = true;
    f.blockNesting = 0;
    FrameScope scope(*this, f);
    regTop_ += regCount + argc;
    f.stackBase = sp_;

    const size_t paramCount = code.params.size();
    const Value* const argv = f.args;
    if (code.v2) {
        const uint16_t flags = code.flags;
        uint32_t r = 1;
        constexpr uint16_t kPreloads = PreloadThis | PreloadArguments | PreloadSuper | PreloadRoot | PreloadParent |
                                       PreloadGlobal;
        if (flags & kPreloads) {
            // Registers from 1 in this order, each only when its flag asks for it.
            auto preload = [&](Value v) {
                if (r < regCount) regs[r++] = v;
            };
            if ((flags & PreloadThis) && !(flags & SuppressThis)) preload(f.thisValue);
            if ((flags & PreloadArguments) && !(flags & SuppressArguments)) preload(getArguments(f));
            if ((flags & PreloadSuper) && !(flags & SuppressSuper)) preload(getSuper(f));
            if (flags & PreloadRoot) preload(Value::object(rootObject()));
            if (flags & PreloadParent) {
                Value parent;
                if (ClipObject* c = f.target && f.target->kind == ObjectKind::Clip ? static_cast<ClipObject*>(f.target) : nullptr)
                    parent = Value::object(clipObject(host_.parent(c->handle)));
                preload(parent);
            }
            if (flags & PreloadGlobal) preload(Value::object(global));
        }
        const uint8_t* paramRegisters = code.paramRegisters.data();
        for (size_t i = 0; i < paramCount; ++i) {
            const uint8_t reg = paramRegisters[i];
            if (reg != 0) {
                if (reg >= regCount) continue;
                if (i < argc) Value::copy(regs[reg], argv[i]);
                else regs[reg] = Value();
            } else {
                Value v;
                if (i < argc) Value::copy(v, argv[i]);
                Object* locals = activation(f);
                if (Property* p = locals->props.find(code.params[i])) p->value = v;
                else locals->props.add(code.params[i], v, 0);
            }
        }
    } else {
        activation(f);
        for (size_t i = 0; i < paramCount; ++i) {
            Value v;
            if (i < argc) Value::copy(v, argv[i]);
            if (Property* p = f.locals->props.find(code.params[i])) p->value = v;
            else f.locals->props.add(code.params[i], v, 0);
        }
    }
    // A safe point at the call: the arguments and `this` are in the frame, which the
    // collector traces. After the return the caller's next safe point comes before
    // anything else allocates: the interpreter pushes the result first.
    if (collectionDue()) maybeCollect();
    run(f, 0, static_cast<uint32_t>(f.code->instrs.size()));
    return f.result;
}

Value Vm::getArguments(CallFrame& f) {
    if (!f.argumentsObject) {
        ArrayObject* a = newArray();
        f.argumentsObject = a;
        a->items.assign(f.args, f.args + f.argc);
        a->props.add(names_.callee, Value::object(f.callee), DontEnum);
        a->props.add(names_.caller, f.caller, DontEnum);
    }
    return Value::object(f.argumentsObject);
}

Value Vm::getSuper(CallFrame& f) {
    Object* home = f.home;
    if (!home && f.thisValue.isObject()) home = f.thisValue.asObject()->proto;
    if (!home) return Value();
    Property* p = nullptr;
    Value ctor;
    if (findInChain(home, names_.constructor2, &p)) ctor = p->value;
    else if (home->proto && findInChain(home->proto, names_.constructor, &p)) ctor = p->value;
    auto* s = heap_.make<SuperObject>(home->proto, f.thisValue, ctor);
    trackCell();
    return Value::object(s);
}

void Vm::runCode(std::shared_ptr<const Code> code, Object* target) {
    if (!code) return;
    // A frame's actions may Call that frame again: nested runs count as calls.
    if (callDepth_ >= limits_.maxCallDepth)
        fail("Script stopped: more than " + std::to_string(limits_.maxCallDepth) + " nested calls");
    // Code run while a script runs (a host callback during a native, the Call action)
    // is nested: whoever called it may hold values.
    std::optional<DepthScope> unsafe;
    if (!frames_.empty()) unsafe.emplace(unsafeDepth_);
    if (static_cast<uint64_t>(regTop_) + 4 > regCapacity_) fail("Script stopped: the call stack overflowed");
    CallFrame& f = frameAtDepth();
    f.code = code.get();
    f.owner = &code;
    f.regs = &regArea_[regTop_];
    f.regCount = 4;
    for (uint32_t i = 0; i < 4; ++i) f.regs[i] = Value();
    f.thisValue = Value::object(target);
    f.target = f.originalTarget = target;
    f.caller = Value::null();
    FrameScope scope(*this, f);
    regTop_ += 4;
    f.stackBase = sp_;
    run(f, 0, static_cast<uint32_t>(code->instrs.size()));
}

}  // namespace swf::avm1
