#pragma once
// The machine's private records: a method ready to run and a call frame.
// Only Machine.cpp and Interpreter.cpp see them.

#include <memory>
#include <string>

#include "swf/avm2/Machine.h"

namespace swf::avm2 {

struct Machine::Method {
    std::shared_ptr<const AbcFile> file;
    FileTables* tables = nullptr;  // of its file
    uint32_t index = 0;
    const MethodInfo* info = nullptr;
    const MethodBody* body = nullptr;          // null for a method without a body
    std::shared_ptr<const VerifiedCode> code;  // null when it failed verification
    std::string verifyError;
};

// What the machine keeps per ABC file: its methods, made ready to run when
// first called, and its string constants as heap strings, made once when
// first pushed (the collector keeps them).
struct Machine::FileTables {
    std::shared_ptr<const AbcFile> file;
    std::vector<std::unique_ptr<Method>> methods;  // by method index
    std::vector<StringCell*> strings;              // by string pool index
    std::vector<bool> scriptsRun;                  // by script index
    bool loaded = false;                           // its scripts' traits are on the global object
};

// One call. Its locals, scope stack and operand stack are consecutive runs of
// the value area: [base, scopeBase), [scopeBase, stackBase), [stackBase, ...).
struct Machine::Frame {
    const Method* method = nullptr;
    FunctionObject* function = nullptr;  // for the scope chain it closes over
    size_t base = 0;
    size_t scopeBase = 0;
    size_t stackBase = 0;
    uint32_t pc = 0;          // index of the instruction being run
    uint32_t sp = 0;          // values on the operand stack
    uint32_t scopeDepth = 0;  // values on the scope stack
    bool discardResult = false;
    Value constructed;  // `new`: the object made, returned unless the code returns an object
};

}  // namespace swf::avm2
