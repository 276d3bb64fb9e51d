#pragma once
// The machine's private records: a method ready to run, a file's tables, an
// application domain and a call frame. Only the machine's own files see them.

#include <memory>
#include <string>
#include <unordered_map>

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
    // Declared parameter types: built-in ones are converted at entry without
    // a lookup; Class-typed ones are resolved through the file's type cache.
    struct Parameter {
        SlotType type = SlotType::Any;
        uint32_t typeName = 0;
    };
    std::vector<Parameter> parameters;
    bool anyTypedParameter = false;
    // A method the loop may enter on its own: verified code, and nothing to
    // make at entry (no rest array, no `arguments`, no optional parameters),
    // so a call with exactly its parameters needs only its frame's values.
    bool plainEntry = false;
    uint32_t localCount = 0;
    uint32_t scopeSlots = 0;
    size_t frameValues = 0;  // locals, scope stack and operand stack
    // The verified code's tables, reached in one step when the loop enters or returns to the method.
    const Instruction* instructions = nullptr;
    const uint32_t* switchTargets = nullptr;
    // Per instruction: the traits a property instruction last met and the
    // binding it found there, so the next run on an object with the same
    // traits goes straight to the slot or method. Made on first use.
    struct PropertyCache {
        const Traits* traits = nullptr;
        uint32_t epoch = 0;
        Binding binding;
    };
    mutable std::vector<PropertyCache> caches;
    PropertyCache& cacheAt(uint32_t pc) const {
        if (caches.empty()) caches.resize(code->instructions.size());
        return caches[pc];
    }
};

// A resolved multiname of a file: ids for its name and namespaces.
struct ResolvedName {
    NameId name = kAnyName;
    NsId ns = kAnyNamespace;  // QName forms
    uint32_t nsSet = 0;       // Multiname forms: index into FileTables::nsSets
    bool usesSet = false;
    bool runtimeName = false;
    bool runtimeNs = false;
};

// What the machine keeps per ABC file: its methods, made ready to run when
// first called, its string constants as heap strings, made once when first
// pushed (the collector keeps them), and its names resolved to ids at load.
struct Machine::FileTables {
    std::shared_ptr<const AbcFile> file;
    Domain* domain = nullptr;
    std::vector<std::unique_ptr<Method>> methods;  // by method index
    std::vector<StringCell*> strings;              // by string pool index
    std::vector<bool> scriptsRun;                  // by script index
    std::vector<ScriptObject*> scriptGlobals;      // by script index: each script's global object, made at load
    std::vector<NsId> namespaces;                  // by namespace pool index
    std::vector<std::vector<NsId>> nsSets;         // by namespace set pool index
    std::vector<ResolvedName> multinames;          // by multiname pool index
    std::vector<ClassObject*> typeCache;           // by multiname: the class a type name found
    bool loaded = false;                           // its scripts' traits are on the domain's global object
};

// Each script has a global object of its own, holding its traits (slots
// numbered from 1 for getglobalslot); its prototype is the domain's global
// object, where the built-ins (root domain) or the parent's (child domain) are.
struct Machine::Domain {
    Domain* parent = nullptr;
    ScriptObject* global = nullptr;
    struct Definition {
        FileTables* tables;
        uint32_t script;
        ScriptObject* global;  // the script's global object, which holds the definition
    };
    // (namespace, name) -> the script defining it; the first definition wins.
    std::unordered_map<uint64_t, Definition> definitions;
    size_t scriptsNotRun = 0;  // while none is left, lookups skip the check
    static uint64_t key(NsId ns, NameId name) { return uint64_t(ns) << 32 | name; }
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
    // `new` and newclass: the object made (or the class), returned unless the code returns an object.
    Value constructed;
};

}  // namespace swf::avm2
