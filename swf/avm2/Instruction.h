#pragma once
// One decoded instruction of a method body, and the decoding of one
// instruction with its operands checked against the pools they index.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"

namespace swf::avm2 {

struct Instruction {
    uint32_t offset = 0;  // in the body's code
    uint32_t length = 0;
    uint8_t opcode = 0;
    // The first two operands as read (indices, counts, raw bytes, values).
    uint32_t operands[2] = {0, 0};
    // Branches: the target's code offset, later its instruction index.
    uint32_t target = 0;
    // lookupswitch: targets in the decoded code's switch table, default first
    // (operands[0] holds the case count less one, as the code does).
    uint32_t switchBegin = 0;
    uint32_t switchCount = 0;
    // Stack values popped, all counted (argument counts, runtime name parts).
    uint32_t pops = 0;
};

// Decodes the instruction at `offset` of `body`'s code. The code offsets of
// lookupswitch targets are appended to `switchTargets`. On a fault returns
// false with `error` set.
bool decodeInstruction(const AbcFile& file, const MethodBody& body, uint32_t offset, Instruction& out,
                       std::vector<uint32_t>& switchTargets, std::string& error);

}  // namespace swf::avm2
