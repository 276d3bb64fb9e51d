#pragma once
// Runs assembled ABC on a fresh machine: the method given becomes the entry
// script's initializer, and what it traces is collected.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/Opcodes.h"
#include "tests/support/AbcAssembler.h"

namespace as3test {

inline swf::avm2::MachineLimits quickLimits() {
    swf::avm2::MachineLimits l;
    l.maxTime = std::chrono::milliseconds(2000);
    return l;
}

struct As3Run {
    explicit As3Run(swf::avm2::MachineLimits limits = quickLimits())
        : machine([this](const std::string& line) { traces.push_back(line); }, limits) {}

    // Adds a script with `init` (and its traits) to the assembler, decodes the file and runs the script.
    swf::avm2::RunResult run(swftest::AbcAssembler& a, uint32_t init, const std::vector<swftest::AbcTrait>& traits = {}) {
        a.script(init, traits);
        const swf::avm2::AbcDecodeResult decoded = swf::avm2::decodeAbc(a.bytes());
        EXPECT_TRUE(decoded.ok()) << decoded.error;
        if (!decoded.ok()) return {};
        file = decoded.file;
        return machine.runScript(file, uint32_t(file->scripts.size() - 1));
    }
    // Runs code as the body of the entry script (with `this` pushed as its scope).
    swf::avm2::RunResult runCode(swftest::AbcAssembler& a, const std::function<void(swftest::AbcCode&)>& code,
                                 swftest::AbcBodyOptions options = {}, const std::vector<swftest::AbcTrait>& traits = {}) {
        const uint32_t init = a.method({}, [&](swftest::AbcCode& c) {
            c.getLocal0().pushScope();
            code(c);
        }, options);
        return run(a, init, traits);
    }
    // The result of a run as the language prints it.
    std::string text(const swf::avm2::RunResult& r) { return r.ok ? machine.toString(r.value) : "error: " + r.error; }

    std::vector<std::string> traces;
    swf::avm2::Machine machine;
    std::shared_ptr<const swf::avm2::AbcFile> file;
};

// Instance flags of a class, as the file codes them.
constexpr uint8_t kClassSealed = 0x01, kClassFinal = 0x02, kClassInterface = 0x04;

// A file under construction: classes are declared first, the entry code uses them.
struct ClassFile {
    swftest::AbcAssembler a;
    std::vector<swftest::AbcTrait> scriptTraits;
    struct Made {
        uint32_t index;
        std::string name, base;
    };
    std::vector<Made> classes;  // made by the entry code in this order

    uint32_t name(const std::string& n) { return a.publicName(n); }
    uint32_t method(const std::function<void(swftest::AbcCode&)>& code, std::vector<uint32_t> params = {},
                    const std::string& methodName = "") {
        swftest::AbcMethodOptions o;
        o.parameterTypes = std::move(params);
        o.name = methodName;
        return a.method(o, code);
    }
    // An instance initialiser: constructsuper with no arguments, then `body`.
    uint32_t ctor(const std::function<void(swftest::AbcCode&)>& body, std::vector<uint32_t> params = {}) {
        return method([&](swftest::AbcCode& c) {
            c.getLocal0().op(swf::avm2::op::ConstructSuper).u30(0);
            body(c);
            c.returnVoid();
        }, std::move(params));
    }
    uint32_t empty() { return method([](swftest::AbcCode& c) { c.returnVoid(); }); }
    uint32_t declare(const std::string& className, const std::string& base, uint8_t flags, uint32_t iinit,
                     std::vector<swftest::AbcTrait> instanceTraits = {}, std::vector<swftest::AbcTrait> classTraits = {},
                     uint32_t cinit = 0, std::vector<uint32_t> interfaces = {}, uint32_t protectedNs = 0) {
        if (!cinit) cinit = empty();
        const uint32_t index = a.addClass(name(className), base.empty() ? 0 : name(base), flags, iinit, cinit,
                                          instanceTraits, classTraits, interfaces, protectedNs);
        scriptTraits.push_back(swftest::AbcTrait{name(className), 4, 0, 0, index});
        classes.push_back({index, className, base});
        return index;
    }
    // Runs `code` after the classes are made. The case declares its classes
    // while its code is written, so the code that makes them is a method of
    // its own, called first and given its body last.
    swf::avm2::RunResult run(As3Run& run, const std::function<void(swftest::AbcCode&)>& code,
                             const swftest::AbcBodyOptions& options = {}) {
        const uint32_t maker = a.methodInfo();
        const uint32_t init = a.method({}, [&](swftest::AbcCode& c) {
            c.getLocal0().pushScope().getLocal0().op(swf::avm2::op::CallStatic).u30(maker).u30(0).pop();
            code(c);
        }, options);
        a.body(maker, [&](swftest::AbcCode& c) {
            c.getLocal0().pushScope();
            for (const Made& m : classes) {
                c.op(swf::avm2::op::GetGlobalScope);
                if (m.base.empty()) c.pushNull();
                else c.getLex(m.base);
                c.op(swf::avm2::op::NewClass).u30(m.index).initProperty(m.name);
            }
            c.returnVoid();
        });
        return run.run(a, init, scriptTraits);
    }
};

}  // namespace as3test
