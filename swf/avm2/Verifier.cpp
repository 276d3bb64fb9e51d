/*
 * Verifies one method body in four passes run in a fixed order, stopping at the first failure and
 * keeping its message. discover decodes every instruction reachable from offset 0 and from each
 * handler target, recording which instruction covers each code byte. index sorts these
 * instructions by offset and rewrites branch, switch and handler offsets as instruction indices.
 * flow then propagates stack and scope depths along every edge. Only when all four passes succeed
 * are the vectors moved into a shared VerifiedCode.
 */
#include "swf/avm2/Verifier.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "swf/avm2/Opcodes.h"

namespace swf::avm2 {

namespace {

constexpr int32_t kNone = -1;

class BodyVerifier {
public:
    BodyVerifier(const AbcFile& file, const MethodBody& body) : file_(file), body_(body) {}

    VerifyResult run() {
        VerifyResult result;
        // The && chain stops at the first failed pass. index relies on the startOf_ and owner_
        // tables that discover fills in.
        if (checkLocals() && discover() && index() && flow()) {
            auto code = std::make_shared<VerifiedCode>();
            code->instructions = std::move(instructions_);
            code->switchTargets = std::move(switchTargets_);
            code->handlers = std::move(handlers_);
            result.code = std::move(code);
        } else {
            result.error = error_;
        }
        return result;
    }

private:
    // fail always returns false, so a check can end with `return fail(...)`. A negative offset
    // means no code position is appended to the message.
    bool fail(std::string message, int64_t offset = -1) {
        error_ = offset >= 0 ? message + " (at code offset " + std::to_string(offset) + ")" : std::move(message);
        return false;
    }

    // `this`, the parameters and the rest array or arguments object take the first locals.
    bool checkLocals() {
        const MethodInfo& m = file_.methods[body_.method];
        // For example, a method with 2 parameters and NeedRest needs 1 + 2 + 1 = 4 locals, so a
        // local count of 3 is refused.
        const uint64_t needed = 1 + uint64_t(m.parameterTypes.size()) +
                                (m.has(MethodFlags::NeedRest) || m.has(MethodFlags::NeedArguments) ? 1 : 0);
        if (body_.localCount < needed)
            return fail("local count " + std::to_string(body_.localCount) + " too small for the parameters (" +
                        std::to_string(needed) + ")");
        return true;
    }

    // Decodes the instructions reachable from the entry and the handlers.
    bool discover() {
        const size_t size = body_.code.size();
        // The check must come before the tables are sized: with empty code, offset 0 would fall
        // outside them.
        if (size == 0) return fail("empty code");
        startOf_.assign(size, kNone);
        owner_.assign(size, kNone);
        // Lowest offset first: the instruction a branch lands inside is then
        // usually decoded before the branch target, and the fault named as such.
        std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> work;
        work.push(0);
        for (const ExceptionInfo& e : body_.exceptions) work.push(e.target);
        while (!work.empty()) {
            const uint32_t at = work.top();
            work.pop();
            // An offset already decoded as an instruction start has nothing more to add when a
            // second path reaches it.
            if (startOf_[at] != kNone) continue;
            if (owner_[at] != kNone) return fail("branch into the middle of an instruction", at);
            Instruction ins;
            if (!decodeInstruction(file_, body_, at, ins, switchTargets_, error_)) return fail(error_, at);
            // This loop also refuses a new instruction whose bytes run into one that was decoded
            // earlier.
            for (uint32_t i = at; i < at + ins.length; ++i) {
                if (owner_[i] != kNone) return fail("branch into the middle of an instruction", i);
                owner_[i] = static_cast<int32_t>(instructions_.size());
            }
            startOf_[at] = static_cast<int32_t>(instructions_.size());
            const OpcodeInfo& info = opcodeInfo(ins.opcode);
            if (!info.has(OpFlag::Jumps) && !info.has(OpFlag::Ends) && !info.has(OpFlag::Switch)) {
                // A fall-through needs a next byte. With 10 bytes of code, an instruction at
                // offset 8 of length 2 gives 10 >= 10 and is refused.
                if (at + ins.length >= size) return fail("code falls off its end", at);
                work.push(at + ins.length);
            }
            if (info.has(OpFlag::Jumps) || info.has(OpFlag::Branches)) work.push(ins.target);
            for (uint32_t i = 0; i < ins.switchCount; ++i) work.push(switchTargets_[ins.switchBegin + i]);
            // Until index() runs, instructions_ is in discovery order, and the targets pushed
            // above are still code offsets.
            instructions_.push_back(ins);
        }
        return true;
    }

    // Puts the instructions in code order and turns offsets into indices.
    bool index() {
        std::sort(instructions_.begin(), instructions_.end(),
                  [](const Instruction& a, const Instruction& b) { return a.offset < b.offset; });
        // startOf_ is rewritten into code order here. owner_ is not rewritten and still holds
        // discovery-order indices, but it is only tested for kNone after this point.
        for (size_t i = 0; i < instructions_.size(); ++i) startOf_[instructions_[i].offset] = int32_t(i);
        // This is only valid for offsets that start a decoded instruction. Every branch, switch
        // and handler target was pushed in discover, so each one was decoded.
        auto indexOf = [&](uint32_t offset) { return static_cast<uint32_t>(startOf_[offset]); };
        for (Instruction& ins : instructions_) {
            const OpcodeInfo& info = opcodeInfo(ins.opcode);
            if (info.has(OpFlag::Jumps) || info.has(OpFlag::Branches)) ins.target = indexOf(ins.target);
        }
        for (uint32_t& t : switchTargets_) t = indexOf(t);
        // A range edge may fall on an instruction or on bytes no path reaches,
        // never inside an instruction; it covers the instructions starting in it.
        auto firstAtOrAfter = [&](uint32_t offset) {
            auto it = std::lower_bound(instructions_.begin(), instructions_.end(), offset,
                                       [](const Instruction& ins, uint32_t o) { return ins.offset < o; });
            return static_cast<uint32_t>(it - instructions_.begin());
        };
        auto insideInstruction = [&](uint32_t offset) {
            // An edge at the very end of the code is not inside an instruction, thanks to the
            // bound check.
            return offset < owner_.size() && owner_[offset] != kNone && startOf_[offset] == kNone;
        };
        for (const ExceptionInfo& e : body_.exceptions) {
            if (insideInstruction(e.from) || insideInstruction(e.to))
                return fail("exception range edge inside an instruction", e.from);
            handlers_.push_back({firstAtOrAfter(e.from), firstAtOrAfter(e.to), indexOf(e.target), e.type, e.varName});
        }
        return true;
    }

    struct Depths {
        int64_t stack = -1;  // -1: not reached yet
        int64_t scope = 0;
    };

    // Stack and scope depths along every path.
    bool flow() {
        // Depths here count only the scopes this method pushes. For example, maxScopeDepth 5 with
        // initScopeDepth 2 allows 3 pushes; if the maximum is below the initial depth, any push
        // fails.
        const int64_t maxScope = int64_t(body_.maxScopeDepth) - int64_t(body_.initScopeDepth);
        std::vector<Depths> at(instructions_.size());
        std::vector<uint32_t> work;
        // On the first arrival the depths are recorded and the instruction is queued, so each
        // instruction is processed once. Any later arrival must bring exactly the same depths, and
        // a mismatch is reported at the predecessor's offset.
        auto reach = [&](uint32_t index, Depths d, uint32_t from) {
            Depths& known = at[index];
            if (known.stack < 0) {
                known = d;
                work.push_back(index);
                return true;
            }
            if (known.stack != d.stack || known.scope != d.scope)
                return fail("paths meet with different stack or scope depths", instructions_[from].offset);
            return true;
        };
        if (!reach(0, {0, 0}, 0)) return false;
        for (const ExceptionHandler& h : handlers_) {
            if (body_.maxStack < 1) return fail("handler needs a stack of at least one");
            // A handler is entered with one value on the operand stack and an empty scope stack,
            // whatever the depths were where the throw happened.
            if (!reach(h.target, {1, 0}, h.target)) return false;
        }
        while (!work.empty()) {
            const uint32_t i = work.back();
            work.pop_back();
            const Instruction& ins = instructions_[i];
            const OpcodeInfo& info = opcodeInfo(ins.opcode);
            Depths d = at[i];
            // Pops are checked before pushes are added. With a stack of 1, an instruction that
            // pops 2 and pushes 1 is refused even though its net change is -1.
            if (d.stack < int64_t(ins.pops))
                return fail(std::string(info.name) + " pops more than the stack holds", ins.offset);
            d.stack += int64_t(info.pushes) - int64_t(ins.pops);
            if (d.stack > int64_t(body_.maxStack))
                return fail(std::string(info.name) + " exceeds the maximum stack " + std::to_string(body_.maxStack),
                            ins.offset);
            if (info.has(OpFlag::PushesScope) && ++d.scope > maxScope)
                return fail(std::string(info.name) + " exceeds the maximum scope depth", ins.offset);
            if (info.has(OpFlag::PopsScope) && --d.scope < 0)
                return fail("popscope on an empty scope stack", ins.offset);
            // This check uses the scope depth after this instruction's own scope push or pop, if
            // it has one. At depth 2, indices 0 and 1 pass and index 2 fails.
            if (ins.opcode == op::GetScopeObject && int64_t(ins.operands[0]) >= d.scope)
                return fail("getscopeobject index beyond the scope stack", ins.offset);
            // Successors receive the depths left after this instruction, which applies to the
            // fall-through, branch targets and every switch target alike.
            if (!info.has(OpFlag::Jumps) && !info.has(OpFlag::Ends) && !info.has(OpFlag::Switch))
                if (!reach(i + 1, d, i)) return false;
            if ((info.has(OpFlag::Jumps) || info.has(OpFlag::Branches)) && !reach(ins.target, d, i)) return false;
            for (uint32_t k = 0; k < ins.switchCount; ++k)
                if (!reach(switchTargets_[ins.switchBegin + k], d, i)) return false;
        }
        return true;
    }

    const AbcFile& file_;
    const MethodBody& body_;
    std::string error_;
    std::vector<Instruction> instructions_;
    std::vector<uint32_t> switchTargets_;
    std::vector<ExceptionHandler> handlers_;
    std::vector<int32_t> startOf_;  // code offset -> instruction (discovery order, then code order)
    std::vector<int32_t> owner_;    // code offset -> instruction covering it
};

}  // namespace

VerifyResult verifyBody(const AbcFile& file, uint32_t bodyIndex) {
    // An out-of-range body index gets an error without a verifier ever being constructed.
    if (bodyIndex >= file.bodies.size()) return {nullptr, "no such method body"};
    return BodyVerifier(file, file.bodies[bodyIndex]).run();
}

}  // namespace swf::avm2
