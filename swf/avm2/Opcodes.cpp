/*
 * Builds a 256-entry table that describes each AVM2 opcode: its name, its operand kinds in
 * encoding order, the fixed number of stack values it pops and pushes, and flags for control flow,
 * scope changes and variable argument counts. def writes whole entries, and the constructor calls
 * it for each known opcode. The table is built on the first opcodeInfo call and shared after that.
 * Codes that def never touched keep default entries without the Valid flag.
 */
#include "swf/avm2/Opcodes.h"

namespace swf::avm2 {

namespace {

using O = Operand;
using F = OpFlag;

struct OpcodeTable {
    std::array<OpcodeInfo, 256> entries{};

    void def(uint8_t code, const char* name, uint8_t pops, uint8_t pushes, uint16_t flags = 0,
             std::array<Operand, 4> operands = {}) {
        // Every def marks the entry Valid and resets impliedLocal to -1, so any field set by hand
        // must be set after the def call.
        entries[code] = OpcodeInfo{name, operands, pops, pushes, uint16_t(flags | F::Valid), -1};
    }

    OpcodeTable() {
        def(op::Bkpt, "bkpt", 0, 0);
        def(op::Nop, "nop", 0, 0);
        // Ends marks an instruction after which control does not fall through to the next one.
        def(op::Throw, "throw", 1, 0, F::Ends);
        // Property instructions: the object, then any runtime name parts, are popped.
        def(op::GetSuper, "getsuper", 1, 1, 0, {O::Multiname});
        def(op::SetSuper, "setsuper", 2, 0, 0, {O::Multiname});
        def(op::Dxns, "dxns", 0, 0, 0, {O::String});
        def(op::DxnsLate, "dxnslate", 1, 0);
        def(op::Kill, "kill", 0, 0, 0, {O::Local});
        def(op::Label, "label", 0, 0);
        const struct {
            uint8_t code;
            const char* name;
            uint8_t pops;
        } branches[] = {
            {op::IfNlt, "ifnlt", 2}, {op::IfNle, "ifnle", 2}, {op::IfNgt, "ifngt", 2}, {op::IfNge, "ifnge", 2},
            {op::IfTrue, "iftrue", 1}, {op::IfFalse, "iffalse", 1}, {op::IfEq, "ifeq", 2}, {op::IfNe, "ifne", 2},
            {op::IfLt, "iflt", 2}, {op::IfLe, "ifle", 2}, {op::IfGt, "ifgt", 2}, {op::IfGe, "ifge", 2},
            {op::IfStrictEq, "ifstricteq", 2}, {op::IfStrictNe, "ifstrictne", 2},
        };
        // All conditional branches share the Branches flag and one Branch operand; the comparisons
        // pop two values, while iftrue and iffalse pop one.
        for (const auto& b : branches) def(b.code, b.name, b.pops, 0, F::Branches, {O::Branch});
        // jump is flagged Jumps rather than Branches, because it always transfers control.
        def(op::Jump, "jump", 0, 0, F::Jumps, {O::Branch});
        // Its operand list is empty because the number of case offsets varies; the Switch flag
        // marks it for separate reading.
        def(op::LookupSwitch, "lookupswitch", 1, 0, F::Switch);  // operands read specially
        def(op::PushWith, "pushwith", 1, 0, F::PushesScope);
        def(op::PopScope, "popscope", 0, 0, F::PopsScope);
        // nextname, hasnext and nextvalue each pop an object and an index and push one result.
        def(op::NextName, "nextname", 2, 1);
        def(op::HasNext, "hasnext", 2, 1);
        def(op::PushNull, "pushnull", 0, 1);
        def(op::PushUndefined, "pushundefined", 0, 1);
        def(op::NextValue, "nextvalue", 2, 1);
        def(op::PushByte, "pushbyte", 0, 1, 0, {O::Byte});
        def(op::PushShort, "pushshort", 0, 1, 0, {O::Value});
        def(op::PushTrue, "pushtrue", 0, 1);
        def(op::PushFalse, "pushfalse", 0, 1);
        def(op::PushNaN, "pushnan", 0, 1);
        def(op::Pop, "pop", 1, 0);
        // dup turns one value into two; swap pops two and pushes two, so its net stack effect is
        // zero.
        def(op::Dup, "dup", 1, 2);
        def(op::Swap, "swap", 2, 2);
        def(op::PushString, "pushstring", 0, 1, 0, {O::String});
        def(op::PushInt, "pushint", 0, 1, 0, {O::Int});
        def(op::PushUInt, "pushuint", 0, 1, 0, {O::UInt});
        def(op::PushDouble, "pushdouble", 0, 1, 0, {O::Double});
        def(op::PushScope, "pushscope", 1, 0, F::PushesScope);
        def(op::PushNamespace, "pushnamespace", 0, 1, 0, {O::Namespace});
        // hasnext2 works on two local registers rather than the stack, so it pops nothing and
        // pushes one result.
        def(op::HasNext2, "hasnext2", 0, 1, 0, {O::Local, O::Local});
        // Loads and stores of the fast memory area: address (and value) on the stack.
        def(op::Li8, "li8", 1, 1);
        def(op::Li16, "li16", 1, 1);
        def(op::Li32, "li32", 1, 1);
        def(op::Lf32, "lf32", 1, 1);
        def(op::Lf64, "lf64", 1, 1);
        // Stores pop the value and the address and push nothing.
        def(op::Si8, "si8", 2, 0);
        def(op::Si16, "si16", 2, 0);
        def(op::Si32, "si32", 2, 0);
        def(op::Sf32, "sf32", 2, 0);
        def(op::Sf64, "sf64", 2, 0);
        def(op::NewFunction, "newfunction", 0, 1, 0, {O::Method});
        // PopsArgs adds ArgCount values to the fixed pops, so call with 3 arguments pops 2 + 3 = 5
        // values.
        def(op::Call, "call", 2, 1, F::PopsArgs, {O::ArgCount});  // function, receiver, arguments
        def(op::Construct, "construct", 1, 1, F::PopsArgs, {O::ArgCount});
        // Operands are listed in encoding order: the slot, method index or multiname comes before
        // the argument count.
        def(op::CallMethod, "callmethod", 1, 1, F::PopsArgs, {O::Slot, O::ArgCount});
        def(op::CallStatic, "callstatic", 1, 1, F::PopsArgs, {O::Method, O::ArgCount});
        def(op::CallSuper, "callsuper", 1, 1, F::PopsArgs, {O::Multiname, O::ArgCount});
        def(op::CallProperty, "callproperty", 1, 1, F::PopsArgs, {O::Multiname, O::ArgCount});
        def(op::ReturnVoid, "returnvoid", 0, 0, F::Ends);
        def(op::ReturnValue, "returnvalue", 1, 0, F::Ends);
        // constructsuper pops the receiver and its arguments but pushes nothing, unlike construct.
        def(op::ConstructSuper, "constructsuper", 1, 0, F::PopsArgs, {O::ArgCount});
        def(op::ConstructProp, "constructprop", 1, 1, F::PopsArgs, {O::Multiname, O::ArgCount});
        def(op::CallPropLex, "callproplex", 1, 1, F::PopsArgs, {O::Multiname, O::ArgCount});
        def(op::CallSuperVoid, "callsupervoid", 1, 0, F::PopsArgs, {O::Multiname, O::ArgCount});
        def(op::CallPropVoid, "callpropvoid", 1, 0, F::PopsArgs, {O::Multiname, O::ArgCount});
        def(op::Sxi1, "sxi1", 1, 1);
        def(op::Sxi8, "sxi8", 1, 1);
        def(op::Sxi16, "sxi16", 1, 1);
        def(op::ApplyType, "applytype", 1, 1, F::PopsArgs, {O::ArgCount});
        // PopsArgPairs counts a name and a value for each property, so newobject 2 pops 4 values;
        // newarray pops ArgCount values.
        def(op::NewObject, "newobject", 0, 1, F::PopsArgPairs, {O::ArgCount});
        def(op::NewArray, "newarray", 0, 1, F::PopsArgs, {O::ArgCount});
        def(op::NewActivation, "newactivation", 0, 1);
        // newclass pops the base class and pushes the new class.
        def(op::NewClass, "newclass", 1, 1, 0, {O::Class});
        def(op::GetDescendants, "getdescendants", 1, 1, 0, {O::Multiname});
        def(op::NewCatch, "newcatch", 0, 1, 0, {O::Exception});
        def(op::FindPropStrict, "findpropstrict", 0, 1, 0, {O::Multiname});
        def(op::FindProperty, "findproperty", 0, 1, 0, {O::Multiname});
        // finddef, getlex, coerce, astype and istype take a TypeMultiname operand, while the other
        // property instructions take a plain Multiname.
        def(op::FindDef, "finddef", 0, 1, 0, {O::TypeMultiname});
        def(op::GetLex, "getlex", 0, 1, 0, {O::TypeMultiname});
        def(op::SetProperty, "setproperty", 2, 0, 0, {O::Multiname});
        def(op::GetLocal, "getlocal", 0, 1, 0, {O::Local});
        def(op::SetLocal, "setlocal", 1, 0, 0, {O::Local});
        def(op::GetGlobalScope, "getglobalscope", 0, 1);
        def(op::GetScopeObject, "getscopeobject", 0, 1, 0, {O::ScopeIndex});
        def(op::GetProperty, "getproperty", 1, 1, 0, {O::Multiname});
        // getouterscope reads its index with the Value operand kind, as pushshort does.
        def(op::GetOuterScope, "getouterscope", 0, 1, 0, {O::Value});  // an index into the closed-over chain
        def(op::InitProperty, "initproperty", 2, 0, 0, {O::Multiname});
        def(op::DeleteProperty, "deleteproperty", 1, 1, 0, {O::Multiname});
        def(op::GetSlot, "getslot", 1, 1, 0, {O::Slot});
        def(op::SetSlot, "setslot", 2, 0, 0, {O::Slot});
        def(op::GetGlobalSlot, "getglobalslot", 0, 1, 0, {O::Slot});
        def(op::SetGlobalSlot, "setglobalslot", 1, 0, 0, {O::Slot});
        const std::pair<uint8_t, const char*> unary[] = {
            {op::ConvertS, "convert_s"}, {op::EscXElem, "esc_xelem"}, {op::EscXAttr, "esc_xattr"},
            {op::ConvertI, "convert_i"}, {op::ConvertU, "convert_u"}, {op::ConvertD, "convert_d"},
            {op::ConvertB, "convert_b"}, {op::ConvertO, "convert_o"}, {op::CheckFilter, "checkfilter"},
            {op::CoerceB, "coerce_b"}, {op::CoerceA, "coerce_a"}, {op::CoerceI, "coerce_i"},
            {op::CoerceD, "coerce_d"}, {op::CoerceS, "coerce_s"}, {op::CoerceU, "coerce_u"},
            {op::CoerceO, "coerce_o"}, {op::Negate, "negate"}, {op::Increment, "increment"},
            {op::Decrement, "decrement"}, {op::TypeOf, "typeof"}, {op::Not, "not"}, {op::BitNot, "bitnot"},
            {op::IncrementI, "increment_i"}, {op::DecrementI, "decrement_i"}, {op::NegateI, "negate_i"},
        };
        // Every conversion, coercion and unary arithmetic or logic instruction pops one value and
        // pushes one.
        for (const auto& [code, name] : unary) def(code, name, 1, 1);
        def(op::Coerce, "coerce", 1, 1, 0, {O::TypeMultiname});
        def(op::AsType, "astype", 1, 1, 0, {O::TypeMultiname});
        def(op::AsTypeLate, "astypelate", 2, 1);
        def(op::IncLocal, "inclocal", 0, 0, 0, {O::Local});
        def(op::DecLocal, "declocal", 0, 0, 0, {O::Local});
        def(op::IncLocalI, "inclocal_i", 0, 0, 0, {O::Local});
        def(op::DecLocalI, "declocal_i", 0, 0, 0, {O::Local});
        const std::pair<uint8_t, const char*> binary[] = {
            {op::Add, "add"}, {op::Subtract, "subtract"}, {op::Multiply, "multiply"}, {op::Divide, "divide"},
            {op::Modulo, "modulo"}, {op::LShift, "lshift"}, {op::RShift, "rshift"}, {op::URShift, "urshift"},
            {op::BitAnd, "bitand"}, {op::BitOr, "bitor"}, {op::BitXor, "bitxor"}, {op::Equals, "equals"},
            {op::StrictEquals, "strictequals"}, {op::LessThan, "lessthan"}, {op::LessEquals, "lessequals"},
            {op::GreaterThan, "greaterthan"}, {op::GreaterEquals, "greaterequals"},
            {op::InstanceOf, "instanceof"}, {op::IsTypeLate, "istypelate"}, {op::In, "in"},
            {op::AddI, "add_i"}, {op::SubtractI, "subtract_i"}, {op::MultiplyI, "multiply_i"},
        };
        // Every binary operator, comparison and type test pops two values and pushes one.
        for (const auto& [code, name] : binary) def(code, name, 2, 1);
        def(op::IsType, "istype", 1, 1, 0, {O::TypeMultiname});
        const char* const getLocalNames[] = {"getlocal_0", "getlocal_1", "getlocal_2", "getlocal_3"};
        const char* const setLocalNames[] = {"setlocal_0", "setlocal_1", "setlocal_2", "setlocal_3"};
        // Each impliedLocal is assigned after its def, because def resets that field to -1.
        for (int8_t n = 0; n < 4; ++n) {
            def(uint8_t(op::GetLocal0 + n), getLocalNames[n], 0, 1);
            entries[uint8_t(op::GetLocal0 + n)].impliedLocal = n;
            def(uint8_t(op::SetLocal0 + n), setLocalNames[n], 1, 0);
            entries[uint8_t(op::SetLocal0 + n)].impliedLocal = n;
        }
        // debug carries four operands, in order: a byte, a debug string, another byte, and a
        // Value-kind operand.
        def(op::Debug, "debug", 0, 0, 0, {O::Byte, O::DebugString, O::Byte, O::Value});
        def(op::DebugLine, "debugline", 0, 0, 0, {O::Value});
        def(op::DebugFile, "debugfile", 0, 0, 0, {O::DebugString});
        def(op::BkptLine, "bkptline", 0, 0, 0, {O::Value});
        def(op::Timestamp, "timestamp", 0, 0);
    }
};

const OpcodeTable& table() {
    // A function-local static, so the table is built once on first use and C++ makes that first
    // construction thread-safe.
    static const OpcodeTable t;
    return t;
}

}  // namespace

// Any uint8_t indexes within the 256 entries, so no bounds check is needed; unknown codes return
// their default entry.
const OpcodeInfo& opcodeInfo(uint8_t opcode) { return table().entries[opcode]; }

}  // namespace swf::avm2
