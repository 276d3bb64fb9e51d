#pragma once
// Byte code decoded once into an instruction array: branch targets resolved to
// instruction indices, push operands and constant pools pre-decoded, function
// bodies decoded into nested code. Strings are pinned heap cells of the VM
// that decoded the code, so a Code belongs to one VM.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "swf/avm1/DisplayHost.h"
#include "swf/avm1/Object.h"
#include "swf/avm1/Value.h"

namespace swf::avm1 {

class Vm;

enum class Op : uint8_t {
    End = 0x00, NextFrame = 0x04, PrevFrame = 0x05, Play = 0x06, Stop = 0x07, ToggleQuality = 0x08,
    StopSounds = 0x09, Add = 0x0A, Subtract = 0x0B, Multiply = 0x0C, Divide = 0x0D, Equals = 0x0E,
    Less = 0x0F, And = 0x10, Or = 0x11, Not = 0x12, StringEquals = 0x13, StringLength = 0x14,
    StringExtract = 0x15, Pop = 0x17, ToInteger = 0x18, GetVariable = 0x1C, SetVariable = 0x1D,
    SetTarget2 = 0x20, StringAdd = 0x21, GetProperty = 0x22, SetProperty = 0x23, CloneSprite = 0x24,
    RemoveSprite = 0x25, Trace = 0x26, StartDrag = 0x27, EndDrag = 0x28, StringLess = 0x29, Throw = 0x2A,
    CastOp = 0x2B, ImplementsOp = 0x2C, RandomNumber = 0x30, MBStringLength = 0x31, CharToAscii = 0x32,
    AsciiToChar = 0x33, GetTime = 0x34, MBStringExtract = 0x35, MBCharToAscii = 0x36, MBAsciiToChar = 0x37,
    Delete = 0x3A, Delete2 = 0x3B, DefineLocal = 0x3C, CallFunction = 0x3D, Return = 0x3E, Modulo = 0x3F,
    NewObject = 0x40, DefineLocal2 = 0x41, InitArray = 0x42, InitObject = 0x43, TypeOf = 0x44,
    TargetPath = 0x45, Enumerate = 0x46, Add2 = 0x47, Less2 = 0x48, Equals2 = 0x49, ToNumber = 0x4A,
    ToString = 0x4B, PushDuplicate = 0x4C, StackSwap = 0x4D, GetMember = 0x4E, SetMember = 0x4F,
    Increment = 0x50, Decrement = 0x51, CallMethod = 0x52, NewMethod = 0x53, InstanceOf = 0x54,
    Enumerate2 = 0x55, BitAnd = 0x60, BitOr = 0x61, BitXor = 0x62, BitLShift = 0x63, BitRShift = 0x64,
    BitURShift = 0x65, StrictEquals = 0x66, Greater = 0x67, StringGreater = 0x68, Extends = 0x69,
    GotoFrame = 0x81, GetUrl = 0x83, StoreRegister = 0x87, ConstantPool = 0x88, WaitForFrame = 0x8A,
    SetTarget = 0x8B, GoToLabel = 0x8C, WaitForFrame2 = 0x8D, DefineFunction2 = 0x8E, Try = 0x8F,
    With = 0x94, Push = 0x96, Jump = 0x99, GetUrl2 = 0x9A, DefineFunction = 0x9B, If = 0x9D, Call = 0x9E,
    GotoFrame2 = 0x9F,
    Nop = 0xFF,  // an unknown or malformed action, kept so branch targets stay exact
};

// The interpreter's fast handlers. Each one either does the whole work of its
// instruction (or of the short run of instructions it stands for) for the
// common operand types, or leaves everything untouched and hands the action to
// the general code, so a fast handler never changes what a script does.
#define QUORVI_FAST_OPS(X)                                                                                    \
    X(General) X(Push) X(PushRegister) X(PushLiteral) X(Pop) X(PushDuplicate) X(StoreRegister) X(Add)       \
    X(Subtract) X(Multiply) X(Divide) X(Less) X(Greater) X(Equals) X(Not) X(Increment) X(Decrement) X(Jump) \
    X(If) X(Return) X(LessIf) X(GreaterIf) X(EqualsIf) X(PushCallFunction) X(PushGetVariable)

enum class FastOp : uint8_t {
#define QUORVI_FAST_OP_ENUM(name) name,
    QUORVI_FAST_OPS(QUORVI_FAST_OP_ENUM)
#undef QUORVI_FAST_OP_ENUM
};

struct Instr {
    Op op = Op::Nop;
    FastOp fast = FastOp::General;
    uint8_t u8 = 0;     // register, flags or skip count; for a fused compare-and-branch: 1 when negated
    uint8_t extra = 0;  // instructions after this one that its fast handler also runs
    uint16_t u16 = 0;   // frame number, scene bias
    uint32_t a = 0;     // push start, branch target, function, string or try index
    uint32_t b = 0;     // push count, end of a with block, second string
};

struct PushItem {
    enum Kind : uint8_t { Literal, Register, Pool } kind = Literal;
    uint16_t index = 0;  // register number or constant pool index
    Value value;         // literal (strings are pinned)
};

struct TryBlock {
    uint32_t catchStart = 0, finallyStart = 0, end = 0;
    bool hasCatch = false, hasFinally = false, catchInRegister = false;
    uint8_t catchRegister = 0;
    String* catchName = nullptr;
};

struct Code {
    std::vector<Instr> instrs;
    std::vector<PushItem> pushes;
    std::vector<ConstantPool> pools;
    std::vector<String*> strings;
    std::vector<TryBlock> tries;
    std::vector<std::unique_ptr<FunctionCode>> functions;
    int version = 0;  // the SWF version of the movie the code came from (every nested body too)
    std::shared_ptr<const swf::Movie> movie;  // that movie (set on the outermost code)
};

// DefineFunction2 flags.
enum FunctionFlag : uint16_t {
    PreloadThis = 0x01, SuppressThis = 0x02, PreloadArguments = 0x04, SuppressArguments = 0x08,
    PreloadSuper = 0x10, SuppressSuper = 0x20, PreloadRoot = 0x40, PreloadParent = 0x80,
    PreloadGlobal = 0x100,
};

struct FunctionCode {
    String* name = nullptr;           // atom; empty for anonymous functions
    std::vector<String*> params;      // atoms
    std::vector<uint8_t> paramRegisters;  // DefineFunction2: 0 means "a named local"
    uint8_t registerCount = 4;
    uint16_t flags = 0;
    bool v2 = false;
    Code body;
};

// Picks the fast handler of every instruction of `code` (not of nested functions),
// fusing common sequences; run once branch targets are resolved.
void chooseFastOps(Code& code);

// Decodes a block of actions of `origin`'s movie (empty: the VM's first movie).
// Never fails: malformed actions become no-ops and branches that leave the
// block or land inside an action end the block.
std::shared_ptr<const Code> decodeActions(Vm& vm, std::span<const uint8_t> bytes, const CodeOrigin& origin = {});

}  // namespace swf::avm1
