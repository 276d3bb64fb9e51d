// The interpreter loop: fast handlers for the common cases over one general
// switch that handles every action.

#include <algorithm>
#include <cmath>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/Vm.h"

// With GCC and Clang each fast handler ends in its own indirect jump (computed
// goto); elsewhere one switch picks the handler.
#if defined(__GNUC__) && !defined(QUORVI_SWITCH_DISPATCH)
#define QUORVI_THREADED_DISPATCH 1
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values
#else
// Without computed goto, or when switch dispatch is forced, each DISPATCH jumps back to one switch
// on the fast op; the handler labels are the same either way.
#define QUORVI_THREADED_DISPATCH 0
#endif

namespace swf::avm1 {

namespace {

// Each With below recurses into run for its body, so this cap on blockNesting bounds how deep that
// native recursion can go.
constexpr int kMaxBlockNesting = 64;  // with and try blocks inside one another

// Counts one level of nesting for its lifetime; the destructor also runs when an exception leaves
// the nested run, so blockNesting stays right after a throw.
struct NestScope {
    explicit NestScope(int& n) : n_(n) { ++n_; }
    ~NestScope() { --n_; }
    int& n_;
};

// Null or non-clip objects give the invalid handle (id 0); the display-list actions check valid()
// before calling the host, while the timeline actions pass the handle straight through.
ClipHandle handleOf(Object* o) {
    return o && o->kind == ObjectKind::Clip ? static_cast<ClipObject*>(o)->handle : ClipHandle{};
}

}  // namespace

// Runs the instructions of `f` from f.pc while pc stays inside [begin, end). It returns when pc
// leaves that range, on End or Return (which set f.done), or when a nested block finishes the
// frame. f.pc holds the resume point on every exit, including an exception. With calls run again
// over its body's range, so the nested call stops at the block's end.
void Vm::run(CallFrame& f, uint32_t begin, uint32_t end) {
    const Code& code = *f.code;
    const Instr* instrs = code.instrs.data();
    // Values below stackBase belong to callers. Pops never go under it, so a script that pops too
    // much gets undefined instead of a caller's values.
    const uint32_t base = f.stackBase;
    Value* const stack = stack_.get();
    // On an empty frame stack this yields undefined and leaves sp_ unchanged.
    auto pop = [&]() __attribute__((always_inline)) -> Value { return sp_ > base ? stack[--sp_] : Value(); };
    auto push = [&](Value v) __attribute__((always_inline)) {
        // The limit is checked before the write, so a push never stores past limits_.maxStack.
        if (sp_ >= limits_.maxStack) fail("Script stopped: the value stack overflowed");
        stack[sp_++] = v;
    };
    // Below SWF 5 a comparison result is the number 1 or 0; from SWF 5 it is a boolean.
    auto pushBool = [&](bool b) { push(version_ < 5 ? Value::number(b ? 1 : 0) : Value::boolean(b)); };
    // Numbers pass straight through. Strings below SWF 5 go through stringToNumberSwf4; every
    // other case goes through toNumber.
    auto num4 = [&](Value v) __attribute__((always_inline)) {  // SWF 4 arithmetic reads non-numeric strings as 0
        if (v.isNumber()) return v.asNumber();
        if (version_ < 5 && v.isString()) return stringToNumberSwf4(v.asString()->text);
        return toNumber(v);
    };
    // A string is used as the name as it is; any other value is converted with toString first.
    auto nameOf = [&](Value v) __attribute__((always_inline)) { return v.isString() ? v.asString() : toString(v); };
    // Both operands of a binary operator are numbers: compute in place.
    auto numbersOnTop = [&]() __attribute__((always_inline)) {
        // Requiring at least two values above base keeps the peek from reading a caller's part of
        // the stack.
        return sp_ - base >= 2 && stack[sp_ - 1].isNumber() && stack[sp_ - 2].isNumber();
    };
    // The result overwrites the lower operand and the top is dropped: [.., 3, 4] under Add becomes
    // [.., 7].
    auto binaryOnTop = [&](auto op) __attribute__((always_inline)) {
        stack[sp_ - 2] = op(stack[sp_ - 2].asNumber(), stack[sp_ - 1].asNumber());
        --sp_;
    };
    // A boolean is read directly; anything else goes through toBoolean.
    auto truth = [&](Value v) __attribute__((always_inline)) { return v.isBoolean() ? v.asBoolean() : toBoolean(v); };
    auto targetClip = [&]() { return handleOf(f.target); };
    // Pops a count and that many values, leaving them on the stack first argument first.
    auto popArgs = [&](uint32_t& first) -> std::span<const Value> {
        // The count is popped first; the arguments sit under it with the first argument on top.
        Value countValue = pop();
        double n = countValue.isNumber() ? countValue.asNumber() : toNumber(countValue);
        uint32_t avail = sp_ - base;
        // Zero, a negative count or NaN (n > 0 is false) gives 0, and a count larger than the
        // values above base is cut to those values. So 5 with 3 values left takes 3.
        uint32_t count = n > 0 ? static_cast<uint32_t>(std::min<double>(n, avail)) : 0;
        first = sp_ - count;
        // The reverse makes the span run first argument first. `push c, b, a, 3` leaves [c, b, a];
        // reversed it is [a, b, c]. The values stay on the stack during the call, and callers set
        // sp_ back to `first` after it.
        std::reverse(stack + first, stack + sp_);
        return {stack + first, count};
    };
    // Where a loop comes back: the time check and a safe point (sp_ must be exact).
    auto safePoint = [&]() {
        // The counter is a VM member masked with 1023, so checkTime runs on every 1024th safe
        // point, counted across all frames and calls.
        if ((++timeCheckCounter_ & 1023) == 0) checkTime();
        if (collectionDue()) maybeCollect();
    };

    // Fast handlers keep the stack top in `sp`; `sp_` is exact whenever anything
    // else may read it (the general code, calls, the collector, a throw), so each
    // handler stores it before calling out and reloads it after.
    Value* sp = stack + sp_;
    // The fast handlers test against `floor` the way pop tests against base: a pop below it never
    // happens.
    Value* const floor = stack + base;
    // Handlers that push compare sp with stackEnd and hand off to op_General when there is no
    // room. The general path then reports the overflow.
    Value* const stackEnd = stack + limits_.maxStack;
    // Register numbers are checked against regCount. A read past the end gives undefined and a
    // write past it is ignored.
    Value* const regs = f.regs;
    const uint32_t regCount = f.regCount;
    const PushItem* const pushes = code.pushes.data();
    // The version is cached once per run so the SWF 4 checks in the fast handlers cost one flag
    // test.
    const bool swf5 = version_ >= 5;
    // Clamping makes span 0, so the first dispatch leaves at once.
    if (end < begin) end = begin;
    // Because the test `pc - begin >= span` is unsigned, one compare catches both sides. With
    // begin 10 and end 20, pc 9 wraps to 0xFFFFFFFF and pc 20 gives 10; both leave.
    const uint32_t span = end - begin;
    // Writes n items from `top` without a bound check, so callers must first make sure there is
    // room for n. It returns the new top.
    auto pushItems = [&](Value* top, const PushItem* item, uint32_t n) __attribute__((always_inline)) {
        const ConstantPool* pool = f.pool;
        for (uint32_t i = 0; i < n; ++i, ++item) {
            switch (item->kind) {
            case PushItem::Literal: *top++ = item->value; break;
            // A register past regCount pushes undefined instead of reading outside the register
            // array.
            case PushItem::Register:
                if (item->index < regCount) Value::copy(*top, regs[item->index]);
                else *top = Value();
                ++top;
                break;
            // The pool is the one the last ConstantPool action picked. If there is no pool, or the
            // index is past its end, undefined is pushed.
            case PushItem::Pool:
                *top++ = pool && item->index < pool->size() ? Value::string((*pool)[item->index]) : Value();
                break;
            }
        }
        return top;
    };
// QV_SAVE writes the local top back to sp_, and QV_LOAD reloads it. They bracket every point where
// code outside the fast handlers can see or change the stack.
#define QV_SAVE() (sp_ = static_cast<uint32_t>(sp - stack))
#define QV_LOAD() (sp = stack + sp_)
// Same test as numbersOnTop, made on the local sp.
#define QV_NUMBERS_ON_TOP() (sp - floor >= 2 && sp[-1].isNumber() && sp[-2].isNumber())

    // The program counter lives in a local while the loop runs; f.pc is exact
    // whenever something else may read it (nested blocks, a throw, the exit).
    uint32_t pc = f.pc;
    // By the time a handler runs, pc already points past `ip`, so that instruction's own index is
    // pc - 1.
    const Instr* ip = nullptr;
#if QUORVI_THREADED_DISPATCH
#define QV_LABEL_ADDRESS(name) &&op_##name,
    // The table is indexed by the FastOp value, so QUORVI_FAST_OPS must list the handlers in the
    // enum's order.
    static const void* const kHandlers[] = {QUORVI_FAST_OPS(QV_LABEL_ADDRESS)};
#undef QV_LABEL_ADDRESS
// It leaves when pc is outside the range, fetches the instruction and advances pc before jumping
// to its handler.
#define DISPATCH()                                                     \
    do {                                                               \
        if (pc - begin >= span) goto leave;                            \
        ip = instrs + pc++;                                            \
        goto *kHandlers[static_cast<uint8_t>(ip->fast)];               \
    } while (0)
#else
#define DISPATCH() goto dispatch
#endif
    // The catch below stores pc before rethrowing, so whoever handles the exception finds f.pc
    // where the script stopped.
    try {
#if !QUORVI_THREADED_DISPATCH
    dispatch:
        if (pc - begin >= span) goto leave;
        ip = instrs + pc++;
        // Each case only jumps to the label of the same name, so both dispatch styles share one
        // set of handlers.
        switch (ip->fast) {
#define QV_CASE(name) case FastOp::name: goto op_##name;
            QUORVI_FAST_OPS(QV_CASE)
#undef QV_CASE
        }
#endif
        // The first dispatch; after it, every handler ends in its own DISPATCH.
        DISPATCH();

    // Everything, for any operands: the reference the fast handlers follow.
    op_General: {
        // Fast handlers jump here before changing anything when their quick case does not apply,
        // so this code redoes the instruction from scratch. For a fused compare-and-branch only
        // the compare itself runs here. The Not and If that follow it are still in place and run
        // next on their own.
        QV_SAVE();
        const Instr& in = *ip;
        // This is the instruction's own index. A branch to it or to an earlier index is treated as
        // a loop.
        const uint32_t at = pc - 1;
        switch (in.op) {
            // End skips the QV_LOAD at the bottom. The stack was already saved, and `finished`
            // stores pc.
            case Op::End: f.done = true; goto finished;
            case Op::Nop: break;

            // ---- timeline control (SWF 3)
            case Op::NextFrame: host_.nextFrame(targetClip()); break;
            case Op::PrevFrame: host_.prevFrame(targetClip()); break;
            case Op::Play: host_.play(targetClip()); break;
            case Op::Stop: host_.stop(targetClip()); break;
            case Op::ToggleQuality: host_.toggleQuality(); break;
            case Op::StopSounds: host_.stopAllSounds(); break;
            // u16 goes to the host unchanged; host frames count from 0.
            case Op::GotoFrame: host_.gotoFrame(targetClip(), in.u16, false); break;
            case Op::GoToLabel: {
                ClipHandle c = targetClip();
                // An unknown label makes no jump at all.
                if (auto frame = host_.frameOfLabel(c, toUtf8(Value::string(code.strings[in.a]))))
                    host_.gotoFrame(c, *frame, false);
                break;
            }
            case Op::GetUrl: doGetUrl(f, code.strings[in.a]->text, code.strings[in.b]->text, 0); break;
            // WaitForFrame takes its frame from u16, while WaitForFrame2 pops a 1-based frame and
            // subtracts one. When the frame is not below FramesLoaded, pc goes to in.a. With 5
            // frames loaded, WaitForFrame2 with 5 checks 4 < 5 and falls through, but 6 jumps. A
            // NaN frame, or a FramesLoaded that is not a number (read as 0), always jumps.
            case Op::WaitForFrame:
            case Op::WaitForFrame2: {
                double frame = in.op == Op::WaitForFrame ? in.u16 : -1;
                if (in.op == Op::WaitForFrame2) {
                    Value fv = pop();
                    frame = toNumber(fv) - 1;
                }
                HostValue loaded = host_.getProperty(targetClip(), ClipProperty::FramesLoaded);
                double n = std::holds_alternative<double>(loaded) ? std::get<double>(loaded) : 0;
                if (!(frame < n)) pc = in.a;
                break;
            }
            case Op::SetTarget: setTarget(f, code.strings[in.a]->text); break;
            case Op::SetTarget2: {
                Value t = pop();
                // Any object, clip or not, becomes the target directly; every other value is read
                // as a path and goes through setTarget.
                if (t.isObject()) f.target = t.asObject();
                else setTarget(f, toString(t)->text);
                break;
            }

            // ---- stack
            case Op::Push: {
                // pushItems does not check room, so the whole push is checked at once before
                // anything is written.
                if (sp_ + in.b > limits_.maxStack) fail("Script stopped: the value stack overflowed");
                Value* top = pushItems(stack + sp_, pushes + in.a, in.b);  // nothing here runs script
                sp_ = static_cast<uint32_t>(top - stack);
                break;
            }
            case Op::Pop: pop(); break;
            case Op::PushDuplicate: {
                // On an empty frame stack this pushes undefined.
                Value v = sp_ > base ? stack[sp_ - 1] : Value();
                push(v);
                break;
            }
            case Op::StackSwap: {
                // [x, y] becomes [y, x]; a missing value comes back as undefined.
                Value a = pop(), b = pop();
                push(a);
                push(b);
                break;
            }
            case Op::StoreRegister:
                // The value stays on the stack. A register past regCount is ignored, and an empty
                // stack stores undefined.
                if (in.u8 < f.regCount) f.regs[in.u8] = sp_ > base ? stack[sp_ - 1] : Value();
                break;
            // Later Pool items of Push read from the pool chosen here.
            case Op::ConstantPool: f.pool = &code.pools[in.a]; break;

            // ---- arithmetic and logic
            case Op::Add:
                // The SWF 4 Add never concatenates: both operands go through num4, even strings.
                if (numbersOnTop()) { binaryOnTop([](double x, double y) { return Value::number(x + y); }); break; }
                { Value b = pop(), a = pop(); push(Value::number(num4(a) + num4(b))); break; }
            case Op::Subtract:
                if (numbersOnTop()) { binaryOnTop([](double x, double y) { return Value::number(x - y); }); break; }
                { Value b = pop(), a = pop(); push(Value::number(num4(a) - num4(b))); break; }
            case Op::Multiply:
                if (numbersOnTop()) { binaryOnTop([](double x, double y) { return Value::number(x * y); }); break; }
                { Value b = pop(), a = pop(); push(Value::number(num4(a) * num4(b))); break; }
            case Op::Divide: {
                Value b = pop(), a = pop();
                double y = num4(b), x = num4(a);
                // Below SWF 5, division by zero pushes the string "#ERROR#". From SWF 5 it is
                // plain IEEE division: 1/0 is Infinity and 0/0 is NaN.
                if (y == 0 && version_ < 5) push(str("#ERROR#"));
                else push(Value::number(x / y));
                break;
            }
            // fmod keeps the sign of the dividend, so -7 % 3 gives -1, and any x % 0 gives NaN.
            case Op::Modulo: { Value b = pop(), a = pop(); push(Value::number(std::fmod(toNumber(a), toNumber(b)))); break; }
            case Op::Equals: { Value b = pop(), a = pop(); pushBool(num4(a) == num4(b)); break; }
            case Op::Less: { Value b = pop(), a = pop(); pushBool(num4(a) < num4(b)); break; }
            case Op::And: { Value b = pop(), a = pop(); pushBool(toBoolean(a) && toBoolean(b)); break; }
            case Op::Or: { Value b = pop(), a = pop(); pushBool(toBoolean(a) || toBoolean(b)); break; }
            case Op::Not:
                // From SWF 5, a boolean on top is flipped in place. Otherwise the value is popped
                // and read for truth, and below SWF 5 the result comes back as 1 or 0.
                if (sp_ > base && stack[sp_ - 1].isBoolean() && version_ >= 5) {
                    stack[sp_ - 1] = Value::boolean(!stack[sp_ - 1].asBoolean());
                    break;
                }
                pushBool(!truth(pop()));
                break;
            case Op::Add2: {
                if (numbersOnTop()) { binaryOnTop([](double x, double y) { return Value::number(x + y); }); break; }
                Value b = pop(), a = pop();
                if (a.isNumber() && b.isNumber()) push(Value::number(a.asNumber() + b.asNumber()));
                else push(add(a, b));
                break;
            }
            case Op::Less2: {
                if (numbersOnTop()) { binaryOnTop([](double x, double y) { return Value::boolean(x < y); }); break; }
                Value b = pop(), a = pop();
                if (a.isNumber() && b.isNumber()) push(Value::boolean(a.asNumber() < b.asNumber()));
                else push(less(a, b));
                break;
            }
            case Op::Greater: {
                if (numbersOnTop()) { binaryOnTop([](double x, double y) { return Value::boolean(x > y); }); break; }
                Value b = pop(), a = pop();
                if (a.isNumber() && b.isNumber()) { push(Value::boolean(a.asNumber() > b.asNumber())); break; }
                // Greater is worked out as less(b, a). An undefined result from less becomes false
                // here, unlike Less2, which pushes it unchanged.
                Value r = less(b, a);
                push(r.isUndefined() ? Value::boolean(false) : r);
                break;
            }
            case Op::Equals2: { Value b = pop(), a = pop(); push(Value::boolean(equals(a, b))); break; }
            case Op::StrictEquals: { Value b = pop(), a = pop(); push(Value::boolean(strictEquals(a, b))); break; }
            case Op::Increment: push(Value::number(toNumber(pop()) + 1)); break;
            case Op::Decrement: push(Value::number(toNumber(pop()) - 1)); break;
            case Op::ToInteger: push(Value::number(toInteger(toNumber(pop())))); break;
            case Op::ToNumber: push(Value::number(toNumber(pop()))); break;
            case Op::ToString: push(Value::string(toString(pop()))); break;
            case Op::TypeOf: push(Value::string(typeOf(pop()))); break;
            // Both operands go through toInt32, so every bitwise result fits in an int32 and is
            // exact as a double.
            case Op::BitAnd: { int32_t b = toInt32(pop()), a = toInt32(pop()); push(Value::number(a & b)); break; }
            case Op::BitOr: { int32_t b = toInt32(pop()), a = toInt32(pop()); push(Value::number(a | b)); break; }
            case Op::BitXor: { int32_t b = toInt32(pop()), a = toInt32(pop()); push(Value::number(a ^ b)); break; }
            case Op::BitLShift: {
                int32_t b = toInt32(pop()), a = toInt32(pop());
                // The shift count is masked to 0..31, and the shift is done on the unsigned value
                // and then reinterpreted. So 1 << 31 gives -2147483648, and a count of 33 shifts
                // by 1.
                push(Value::number(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31))));
                break;
            }
            // This shift keeps the sign, so -8 >> 1 gives -4.
            case Op::BitRShift: { int32_t b = toInt32(pop()), a = toInt32(pop()); push(Value::number(a >> (b & 31))); break; }
            case Op::BitURShift: {
                int32_t b = toInt32(pop()), a = toInt32(pop());
                // Shifting the unsigned bits yields a non-negative result, so -1 >>> 0 gives
                // 4294967295.
                push(Value::number(static_cast<uint32_t>(a) >> (b & 31)));
                break;
            }

            // ---- strings
            case Op::StringEquals: { Value b = pop(), a = pop(); pushBool(toString(a)->text == toString(b)->text); break; }
            // The texts are compared by UTF-16 code unit value.
            case Op::StringLess: { Value b = pop(), a = pop(); pushBool(toString(a)->text < toString(b)->text); break; }
            case Op::StringGreater: { Value b = pop(), a = pop(); pushBool(toString(a)->text > toString(b)->text); break; }
            case Op::StringLength:
            // The length is counted in UTF-16 code units, and the multibyte form counts the same
            // way.
            case Op::MBStringLength: push(Value::number(static_cast<double>(toString(pop())->length()))); break;
            case Op::StringAdd: {
                Value b = pop(), a = pop();
                String* sa = toString(a);
                String* sb = toString(b);
                // The combined length is checked before the joined text is built.
                checkString(sa->length() + sb->length());
                push(Value::string(newString(sa->text + sb->text)));
                break;
            }
            case Op::StringExtract:
            case Op::MBStringExtract: {
                // The index is 1-based and clamped into the text. A negative count, or one that
                // runs past the end, takes the rest. For "hello" with index 2 and count 3, the
                // index becomes 1 and the result is "ell"; with index 0 the index clamps to 0.
                double count = toInteger(toNumber(pop()));
                double index = toInteger(toNumber(pop())) - 1;
                String* s = toString(pop());
                double len = static_cast<double>(s->length());
                if (index < 0) index = 0;
                if (index > len) index = len;
                if (count < 0 || index + count > len) count = len - index;
                push(Value::string(newString(s->text.substr(static_cast<size_t>(index), static_cast<size_t>(count)))));
                break;
            }
            case Op::CharToAscii:
            case Op::MBCharToAscii: {
                String* s = toString(pop());
                // The result is the first UTF-16 code unit; an empty string gives 0.
                push(s->text.empty() ? Value::number(0) : Value::number(s->text[0]));
                break;
            }
            case Op::AsciiToChar:
            case Op::MBAsciiToChar: {
                // Only the low 16 bits are kept, so 65601 gives 65 and the string "A". Code 0
                // gives the empty string.
                auto c = static_cast<char16_t>(toInt32(pop()) & 0xFFFF);
                push(Value::string(newString(c ? std::u16string(1, c) : std::u16string())));
                break;
            }

            // ---- variables and properties
            case Op::GetVariable: {
                Value name = pop();
                push(getVariable(f, nameOf(name)));
                break;
            }
            case Op::SetVariable: {
                Value v = pop(), name = pop();
                setVariable(f, nameOf(name), v);
                break;
            }
            case Op::DefineLocal: {
                Value v = pop(), name = pop();
                // Inside a function the holder is the activation. Everywhere else it is the target
                // clip, and with no target nothing is stored.
                String* k = key(toString(name));
                Object* holder = f.isFunction ? activation(f) : f.target;
                // On the function's own locals the value is written or added directly, without
                // setMember. Below SWF 7 the name is looked up case-insensitively.
                if (holder == f.locals && f.isFunction) {
                    if (Property* p = holder->props.find(k, version_ < 7)) p->value = v;
                    else holder->props.add(k, v, 0);
                } else if (holder) {
                    setMember(Value::object(holder), k, v);
                }
                break;
            }
            case Op::DefineLocal2: {
                // This declares a name without a value, and a property the holder already owns
                // keeps its value.
                String* k = key(toString(pop()));
                Object* holder = f.isFunction ? activation(f) : f.target;
                if (holder && !holder->props.find(k, version_ < 7)) {
                    if (holder == f.locals) holder->props.add(k, Value(), 0);
                    else if (!hasProperty(holder, k)) setMember(Value::object(holder), k, Value());
                }
                break;
            }
            case Op::GetMember: {
                Value name = pop(), obj = pop();
                // An integer index inside an array's items is read straight from them. So a[2] on
                // 3 items is read directly, while 2.5, -1 or 3 fall through to getMember.
                if (name.isNumber()) {
                    if (ArrayObject* a = asArray(obj)) {
                        double d = name.asNumber();
                        if (d >= 0 && d < static_cast<double>(a->items.size()) && d == std::floor(d)) {
                            push(a->items[static_cast<size_t>(d)]);
                            break;
                        }
                    }
                }
                push(getMember(obj, key(nameOf(name))));
                break;
            }
            case Op::SetMember: {
                Value v = pop(), name = pop(), obj = pop();
                if (name.isNumber()) {
                    if (ArrayObject* a = asArray(obj)) {
                        double d = name.asNumber();
                        // The direct write is used only for an index already inside the items of
                        // an array that has no watches. Every other case goes through setMember.
                        if (d >= 0 && d < static_cast<double>(a->items.size()) && d == std::floor(d) && !a->watches) {
                            a->items[static_cast<size_t>(d)] = v;
                            break;
                        }
                    }
                }
                setMember(obj, key(nameOf(name)), v);
                break;
            }
            case Op::Delete: {
                Value name = pop(), obj = pop();
                push(Value::boolean(deleteMember(obj, key(toString(name)))));
                break;
            }
            case Op::Delete2: {
                // The name is looked up from the innermost With object outward, then in the
                // locals, the scope chain, the target and finally _global. Only the first object
                // that owns the name is deleted from; if none owns it, false is pushed.
                String* k = key(toString(pop()));
                bool done = false;
                for (auto it = f.withs.rbegin(); it != f.withs.rend() && !done; ++it)
                    if (findOwn(*it, k)) { push(Value::boolean(deleteMember(Value::object(*it), k))); done = true; }
                if (!done && f.locals && findOwn(f.locals, k)) {
                    push(Value::boolean(deleteMember(Value::object(f.locals), k)));
                    done = true;
                }
                if (!done && f.scope) {
                    for (Object* o : *f.scope) {
                        if (findOwn(o, k)) { push(Value::boolean(deleteMember(Value::object(o), k))); done = true; break; }
                    }
                }
                if (!done && f.target && findOwn(f.target, k)) {
                    push(Value::boolean(deleteMember(Value::object(f.target), k)));
                    done = true;
                }
                if (!done) push(Value::boolean(findOwn(global, k) ? deleteMember(Value::object(global), k) : false));
                break;
            }
            case Op::GetProperty: {
                Value index = pop(), target = pop();
                Object* t = targetOf(f, target);
                double i = toNumber(index);
                // The index must fall in 0..21. A fraction is truncated by the cast, so 2.5 reads
                // property 2. NaN, an out-of-range index or no target pushes undefined.
                if (!t || !(i >= 0 && i < kClipPropertyCount)) { push(Value()); break; }
                bool found = false;
                // A target that is not a clip passes null. Indexed access uses the same atoms as
                // the named properties, so both go through getClipMember.
                Value v = getClipMember(t->kind == ObjectKind::Clip ? static_cast<ClipObject*>(t) : nullptr,
                                        names_.clipProperty[static_cast<int>(i)], found);
                push(v);
                break;
            }
            case Op::SetProperty: {
                Value v = pop(), index = pop(), target = pop();
                Object* t = targetOf(f, target);
                double i = toNumber(index);
                // Only clips are written to; anything else is ignored without error.
                if (t && t->kind == ObjectKind::Clip && i >= 0 && i < kClipPropertyCount)
                    setClipMember(static_cast<ClipObject*>(t), names_.clipProperty[static_cast<int>(i)], v);
                break;
            }
            case Op::TargetPath: {
                Value v = pop();
                // A value that is not a clip pushes undefined.
                push(asClip(v) ? Value::string(targetPath(v.asObject())) : Value());
                break;
            }

            // ---- objects
            case Op::InitArray: {
                double n = toNumber(pop());
                uint32_t avail = sp_ - base;
                // The count is cut to the values above base. The first value popped becomes
                // element 0, so `push c, b, a, 3` makes [a, b, c].
                uint32_t count = n > 0 ? static_cast<uint32_t>(std::min<double>(n, avail)) : 0;
                ArrayObject* a = newArray();
                a->items.resize(count);
                for (uint32_t i = 0; i < count; ++i) a->items[i] = pop();
                // The items' memory is counted toward the heap size, which is what collectionDue
                // weighs.
                noteBytes(count * sizeof(Value));
                push(Value::object(a));
                break;
            }
            case Op::InitObject: {
                double n = toNumber(pop());
                // Each member takes a value and a name, so at most half the values above base can
                // be used. For each pair the value is popped first, then the name.
                uint32_t avail = (sp_ - base) / 2;
                uint32_t count = n > 0 ? static_cast<uint32_t>(std::min<double>(n, avail)) : 0;
                Object* o = newObject();
                for (uint32_t i = 0; i < count; ++i) {
                    Value v = pop(), name = pop();
                    setMember(Value::object(o), key(toString(name)), v);
                }
                push(Value::object(o));
                break;
            }
            case Op::Enumerate:
            case Op::Enumerate2: {
                Value obj = in.op == Op::Enumerate ? getVariable(f, toString(pop())) : pop();
                std::vector<String*> names;
                enumerate(obj, names);
                // A null is pushed first as the end marker, then the names in reverse, so the
                // first name ends up on top: [x, y] leaves null, y, x. Enumerate looks the object
                // up by a variable name, while Enumerate2 pops the object itself.
                push(Value::null());
                for (auto it = names.rbegin(); it != names.rend(); ++it) push(Value::string(*it));
                break;
            }
            case Op::InstanceOf: { Value c = pop(), o = pop(); push(Value::boolean(instanceOf(o, c))); break; }
            case Op::CastOp: {
                // The operand order is the reverse of InstanceOf: the object is on top. The result
                // is the object, or null when it is not an instance.
                Value o = pop(), c = pop();
                push(instanceOf(o, c) ? o : Value::null());
                break;
            }
            case Op::Extends: {
                Value superclass = pop(), subclass = pop();
                // Unless both are functions, nothing happens.
                if (!asFunction(subclass) || !asFunction(superclass)) break;
                Value superProto = getMember(superclass, names_.prototype);
                // The new prototype inherits from the superclass prototype, or from objectProto
                // when that is not an object. constructor2 always points to the superclass, and
                // below SWF 6 constructor does too.
                Object* proto = newObject(superProto.isObject() ? superProto.asObject() : objectProto);
                proto->props.add(names_.constructor2, superclass, DontEnum);
                if (version_ < 6) proto->props.add(names_.constructor, superclass, DontEnum);
                setMember(subclass, names_.prototype, Value::object(proto));
                break;
            }
            case Op::ImplementsOp: {
                Value ctor = pop();
                uint32_t first = 0;
                // The interfaces are counted and popped like call arguments. The stack is dropped
                // to `first` even when the prototype is not an object.
                std::span<const Value> ifaces = popArgs(first);
                Value proto = getMember(ctor, names_.prototype);
                if (proto.isObject()) {
                    ArrayObject* list = newArray();
                    list->items.assign(ifaces.begin(), ifaces.end());
                    // Removing the old entry first makes the new list replace any list given
                    // before.
                    proto.asObject()->props.remove(atom("__implements__"));
                    proto.asObject()->props.add(atom("__implements__"), Value::object(list), DontEnum);
                }
                sp_ = first;
                break;
            }

            // ---- calls
            case Op::CallFunction: {
                Value name = pop();
                uint32_t first = 0;
                std::span<const Value> args = popArgs(first);
                // The arguments stay on the stack during the call, so they stay rooted. If the
                // name does not name a function, the call pushes undefined. The callee gets
                // undefined as its this.
                Value fn = getVariable(f, nameOf(name));
                Value r;
                if (FunctionObject* fo = asFunction(fn))
                    r = fo->native ? fo->native(*this, Value(), args) : invoke(fo, Value(), args, nullptr, false);
                sp_ = first;
                push(r);
                break;
            }
            case Op::CallMethod: {
                Value name = pop(), obj = pop();
                uint32_t first = 0;
                std::span<const Value> args = popArgs(first);
                Value r = callMethodValue(obj, name, args);
                sp_ = first;
                push(r);
                break;
            }
            case Op::NewObject: {
                Value name = pop();
                uint32_t first = 0;
                std::span<const Value> args = popArgs(first);
                // The constructor is looked up by variable name and called with the popped
                // arguments.
                Value ctor = getVariable(f, toString(name));
                Value r = construct(ctor, args, false);
                sp_ = first;
                push(r);
                break;
            }
            case Op::NewMethod: {
                Value name = pop(), obj = pop();
                uint32_t first = 0;
                std::span<const Value> args = popArgs(first);
                // An undefined or empty method name makes the object itself the constructor.
                Value ctor = name.isUndefined() || (name.isString() && name.asString()->text.empty())
                                 ? obj
                                 : getMember(obj, key(toString(name)));
                Value r = construct(ctor, args, false);
                sp_ = first;
                push(r);
                break;
            }
            case Op::Return:
                f.result = pop();
                f.done = true;
                goto finished;
            case Op::DefineFunction:
            case Op::DefineFunction2: {
                const FunctionCode& fc = *code.functions[in.a];
                FunctionObject* fn = newFunction(fc, *f.owner, f);
                // An anonymous function is pushed as a value. A named one is stored in the
                // function's locals, or as a member of the target outside a function. With no
                // target it is only created.
                if (fc.name->text.empty()) {
                    push(Value::object(fn));
                } else if (f.isFunction) {
                    activation(f);
                    if (Property* p = f.locals->props.find(fc.name, version_ < 7)) p->value = Value::object(fn);
                    else f.locals->props.add(fc.name, Value::object(fn), 0);
                } else if (f.target) {
                    setMember(Value::object(f.target), fc.name, Value::object(fn));
                }
                break;
            }
            case Op::Call: {
                Value frame = pop();
                // The popped value selects a frame whose DoAction blocks are run through
                // callFrameActions.
                callFrameActions(f, frame);
                break;
            }

            // ---- branches and blocks
            case Op::Jump:
                pc = in.a;
                // A jump to this instruction or an earlier one is a loop, so the time and the
                // collector are checked. Forward jumps skip the check.
                if (in.a <= at) safePoint();
                break;
            case Op::If:
                // Any value is read for its truth, including the 1 or 0 that SWF 4 compares leave.
                if (truth(pop())) {
                    pc = in.a;
                    if (in.a <= at) safePoint();
                }
                break;
            case Op::With: {
                Value v = pop();
                Object* o = toObject(v);
                // Taking the max means a block end before the body gives an empty range.
                uint32_t blockEnd = std::max(in.b, pc);
                if (f.blockNesting >= kMaxBlockNesting) fail("Script stopped: blocks nested too deeply");
                NestScope nest(f.blockNesting);
                // A value with no object still runs the body, but adds nothing to the With list.
                if (o) f.withs.push_back(o);
                size_t depth = f.withs.size();
                // The nested run starts at the body, and its f.pc is where this frame resumes.
                f.pc = pc;
                run(f, pc, blockEnd);
                pc = f.pc;
                // The entry is popped only when the list is back at the depth it had after the
                // push.
                if (o && f.withs.size() == depth) f.withs.pop_back();
                // A Return inside the body ends this run as well.
                if (f.done) goto finished;
                break;
            }
            case Op::Try:
                // runTry is handed the resume point in f.pc and leaves the next one there.
                f.pc = pc;
                runTry(f, code.tries[in.a]);
                pc = f.pc;
                if (f.done) goto finished;
                break;
            case Op::Throw: throwValue(pop());

            // ---- display list
            case Op::CloneSprite: {
                double depth = toNumber(pop());
                String* name = toString(pop());
                Object* src = targetOf(f, pop());
                if (ClipHandle h = handleOf(src); h.valid())
                    host_.duplicate(h, toUtf8(Value::string(name)), static_cast<int>(toInteger(depth)) - 16384);
                break;
            }
            case Op::RemoveSprite: {
                Object* t = targetOf(f, pop());
                if (ClipHandle h = handleOf(t); h.valid()) host_.remove(h);
                break;
            }
            case Op::StartDrag: {
                Object* t = targetOf(f, pop());
                // The rectangle is popped whenever constrain is set, even when the target is
                // invalid, so the stack stays balanced. It is popped bottom, right, top, left.
                bool lock = toBoolean(pop());
                bool constrain = toBoolean(pop());
                std::optional<HostRect> rect;
                if (constrain) {
                    HostRect r;
                    r.yMax = toNumber(pop());
                    r.xMax = toNumber(pop());
                    r.yMin = toNumber(pop());
                    r.xMin = toNumber(pop());
                    rect = r;
                }
                if (ClipHandle h = handleOf(t); h.valid()) host_.startDrag(h, lock, rect);
                break;
            }
            case Op::EndDrag: host_.stopDrag(); break;
            case Op::GetUrl2: {
                Value target = pop(), url = pop();
                // The flags byte and the target, both as text and as the original value, go to
                // doGetUrl.
                doGetUrl(f, toString(url)->text, toString(target)->text, in.u8, target);
                break;
            }
            // Bit 0 of the flags makes the jump play. When bit 1 is set, u16 is passed along;
            // otherwise 0 is.
            case Op::GotoFrame2: gotoFrame2(f, pop(), (in.u8 & 1) != 0, in.u8 & 2 ? in.u16 : 0); break;

            // ---- misc
            case Op::Trace: {
                Value v = pop();
                // Undefined is written as the word "undefined" rather than through toUtf8.
                host_.trace(v.isUndefined() ? std::string("undefined") : toUtf8(v));
                break;
            }
            // The timer is floored to whole milliseconds.
            case Op::GetTime: push(Value::number(std::floor(host_.timerMs()))); break;
            case Op::RandomNumber: {
                double max = toInteger(toNumber(pop()));
                // A max of zero or less pushes 0.
                push(Value::number(max > 0 ? std::floor(random() * max) : 0));
                break;
            }
        }
        // Between instructions every value is on the stack, in registers or in the frame: a safe point.
        if (collectionDue()) [[unlikely]] maybeCollect();
        // The general code may have moved sp_, so the local top is reloaded before the next fast
        // handler.
        QV_LOAD();
    }
        DISPATCH();

    op_Push: {
        const uint32_t n = ip->b;
        // Without room for every item, the general Push reports the overflow.
        if (static_cast<size_t>(stackEnd - sp) < n) goto op_General;
        sp = pushItems(sp, pushes + ip->a, n);
        DISPATCH();
    }
    op_PushRegister: {
        if (sp >= stackEnd) goto op_General;
        const uint16_t r = pushes[ip->a].index;
        // A register past regCount pushes undefined.
        if (r < regCount) Value::copy(*sp, regs[r]);
        else *sp = Value();
        ++sp;
        DISPATCH();
    }
    op_PushLiteral:
        if (sp >= stackEnd) goto op_General;
        *sp++ = pushes[ip->a].value;
        DISPATCH();
    op_Pop:
        // An empty frame stack pops nothing.
        if (sp > floor) --sp;
        DISPATCH();
    op_PushDuplicate:
        if (sp >= stackEnd) goto op_General;
        // On an empty frame stack this pushes undefined, as the general path does.
        if (sp > floor) Value::copy(*sp, sp[-1]);
        else *sp = Value();
        ++sp;
        DISPATCH();
    op_StoreRegister:
        if (ip->u8 < regCount) {
            // A register past regCount is ignored, and an empty stack stores undefined.
            if (sp > floor) Value::copy(regs[ip->u8], sp[-1]);
            else regs[ip->u8] = Value();
        }
        DISPATCH();

    // Arithmetic and compares of two numbers, in place.
#define QV_BINARY(name, expr)                                      \
    op_##name:                                                     \
        if (!QV_NUMBERS_ON_TOP()) goto op_General;                 \
        {                                                          \
            const double x = sp[-2].asNumber(), y = sp[-1].asNumber(); \
            sp[-2] = (expr);                                       \
            --sp;                                                  \
        }                                                          \
        DISPATCH();
    // Add serves both Add and Add2, and Equals serves both Equals2 and StrictEquals, because these
    // agree when both operands are numbers. Anything else, such as SWF 4 strings or concatenation,
    // goes to op_General.
    QV_BINARY(Add, Value::number(x + y))
    QV_BINARY(Subtract, Value::number(x - y))
    QV_BINARY(Multiply, Value::number(x * y))
    QV_BINARY(Less, Value::boolean(x < y))
    QV_BINARY(Greater, Value::boolean(x > y))
    QV_BINARY(Equals, Value::boolean(x == y))
#undef QV_BINARY
    op_Divide:
        // Below SWF 5 a division by zero gives a string.
        if (!QV_NUMBERS_ON_TOP() || (!swf5 && sp[-1].asNumber() == 0)) goto op_General;
        // From SWF 5, or with a nonzero divisor, this is the IEEE quotient.
        sp[-2] = Value::number(sp[-2].asNumber() / sp[-1].asNumber());
        --sp;
        DISPATCH();
    op_Not:
        // Only a boolean under SWF 5 or later is flipped here; numbers and SWF 4 code take the
        // general path.
        if (!swf5 || sp <= floor || !sp[-1].isBoolean()) goto op_General;
        sp[-1] = Value::boolean(!sp[-1].asBoolean());
        DISPATCH();
    op_Increment:
        // Only a number is handled here; other values go through toNumber in the general path.
        if (sp <= floor || !sp[-1].isNumber()) goto op_General;
        sp[-1] = Value::number(sp[-1].asNumber() + 1);
        DISPATCH();
    op_Decrement:
        if (sp <= floor || !sp[-1].isNumber()) goto op_General;
        sp[-1] = Value::number(sp[-1].asNumber() - 1);
        DISPATCH();

    // Branches; one going backwards is where loops check the time and the collector.
    op_Jump: {
        // A target at or before this instruction is a loop, and only loops reach the safe point.
        const uint32_t at = pc - 1;
        pc = ip->a;
        if (pc <= at) {
            QV_SAVE();
            safePoint();
        }
        DISPATCH();
    }
    op_If: {
        // Only a boolean is handled here, so a SWF 4 compare's 1 or 0 goes to the general path.
        if (sp <= floor || !sp[-1].isBoolean()) goto op_General;
        const uint32_t at = pc - 1;
        if ((--sp)->asBoolean()) {
            pc = ip->a;
            if (pc <= at) {
                QV_SAVE();
                safePoint();
            }
        }
        DISPATCH();
    }
    op_Return:
        // An empty frame stack returns undefined.
        if (sp > floor) Value::copy(f.result, *--sp);
        else f.result = Value();
        f.done = true;
        QV_SAVE();
        goto finished;

    // A compare of two numbers and the branch on its result (`extra` is 1 for
    // compare-if, 2 for compare-not-if). Not fused when the block ends inside.
#define QV_COMPARE_IF(name, op)                                          \
    op_##name:                                                           \
        if (pc + ip->extra > end || !QV_NUMBERS_ON_TOP()) goto op_General; \
        {                                                                \
            const bool r = sp[-2].asNumber() op sp[-1].asNumber();       \
            sp -= 2;                                                     \
            const uint32_t branchAt = pc + ip->extra - 1;                \
            if (r != (ip->u8 != 0)) {                                    \
                pc = ip->a;                                              \
                if (pc <= branchAt) {                                    \
                    QV_SAVE();                                           \
                    safePoint();                                         \
                }                                                        \
            } else {                                                     \
                pc = branchAt + 1;                                       \
            }                                                            \
        }                                                                \
        DISPATCH();
    // A fused compare at index 10 with extra 1 has pc 11 and branchAt 11, the If. The branch is
    // taken when the result differs from the Not flag in u8. Otherwise pc becomes 12, skipping the
    // If (or the Not and the If). If the If would fall past `end`, or an operand is not a number,
    // the general path runs the compare alone.
    QV_COMPARE_IF(LessIf, <)
    QV_COMPARE_IF(GreaterIf, >)
    QV_COMPARE_IF(EqualsIf, ==)
#undef QV_COMPARE_IF

    // `push ..., "name"; getVariable` without pushing and popping the name.
    op_PushGetVariable: {
        // The last item is the name; chooseFastOps only picks this handler when it is a literal
        // string.
        const uint32_t n = ip->b - 1;
        // The GetVariable must lie inside this run's range, and there must be room for all n
        // values plus the result.
        if (pc + 1 > end || static_cast<size_t>(stackEnd - sp) < n + 1) goto op_General;
        sp = pushItems(sp, pushes + ip->a, n);
        String* name = pushes[ip->a + n].value.asString();
        QV_SAVE();
        // As with every call out of a fast handler, sp_ is stored before the call and sp reloaded
        // after it.
        const Value v = getVariable(f, name);
        QV_LOAD();
        *sp++ = v;
        // This skips the GetVariable, whose work is already done.
        ++pc;
        DISPATCH();
    }
    // `push args..., argc, "name"; callFunction`: the count and name come straight
    // from the push; the arguments are left on the stack (rooted) during the call.
    op_PushCallFunction: {
        // The last two items are the count and the name; chooseFastOps only picks this handler
        // when they are a number literal and a string literal.
        const uint32_t n = ip->b - 2;
        if (pc + 1 > end || static_cast<size_t>(stackEnd - sp) < n + 1) goto op_General;
        sp = pushItems(sp, pushes + ip->a, n);
        const PushItem* tail = pushes + ip->a + n;
        const double wanted = tail[0].value.asNumber();
        String* name = tail[1].value.asString();
        const auto avail = static_cast<uint32_t>(sp - floor);
        // The count is cut to the values above floor, as in popArgs: wanting 5 with 3 values takes
        // 3.
        const uint32_t count = wanted > 0 ? static_cast<uint32_t>(std::min<double>(wanted, avail)) : 0;
        Value* first = sp - count;
        // The swap puts the first argument at `first`. `push c, b, a, 3, "f"` leaves [c, b, a],
        // which becomes [a, b, c].
        for (Value *lo = first, *hi = sp - 1; lo < hi; ++lo, --hi) {
            Value t;
            Value::copy(t, *lo);
            Value::copy(*lo, *hi);
            Value::copy(*hi, t);
        }
        QV_SAVE();
        const Value fn = getVariable(f, name);
        Value r;
        if (FunctionObject* fo = asFunction(fn)) {
            const std::span<const Value> args(first, count);
            r = fo->native ? fo->native(*this, Value(), args) : invoke(fo, Value(), args, nullptr, false);
        }
        // The result takes the place of the arguments, and sp is set from `first` rather than
        // reloaded from sp_.
        sp = first;
        *sp++ = r;
        // This skips the CallFunction, whose work is already done.
        ++pc;
        DISPATCH();
    }

    // Reached when pc leaves the range; saving makes sp_ exact for the caller.
    leave:
        QV_SAVE();
    } catch (...) {
        // pc already points past the instruction that threw, so f.pc resumes after it.
        f.pc = pc;
        throw;
    }
#undef DISPATCH
#undef QV_SAVE
#undef QV_LOAD
#undef QV_NUMBERS_ON_TOP
// End, Return and a finished nested With or Try come here, skipping `leave`. Each of those paths
// has already saved sp_.
finished:
    f.pc = pc;
}

}  // namespace swf::avm1
