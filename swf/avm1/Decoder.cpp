/*
 * Turns a span of action bytes into a Code in one forward pass per block, then rewrites byte
 * offsets as instruction indices. Decoder::decode reads each action through a bounded Payload and
 * records where each instruction begins in a boundary table. Jump, If and With offsets,
 * WaitForFrame skip counts and try offsets are queued for resolution once the block is complete.
 * Function bodies are decoded recursively into their own Code, and the outer block resumes after
 * them. Try fixups live on the Decoder, tagged with their Code, so each is resolved by the decode
 * call for that Code; chooseFastOps runs last, seeing final targets.
 */
#include <cstring>
#include <string_view>

#include "swf/avm1/Code.h"
#include "swf/avm1/Conversions.h"
#include "swf/avm1/Vm.h"

namespace swf::avm1 {

namespace {

// Beyond this depth a function body is not decoded and stays an empty Code, which keeps deeply
// nested input from exhausting the stack.
constexpr int kMaxFunctionNesting = 64;

// A bounded reader over one action's payload.
class Payload {
public:
    Payload(std::span<const uint8_t> b) : b_(b) {}
    // Reads past the payload never fail. u8 returns 0 and keeps the position, while u16 and u32
    // return 0 and jump to the end, so atEnd loops stop.
    bool has(size_t n) const { return pos_ + n <= b_.size(); }
    bool atEnd() const { return pos_ >= b_.size(); }
    uint8_t u8() { return has(1) ? b_[pos_++] : 0; }
    uint16_t u16() {
        if (!has(2)) { pos_ = b_.size(); return 0; }
        // Little-endian, as are all multi-byte fields read here.
        uint16_t v = static_cast<uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4)) { pos_ = b_.size(); return 0; }
        uint32_t v = static_cast<uint32_t>(b_[pos_]) | (static_cast<uint32_t>(b_[pos_ + 1]) << 8) |
                     (static_cast<uint32_t>(b_[pos_ + 2]) << 16) | (static_cast<uint32_t>(b_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    // Zero-terminated; an unterminated string takes the rest of the payload.
    std::string_view str() {
        size_t start = pos_;
        while (pos_ < b_.size() && b_[pos_] != 0) ++pos_;
        std::string_view s(reinterpret_cast<const char*>(b_.data()) + start, pos_ - start);
        // Skips the terminator so the next read starts after it.
        if (pos_ < b_.size()) ++pos_;
        return s;
    }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
};

// A branch or With end whose byte offset becomes an instruction index once the whole block is
// decoded.
struct Fixup {
    size_t instr;
    size_t target;  // byte offset
    int field;      // 0: a, 1: b
};

class Decoder {
public:
    Decoder(Vm& vm, std::span<const uint8_t> bytes, int version) : vm_(vm), bytes_(bytes), version_(version) {}

    // Appends to code's vectors for bytes_[begin, end); nesting counts the function bodies
    // entered.
    void decode(Code& code, size_t begin, size_t end, int nesting) {
        code.version = version_;
        // boundary[k] is the index of the instruction starting at byte begin+k, or -1 for a byte
        // inside an action. The extra slot stands for the block end.
        std::vector<int32_t> boundary(end - begin + 1, -1);
        std::vector<Fixup> fixups;
        std::vector<std::pair<size_t, size_t>> skips;  // WaitForFrame: instr, actions to skip
        std::vector<std::pair<size_t, size_t>> tryStarts;  // try index, byte offset of the body
        size_t pos = begin;
        while (pos < end) {
            boundary[pos - begin] = static_cast<int32_t>(code.instrs.size());
            uint8_t opcode = bytes_[pos];
            size_t payloadStart = pos + 1, length = 0;
            // Opcodes from 0x80 carry a 16-bit length after the opcode; a header cut off by end
            // stops the block.
            if (opcode >= 0x80) {
                if (pos + 3 > end) break;
                length = static_cast<size_t>(bytes_[pos + 1] | (bytes_[pos + 2] << 8));
                payloadStart = pos + 3;
            }
            // A length that runs past the block is clipped, so no payload reaches beyond end.
            size_t next = std::min(payloadStart + length, end);
            Payload p(bytes_.subspan(payloadStart, next - payloadStart));
            Instr in;
            in.op = static_cast<Op>(opcode);
            size_t index = code.instrs.size();
            switch (in.op) {
            case Op::GotoFrame: in.u16 = p.u16(); break;
            case Op::GetUrl:
                in.a = addString(code, p.str());
                in.b = addString(code, p.str());
                break;
            case Op::StoreRegister: in.u8 = p.u8(); break;
            case Op::ConstantPool: {
                ConstantPool pool;
                uint16_t count = p.u16();
                for (uint16_t i = 0; i < count && !p.atEnd(); ++i) pool.push_back(literal(p.str()));
                in.a = static_cast<uint32_t>(code.pools.size());
                code.pools.push_back(std::move(pool));
                break;
            }
            case Op::WaitForFrame:
                in.u16 = p.u16();
                skips.emplace_back(index, p.u8());
                break;
            case Op::WaitForFrame2: skips.emplace_back(index, p.u8()); break;
            case Op::SetTarget:
            case Op::GoToLabel: in.a = addString(code, p.str()); break;
            case Op::GetUrl2: in.u8 = p.u8(); break;
            case Op::GotoFrame2:
                in.u8 = p.u8();
                if (in.u8 & 2) in.u16 = p.u16();
                break;
            case Op::Jump:
            case Op::If: {
                auto offset = static_cast<int16_t>(p.u16());
                fixups.push_back({index, static_cast<size_t>(static_cast<int64_t>(next) + offset), 0});
                // Offsets are signed and relative to the next action: with next at 20, offset -10
                // targets byte 10. A target before byte 0 becomes SIZE_MAX, which resolve sends to
                // the end.
                if (static_cast<int64_t>(next) + offset < 0) fixups.back().target = SIZE_MAX;
                break;
            }
            case Op::With:
                // The size counts bytes after this action; the resolved index goes in b as the end
                // of the with block.
                fixups.push_back({index, next + p.u16(), 1});
                break;
            case Op::Push: decodePush(code, in, p); break;
            case Op::DefineFunction:
            case Op::DefineFunction2: {
                auto fn = std::make_unique<FunctionCode>();
                fn->v2 = in.op == Op::DefineFunction2;
                fn->name = vm_.pinnedAtom(decodeText(p.str(), version_));
                uint16_t count = p.u16();
                if (fn->v2) {
                    fn->registerCount = p.u8();
                    fn->flags = p.u16();
                }
                for (uint16_t i = 0; i < count && !p.atEnd(); ++i) {
                    // Version 1 functions have no per-parameter register, so 0 is stored to keep
                    // paramRegisters the same length as params.
                    uint8_t reg = fn->v2 ? p.u8() : 0;
                    fn->paramRegisters.push_back(reg);
                    fn->params.push_back(vm_.pinnedAtom(decodeText(p.str(), version_)));
                }
                // The body follows the action rather than sitting inside its payload. next moves
                // past it so the outer loop resumes after the body, and a size beyond end is
                // clipped.
                size_t bodySize = p.u16();
                size_t bodyEnd = std::min(next + bodySize, end);
                if (nesting < kMaxFunctionNesting) decode(fn->body, next, bodyEnd, nesting + 1);
                next = bodyEnd;
                in.a = static_cast<uint32_t>(code.functions.size());
                code.functions.push_back(std::move(fn));
                break;
            }
            case Op::Try: {
                TryBlock t;
                uint8_t flags = p.u8();
                t.hasCatch = flags & 1;
                t.hasFinally = flags & 2;
                t.catchInRegister = flags & 4;
                size_t trySize = p.u16(), catchSize = p.u16(), finallySize = p.u16();
                if (t.catchInRegister) t.catchRegister = p.u8();
                else t.catchName = vm_.pinnedAtom(decodeText(p.str(), version_));
                in.a = static_cast<uint32_t>(code.tries.size());
                code.tries.push_back(t);
                // Catch, finally and end follow the try body in turn: with next 100 and sizes 10,
                // 5 and 7 they are 110, 115 and 122.
                size_t catchAt = next + trySize, finallyAt = catchAt + catchSize, endAt = finallyAt + finallySize;
                // Resolved and removed only by the decode call whose Code matches this pointer.
                tryFixups_.push_back({&code, in.a, catchAt, finallyAt, endAt});
                break;
            }
            default:
                // Unknown opcodes become Nop but keep their instruction slot, so boundary still
                // maps their byte offset and branches to them resolve.
                if (opcode >= 0x80 && !knownWithPayload(opcode)) in.op = Op::Nop;
                else if (opcode < 0x80 && !knownSimple(opcode)) in.op = Op::Nop;
                break;
            }
            code.instrs.push_back(in);
            pos = next;
            // Bytes after End are not decoded; branches into them resolve to the end index.
            if (in.op == Op::End) break;
        }
        size_t endIndex = code.instrs.size();
        if (pos >= end) boundary[end - begin] = static_cast<int32_t>(endIndex);
        code.instrs.push_back(Instr{});  // a final End so every target index is valid
        code.instrs.back().op = Op::End;
        // Targets outside [begin, end] or inside an action resolve to endIndex, the appended End,
        // so a bad branch ends the block.
        auto resolve = [&](size_t target) -> uint32_t {
            if (target < begin || target > end) return static_cast<uint32_t>(endIndex);
            int32_t i = boundary[target - begin];
            return static_cast<uint32_t>(i < 0 ? static_cast<int32_t>(endIndex) : i);
        };
        for (const Fixup& f : fixups) {
            if (f.field == 0) code.instrs[f.instr].a = resolve(f.target);
            else code.instrs[f.instr].b = resolve(f.target);
        }
        for (auto [instr, count] : skips)
            code.instrs[instr].a = static_cast<uint32_t>(std::min(instr + 1 + count, endIndex));
        for (auto it = tryFixups_.begin(); it != tryFixups_.end();) {
            if (it->code != &code) { ++it; continue; }
            TryBlock& t = code.tries[it->index];
            t.catchStart = resolve(it->catchAt);
            t.finallyStart = resolve(it->finallyAt);
            t.end = resolve(it->endAt);
            it = tryFixups_.erase(it);
        }
        // Covers this Code only; each nested body got its own call in its recursive decode.
        chooseFastOps(code);
    }

private:
    struct TryFixup {
        Code* code;
        uint32_t index;
        size_t catchAt, finallyAt, endAt;
    };

    static bool knownSimple(uint8_t op) {
        static const uint8_t known[] = {0x00, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x17, 0x18, 0x1C, 0x1D, 0x20, 0x21, 0x22,
                                        0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x30, 0x31, 0x32,
                                        0x33, 0x34, 0x35, 0x36, 0x37, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                                        0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E,
                                        0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,
                                        0x66, 0x67, 0x68, 0x69};
        // Codes below 0x80 not listed here decode as Nop.
        return std::memchr(known, op, sizeof known) != nullptr;
    }
    static bool knownWithPayload(uint8_t op) {
        switch (op) {
        case 0x81: case 0x83: case 0x87: case 0x88: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E:
        case 0x8F: case 0x94: case 0x96: case 0x99: case 0x9A: case 0x9B: case 0x9D: case 0x9E: case 0x9F:
            return true;
        default: return false;
        }
    }

    String* literal(std::string_view raw) { return vm_.pinnedLiteral(decodeText(raw, version_)); }

    uint32_t addString(Code& code, std::string_view raw) {
        code.strings.push_back(literal(raw));
        return static_cast<uint32_t>(code.strings.size() - 1);
    }

    void decodePush(Code& code, Instr& in, Payload& p) {
        in.a = static_cast<uint32_t>(code.pushes.size());
        while (!p.atEnd()) {
            PushItem item;
            uint8_t type = p.u8();
            switch (type) {
            // Type codes: 0 string, 1 float, 2 null, 3 undefined, 4 register, 5 boolean, 6 double,
            // 7 int32, 8 and 9 a constant pool index of 8 or 16 bits.
            case 0: item.value = Value::string(literal(p.str())); break;
            case 1: {
                uint32_t bits = p.u32();
                float f;
                std::memcpy(&f, &bits, 4);
                item.value = Value::number(f);
                break;
            }
            case 2: item.value = Value::null(); break;
            case 3: item.value = Value::undefined(); break;
            // Register and pool items carry only an index, with no value.
            case 4: item.kind = PushItem::Register; item.index = p.u8(); break;
            case 5: item.value = Value::boolean(p.u8() != 0); break;
            case 6: {
                // The two 32-bit halves are stored high word first.
                uint64_t hi = p.u32(), lo = p.u32();
                uint64_t bits = (hi << 32) | lo;
                double d;
                std::memcpy(&d, &bits, 8);
                item.value = Value::number(d);
                break;
            }
            case 7: item.value = Value::number(static_cast<int32_t>(p.u32())); break;
            case 8: item.kind = PushItem::Pool; item.index = p.u8(); break;
            case 9: item.kind = PushItem::Pool; item.index = p.u16(); break;
            default: goto done;  // unknown type: the rest of the payload cannot be read
            }
            code.pushes.push_back(item);
        }
    done:
        // b counts the decoded items, so a payload cut short by an unknown type keeps the items
        // before it.
        in.b = static_cast<uint32_t>(code.pushes.size()) - in.a;
    }

    Vm& vm_;
    std::span<const uint8_t> bytes_;
    int version_;
    std::vector<TryFixup> tryFixups_;
};

}  // namespace

std::shared_ptr<const Code> decodeActions(Vm& vm, std::span<const uint8_t> bytes, const CodeOrigin& origin) {
    auto code = std::make_shared<Code>();
    // movie is set only here, on the outermost Code; nested bodies get the version but not the
    // movie.
    code->movie = origin.movie;
    Decoder(vm, bytes, origin.version > 0 ? origin.version : vm.baseVersion()).decode(*code, 0, bytes.size(), 0);
    return code;
}

}  // namespace swf::avm1
