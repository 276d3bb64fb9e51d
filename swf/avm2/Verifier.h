#pragma once
// Checks a method body before it may run: every instruction it can reach
// decodes with valid operands, branches and handlers land on instruction
// boundaries inside the code, and along every path the operand stack and the
// scope stack stay within the declared maxima and never go below empty, with
// equal depths wherever paths meet. The decoded instructions are kept, with
// branch targets turned into instruction indices, for the interpreter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Instruction.h"

namespace swf::avm2 {

struct ExceptionHandler {
    uint32_t from = 0, to = 0;  // instruction indices, `to` exclusive
    uint32_t target = 0;        // instruction index
    uint32_t type = 0;          // multiname, 0: catches everything
    uint32_t varName = 0;
};

struct VerifiedCode {
    // Reachable instructions in code order; targets are instruction indices.
    std::vector<Instruction> instructions;
    std::vector<uint32_t> switchTargets;  // instruction indices
    std::vector<ExceptionHandler> handlers;
};

struct VerifyResult {
    std::shared_ptr<const VerifiedCode> code;  // null when refused
    std::string error;                         // the VerifyError message
    bool ok() const { return code != nullptr; }
};

// Verifies body `bodyIndex` of `file`.
VerifyResult verifyBody(const AbcFile& file, uint32_t bodyIndex);

}  // namespace swf::avm2
