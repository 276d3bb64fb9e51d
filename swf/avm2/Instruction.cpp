/*
 * Decodes one instruction from a method body's code with an AbcReader placed at its offset, so
 * reader positions are relative to the instruction. Every operand is checked by checkOperand
 * before it is stored. Lookupswitch targets go to a table shared by the whole body. The counts of
 * stack values the instruction pops are summed into Instruction::pops.
 */
#include "swf/avm2/Instruction.h"

#include "swf/avm2/AbcReader.h"
#include "swf/avm2/Opcodes.h"

namespace swf::avm2 {

namespace {

// Checks one operand against the pool or range its kind names.
bool checkOperand(const AbcFile& file, const MethodBody& body, Operand kind, uint32_t value, std::string& error) {
    const ConstantPool& p = file.pool;
    auto inPool = [&](size_t size, const char* what, bool allowZero) {
        // Index 0 is rejected unless allowZero is set, as it is for methods, classes, exceptions
        // and debug strings.
        if (value < size && (allowZero || value != 0)) return true;
        error = std::string(what) + " index " + std::to_string(value) + " outside its pool (size " +
                std::to_string(size) + ")";
        return false;
    };
    switch (kind) {
        case Operand::Int: return inPool(p.ints.size(), "int", false);
        case Operand::UInt: return inPool(p.uints.size(), "uint", false);
        case Operand::Double: return inPool(p.doubles.size(), "double", false);
        case Operand::String: return inPool(p.strings.size(), "string", false);
        case Operand::DebugString: return inPool(p.strings.size(), "string", true);
        case Operand::Namespace: return inPool(p.namespaces.size(), "namespace", false);
        case Operand::Multiname: return inPool(p.multinames.size(), "multiname", false);
        case Operand::TypeMultiname:
            if (!inPool(p.multinames.size(), "multiname", false)) return false;
            // A type operand needs a multiname whose parts are all known before the run, so no
            // stack values are needed to name it.
            if (p.multinames[value].runtimeStackOperands() > 0) {
                error = "multiname " + std::to_string(value) + " has runtime parts where a type name is needed";
                return false;
            }
            return true;
        case Operand::Method: return inPool(file.methods.size(), "method", true);
        case Operand::Class: return inPool(file.classes.size(), "class", true);
        case Operand::Exception: return inPool(body.exceptions.size(), "exception", true);
        case Operand::Local:
            if (value < body.localCount) return true;
            error = "local " + std::to_string(value) + " not below the local count " + std::to_string(body.localCount);
            return false;
        default: return true;
    }
}

}  // namespace

bool decodeInstruction(const AbcFile& file, const MethodBody& body, uint32_t offset, Instruction& out,
                       std::vector<uint32_t>& switchTargets, std::string& error) {
    // All reads are relative to the instruction's start, so r.position() at the end is the
    // instruction's length.
    AbcReader r(std::span<const uint8_t>(body.code).subspan(offset));
    out = Instruction{};
    out.offset = offset;
    out.opcode = r.u8();
    const OpcodeInfo& info = opcodeInfo(out.opcode);
    if (!info.valid()) {
        error = "unknown opcode " + std::to_string(out.opcode);
        return false;
    }
    uint32_t argCount = 0;
    int operandIndex = 0;
    if (out.opcode == op::LookupSwitch) {
        // Offsets count from the lookupswitch instruction itself.
        const int64_t base = offset;
        const int64_t defaultTarget = base + r.s24();
        const uint32_t cases = r.u30();
        // Each case offset takes 3 bytes, so the count is tested against the bytes left before any
        // target is pushed, and a huge count grows nothing. The arithmetic is 64-bit to avoid
        // overflow.
        if (!r.failed() && (uint64_t(cases) + 1) * 3 > r.remaining()) {
            error = "lookupswitch with more cases than the code holds";
            return false;
        }
        // The default, then case_count + 1 cases.
        out.switchBegin = static_cast<uint32_t>(switchTargets.size());
        // A case count c encodes c + 1 case offsets, and the default is one more: c = 2 gives 4
        // entries.
        out.switchCount = cases + 2;
        int64_t target = defaultTarget;
        for (uint32_t i = 0; i < out.switchCount && !r.failed(); ++i) {
            if (i > 0) target = base + r.s24();
            // Each target is checked against the code size in bytes, the same kind of bound as for
            // ordinary branches.
            if (target < 0 || target >= int64_t(body.code.size())) {
                error = "lookupswitch target outside the code";
                return false;
            }
            switchTargets.push_back(static_cast<uint32_t>(target));
        }
        out.operands[0] = cases;
    }
    for (Operand kind : info.operands) {
        if (kind == Operand::None) break;
        uint32_t value = 0;
        if (kind == Operand::Byte || kind == Operand::ScopeIndex) {
            value = r.u8();
        } else if (kind == Operand::Branch) {
            const int32_t delta = r.s24();
            // The offset counts from the end of the s24, which for a branch is the end of the
            // instruction. Example: at offset 10, a delta of -4 read at position 4 targets 10 + 4
            // - 4 = 10.
            const int64_t target = int64_t(offset) + int64_t(r.position()) + delta;
            if (!r.failed() && (target < 0 || target >= int64_t(body.code.size()))) {
                error = "branch target outside the code";
                return false;
            }
            out.target = static_cast<uint32_t>(target);
        } else {
            value = r.u30();
        }
        // A short read stops the loop before checkOperand, so the reported error is the overrun,
        // not a bogus index.
        if (r.failed()) break;
        if (!checkOperand(file, body, kind, value, error)) return false;
        if (kind == Operand::ArgCount) argCount = value;
        // Runtime name or namespace parts sit on the stack below the other operands, so each one
        // adds a pop.
        if (kind == Operand::Multiname) out.pops += file.pool.multinames[value].runtimeStackOperands();
        // Only the first two operands are kept; any later ones are still checked.
        if (operandIndex < 2) out.operands[operandIndex] = value;
        ++operandIndex;
    }
    if (r.failed()) {
        error = std::string(info.name) + " operands run past the end of the code";
        return false;
    }
    // Opcodes with an implied local, such as the numbered getlocal forms, are checked against the
    // local count as explicit locals are.
    if (info.impliedLocal >= 0 && uint32_t(info.impliedLocal) >= body.localCount) {
        error = std::string(info.name) + " beyond the local count " + std::to_string(body.localCount);
        return false;
    }
    out.pops += info.pops;
    if (info.has(OpFlag::PopsArgs)) out.pops += argCount;
    if (info.has(OpFlag::PopsArgPairs)) out.pops += 2 * argCount;  // below 2^31: counts are u30
    out.length = static_cast<uint32_t>(r.position());
    return true;
}

}  // namespace swf::avm2
