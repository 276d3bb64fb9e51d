// The instruction loop, in two parts. The fast part keeps the running
// frame's pc and stack top in locals of the loop and handles the common
// instructions on the common kinds of values (ints and Numbers, slots and
// methods found through the inline caches, calls of script methods that need
// nothing made at entry), jumping from handler to handler. Everything else
// falls to the slow part, which works on the frame record and handles every
// case: it raises errors, calls natives and runs the unwinding code.

#include <cmath>
#include <utility>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/Object.h"
#include "swf/avm2/MachineFrame.h"
#include "swf/avm2/Opcodes.h"
#include "swf/avm2/XmlEscape.h"

namespace swf::avm2 {

namespace {

// How many instructions run between two looks at the clock and the budget.
// The fast part counts instructions by the loops and calls they run: a
// backward branch charges the loop's length, a return the straight run of
// its frame; the slow part counts each instruction.
constexpr int64_t kClockInterval = 4096;

}  // namespace

// Searches for a handler from the top frame down, stopping at entryDepth. In each frame the
// handlers are tried in order against that frame's pc. The first one whose type catches the
// pending value gets the frame with its stack and scopes reset. A frame with no match is popped,
// so the error moves on to its caller. Returns Threw when the error passes entryDepth.
Machine::Flow Machine::unwind(size_t entryDepth) {
    while (frames_.size() > entryDepth) {
        Frame& f = frames_.back();
        const VerifiedCode& code = *f.method->code;
        for (uint32_t h = 0; h < code.handlers.size(); ++h) {
            const ExceptionHandler& handler = code.handlers[h];
            // A handler covers the half-open range [from, to) of the frame's pc numbering. A
            // caller's pc still names its call instruction, so a handler around the call catches
            // what the callee threw.
            if (f.pc < handler.from || f.pc >= handler.to) continue;
            // Resolving the handler's type may run a script: the thrown value waits aside.
            const Value thrown = pendingThrow_;
            throwing_ = false;
            const bool caught = catches(*f.method->tables, handler.type, thrown);
            if (aborted_) return Flow::Threw;
            // catches() raised its own error, so throwing_ and pendingThrow_ now hold that error.
            // The remaining handlers are tried against it, not against the original value.
            if (throwing_) continue;  // the type could not be resolved: that error goes on instead
            pendingThrow_ = thrown;
            throwing_ = true;
            if (!caught) continue;
            // The handler starts with the thrown value alone on the stack and
            // the scope stack emptied.
            f.sp = 1;
            area_[f.stackBase] = pendingThrow_;
            f.scopeDepth = 0;
            f.pc = handler.target;
            pendingThrow_ = Value();
            throwing_ = false;
            return Flow::Continue;
        }
        // Popping the frame gives its values back: areaTop_ drops to the base of that frame.
        areaTop_ = f.base;
        frames_.pop_back();
    }
    return Flow::Threw;
}

// The instructions the fast part of the loop handles.
#define QV_FAST_OPCODES(X)                                                                                     \
    X(Nop) X(Label) X(PushByte) X(PushShort) X(PushInt) X(PushDouble) X(PushTrue) X(PushFalse) X(PushNull)      \
    X(PushUndefined) X(Pop) X(Dup) X(Swap) X(GetLocal) X(SetLocal) X(GetLocal0) X(GetLocal1) X(GetLocal2)        \
    X(GetLocal3) X(SetLocal0) X(SetLocal1) X(SetLocal2) X(SetLocal3) X(IncLocalI) X(DecLocalI) X(Add)            \
    X(Subtract) X(Multiply) X(AddI) X(SubtractI) X(IncrementI) X(DecrementI) X(Increment) X(Decrement)         \
    X(ConvertI) X(CoerceI) X(ConvertD) X(CoerceD) X(CoerceA) X(LessThan) X(LessEquals) X(GreaterThan)          \
    X(GreaterEquals) X(Equals) X(StrictEquals) X(IfLt) X(IfNlt) X(IfLe) X(IfNle) X(IfGt) X(IfNgt) X(IfGe)       \
    X(IfNge) X(IfEq) X(IfNe) X(IfStrictEq) X(IfStrictNe) X(Jump) X(IfTrue) X(IfFalse) X(GetProperty)           \
    X(SetProperty) X(GetSlot) X(SetSlot) X(FindPropStrict) X(FindProperty) X(CallProperty) X(CallPropVoid) X(ReturnValue) X(ReturnVoid)

// Threaded dispatch (a table of label addresses) where the compiler has it.
#if defined(__GNUC__) || defined(__clang__)
#define QV_THREADED 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#endif
#else
// Without labels as values, each fast handler returns to the switch at fastTop.
#define QV_THREADED 0
#endif

// Runs frames until the frame count drops back to entryDepth. The returned value is that of the
// frame that returned. On an uncaught error or an abort, the frames above entryDepth are dropped
// and the failure is reported.
RunResult Machine::runFrom(size_t entryDepth) {
    Frame* f = nullptr;
    Value* locals = nullptr;
    Value* scopes = nullptr;
    Value* s = nullptr;  // operand stack
    const Instruction* code = nullptr;
    const uint32_t* switchTargets = nullptr;
    const AbcFile* file = nullptr;
    // The budget counter counts down between checks. A backward branch or a return can take it
    // below zero, and the amount below zero is charged too.
    int64_t clock = kClockInterval;

    // The running frame's pointers, renewed whenever a call or a return changes it.
#define QV_LOAD()                                                      \
    do {                                                               \
        f = &frames_.back();                                           \
        locals = &area_[f->base];                                      \
        scopes = &area_[f->scopeBase];                                 \
        s = &area_[f->stackBase];                                      \
        code = f->method->instructions;                                \
        switchTargets = f->method->switchTargets;                      \
        file = f->method->file.get();                                  \
    } while (0)
    auto load = [&] { QV_LOAD(); };
    // These work on the frame record's sp, so they are used only by the slow part, after QV_SAVE
    // has made the record current.
    auto push = [&](const Value& v) { s[f->sp++] = v; };
    auto pop = [&]() -> Value { return s[--f->sp]; };
    auto top = [&]() -> Value& { return s[f->sp - 1]; };
    auto fail = [&](const char* what) {
        abort(std::string("unsupported instruction ") + what);
    };
    // The multiname of an operand, its runtime parts popped.
    Multiname name;
    // name and runtimeNs are filled by each call to operand(), which the next name-taking
    // instruction overwrites, so they are read right after the call that set them.
    NsId runtimeNs = kAnyNamespace;
    auto operand = [&](uint32_t index, bool internNew) {
        return operandName(*f->method->tables, index, s, f->sp, name, runtimeNs, internNew);
    };
    // The global object of the running code's script.
    auto domainGlobal = [&]() { return frameGlobal(*f).object; };
    // After a call pushed a frame: run it (the caller's pc stays on the call,
    // whose handlers cover it, until the return).
    auto enterPushed = [&]() {
        // The new frame is already on frames_ with its arguments copied, so a collection here sees
        // them. load() then points the locals at the new top frame.
        collectIfDue();
        load();
    };
    // The running frame's pc and stack top are kept here, not in its record:
    // the record gets them back (QV_SAVE) before anything that may look at
    // it: calls, errors, the collector and every handler of the slow part.
    uint32_t pc = 0;
    Value* sp = nullptr;  // the first free stack entry
    // Both operands as numbers when both are numeric (int, uint or Number).
    auto numbersOf = [](const Value& a, const Value& b, double& x, double& y) {
        if (!a.isNumeric() || !b.isNumeric()) return false;
        x = a.kind == ValueKind::Int ? double(a.i) : a.kind == ValueKind::UInt ? double(a.u) : a.number;
        y = b.kind == ValueKind::Int ? double(b.i) : b.kind == ValueKind::UInt ? double(b.u) : b.number;
        return true;
    };
    // A value a typed slot holds as it is (no conversion, nothing to throw).
    auto fitsSlot = [](const SlotInfo& slot, const Value& v) {
        // An Int slot takes only an Int, while a Number slot takes any numeric kind as it is.
        // Every other pair goes to the slow part, where coerceToSlotType converts or throws.
        return slot.type == SlotType::Any || (slot.type == SlotType::Int && v.kind == ValueKind::Int) ||
               (slot.type == SlotType::Number && v.isNumeric());
    };

    // Arguments that already have their parameters' types (pushFrame converts the others).
    auto argumentsFit = [](const Method& m, const Value* args) {
        // Only the first parameters.size() arguments are read; the fast call checks first that
        // argc equals that size.
        if (!m.anyTypedParameter) return true;
        for (size_t i = 0; i < m.parameters.size(); ++i) {
            const SlotType type = m.parameters[i].type;
            const ValueKind given = args[i].kind;
            if (!(type == SlotType::Any || (type == SlotType::Int && given == ValueKind::Int) ||
                  (type == SlotType::Number && args[i].isNumeric()) ||
                  (type == SlotType::String && given == ValueKind::String) ||
                  (type == SlotType::Boolean && given == ValueKind::Boolean)))
                return false;
        }
        return true;
    };
    // The one object of a scope chain that has only one, else null.
    auto onlyScope = [&]() -> const Value* {
        const std::vector<Value>& outer = f->function->scope;
        // Either one local scope and no captured chain, or no local scope and a chain of one.
        // FindProperty's cache depends on there being exactly one object to search.
        if (f->scopeDepth == 1 && outer.empty()) return &scopes[0];
        if (f->scopeDepth == 0 && outer.size() == 1) return &outer[0];
        return nullptr;
    };

// The stack top is saved as an index from the frame's stack base.
#define QV_SAVE() (f->pc = pc, f->sp = uint32_t(sp - s))
#if QV_THREADED
    // Each handler jumps straight to the next one's: one indirect jump per
    // handler, which branch predictors follow better than one shared switch.
    void* dispatchTable[256];
    // Every opcode defaults to the slow part. The list below then points the fast opcodes at their
    // handlers, so an opcode left off that list is still handled, only more slowly.
    for (void*& entry : dispatchTable) entry = &&slow;
#define QV_TABLE_ENTRY(name) dispatchTable[op::name] = &&fast_##name;
    QV_FAST_OPCODES(QV_TABLE_ENTRY)
#undef QV_TABLE_ENTRY
#define QV_DISPATCH() goto* dispatchTable[code[pc].opcode]
#define QV_CASE(name) case op::name: fast_##name:
#else
#define QV_DISPATCH() goto fastTop
#define QV_CASE(name) case op::name:
#endif
#define QV_NEXT() \
    do {          \
        ++pc;     \
        QV_DISPATCH(); \
    } while (0)
    // A taken backward branch is a safe point and charges the loop's length to the budget.
#define QV_BRANCH(taken)                                             \
    do {                                                             \
        if (!(taken)) QV_NEXT();                                     \
        const uint32_t target = code[pc].target;                     \
        if (target <= pc) {                                          \
            clock -= int64_t(pc - target) + 1;                       \
            pc = target;                                             \
            if (clock <= 0 || gcStress_ || collectionAsked_ ||       \
                heap_.collectionDue()) {                             \
                QV_SAVE();                                           \
                collectIfDue();                                      \
                goto loopEnd;                                        \
            }                                                        \
        }                                                            \
        pc = target;                                                 \
        QV_DISPATCH();                                               \
    } while (0)
#define QV_IF_COMPARE(name, intTest, numberTest)                              \
    QV_CASE(name) {                                                           \
        const Value& a = sp[-2];                                              \
        const Value& b = sp[-1];                                              \
        bool taken;                                                           \
        double x, y;                                                          \
        if (a.kind == ValueKind::Int && b.kind == ValueKind::Int) taken = (intTest); \
        else if (numbersOf(a, b, x, y)) taken = (numberTest);                \
        else goto slow;                                                       \
        sp -= 2;                                                              \
        QV_BRANCH(taken);                                                     \
    }
#define QV_COMPARE(name, intTest, numberTest)                                 \
    QV_CASE(name) {                                                           \
        Value& a = sp[-2];                                                    \
        const Value& b = sp[-1];                                              \
        double x, y;                                                          \
        if (a.kind == ValueKind::Int && b.kind == ValueKind::Int) a = Value::fromBool(intTest); \
        else if (numbersOf(a, b, x, y)) a = Value::fromBool(numberTest);     \
        else goto slow;                                                       \
        --sp;                                                                 \
        QV_NEXT();                                                            \
    }

    load();
    // Also covers the first frame of this run, whose arguments are already in the value area.
    collectIfDue();  // the entry of a call is a safe point
    for (;;) {
        // An abort ends the run whatever handlers exist.
        if (aborted_) break;
        if (throwing_) {
            // When a handler catches the error, the frame it found may lie below the current one,
            // so the pointers are reloaded.
            if (unwind(entryDepth) == Flow::Threw) break;
            load();
        }
        if (clock <= 0) {
            // Example: a clock of -100 means 4196 instructions were charged since the last check.
            // The budget never goes below zero.
            const uint64_t used = uint64_t(kClockInterval - clock);
            clock = kClockInterval;
            instructionsLeft_ = instructionsLeft_ > used ? instructionsLeft_ - used : 0;
            if (!checkBudget()) break;
        }
        // Each pass resumes from the frame record, so the slow part and loopEnd hand back to the
        // fast part through f->pc and f->sp.
        pc = f->pc;
        sp = s + f->sp;
#if !QV_THREADED
    fastTop:
#endif
        // The fast part: the common instructions on the common kinds of
        // values. Anything else (another kind, a cache miss, an instruction
        // not here) goes to the slow part, which handles every case.
        switch (code[pc].opcode) {
            QV_CASE(Nop) QV_CASE(Label) QV_NEXT();
            // The byte operand is sign-extended: 0xFF pushes -1.
            QV_CASE(PushByte) {
                *sp++ = Value::fromInt(int8_t(code[pc].operands[0]));
                QV_NEXT();
            }
            // The operand is cut to 16 bits and sign-extended: 65535 pushes -1.
            QV_CASE(PushShort) {
                *sp++ = Value::fromInt(int16_t(code[pc].operands[0]));
                QV_NEXT();
            }
            // The pool index was checked at decode to be nonzero and within the pool, so the read
            // needs no test.
            QV_CASE(PushInt) {
                *sp++ = Value::fromInt(file->pool.ints[code[pc].operands[0]]);
                QV_NEXT();
            }
            QV_CASE(PushDouble) {
                *sp++ = Value::fromNumber(file->pool.doubles[code[pc].operands[0]]);
                QV_NEXT();
            }
            QV_CASE(PushTrue) {
                *sp++ = Value::fromBool(true);
                QV_NEXT();
            }
            QV_CASE(PushFalse) {
                *sp++ = Value::fromBool(false);
                QV_NEXT();
            }
            QV_CASE(PushNull) {
                *sp++ = Value::null();
                QV_NEXT();
            }
            QV_CASE(PushUndefined) {
                *sp++ = Value();
                QV_NEXT();
            }
            QV_CASE(Pop) {
                --sp;
                QV_NEXT();
            }
            QV_CASE(Dup) {
                sp[0] = sp[-1];
                ++sp;
                QV_NEXT();
            }
            QV_CASE(Swap) {
                std::swap(sp[-1], sp[-2]);
                QV_NEXT();
            }
            // Decoding checked the local index against the body's local count.
            QV_CASE(GetLocal) {
                *sp++ = locals[code[pc].operands[0]];
                QV_NEXT();
            }
            QV_CASE(SetLocal) {
                locals[code[pc].operands[0]] = *--sp;
                QV_NEXT();
            }
            QV_CASE(GetLocal0) {
                *sp++ = locals[0];
                QV_NEXT();
            }
            QV_CASE(GetLocal1) {
                *sp++ = locals[1];
                QV_NEXT();
            }
            QV_CASE(GetLocal2) {
                *sp++ = locals[2];
                QV_NEXT();
            }
            QV_CASE(GetLocal3) {
                *sp++ = locals[3];
                QV_NEXT();
            }
            QV_CASE(SetLocal0) {
                locals[0] = *--sp;
                QV_NEXT();
            }
            QV_CASE(SetLocal1) {
                locals[1] = *--sp;
                QV_NEXT();
            }
            QV_CASE(SetLocal2) {
                locals[2] = *--sp;
                QV_NEXT();
            }
            QV_CASE(SetLocal3) {
                locals[3] = *--sp;
                QV_NEXT();
            }
            // Adding ~0u is subtracting 1 modulo 2^32: 2147483647 + 1 gives -2147483648. A local
            // of any other kind goes to the slow part, which converts it first.
            QV_CASE(IncLocalI) QV_CASE(DecLocalI) {
                Value& l = locals[code[pc].operands[0]];
                if (l.kind != ValueKind::Int) goto slow;
                // The unsigned arithmetic wraps instead of overflowing a signed value.
                l.i = int32_t(uint32_t(l.i) + (code[pc].opcode == op::IncLocalI ? 1u : ~0u));
                QV_NEXT();
            }
            QV_CASE(Add) QV_CASE(Subtract) {
                Value& a = sp[-2];
                const Value& b = sp[-1];
                const bool add = code[pc].opcode == op::Add;
                double x, y;
                if (a.kind == ValueKind::Int && b.kind == ValueKind::Int) {
                    // 64-bit arithmetic holds any sum or difference of two ints. Example:
                    // 2147483647 + 1 = 2147483648 does not fit, so it becomes a Number.
                    const int64_t r = add ? int64_t(a.i) + b.i : int64_t(a.i) - b.i;
                    a = r == int32_t(r) ? Value::fromInt(int32_t(r)) : Value::fromNumber(double(r));
                } else if (numbersOf(a, b, x, y)) {
                    a = Value::fromNumberNarrowed(add ? x + y : x - y);
                } else {
                    // Strings, objects, null and the like take the slow part's add(), which
                    // handles every kind.
                    goto slow;
                }
                --sp;
                QV_NEXT();
            }
            QV_CASE(Multiply) {
                double x, y;
                if (!numbersOf(sp[-2], sp[-1], x, y)) goto slow;
                // In doubles even for ints: 0 * -1 is -0, a Number.
                sp[-2] = Value::fromNumberNarrowed(x * y);
                --sp;
                QV_NEXT();
            }
            // Wraps modulo 2^32: 2147483647 + 1 gives -2147483648. Any operand that is not an Int
            // goes slow, where toInt32 converts it first.
            QV_CASE(AddI) QV_CASE(SubtractI) {
                Value& a = sp[-2];
                const Value& b = sp[-1];
                if (a.kind != ValueKind::Int || b.kind != ValueKind::Int) goto slow;
                a.i = int32_t(code[pc].opcode == op::AddI ? uint32_t(a.i) + uint32_t(b.i) : uint32_t(a.i) - uint32_t(b.i));
                --sp;
                QV_NEXT();
            }
            QV_CASE(IncrementI) QV_CASE(DecrementI) {
                Value& a = sp[-1];
                if (a.kind != ValueKind::Int) goto slow;
                a.i = int32_t(uint32_t(a.i) + (code[pc].opcode == op::IncrementI ? 1u : ~0u));
                QV_NEXT();
            }
            // Only Int and Number are handled here; a uint goes slow. An Int that overflows, such
            // as 2147483647 + 1, becomes a Number.
            QV_CASE(Increment) QV_CASE(Decrement) {
                Value& a = sp[-1];
                const int step = code[pc].opcode == op::Increment ? 1 : -1;
                if (a.kind == ValueKind::Int) {
                    const int64_t r = int64_t(a.i) + step;
                    a = r == int32_t(r) ? Value::fromInt(int32_t(r)) : Value::fromNumber(double(r));
                } else if (a.kind == ValueKind::Number) {
                    a = Value::fromNumberNarrowed(a.number + step);
                } else {
                    goto slow;
                }
                QV_NEXT();
            }
            // An Int is already the result; every other kind needs toInt32 and goes slow.
            QV_CASE(ConvertI) QV_CASE(CoerceI) {
                if (sp[-1].kind != ValueKind::Int) goto slow;
                QV_NEXT();
            }
            // An Int widens in place; a uint or any other kind goes slow.
            QV_CASE(ConvertD) QV_CASE(CoerceD) {
                Value& a = sp[-1];
                if (a.kind == ValueKind::Int) a = Value::fromNumber(double(a.i));
                else if (a.kind != ValueKind::Number) goto slow;
                QV_NEXT();
            }
            QV_CASE(CoerceA) QV_NEXT();
            // An undefined comparison (NaN involved) is false; the "not" forms take it.
            QV_COMPARE(LessThan, a.i < b.i, x < y)
            QV_COMPARE(LessEquals, a.i <= b.i, x <= y)
            QV_COMPARE(GreaterThan, a.i > b.i, x > y)
            QV_COMPARE(GreaterEquals, a.i >= b.i, x >= y)
            QV_COMPARE(Equals, a.i == b.i, x == y)
            QV_COMPARE(StrictEquals, a.i == b.i, x == y)
            QV_IF_COMPARE(IfLt, a.i < b.i, x < y)
            QV_IF_COMPARE(IfNlt, !(a.i < b.i), !(x < y))
            QV_IF_COMPARE(IfLe, a.i <= b.i, x <= y)
            QV_IF_COMPARE(IfNle, !(a.i <= b.i), !(x <= y))
            QV_IF_COMPARE(IfGt, a.i > b.i, x > y)
            QV_IF_COMPARE(IfNgt, !(a.i > b.i), !(x > y))
            QV_IF_COMPARE(IfGe, a.i >= b.i, x >= y)
            QV_IF_COMPARE(IfNge, !(a.i >= b.i), !(x >= y))
            QV_IF_COMPARE(IfEq, a.i == b.i, x == y)
            QV_IF_COMPARE(IfNe, a.i != b.i, x != y)
            QV_IF_COMPARE(IfStrictEq, a.i == b.i, x == y)
            QV_IF_COMPARE(IfStrictNe, a.i != b.i, x != y)
            QV_CASE(Jump) QV_BRANCH(true);
            QV_CASE(IfTrue) QV_CASE(IfFalse) {
                const Value& v = sp[-1];
                bool truth;
                // Only Boolean and Int are tested here. A Number needs the NaN rule and goes slow
                // with strings and objects, where toBoolean decides.
                if (v.kind == ValueKind::Boolean) truth = v.boolean;
                else if (v.kind == ValueKind::Int) truth = v.i != 0;
                else goto slow;
                --sp;
                QV_BRANCH(truth == (code[pc].opcode == op::IfTrue));
            }
            // Only instructions with a name known before the run fill the
            // inline caches: a hit needs no look at the name.
            QV_CASE(GetProperty) {
                // A slot through the inline cache, or an int index into an array.
                Value& topValue = sp[-1];
                // A cache hit needs the same traits object and the same cacheEpoch_. A Method
                // binding goes slow because it needs bindMethod.
                if (topValue.isObject()) {
                    ScriptObject* o = topValue.object;
                    const Method::PropertyCache& cached = f->method->cacheAt(pc);
                    if (cached.traits != o->traits() || cached.epoch != cacheEpoch_ ||
                        (cached.binding.kind != BindingKind::Slot && cached.binding.kind != BindingKind::Const))
                        goto slow;
                    topValue = o->slots[cached.binding.slot];
                    QV_NEXT();
                }
                // The array form: the object is at sp[-2] and the int index at sp[-1], and the
                // element replaces the object. A negative or out-of-range index, or a name that
                // has a runtime namespace, goes slow.
                const ResolvedName& r = f->method->tables->multinames[code[pc].operands[0]];
                if (!r.runtimeName || r.runtimeNs || topValue.kind != ValueKind::Int || topValue.i < 0 ||
                    !sp[-2].isObject() || sp[-2].object->kind() != ObjectKind::Array)
                    goto slow;
                const auto* array = static_cast<const ArrayObject*>(sp[-2].object);
                if (size_t(topValue.i) >= array->elements.size()) goto slow;
                sp[-2] = array->elements[size_t(topValue.i)];
                --sp;
                QV_NEXT();
            }
            QV_CASE(SetProperty) {
                // The object is at sp[-2] and the value at sp[-1]. Only Slot bindings are written
                // here, so a Const goes slow with the rest.
                if (!sp[-2].isObject()) goto slow;
                ScriptObject* o = sp[-2].object;
                const Method::PropertyCache& cached = f->method->cacheAt(pc);
                if (cached.traits != o->traits() || cached.epoch != cacheEpoch_ || cached.binding.kind != BindingKind::Slot ||
                    !fitsSlot(o->traits()->slots[cached.binding.slot], sp[-1]))
                    goto slow;
                o->slots[cached.binding.slot] = sp[-1];
                sp -= 2;
                QV_NEXT();
            }
            QV_CASE(GetSlot) {
                const uint32_t id = code[pc].operands[0];
                if (!sp[-1].isObject()) goto slow;
                ScriptObject* o = sp[-1].object;
                // Slot ids start at 1: id 1 is slots[0]. Id 0, or one past the object's slots,
                // goes slow, where the slot lookup throws ReferenceError.
                if (id < 1 || id > o->slots.size()) goto slow;
                sp[-1] = o->slots[id - 1];
                QV_NEXT();
            }
            QV_CASE(SetSlot) {
                const uint32_t id = code[pc].operands[0];
                if (!sp[-2].isObject()) goto slow;
                ScriptObject* o = sp[-2].object;
                if (id < 1 || id > o->slots.size() || !fitsSlot(o->traits()->slots[id - 1], sp[-1])) goto slow;
                o->slots[id - 1] = sp[-1];
                sp -= 2;
                QV_NEXT();
            }
            QV_CASE(FindPropStrict) QV_CASE(FindProperty) {
                // A chain of one object that had the name among its traits
                // has it still while its traits are the same.
                const Value* only = onlyScope();
                // No lookup happens: on a hit the single scope object itself is pushed.
                if (!only || !only->isObject()) goto slow;
                const Method::PropertyCache& cached = f->method->cacheAt(pc);
                if (cached.traits != only->object->traits() || cached.epoch != cacheEpoch_) goto slow;
                *sp++ = *only;
                QV_NEXT();
            }
            QV_CASE(CallProperty) QV_CASE(CallPropVoid) {
                // A method through the inline cache: a script method's frame
                // is made here and the loop goes on in it.
                const Instruction& in = code[pc];
                const uint32_t argc = in.operands[1];
                // The receiver sits just below the argc arguments.
                const Value receiver = sp[-int32_t(argc) - 1];
                if (!receiver.isObject()) goto slow;
                const Method::PropertyCache& cached = f->method->cacheAt(pc);
                if (cached.traits != receiver.object->traits() || cached.epoch != cacheEpoch_ ||
                    cached.binding.kind != BindingKind::Method)
                    goto slow;
                const Value& callee = receiver.object->traits()->methods[cached.binding.method];
                if (!callee.isObject()) goto slow;
                const bool discard = in.opcode == op::CallPropVoid;
                if (callee.object->kind() == ObjectKind::NativeFunction) {
                    // A built-in method runs at once, its arguments left where they are.
                    auto* native = static_cast<NativeFunction*>(callee.object);
                    // A native with a bound this receives that this instead of the receiver.
                    const Value self = native->boundThis.isUndefined() ? receiver : native->boundThis;
                    const Value* args = sp - argc;
                    // sp is lowered before QV_SAVE, so the record excludes the receiver and the
                    // arguments. The native still reads the arguments from above it.
                    sp -= argc + 1;
                    QV_SAVE();
                    const Value result = native->code(*this, self, std::span<const Value>(args, argc));
                    // A thrown error or an abort goes to the top of the loop. The record's pc
                    // still names the call, so handlers around the call get the error.
                    if (throwing_ || aborted_) goto loopEnd;
                    if (!discard) *sp++ = result;
                    QV_NEXT();
                }
                if (callee.object->kind() != ObjectKind::Function) goto slow;
                auto* function = static_cast<FunctionObject*>(callee.object);
                if (!function->boundThis.isUndefined()) goto slow;
                const Value* args = sp - argc;
                sp -= argc + 1;
                QV_SAVE();
                // Each script call charges one instruction, the call itself.
                --clock;
                const auto* m = static_cast<const Method*>(function->prepared);
                // The plain path needs an exact argument count, room under the depth limit and in
                // the value area, and arguments that already match their parameter types.
                // Otherwise pushFrame handles the call.
                if (m && m->plainEntry && argc == m->parameters.size() && frames_.size() < limits_.maxCallDepth &&
                    m->frameValues <= limits_.maxValueArea - areaTop_ && argumentsFit(*m, args)) {
                    // The frame is cut from the value area above the caller's:
                    // the receiver and arguments, then undefined values.
                    const size_t base = areaTop_;
                    // The arguments lie in the caller's stack, below areaTop_, so copying them to
                    // the new frame reads and writes separate ranges.
                    Value* calleeLocals = &area_[base];
                    calleeLocals[0] = receiver;
                    for (uint32_t i = 0; i < argc; ++i) calleeLocals[1 + i] = args[i];
                    for (size_t i = size_t(argc) + 1; i < m->frameValues; ++i) calleeLocals[i] = Value();
                    areaTop_ += m->frameValues;
                    Frame& entered = frames_.emplace_back();
                    entered.method = m;
                    entered.function = function;
                    entered.base = base;
                    // Layout example: base 100 with 3 locals and 1 scope slot puts the scopes at
                    // 103 and the stack at 104.
                    entered.scopeBase = base + m->localCount;
                    entered.stackBase = entered.scopeBase + m->scopeSlots;
                    entered.discardResult = discard;
                } else if (!pushFrame(function, receiver, args, argc, discard)) {
                    goto loopEnd;
                }
                // The entry of a call is a safe point. The callee's frame holds its receiver and
                // arguments, and the caller's record was saved.
                if (gcStress_ || collectionAsked_ || heap_.collectionDue()) collectIfDue();
                QV_LOAD();
                pc = 0;
                sp = s;
                // A call that used up the budget goes to the top of the loop. The record of the
                // new frame still has pc 0, so the callee starts there after the check.
                if (clock <= 0) goto loopEnd;
                QV_DISPATCH();
            }
            QV_CASE(ReturnValue) QV_CASE(ReturnVoid) {
                Value result = code[pc].opcode == op::ReturnValue ? sp[-1] : Value();
                // A frame running a constructor returns the object it constructed unless its code
                // returned an object.
                if (f->constructed.isObject() && !result.isObject()) result = f->constructed;
                const bool discard = f->discardResult;
                // The frame's straight run to its return, charged to the budget.
                clock -= int64_t(pc) + 1;
                areaTop_ = f->base;
                frames_.pop_back();
                // This run's entry frame has returned, so its value goes to runFrom's caller.
                if (frames_.size() == entryDepth) return {true, result, {}};
                QV_LOAD();
                // The caller's pc stayed on its call instruction, so it resumes at the next
                // instruction.
                pc = f->pc + 1;
                sp = s + f->sp;
                if (!discard) *sp++ = result;
                if (clock <= 0) {
                    // Saving here stores the caller's position after its call and its stack with
                    // the result, so the loop's top can resume there.
                    QV_SAVE();
                    goto loopEnd;
                }
                QV_DISPATCH();
            }
            default: goto slow;
        }
    slow:
        // From here on the frame record holds the pc and stack top, and pop, push and top work on
        // it.
        QV_SAVE();
        {
        --clock;
        const Instruction& ins = code[f->pc];
        // Instructions that do not branch continue at the next instruction index.
        uint32_t next = f->pc + 1;
        switch (ins.opcode) {
            // ---------------------------------------------------- no effect
            case op::Nop:
            case op::Label:
            case op::Bkpt:
            case op::BkptLine:
            case op::Debug:
            case op::DebugLine:
            case op::DebugFile:
            case op::Timestamp: break;

            // ---------------------------------------------------- pushes and stack
            case op::PushByte: push(Value::fromInt(int8_t(ins.operands[0]))); break;
            case op::PushShort: push(Value::fromInt(int16_t(ins.operands[0]))); break;
            case op::PushInt: push(Value::fromInt(file->pool.ints[ins.operands[0]])); break;
            case op::PushUInt: push(Value::fromUInt(file->pool.uints[ins.operands[0]])); break;
            case op::PushDouble: push(Value::fromNumber(file->pool.doubles[ins.operands[0]])); break;
            // Strings come from the method's tables instead of the raw pool, so they are Values
            // already.
            case op::PushString: push(poolString(*f->method->tables, ins.operands[0])); break;
            case op::PushTrue: push(Value::fromBool(true)); break;
            case op::PushFalse: push(Value::fromBool(false)); break;
            case op::PushNull: push(Value::null()); break;
            case op::PushUndefined: push(Value()); break;
            case op::PushNaN: push(Value::fromNumber(NAN)); break;
            case op::Pop: --f->sp; break;
            case op::Dup: {
                const Value v = top();
                push(v);
                break;
            }
            case op::Swap: std::swap(s[f->sp - 1], s[f->sp - 2]); break;

            // ---------------------------------------------------- locals
            case op::GetLocal: push(locals[ins.operands[0]]); break;
            case op::SetLocal: locals[ins.operands[0]] = pop(); break;
            case op::GetLocal0: case op::GetLocal1: case op::GetLocal2: case op::GetLocal3:
                push(locals[ins.opcode - op::GetLocal0]);
                break;
            case op::SetLocal0: case op::SetLocal1: case op::SetLocal2: case op::SetLocal3:
                locals[ins.opcode - op::SetLocal0] = pop();
                break;
            // kill leaves the local undefined.
            case op::Kill: locals[ins.operands[0]] = Value(); break;
            case op::IncLocal:
            case op::DecLocal: {
                Value& l = locals[ins.operands[0]];
                // The non-int forms go through toNumber, so a string local such as "4" becomes 5.
                l = Value::fromNumberNarrowed(toNumber(l) + (ins.opcode == op::IncLocal ? 1 : -1));
                break;
            }
            case op::IncLocalI:
            case op::DecLocalI: {
                Value& l = locals[ins.operands[0]];
                l = Value::fromInt(int32_t(uint32_t(toInt32(l)) + (ins.opcode == op::IncLocalI ? 1u : ~0u)));
                break;
            }

            // ---------------------------------------------------- scopes
            case op::PushScope:
            case op::PushWith: {
                const Value v = pop();
                if (v.isNullish()) {
                    throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
                    break;
                }
                // The depth is bounded by the scope slots of the frame layout.
                scopes[f->scopeDepth++] = v;
                break;
            }
            case op::PopScope: --f->scopeDepth; break;
            // The index is a byte and names a local scope of this frame only.
            case op::GetScopeObject: push(scopes[ins.operands[0]]); break;
            case op::GetGlobalScope: push(Value::fromObject(domainGlobal())); break;
            case op::GetOuterScope: {
                // The chain's length is known only now: an index beyond it is an error, not a read.
                const std::vector<Value>& outer = f->function->scope;
                if (ins.operands[0] >= outer.size()) {
                    throwError("ReferenceError", "Error #1019: getouterscope index out of range.");
                    break;
                }
                push(outer[ins.operands[0]]);
                break;
            }

            // ---------------------------------------------------- arithmetic
            case op::Add: {
                const Value b = pop();
                top() = add(top(), b);
                break;
            }
            case op::Subtract: case op::Multiply: case op::Divide: case op::Modulo: {
                const Value b = pop();
                Value& a = top();
                // Two ints are subtracted or multiplied exactly in 64 bits: 65536 * 65536 = 2^32
                // becomes a Number. Division and modulo always go through doubles, so 7 / 2 is
                // 3.5.
                if (a.kind == ValueKind::Int && b.kind == ValueKind::Int && ins.opcode != op::Divide &&
                    ins.opcode != op::Modulo) {
                    const int64_t x = a.i, y = b.i;
                    a = Value::fromNumberNarrowed(double(ins.opcode == op::Subtract ? x - y : x * y));
                    break;
                }
                const double x = toNumber(a), y = toNumber(b);
                double r = 0;
                switch (ins.opcode) {
                    case op::Subtract: r = x - y; break;
                    case op::Multiply: r = x * y; break;
                    case op::Divide: r = x / y; break;
                    // fmod keeps the dividend's sign: -7 % 2 gives -1.
                    default: r = std::fmod(x, y); break;
                }
                a = Value::fromNumberNarrowed(r);
                break;
            }
            case op::Negate: top() = Value::fromNumberNarrowed(-toNumber(top())); break;
            case op::Increment: top() = Value::fromNumberNarrowed(toNumber(top()) + 1); break;
            case op::Decrement: top() = Value::fromNumberNarrowed(toNumber(top()) - 1); break;
            case op::IncrementI: top() = Value::fromInt(int32_t(uint32_t(toInt32(top())) + 1u)); break;
            case op::DecrementI: top() = Value::fromInt(int32_t(uint32_t(toInt32(top())) - 1u)); break;
            // Negation modulo 2^32, so -2147483648 stays -2147483648.
            case op::NegateI: top() = Value::fromInt(int32_t(0u - uint32_t(toInt32(top())))); break;
            case op::AddI: case op::SubtractI: case op::MultiplyI: {
                const uint32_t y = uint32_t(toInt32(pop()));
                const uint32_t x = uint32_t(toInt32(top()));
                const uint32_t r = ins.opcode == op::AddI ? x + y : ins.opcode == op::SubtractI ? x - y : x * y;
                top() = Value::fromInt(int32_t(r));
                break;
            }
            case op::BitAnd: case op::BitOr: case op::BitXor: case op::LShift: case op::RShift: case op::URShift: {
                const int32_t y = toInt32(pop());
                const int32_t x = toInt32(top());
                // Only the low five bits count, so a shift by 33 shifts by 1.
                const uint32_t shift = uint32_t(y) & 31;
                switch (ins.opcode) {
                    case op::BitAnd: top() = Value::fromInt(x & y); break;
                    case op::BitOr: top() = Value::fromInt(x | y); break;
                    case op::BitXor: top() = Value::fromInt(x ^ y); break;
                    case op::LShift: top() = Value::fromInt(int32_t(uint32_t(x) << shift)); break;
                    case op::RShift: top() = Value::fromInt(x >> shift); break;
                    // An unsigned shift gives a uint: -1 >>> 0 is 4294967295.
                    default: top() = Value::fromUInt(uint32_t(x) >> shift); break;
                }
                break;
            }
            case op::BitNot: top() = Value::fromInt(~toInt32(top())); break;
            case op::Not: top() = Value::fromBool(!toBoolean(top())); break;

            // ---------------------------------------------------- conversions
            case op::ConvertI: case op::CoerceI: top() = Value::fromInt(toInt32(top())); break;
            case op::ConvertU: case op::CoerceU: top() = Value::fromUInt(toUInt32(top())); break;
            case op::ConvertD: case op::CoerceD: top() = Value::fromNumber(toNumber(top())); break;
            case op::ConvertB: case op::CoerceB: top() = Value::fromBool(toBoolean(top())); break;
            case op::ConvertS: top() = newString(toString(top())); break;
            case op::CoerceS:
                // null and undefined become null, not the words.
                top() = top().isNullish() ? Value::null() : newString(toString(top()));
                break;
            case op::CoerceA: break;
            // Only null and undefined throw; any other value stays as it is.
            case op::ConvertO:
                if (top().isNullish())
                    throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
                break;
            case op::CoerceO:
                if (top().isUndefined()) top() = Value::null();
                break;
            case op::Coerce: case op::AsType: case op::IsType: {
                // Resolving may run a script, which can throw or abort first.
                ClassObject* type = resolveClass(*f->method->tables, ins.operands[0], f->method->tables->domain);
                if (throwing_ || aborted_) break;
                if (!type) {
                    throwError("VerifyError", "Error #1014: Class " + nameText(staticName(*f->method->tables, ins.operands[0])) +
                                                  " could not be found.");
                    break;
                }
                if (ins.opcode == op::Coerce) coerceTo(type, top());
                else if (ins.opcode == op::IsType) top() = Value::fromBool(isOfType(top(), type));
                else if (!isOfType(top(), type)) top() = Value::null();
                break;
            }
            case op::AsTypeLate: case op::IsTypeLate: {
                const Value type = pop();
                if (!type.isObject() || type.object->kind() != ObjectKind::Class) {
                    throwError("TypeError", "Error #1041: The right-hand side of operator must be a class.");
                    break;
                }
                const bool is = isOfType(top(), static_cast<ClassObject*>(type.object));
                if (ins.opcode == op::IsTypeLate) top() = Value::fromBool(is);
                else if (!is) top() = Value::null();
                break;
            }
            case op::InstanceOf: {
                const Value type = pop();
                ScriptObject* proto = nullptr;
                // The prototype to find is a class's own prototype, or a function's "prototype"
                // property.
                if (type.isObject() && type.object->kind() == ObjectKind::Class) proto = static_cast<ClassObject*>(type.object)->prototype;
                else if (type.isObject() && type.object->kind() == ObjectKind::Function) {
                    Value p;
                    // When the read fails, its error is already pending, so the instruction stops.
                    if (!getPropertyNow(type, "prototype", p)) break;
                    proto = p.isObject() ? p.object : nullptr;
                } else {
                    throwError("TypeError", "Error #1040: The right-hand side of instanceof must be a class or function.");
                    break;
                }
                bool found = false;
                const Value v = top();
                // The walk starts at the value's prototype, not at the value itself. A primitive
                // starts from its class's prototype, and null or undefined find nothing.
                ScriptObject* start = v.isObject() ? v.object->proto()
                                      : v.isNullish() ? nullptr : classOf(v)->prototype;
                for (ScriptObject* p = start; p && !found; p = p->proto()) found = p == proto;
                top() = Value::fromBool(found);
                break;
            }
            // Bit 0 is spread over all bits: 1 gives -1 and 0 gives 0.
            case op::Sxi1: top() = Value::fromInt(-(toInt32(top()) & 1)); break;
            // The low 8 bits are sign-extended: 0x80 gives -128.
            case op::Sxi8: top() = Value::fromInt(int8_t(toInt32(top()))); break;
            case op::Sxi16: top() = Value::fromInt(int16_t(toInt32(top()))); break;
            case op::TypeOf: top() = newString(typeOf(top())); break;
            case op::EscXElem:
            case op::EscXAttr: {
                const std::string text = escapeXmlText(toString(top()), ins.opcode == op::EscXAttr);
                // The string replaces the top only when stringFits accepts its length; otherwise
                // the top keeps its old value.
                if (stringFits(text.size())) top() = newString(text);
                break;
            }
            case op::CheckFilter:
                // Only XML values take the filter operator; XML comes later.
                throwError("TypeError", "Error #1123: Filter operator not supported on type " + typeOf(top()) + ".");
                break;
            case op::Dxns: break;  // the default XML namespace matters to XML only
            // The namespace value is popped and not used.
            case op::DxnsLate: --f->sp; break;
            case op::Li8: case op::Li16: case op::Li32: case op::Lf32: case op::Lf64:
            case op::Si8: case op::Si16: case op::Si32: case op::Sf32: case op::Sf64:
                // The fast memory area is empty until a script gives it a byte array.
                throwError("RangeError", "Error #1506: The specified range is invalid.");
                break;

            // ---------------------------------------------------- comparisons
            case op::Equals: {
                const Value b = pop();
                top() = Value::fromBool(looseEquals(top(), b));
                break;
            }
            case op::StrictEquals: {
                const Value b = pop();
                top() = Value::fromBool(strictEquals(top(), b));
                break;
            }
            case op::LessThan: case op::GreaterThan: case op::LessEquals: case op::GreaterEquals: {
                const Value b = pop();
                const Value a = top();
                bool r = false;
                // lessThan is empty when NaN is involved. The "or equal" forms ask whether the
                // reverse comparison is exactly false, so 1 <= NaN is false.
                if (ins.opcode == op::LessThan) r = lessThan(a, b).value_or(false);
                else if (ins.opcode == op::GreaterThan) r = lessThan(b, a).value_or(false);
                else if (ins.opcode == op::LessEquals) r = lessThan(b, a) == std::optional<bool>(false);
                else r = lessThan(a, b) == std::optional<bool>(false);
                top() = Value::fromBool(r);
                break;
            }

            // ---------------------------------------------------- branches
            case op::Jump: next = ins.target; break;
            case op::IfTrue:
                if (toBoolean(pop())) next = ins.target;
                break;
            case op::IfFalse:
                if (!toBoolean(pop())) next = ins.target;
                break;
            case op::IfEq: case op::IfNe: case op::IfStrictEq: case op::IfStrictNe:
            case op::IfLt: case op::IfLe: case op::IfGt: case op::IfGe:
            case op::IfNlt: case op::IfNle: case op::IfNgt: case op::IfNge: {
                const Value b = pop();
                // b was pushed last, so it is popped first.
                const Value a = pop();
                bool taken = false;
                switch (ins.opcode) {
                    case op::IfEq: taken = looseEquals(a, b); break;
                    case op::IfNe: taken = !looseEquals(a, b); break;
                    case op::IfStrictEq: taken = strictEquals(a, b); break;
                    case op::IfStrictNe: taken = !strictEquals(a, b); break;
                    // An undefined comparison (NaN) takes the "not" branches only.
                    case op::IfLt: taken = lessThan(a, b) == std::optional<bool>(true); break;
                    case op::IfNlt: taken = lessThan(a, b) != std::optional<bool>(true); break;
                    case op::IfGt: taken = lessThan(b, a) == std::optional<bool>(true); break;
                    case op::IfNgt: taken = lessThan(b, a) != std::optional<bool>(true); break;
                    case op::IfLe: taken = lessThan(b, a) == std::optional<bool>(false); break;
                    case op::IfNle: taken = lessThan(b, a) != std::optional<bool>(false); break;
                    case op::IfGe: taken = lessThan(a, b) == std::optional<bool>(false); break;
                    default: taken = lessThan(a, b) != std::optional<bool>(false); break;  // ifnge
                }
                if (taken) next = ins.target;
                break;
            }
            case op::LookupSwitch: {
                const Value index = pop();
                // The index is an integer by construction; anything else takes the default.
                const double d = toNumber(index);
                // switchCount counts the default, so this is the number of case offsets.
                const uint32_t cases = ins.switchCount - 1;
                next = switchTargets[ins.switchBegin];
                // Example: case count 2 gives 3 cases. An index of 2 takes switchTargets[begin +
                // 3], while 3, 1.5 or NaN take the default.
                if (d >= 0 && d < cases && d == std::floor(d)) next = switchTargets[ins.switchBegin + 1 + uint32_t(d)];
                break;
            }

            // ---------------------------------------------------- objects
            case op::NewObject: {
                const uint32_t pairs = ins.operands[0];
                ScriptObject* o = newObject();
                // The pairs lie in pushed order, each a name and then its value. A name that is
                // not a string is converted to text before it is interned.
                Value* first = &s[f->sp - 2 * pairs];
                for (uint32_t i = 0; i < pairs; ++i) {
                    const Value key = first[2 * i];
                    setOwn(o, key.isString() ? intern(key.string->text) : intern(toString(key)), first[2 * i + 1]);
                }
                f->sp -= 2 * pairs;
                push(Value::fromObject(o));
                break;
            }
            case op::NewArray: {
                const uint32_t count = ins.operands[0];
                ArrayObject* a = newArray();
                // The first value pushed becomes element 0.
                a->elements.assign(&s[f->sp - count], &s[f->sp]);
                // The element storage is charged to the heap apart from the array cell.
                charge(count * sizeof(Value));
                f->sp -= count;
                push(Value::fromObject(a));
                break;
            }
            case op::NewFunction: {
                // The new function closes over the running function's chain and the local scopes.
                std::vector<Value> chain = f->function->scope;
                chain.insert(chain.end(), scopes, scopes + f->scopeDepth);
                auto* fn = new FunctionObject(functionClass_->instanceTraits, functionClass_->prototype, f->method->file,
                                              ins.operands[0], std::move(chain));
                // When the limit is reached the function is still pushed, and the abort ends the
                // run at the loop's top.
                if (!heap_.adopt(fn, sizeof(FunctionObject))) abort("script heap limit reached");
                push(Value::fromObject(fn));
                break;
            }
            case op::NewActivation: {
                // The activation's slots are the body's traits.
                Traits* traits = newTraits(nullptr);
                defineTraits(traits, *f->method->tables, f->method->body->traits, {}, nullptr);
                auto* activation = new ScriptObject(ObjectKind::Plain, traits, nullptr);
                if (!heap_.adopt(activation, sizeof(ScriptObject))) abort("script heap limit reached");
                push(Value::fromObject(activation));
                break;
            }
            case op::NewCatch: push(newCatchScope(*f, ins.operands[0])); break;
            case op::NewClass: {
                const Value base = pop();
                std::vector<Value> chain = f->function->scope;
                chain.insert(chain.end(), scopes, scopes + f->scopeDepth);
                ClassObject* cls = newClass(*f->method->tables, ins.operands[0], base, std::move(chain));
                if (!cls || throwing_ || aborted_) break;
                // The static initialiser runs now; the class is the value left
                // on the stack when it returns.
                const ClassInfo& info = f->method->file->classes[ins.operands[0]];
                auto* cinit = new FunctionObject(functionClass_->instanceTraits, functionClass_->prototype,
                                                 f->method->file, info.initializer, cls->initializer->scope);
                cinit->ownerClass = cls;
                if (!heap_.adopt(cinit, sizeof(FunctionObject))) abort("script heap limit reached");
                const Value clsValue = Value::fromObject(cls);
                // The initialiser's frame is pushed first; then the caller's copy is dropped from
                // its record.
                push(clsValue);  // kept where the collector sees it until the initialiser has a frame
                if (!pushFrame(cinit, clsValue, nullptr, 0, false)) break;
                --f->sp;
                // The initialiser's frame returns the class through constructed, so the class
                // lands on the caller's stack when that frame returns.
                frames_.back().constructed = clsValue;
                enterPushed();
                continue;
            }
            case op::ApplyType: {
                const uint32_t argc = ins.operands[0];
                // The parameters lie above the generic class, which is popped after them. Only one
                // parameter is accepted.
                const Value parameter = argc ? s[f->sp - argc] : Value::null();
                f->sp -= argc;
                const Value generic = pop();
                if (!generic.isObject() || generic.object->kind() != ObjectKind::Class || argc != 1) {
                    throwError("TypeError", "Error #1127: Type application attempted on a non-parameterized type.");
                    break;
                }
                ClassObject* applied = applyType(static_cast<ClassObject*>(generic.object), parameter);
                if (applied) push(Value::fromObject(applied));
                break;
            }
            case op::PushNamespace:
                push(constantValue(*f->method->tables, ConstantRef{ConstantKind::Namespace, ins.operands[0]}));
                break;
            case op::GetSlot: case op::SetSlot: case op::GetGlobalSlot: case op::SetGlobalSlot: {
                const bool set = ins.opcode == op::SetSlot || ins.opcode == op::SetGlobalSlot;
                Value value = set ? pop() : Value();
                const bool global = ins.opcode == op::GetGlobalSlot || ins.opcode == op::SetGlobalSlot;
                // The global forms use the running script's global object.
                const Value object = global ? Value::fromObject(domainGlobal()) : pop();
                if (object.isNullish()) {
                    throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
                    break;
                }
                Value* slot = object.isObject() ? object.object->slot(ins.operands[0]) : nullptr;
                if (!slot) {
                    throwError("ReferenceError", "Error #1069: slot " + std::to_string(ins.operands[0]) + " not found.");
                    break;
                }
                if (!set) {
                    push(*slot);
                    break;
                }
                // A typed slot takes its type.
                if (coerceToSlotType(object.object->traits()->slots[ins.operands[0] - 1], value)) *slot = value;
                break;
            }

            // ---------------------------------------------------- properties
            case op::FindPropStrict: case op::FindProperty: case op::GetLex: {
                // operand() pops any runtime name parts. When it returns false, the instruction
                // stops.
                if (!operand(ins.operands[0], false)) break;
                bool found = false;
                const Value holder = findProperty(*f, name, ins.opcode != op::FindProperty, found);
                if (throwing_ || aborted_) break;
                if (ins.opcode != op::GetLex) {
                    const ResolvedName& r = f->method->tables->multinames[ins.operands[0]];
                    const Value* only = onlyScope();
                    // The cache is filled only in the case the fast part can check: a static name
                    // found on the single scope object.
                    if (found && !r.runtimeName && !r.runtimeNs && only && only->isObject() && holder.isObject() &&
                        holder.object == only->object) {
                        if (const Binding* b = holder.object->traits()->find(name))
                            f->method->cacheAt(f->pc) = {holder.object->traits(), cacheEpoch_, *b};
                    }
                    push(holder);
                    break;
                }
                Value v;
                const Access got = getProperty(holder, name, v);
                if (got == Access::Done) push(v);
                // A getter is called with the holder as receiver. A script getter pushes a frame,
                // and its return value goes onto this frame's stack.
                if (got != Access::Accessor) break;
                Value result;
                const CallOutcome outcome = callValue(v, holder, nullptr, 0, false, result);
                if (outcome == CallOutcome::Done) push(result);
                if (outcome != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::FindDef: {
                const Multiname definition = staticName(*f->method->tables, ins.operands[0]);
                ScriptObject* holder = findDefinition(f->method->tables->domain, definition);
                // A definition that was found has its script run first, if that script has not run
                // yet.
                if (holder) runPendingScript(f->method->tables->domain, definition);
                push(holder ? Value::fromObject(holder) : frameGlobal(*f));
                break;
            }
            case op::GetProperty: {
                const ResolvedName& r = f->method->tables->multinames[ins.operands[0]];
                // A number index into an array takes the element without making a name.
                if (r.runtimeName && !r.runtimeNs && f->sp >= 2 && s[f->sp - 2].isObject() &&
                    s[f->sp - 2].object->kind() == ObjectKind::Array && top().isNumeric()) {
                    const double d = primitiveToNumber(top());
                    auto* a = static_cast<ArrayObject*>(s[f->sp - 2].object);
                    if (d >= 0 && d == std::floor(d) && d < double(a->elements.size())) {
                        --f->sp;
                        top() = a->elements[size_t(d)];
                        break;
                    }
                }
                const bool staticName = !r.runtimeName && !r.runtimeNs;
                if (staticName && top().isObject()) {
                    // The inline cache: the same traits as last time, the same slot or method.
                    ScriptObject* o = top().object;
                    const Method::PropertyCache& cached = f->method->cacheAt(f->pc);
                    // A cache hit can also be a method, which is bound to the object so it keeps
                    // its receiver.
                    if (cached.traits == o->traits() && cached.epoch == cacheEpoch_) {
                        if (cached.binding.kind == BindingKind::Slot || cached.binding.kind == BindingKind::Const) {
                            top() = o->slots[cached.binding.slot];
                            break;
                        }
                        if (cached.binding.kind == BindingKind::Method) {
                            top() = bindMethod(o->traits()->methods[cached.binding.method], top());
                            break;
                        }
                    }
                }
                if (!operand(ins.operands[0], false)) break;
                const Value object = pop();
                Value v;
                const Access got = getProperty(object, name, v);
                // lastOwnBinding_ names the binding that getProperty found in the object's own
                // traits, so the next run of this instruction can hit the cache.
                if (staticName && lastOwnBinding_)
                    f->method->cacheAt(f->pc) = {object.object->traits(), cacheEpoch_, *lastOwnBinding_};
                if (got == Access::Done) push(v);
                if (got != Access::Accessor) break;
                Value result;
                const CallOutcome outcome = callValue(v, object, nullptr, 0, false, result);
                if (outcome == CallOutcome::Done) push(result);
                if (outcome != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::SetProperty: case op::InitProperty: {
                const ResolvedName& r = f->method->tables->multinames[ins.operands[0]];
                const bool staticName = !r.runtimeName && !r.runtimeNs;
                if (staticName && s[f->sp - 2].isObject()) {
                    ScriptObject* o = s[f->sp - 2].object;
                    const Method::PropertyCache& cached = f->method->cacheAt(f->pc);
                    if (cached.traits == o->traits() && cached.epoch == cacheEpoch_ && cached.binding.kind == BindingKind::Slot) {
                        Value v = top();
                        // Either way both stack values go: the stack shrinks by two even when
                        // coerceToSlotType refuses the value.
                        if (coerceToSlotType(o->traits()->slots[cached.binding.slot], v)) o->slots[cached.binding.slot] = v;
                        f->sp -= 2;
                        break;
                    }
                }
                // The value's stack slot stays intact after the pop, so a setter can take it from
                // there as its one argument.
                const uint32_t valueAt = f->sp - 1;
                const Value value = pop();
                if (!operand(ins.operands[0], true)) break;
                const Value object = pop();
                Value setter;
                // The init form passes true, so a Const can be given its first value.
                const Access done = setProperty(object, name, value, ins.opcode == op::InitProperty, setter);
                if (staticName && lastOwnBinding_)
                    f->method->cacheAt(f->pc) = {object.object->traits(), cacheEpoch_, *lastOwnBinding_};
                if (done != Access::Accessor) break;
                // The value still sits where it was pushed, above the stack top: the setter's argument.
                Value ignored;
                if (callValue(setter, object, &s[valueAt], 1, true, ignored) != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::GetSuper: {
                if (!operand(ins.operands[0], false)) break;
                const Value object = pop();
                bool accessor = false;
                const Value v = getSuper(*f, object, name, accessor);
                if (throwing_ || aborted_) break;
                if (!accessor) {
                    push(v);
                    break;
                }
                Value result;
                const CallOutcome outcome = callValue(v, object, nullptr, 0, false, result);
                if (outcome == CallOutcome::Done) push(result);
                if (outcome != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::SetSuper: {
                const uint32_t valueAt = f->sp - 1;
                const Value value = pop();
                if (!operand(ins.operands[0], true)) break;
                const Value object = pop();
                const ClassObject* owner = f->function->ownerClass;
                // A setter on the base class's instance traits is called directly, with this
                // frame's receiver.
                const Binding* b = owner && owner->base ? owner->base->instanceTraits->find(name) : nullptr;
                if (b && b->kind == BindingKind::Accessor && b->setter != Binding::kNone) {
                    Value ignored;
                    if (callValue(owner->base->instanceTraits->methods[b->setter], object, &s[valueAt], 1, true, ignored) !=
                        CallOutcome::Pushed)
                        break;
                    enterPushed();
                    continue;
                }
                Value setter;
                if (setProperty(object, name, value, false, setter) != Access::Accessor) break;
                Value ignored;
                if (callValue(setter, object, &s[valueAt], 1, true, ignored) != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::DeleteProperty: {
                if (!operand(ins.operands[0], false)) break;
                const Value object = pop();
                bool deleted = false;
                // The result is pushed only when deleteProperty returns true; a false return
                // leaves its error to the loop's top.
                if (deleteProperty(object, name, deleted)) push(Value::fromBool(deleted));
                break;
            }
            case op::In: {
                const Value object = pop();
                if (!object.isObject()) {
                    throwError("TypeError", "Error #1016: the right side of in must be an object.");
                    break;
                }
                static const NsId publicOnly = kPublicNamespace;
                // The key is looked up in the public namespace only.
                const Multiname key = runtimePublicName(top(), &publicOnly);
                top() = Value::fromBool(hasProperty(object, key));
                break;
            }

            // ---------------------------------------------------- enumeration
            case op::HasNext2: {
                Value& object = locals[ins.operands[0]];
                Value& index = locals[ins.operands[1]];
                const uint32_t at = nextEnumerable(object, uint32_t(toInt32(index)));
                // Index 0 means the enumeration has ended. The object local is set to null and the
                // index to 0, so a later hasnext2 on them ends too.
                if (at == 0) {
                    object = Value::null();
                    index = Value::fromInt(0);
                } else {
                    index = Value::fromInt(int32_t(at));
                }
                push(Value::fromBool(at != 0));
                break;
            }
            case op::HasNext: {
                const uint32_t at = nextEnumerable(s[f->sp - 2], uint32_t(toInt32(top())));
                --f->sp;
                // The next index, or 0 at the end, replaces the index and the object together.
                top() = Value::fromInt(int32_t(at));
                break;
            }
            case op::NextName: case op::NextValue: {
                const uint32_t at = uint32_t(toInt32(pop()));
                const Value object = top();
                top() = enumeratedAt(object, at, ins.opcode == op::NextName);
                break;
            }

            // ---------------------------------------------------- calls
            case op::CallProperty: case op::CallPropVoid: case op::CallPropLex: case op::ConstructProp:
            case op::CallSuper: case op::CallSuperVoid:
            case op::Call: case op::Construct: case op::CallMethod: case op::CallStatic: {
                // Arguments stay where they are; what the call pops sits below them.
                const bool hasName = ins.opcode == op::CallProperty || ins.opcode == op::CallPropVoid ||
                                     ins.opcode == op::CallPropLex || ins.opcode == op::ConstructProp ||
                                     ins.opcode == op::CallSuper || ins.opcode == op::CallSuperVoid;
                const bool hasIndex = ins.opcode == op::CallMethod || ins.opcode == op::CallStatic;
                // The named and indexed forms keep argc in their second operand, while call and
                // construct keep it in their first.
                const uint32_t argc = hasName || hasIndex ? ins.operands[1] : ins.operands[0];
                const Value* args = &s[f->sp - argc];
                // The arguments stay in memory above the new stack top until the callee copies
                // them.
                f->sp -= argc;
                Value callee, receiver;
                if (hasName) {
                    if (!operand(ins.operands[0], false)) break;
                    receiver = pop();
                    if (ins.opcode == op::CallSuper || ins.opcode == op::CallSuperVoid) {
                        bool accessor = false;
                        callee = getSuper(*f, receiver, name, accessor);
                        // A getter found on the base class is called first, and its result is what
                        // gets called.
                        if (accessor && !throwing_) callNow(Value(callee), receiver, nullptr, 0, callee);
                        if (throwing_ || aborted_) break;
                    } else {
                        const ResolvedName& r = f->method->tables->multinames[ins.operands[0]];
                        const bool staticName = !r.runtimeName && !r.runtimeNs;
                        const Method::PropertyCache* cached = staticName && receiver.isObject() ? &f->method->cacheAt(f->pc) : nullptr;
                        if (cached && cached->traits == receiver.object->traits() && cached->epoch == cacheEpoch_ &&
                            cached->binding.kind == BindingKind::Method) {
                            callee = receiver.object->traits()->methods[cached->binding.method];
                        } else {
                            const Access got = getProperty(receiver, name, callee, true);
                            if (got == Access::Failed) break;
                            if (cached && lastOwnBinding_)
                                f->method->cacheAt(f->pc) = {receiver.object->traits(), cacheEpoch_, *lastOwnBinding_};
                            // A property getter's result becomes the callee. When the getter call
                            // fails, the error is pending and the instruction stops.
                            if (got == Access::Accessor && !callNow(Value(callee), receiver, nullptr, 0, callee)) break;
                        }
                    }
                    if (!callee.isObject() || !(callee.object->isCallable() || callee.object->kind() == ObjectKind::Class)) {
                        throwError("TypeError", "Error #1006: " + nameText(name) + " is not a function.");
                        break;
                    }
                    // callproplex calls its function with a null receiver.
                    if (ins.opcode == op::CallPropLex) receiver = Value::null();
                } else if (ins.opcode == op::CallMethod) {
                    receiver = pop();
                    const Traits* traits = receiver.isObject() ? receiver.object->traits() : nullptr;
                    uint32_t method = Binding::kNone;
                    if (traits) {
                        // The method is found through the receiver's traits by dispatch id, not by
                        // name.
                        auto it = traits->dispatchIds.find(ins.operands[0]);
                        if (it != traits->dispatchIds.end()) method = it->second;
                    }
                    if (method == Binding::kNone) {
                        throwError("ReferenceError", "Error #1070: Method with dispatch id " + std::to_string(ins.operands[0]) + " not found.");
                        break;
                    }
                    callee = traits->methods[method];
                } else if (ins.opcode == op::CallStatic) {
                    receiver = pop();
                    // A new function object is made for each callstatic, with the running
                    // function's chain and owner class.
                    auto* fn = new FunctionObject(functionClass_->instanceTraits, functionClass_->prototype, f->method->file,
                                                  ins.operands[0], f->function->scope);
                    fn->ownerClass = f->function->ownerClass;
                    if (!heap_.adopt(fn, sizeof(FunctionObject))) abort("script heap limit reached");
                    callee = Value::fromObject(fn);
                } else {
                    // For call the receiver was pushed after the function, so it is popped first.
                    if (ins.opcode == op::Call) receiver = pop();
                    callee = pop();
                }
                const bool discard = ins.opcode == op::CallPropVoid || ins.opcode == op::CallSuperVoid;
                Value result;
                const CallOutcome outcome = ins.opcode == op::ConstructProp || ins.opcode == op::Construct
                                                ? construct(callee, args, argc, result)
                                                : callValue(callee, receiver, args, argc, discard, result);
                // A call whose frame was pushed has its result pushed when that frame returns.
                if (outcome == CallOutcome::Done && !discard) push(result);
                if (outcome != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::ConstructSuper: {
                const uint32_t argc = ins.operands[0];
                const Value* args = &s[f->sp - argc];
                f->sp -= argc;
                const Value receiver = pop();
                const ClassObject* owner = f->function->ownerClass;
                // A plain function has no super constructor: the arguments are dropped.
                if (!owner || !owner->base) break;
                // The base class initialises the same receiver; its result is discarded.
                if (initializeAs(owner->base, receiver, args, argc) != CallOutcome::Pushed) break;
                enterPushed();
                continue;
            }
            case op::ReturnValue:
            case op::ReturnVoid: {
                Value result = ins.opcode == op::ReturnValue ? pop() : Value();
                // A void return from a constructor still returns the constructed object.
                if (f->constructed.isObject() && !result.isObject()) result = f->constructed;
                const bool discard = f->discardResult;
                areaTop_ = f->base;
                frames_.pop_back();
                if (frames_.size() == entryDepth) return {true, result, {}};
                load();
                // The caller's pc moves past its call instruction before its stack receives the
                // result.
                ++f->pc;
                if (!discard) push(result);
                continue;
            }
            case op::Throw: throwValue(pop()); break;

            default: fail(opcodeInfo(ins.opcode).name); break;
        }
        // The top of the loop unwinds, and handlers are matched against the faulting instruction's
        // pc.
        if (throwing_ || aborted_) continue;  // f->pc still names the instruction that raised it
        // Backward branches are safe points.
        if (next <= f->pc) {
            f->pc = next;
            // The pc is set before collecting, so the record is current at the safe point.
            collectIfDue();
            continue;
        }
        f->pc = next;
        }
    loopEnd:;
    }
#undef QV_SAVE
#undef QV_LOAD
#undef QV_DISPATCH
#undef QV_CASE
#undef QV_NEXT
#undef QV_BRANCH
#undef QV_IF_COMPARE
#undef QV_COMPARE
    // Left by an uncaught error or a limit: the frames of this run are dropped.
    RunResult result;
    // takeFailure gives the pending error or abort reason for the caller.
    result.error = takeFailure();
    while (frames_.size() > entryDepth) {
        // Each dropped frame gives its values back to the area, as a return does.
        areaTop_ = frames_.back().base;
        frames_.pop_back();
    }
    return result;
}

#if QV_THREADED
#pragma GCC diagnostic pop
#endif
#undef QV_THREADED
#undef QV_FAST_OPCODES

}  // namespace swf::avm2
