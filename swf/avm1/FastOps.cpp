// Chooses the interpreter's fast handler for each decoded instruction. Fused
// handlers stand for a short run of instructions; the run's later instructions
// stay in place, so a branch into the middle of it still finds them.

#include "swf/avm1/Code.h"

namespace swf::avm1 {

namespace {

bool isLiteral(const PushItem& item, ValueType type) {
    return item.kind == PushItem::Literal && item.value.type() == type;
}

FastOp single(const Instr& in, const Code& code) {
    switch (in.op) {
    case Op::Push:
        if (in.b == 1) {
            const PushItem& item = code.pushes[in.a];
            if (item.kind == PushItem::Register) return FastOp::PushRegister;
            if (item.kind == PushItem::Literal) return FastOp::PushLiteral;
        }
        return FastOp::Push;
    case Op::Pop: return FastOp::Pop;
    case Op::PushDuplicate: return FastOp::PushDuplicate;
    case Op::StoreRegister: return FastOp::StoreRegister;
    case Op::Add:
    case Op::Add2: return FastOp::Add;
    case Op::Subtract: return FastOp::Subtract;
    case Op::Multiply: return FastOp::Multiply;
    case Op::Divide: return FastOp::Divide;
    case Op::Less2: return FastOp::Less;
    case Op::Greater: return FastOp::Greater;
    case Op::Equals2:
    case Op::StrictEquals: return FastOp::Equals;
    case Op::Not: return FastOp::Not;
    case Op::Increment: return FastOp::Increment;
    case Op::Decrement: return FastOp::Decrement;
    case Op::Jump: return FastOp::Jump;
    case Op::If: return FastOp::If;
    case Op::Return: return FastOp::Return;
    default: return FastOp::General;
    }
}

FastOp compareAndBranch(Op op) {
    switch (op) {
    case Op::Less2: return FastOp::LessIf;
    case Op::Greater: return FastOp::GreaterIf;
    case Op::Equals2:
    case Op::StrictEquals: return FastOp::EqualsIf;
    default: return FastOp::General;
    }
}

}  // namespace

void chooseFastOps(Code& code) {
    std::vector<Instr>& instrs = code.instrs;
    for (size_t i = 0; i < instrs.size(); ++i) {
        Instr& in = instrs[i];
        in.fast = single(in, code);
        in.extra = 0;
        const Instr* next = i + 1 < instrs.size() ? &instrs[i + 1] : nullptr;
        if (!next) continue;

        // A compare whose result only decides a branch: `a < b; if`, `a < b; not; if`.
        // Below SWF 5 Not pushes a number, which If reads the same way.
        if (FastOp fused = compareAndBranch(in.op); fused != FastOp::General) {
            const Instr* branch = next;
            bool negated = false;
            if (next->op == Op::Not && i + 2 < instrs.size()) {
                branch = &instrs[i + 2];
                negated = true;
            }
            if (branch->op == Op::If) {
                in.fast = fused;
                in.u8 = negated ? 1 : 0;
                in.extra = negated ? 2 : 1;
                in.a = branch->a;
            }
            continue;
        }

        // A push that ends with a name read at once: `push ..., "name"; getVariable`,
        // `push ..., argc, "name"; callFunction`.
        if (in.op == Op::Push && in.b >= 1) {
            const PushItem* items = code.pushes.data() + in.a;
            if (next->op == Op::GetVariable && isLiteral(items[in.b - 1], ValueType::String)) {
                in.fast = FastOp::PushGetVariable;
                in.extra = 1;
            } else if (next->op == Op::CallFunction && in.b >= 2 && isLiteral(items[in.b - 1], ValueType::String) &&
                       isLiteral(items[in.b - 2], ValueType::Number)) {
                in.fast = FastOp::PushCallFunction;
                in.extra = 1;
            }
        }
    }
}

}  // namespace swf::avm1
