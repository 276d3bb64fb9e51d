// The instruction loop. A frame's state lives in its Frame record; the loop
// caches pointers to the running frame's locals, scopes and stack and renews
// them whenever a call or a return changes the running frame. Each handler
// that can raise an error checks for it and goes to the unwinding code.

#include <cmath>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/MachineFrame.h"
#include "swf/avm2/Opcodes.h"
#include "swf/avm2/XmlEscape.h"

namespace swf::avm2 {

namespace {

// How many instructions run between two looks at the clock.
constexpr uint32_t kClockInterval = 4096;

// Whether a thrown value is caught by a handler of type `typeName` (a local
// name; empty catches everything). Error objects match their own class, and
// "Error" catches every error; classes and their hierarchy come later.
bool catches(const std::string& typeName, const Value& thrown, Machine& m) {
    if (typeName.empty() || typeName == "Object" || typeName == "*") return true;
    if (thrown.isObject() && thrown.object->kind() == ObjectKind::Error) {
        if (typeName == "Error") return true;
        const Value* name = thrown.object->find("name");
        return name && m.toString(*name) == typeName;
    }
    switch (thrown.kind) {
        case ValueKind::String: return typeName == "String";
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Number: return typeName == "Number" || typeName == "int" || typeName == "uint";
        case ValueKind::Boolean: return typeName == "Boolean";
        default: return false;
    }
}

}  // namespace

Machine::Flow Machine::unwind(size_t entryDepth) {
    while (frames_.size() > entryDepth) {
        Frame& f = frames_.back();
        const VerifiedCode& code = *f.method->code;
        const AbcFile& file = *f.method->file;
        for (uint32_t h = 0; h < code.handlers.size(); ++h) {
            const ExceptionHandler& handler = code.handlers[h];
            if (f.pc < handler.from || f.pc >= handler.to) continue;
            const std::string type = handler.type ? file.string(file.pool.multinames[handler.type].name) : std::string();
            if (!catches(type, pendingThrow_, *this)) continue;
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
        areaTop_ = f.base;
        frames_.pop_back();
    }
    return Flow::Threw;
}

RunResult Machine::runFrom(size_t entryDepth) {
    Frame* f = nullptr;
    Value* locals = nullptr;
    Value* scopes = nullptr;
    Value* s = nullptr;  // operand stack
    const Instruction* code = nullptr;
    const uint32_t* switchTargets = nullptr;
    const AbcFile* file = nullptr;
    uint32_t clock = kClockInterval;

    auto load = [&] {
        f = &frames_.back();
        locals = &area_[f->base];
        scopes = &area_[f->scopeBase];
        s = &area_[f->stackBase];
        code = f->method->code->instructions.data();
        switchTargets = f->method->code->switchTargets.data();
        file = f->method->file.get();
    };
    auto push = [&](const Value& v) { s[f->sp++] = v; };
    auto pop = [&]() -> Value { return s[--f->sp]; };
    auto top = [&]() -> Value& { return s[f->sp - 1]; };
    auto fail = [&](const char* what) {
        abort(std::string("unsupported instruction ") + what);
    };
    // The runtime name parts of a multiname operand, popped into `name`.
    auto popName = [&](uint32_t multiname) -> std::string {
        const MultinameInfo& m = file->pool.multinames[multiname];
        Value runtimeName;
        if (m.hasRuntimeName()) runtimeName = pop();
        if (m.hasRuntimeNamespace()) pop();  // namespaces do not separate plain objects' properties
        return nameOf(*file, multiname, m.hasRuntimeName() ? &runtimeName : nullptr);
    };

    load();
    collectIfDue();  // the entry of a call is a safe point
    for (;;) {
        if (aborted_) break;
        if (throwing_) {
            if (unwind(entryDepth) == Flow::Threw) break;
            load();
        }
        if (--clock == 0) {
            clock = kClockInterval;
            instructionsLeft_ = instructionsLeft_ > kClockInterval ? instructionsLeft_ - kClockInterval : 0;
            if (!checkBudget()) break;
        }
        const Instruction& ins = code[f->pc];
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
            case op::Kill: locals[ins.operands[0]] = Value(); break;
            case op::IncLocal:
            case op::DecLocal: {
                Value& l = locals[ins.operands[0]];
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
                scopes[f->scopeDepth++] = v;
                break;
            }
            case op::PopScope: --f->scopeDepth; break;
            case op::GetScopeObject: push(scopes[ins.operands[0]]); break;
            case op::GetGlobalScope: push(Value::fromObject(global_)); break;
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
                const uint32_t shift = uint32_t(y) & 31;
                switch (ins.opcode) {
                    case op::BitAnd: top() = Value::fromInt(x & y); break;
                    case op::BitOr: top() = Value::fromInt(x | y); break;
                    case op::BitXor: top() = Value::fromInt(x ^ y); break;
                    case op::LShift: top() = Value::fromInt(int32_t(uint32_t(x) << shift)); break;
                    case op::RShift: top() = Value::fromInt(x >> shift); break;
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
            case op::ConvertO:
                if (top().isNullish())
                    throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
                break;
            case op::CoerceO:
                if (top().isUndefined()) top() = Value::null();
                break;
            case op::Coerce:
            case op::AsType: break;  // typed coercions come with classes
            case op::Sxi1: top() = Value::fromInt(-(toInt32(top()) & 1)); break;
            case op::Sxi8: top() = Value::fromInt(int8_t(toInt32(top()))); break;
            case op::Sxi16: top() = Value::fromInt(int16_t(toInt32(top()))); break;
            case op::TypeOf: top() = newString(typeOf(top())); break;
            case op::EscXElem:
            case op::EscXAttr: {
                const std::string text = escapeXmlText(toString(top()), ins.opcode == op::EscXAttr);
                if (stringFits(text.size())) top() = newString(text);
                break;
            }
            case op::CheckFilter:
                // Only XML values take the filter operator; XML comes later.
                throwError("TypeError", "Error #1123: Filter operator not supported on type " + typeOf(top()) + ".");
                break;
            case op::Dxns: break;  // the default XML namespace matters to XML only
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
                const uint32_t cases = ins.switchCount - 1;
                next = switchTargets[ins.switchBegin];
                if (d >= 0 && d < cases && d == std::floor(d)) next = switchTargets[ins.switchBegin + 1 + uint32_t(d)];
                break;
            }

            // ---------------------------------------------------- objects
            case op::NewObject: {
                const uint32_t pairs = ins.operands[0];
                ScriptObject* o = newObject();
                Value* first = &s[f->sp - 2 * pairs];
                for (uint32_t i = 0; i < pairs; ++i) setOwn(o, toString(first[2 * i]), first[2 * i + 1]);
                f->sp -= 2 * pairs;
                push(Value::fromObject(o));
                break;
            }
            case op::NewArray: {
                const uint32_t count = ins.operands[0];
                ArrayObject* a = newArray();
                a->elements.assign(&s[f->sp - count], &s[f->sp]);
                charge(count * sizeof(Value));
                f->sp -= count;
                push(Value::fromObject(a));
                break;
            }
            case op::NewFunction: {
                // The new function closes over the running function's chain and the local scopes.
                std::vector<Value> chain = f->function->scope;
                chain.insert(chain.end(), scopes, scopes + f->scopeDepth);
                auto* fn = new FunctionObject(f->method->file, ins.operands[0], std::move(chain));
                if (!heap_.adopt(fn, sizeof(FunctionObject))) abort("script heap limit reached");
                push(Value::fromObject(fn));
                break;
            }
            case op::NewActivation: {
                ScriptObject* activation = newObject();
                const MethodBody& body = *f->method->body;
                for (const Trait& t : body.traits)
                    if (t.kind == TraitKind::Slot || t.kind == TraitKind::Const) {
                        const std::string& name = file->string(file->pool.multinames[t.name].name);
                        const uint32_t id = t.slotId <= body.traits.size() ? t.slotId : 0;
                        activation->defineSlot(name, id, t.hasValue ? constantValue(*f->method->tables, t.value) : Value());
                    }
                push(Value::fromObject(activation));
                break;
            }
            case op::NewCatch: push(newCatchScope(*f, ins.operands[0])); break;
            case op::GetSlot: case op::SetSlot: {
                const Value value = ins.opcode == op::SetSlot ? pop() : Value();
                const Value object = pop();
                Value* slot = object.isObject() ? object.object->slot(ins.operands[0]) : nullptr;
                if (!slot) {
                    throwError("ReferenceError", "Error #1069: slot " + std::to_string(ins.operands[0]) + " not found.");
                    break;
                }
                if (ins.opcode == op::SetSlot) *slot = value;
                else push(*slot);
                break;
            }
            case op::GetGlobalSlot: case op::SetGlobalSlot: {
                Value* slot = global_->slot(ins.operands[0]);
                if (!slot) {
                    throwError("ReferenceError", "Error #1069: slot " + std::to_string(ins.operands[0]) + " not found.");
                    break;
                }
                if (ins.opcode == op::SetGlobalSlot) *slot = pop();
                else push(*slot);
                break;
            }

            // ---------------------------------------------------- properties
            case op::FindPropStrict: case op::FindProperty: {
                const std::string name = popName(ins.operands[0]);
                bool found = false;
                const Value holder = findProperty(*f, name, ins.opcode == op::FindPropStrict, found);
                if (found || ins.opcode == op::FindProperty) push(holder);
                break;
            }
            case op::GetLex: {
                const std::string name = popName(ins.operands[0]);
                bool found = false;
                const Value holder = findProperty(*f, name, true, found);
                Value v;
                if (found && getProperty(holder, name, v)) push(v);
                break;
            }
            case op::GetProperty: {
                const MultinameInfo& m = file->pool.multinames[ins.operands[0]];
                // A number index into an array takes the element without making a name.
                if (m.hasRuntimeName() && !m.hasRuntimeNamespace() && f->sp >= 2 && s[f->sp - 2].isObject() &&
                    s[f->sp - 2].object->kind() == ObjectKind::Array && top().isNumeric()) {
                    const double d = primitiveToNumber(top());
                    auto* a = static_cast<ArrayObject*>(s[f->sp - 2].object);
                    if (d >= 0 && d == std::floor(d) && d < double(a->elements.size())) {
                        --f->sp;
                        top() = a->elements[size_t(d)];
                        break;
                    }
                }
                const std::string name = popName(ins.operands[0]);
                const Value object = pop();
                Value v;
                if (getProperty(object, name, v)) push(v);
                break;
            }
            case op::SetProperty: case op::InitProperty: {
                const Value value = pop();
                const std::string name = popName(ins.operands[0]);
                const Value object = pop();
                setProperty(object, name, value);
                break;
            }
            case op::DeleteProperty: {
                const std::string name = popName(ins.operands[0]);
                const Value object = pop();
                bool deleted = false;
                if (deleteProperty(object, name, deleted)) push(Value::fromBool(deleted));
                break;
            }
            case op::In: {
                const Value object = pop();
                if (!object.isObject()) {
                    throwError("TypeError", "Error #1016: the right side of in must be an object.");
                    break;
                }
                top() = Value::fromBool(hasProperty(object.object, toString(top())));
                break;
            }

            // ---------------------------------------------------- enumeration
            case op::HasNext2: {
                Value& object = locals[ins.operands[0]];
                Value& index = locals[ins.operands[1]];
                const uint32_t at = nextEnumerable(object, uint32_t(toInt32(index)));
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
            case op::Call: case op::Construct: {
                // Arguments stay where they are; what the call pops sits below them.
                const bool hasName = ins.opcode != op::Call && ins.opcode != op::Construct;
                const uint32_t argc = hasName ? ins.operands[1] : ins.operands[0];
                const Value* args = &s[f->sp - argc];
                f->sp -= argc;
                Value callee, receiver;
                if (hasName) {
                    const std::string name = popName(ins.operands[0]);
                    receiver = pop();
                    if (!getProperty(receiver, name, callee)) break;
                    if (!callee.isObject() || !callee.object->isCallable()) {
                        throwError("TypeError", "Error #1006: " + name + " is not a function.");
                        break;
                    }
                    if (ins.opcode == op::CallPropLex) receiver = Value::null();
                } else {
                    if (ins.opcode == op::Call) receiver = pop();
                    callee = pop();
                }
                const bool discard = ins.opcode == op::CallPropVoid;
                Value result;
                const CallOutcome outcome = ins.opcode == op::ConstructProp || ins.opcode == op::Construct
                                                ? construct(callee, args, argc, result)
                                                : callValue(callee, receiver, args, argc, discard, result);
                if (outcome == CallOutcome::Done && !discard) push(result);
                if (outcome != CallOutcome::Pushed) break;
                // The caller's pc stays on the call (its handlers cover it) until the return.
                collectIfDue();
                load();
                continue;
            }
            case op::ConstructSuper: {
                // Plain objects have no super constructor to run yet: the arguments are dropped.
                f->sp -= ins.operands[0] + 1;
                break;
            }
            case op::ReturnValue:
            case op::ReturnVoid: {
                Value result = ins.opcode == op::ReturnValue ? pop() : Value();
                if (f->constructed.isObject() && !result.isObject()) result = f->constructed;
                const bool discard = f->discardResult;
                areaTop_ = f->base;
                frames_.pop_back();
                if (frames_.size() == entryDepth) return {true, result, {}};
                load();
                ++f->pc;
                if (!discard) push(result);
                continue;
            }
            case op::Throw: throwValue(pop()); break;

            default: fail(opcodeInfo(ins.opcode).name); break;
        }
        if (throwing_ || aborted_) continue;  // f->pc still names the instruction that raised it
        // Backward branches are safe points.
        if (next <= f->pc) {
            f->pc = next;
            collectIfDue();
            continue;
        }
        f->pc = next;
    }
    // Left by an uncaught error or a limit: the frames of this run are dropped.
    RunResult result;
    result.error = takeFailure();
    while (frames_.size() > entryDepth) {
        areaTop_ = frames_.back().base;
        frames_.pop_back();
    }
    return result;
}

}  // namespace swf::avm2
