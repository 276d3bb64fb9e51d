#pragma once
// Test-only assembler for ActionScript 1/2 byte code: a case reads as a short
// list of actions. Branches name labels; function bodies, with blocks and try
// blocks are nested assemblers, so sizes and offsets are computed here.
//
//   ActionAssembler a;
//   a.push("x", 1).setVariable().push("x").getVariable().trace();

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "swf/avm1/Code.h"

namespace swftest {

using ActionOp = swf::avm1::Op;

struct Reg { uint8_t n; };
struct Pool { uint16_t n; };
struct Null {};
struct Undefined {};

class ActionAssembler {
public:
    using Operand = std::variant<std::string, double, int, bool, Null, Undefined, Reg, Pool>;
    using Body = std::function<void(ActionAssembler&)>;

    // Strings are written as UTF-8 (SWF 6 and later) or Latin-1 (before).
    explicit ActionAssembler(int swfVersion = 10) : version_(swfVersion) {}

    // Push: strings, numbers (int pushes type 7, double type 6), booleans, null, undefined,
    // registers and constant pool entries. Every operand goes into one Push action.
    template <class... T>
    ActionAssembler& push(T&&... values) {
        std::vector<Operand> ops;
        (ops.push_back(toOperand(std::forward<T>(values))), ...);
        return pushList(ops);
    }
    ActionAssembler& pushList(const std::vector<Operand>& values);
    ActionAssembler& pushFloat(float f);  // type 1

    ActionAssembler& op(ActionOp code);  // an action without payload
    ActionAssembler& raw(std::vector<uint8_t> bytes);

    ActionAssembler& label(const std::string& name);
    ActionAssembler& jump(const std::string& label);
    ActionAssembler& ifTrue(const std::string& label);

    ActionAssembler& constantPool(const std::vector<std::string>& strings);
    ActionAssembler& storeRegister(uint8_t r);
    ActionAssembler& gotoFrame(uint16_t frame);
    ActionAssembler& goToLabel(const std::string& label);
    ActionAssembler& getUrl(const std::string& url, const std::string& target);
    ActionAssembler& getUrl2(uint8_t flags);
    ActionAssembler& setTarget(const std::string& target);
    ActionAssembler& waitForFrame(uint16_t frame, uint8_t skip);
    ActionAssembler& gotoFrame2(bool play, std::optional<uint16_t> sceneBias = std::nullopt);

    ActionAssembler& defineFunction(const std::string& name, const std::vector<std::string>& params, const Body& body);
    // params: (register, name); register 0 keeps the parameter as a named local.
    ActionAssembler& defineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                     const std::vector<std::pair<uint8_t, std::string>>& params, const Body& body);
    ActionAssembler& with(const Body& body);
    // catchTarget: a variable name, or a register.
    ActionAssembler& tryBlock(const Body& tryBody, std::optional<std::variant<std::string, uint8_t>> catchTarget,
                              const Body& catchBody, const Body* finallyBody = nullptr);

    // Shorthands for the common stack actions.
    ActionAssembler& trace() { return op(ActionOp::Trace); }
    ActionAssembler& getVariable() { return op(ActionOp::GetVariable); }
    ActionAssembler& setVariable() { return op(ActionOp::SetVariable); }
    ActionAssembler& getMember() { return op(ActionOp::GetMember); }
    ActionAssembler& setMember() { return op(ActionOp::SetMember); }
    ActionAssembler& callFunction() { return op(ActionOp::CallFunction); }
    ActionAssembler& callMethod() { return op(ActionOp::CallMethod); }
    ActionAssembler& traceVariable(const std::string& name) { return push(name).getVariable().trace(); }

    // The code, with labels resolved; `withEnd` appends the End action.
    std::vector<uint8_t> bytes(bool withEnd = true) const;

private:
    static Operand toOperand(const char* s) { return std::string(s); }
    static Operand toOperand(std::string s) { return s; }
    static Operand toOperand(double d) { return d; }
    static Operand toOperand(int i) { return i; }
    static Operand toOperand(bool b) { return b; }
    static Operand toOperand(Null n) { return n; }
    static Operand toOperand(Undefined u) { return u; }
    static Operand toOperand(Reg r) { return r; }
    static Operand toOperand(Pool p) { return p; }

    void action(uint8_t code, const std::vector<uint8_t>& payload);
    void appendString(std::vector<uint8_t>& out, const std::string& s) const;
    std::vector<uint8_t> assembleBody(const Body& body) const;

    int version_;
    std::vector<uint8_t> code_;
    std::map<std::string, size_t> labels_;
    std::vector<std::pair<size_t, std::string>> branches_;  // offset of the s16 field, label
};

}  // namespace swftest
