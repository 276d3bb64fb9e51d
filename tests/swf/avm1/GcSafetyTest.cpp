// The collector never frees a value the machine still holds. Each case is a
// short script of the shape that once lost a value: an operation pops its
// operands, converts or allocates, and a collection in between freed what it
// was still using. They run with the collector in stress mode (a collection at
// every point the design allows one), so under AddressSanitizer a value left
// unrooted shows at once. The same bytes are saved as script fuzzer inputs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/ScriptFuzzInput.h"
#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using namespace swf::avm1;

namespace {

struct GcCase {
    const char* name;  // also the file name of the fuzzer input
    std::function<void(ActionAssembler&)> build;
    Lines expected;
};

constexpr int kVersion = 10;
constexpr uint8_t kFuzzVersionByte = kVersion - 4;  // the fuzzer's version byte: 4 + b % 7

const std::filesystem::path kFuzzInputs = std::filesystem::path(QUORVI_TEST_DATA_DIR) / "fuzz" / "fuzz_avm1";

// i = 0; do { String(i); i++; } while (i < 20): allocation and backward branches.
void allocateInLoop(ActionAssembler& a) {
    a.push("i", 0).setVariable();
    a.label("top");
    a.push("i").getVariable().op(ActionOp::ToString).op(ActionOp::Pop);
    a.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    a.push("i").getVariable().push(20).op(ActionOp::Less2).ifTrue("top");
}

const std::vector<GcCase>& gcCases() {
    static const std::vector<GcCase> cases = {
        // 1 + String(2): converting the number allocates while the popped string is held.
        {"string-add-collects-operand",
         [](ActionAssembler& a) { a.push(1, 2).op(ActionOp::ToString).op(ActionOp::StringAdd).trace(); },
         {"12"}},
        {"string-equals-collects-operand",
         [](ActionAssembler& a) { a.push(12, 12).op(ActionOp::ToString).op(ActionOp::StringEquals).trace(); },
         {"true"}},
        {"string-less-collects-operand",
         [](ActionAssembler& a) { a.push(1, 2).op(ActionOp::ToString).op(ActionOp::StringLess).trace(); },
         {"true"}},
        {"string-greater-collects-operand",
         [](ActionAssembler& a) { a.push(2, 1).op(ActionOp::ToString).op(ActionOp::StringGreater).trace(); },
         {"true"}},
        // A fresh "_level0" == _root: the clip's conversion to its path allocates.
        {"equals-converts-clip-after-string",
         [](ActionAssembler& a) {
             a.push("_level", "0").op(ActionOp::StringAdd).push("_root").getVariable().op(ActionOp::Equals2).trace();
         },
         {"true"}},
        // An object whose toString runs script that allocates, joined to a number.
        {"string-add-runs-to-string",
         [](ActionAssembler& a) {
             a.push("toString");
             a.defineFunction("", {}, [](ActionAssembler& b) { b.push(1).op(ActionOp::ToString).op(ActionOp::Return); });
             a.push(1).op(ActionOp::InitObject).push(2).op(ActionOp::StringAdd).trace();
         },
         {"12"}},
        // function f(a, b) { return a + b; } trace(f("x", "y"))
        {"define-function-before-rooted",
         [](ActionAssembler& a) {
             a.defineFunction2("f", 3, SuppressThis | SuppressArguments | SuppressSuper, {{1, "a"}, {2, "b"}},
                               [](ActionAssembler& b) { b.push(Reg{1}, Reg{2}).op(ActionOp::Add2).op(ActionOp::Return); });
             a.push("y", "x", 2, "f").callFunction().trace();
         },
         {"xy"}},
        // function outer() { var x = "in" + "side"; return function () { return x; }; } trace(outer()())
        {"closure-captures-activation",
         [](ActionAssembler& a) {
             a.defineFunction("outer", {}, [](ActionAssembler& b) {
                 b.push("x", "in", "side").op(ActionOp::StringAdd).op(ActionOp::DefineLocal);
                 b.defineFunction("", {}, [](ActionAssembler& c) { c.push("x").getVariable().op(ActionOp::Return); });
                 b.op(ActionOp::Return);
             });
             a.push(0).push(0, "outer").callFunction().push(Undefined{}).callMethod().trace();
         },
         {"inside"}},
        // [String(1), String(2)]: the array is made before its elements are stored and it is pushed.
        {"init-array-before-pushed",
         [](ActionAssembler& a) {
             a.push(2).op(ActionOp::ToString).push(1).op(ActionOp::ToString).push(2).op(ActionOp::InitArray).trace();
         },
         {"1,2"}},
        // [function () { return "called"; }][0](): the popped array is the method's holder.
        {"call-method-number-name",
         [](ActionAssembler& a) {
             a.push(0);
             a.defineFunction("", {}, [](ActionAssembler& b) { b.push("called").op(ActionOp::Return); });
             a.push(1).op(ActionOp::InitArray).push(0).callMethod().trace();
         },
         {"called"}},
        // function 9() { this.v = "made"; } trace(new 9().v): the name is converted first.
        {"new-object-number-name",
         [](ActionAssembler& a) {
             a.defineFunction("9", {}, [](ActionAssembler& b) {
                 b.push("this").getVariable().push("v", "made").setMember();
             });
             a.push(0, 9).op(ActionOp::NewObject).push("v").getMember().trace();
         },
         {"made"}},
        // f.apply(null, [String(4), String(5)]): arguments that live outside the value stack.
        {"apply-fresh-arguments",
         [](ActionAssembler& a) {
             a.defineFunction("f", {"a", "b"}, [](ActionAssembler& b) {
                 b.push("a").getVariable().push("b").getVariable().op(ActionOp::Add2).op(ActionOp::Return);
             });
             a.push(5).op(ActionOp::ToString).push(4).op(ActionOp::ToString).push(2).op(ActionOp::InitArray);
             a.push(Null{}, 2, "f").getVariable().push("apply").callMethod().trace();
         },
         {"45"}},
        // [3, 1, 2].sort(cmp), where cmp allocates: the native sort holds the elements meanwhile.
        {"sort-comparator-allocates",
         [](ActionAssembler& a) {
             a.defineFunction("cmp", {"a", "b"}, [](ActionAssembler& b) {
                 allocateInLoop(b);
                 b.push("a").getVariable().push("b").getVariable().op(ActionOp::Subtract).op(ActionOp::Return);
             });
             a.push("cmp").getVariable().push(1, 2, 1, 3, 3).op(ActionOp::InitArray).push("sort").callMethod().trace();
         },
         {"1,2,3"}},
        // try { try { throw String(7); } finally { loop that allocates } } catch (e) { trace(e); }
        {"finally-keeps-pending-throw",
         [](ActionAssembler& a) {
             ActionAssembler::Body finally = allocateInLoop;
             a.tryBlock(
                 [&](ActionAssembler& t) {
                     t.tryBlock([](ActionAssembler& u) { u.push(7).op(ActionOp::ToString).op(ActionOp::Throw); },
                                std::nullopt, [](ActionAssembler&) {}, &finally);
                 },
                 std::string("e"), [](ActionAssembler& c) { c.push("e").getVariable().trace(); });
         },
         {"7"}},
    };
    return cases;
}

std::vector<uint8_t> fuzzInputOf(const GcCase& c) {
    ActionAssembler a(kVersion);
    c.build(a);
    std::vector<uint8_t> out{kFuzzVersionByte};
    std::vector<uint8_t> code = a.bytes();
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(GcSafety, ScriptsThatOnceLostAValueRunUnderStress) {
    for (const GcCase& c : gcCases()) {
        ActionAssembler a(kVersion);
        c.build(a);
        ScriptRun r(kVersion);
        r.engine->vm().setGcStress(true);
        EXPECT_EQ(r.run(a), c.expected) << c.name;
    }
}

// The saved fuzzer inputs are these scripts, byte for byte. After changing a case,
// run this test once with QUORVI_WRITE_FUZZ_INPUTS=1 to write them again.
TEST(GcSafety, FuzzerInputsMatchTheCases) {
    const char* write = std::getenv("QUORVI_WRITE_FUZZ_INPUTS");
    for (const GcCase& c : gcCases()) {
        std::filesystem::path p = kFuzzInputs / c.name;
        if (write && std::string_view(write) == "1") {
            std::filesystem::create_directories(kFuzzInputs);
            std::vector<uint8_t> bytes = fuzzInputOf(c);
            std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        EXPECT_EQ(readFile(p), fuzzInputOf(c)) << c.name;
    }
}

// Every saved input (these and any crash the fuzzer found) replayed as the fuzzer runs it.
TEST(GcSafety, SavedFuzzerInputsReplayUnderStress) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kFuzzInputs)) {
        std::vector<uint8_t> bytes = readFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        runScriptFuzzInput(bytes.data(), bytes.size(), true);
        ++count;
    }
    EXPECT_GE(count, gcCases().size());
}

namespace {

// Natives that hold a fresh string nothing roots while they run script, each by
// one way from C++ into script; the script allocates through safe points.
std::vector<uint8_t> allocatingCode() {
    ActionAssembler a(kVersion);
    allocateInLoop(a);
    return a.bytes();
}

Value joinHeld(Vm& vm, String* held) { return Value::string(vm.newString(held->text + u"!")); }

Value holdAcrossCall(Vm& vm, Value, std::span<const Value> args) {
    String* held = vm.newString(std::string_view("call"));
    vm.call(arg(args, 0), Value(), {});
    return joinHeld(vm, held);
}

Value holdAcrossConstruct(Vm& vm, Value, std::span<const Value> args) {
    String* held = vm.newString(std::string_view("construct"));
    vm.construct(arg(args, 0), {});
    return joinHeld(vm, held);
}

Value holdAcrossRunCode(Vm& vm, Value, std::span<const Value>) {
    static const std::vector<uint8_t> code = allocatingCode();
    String* held = vm.newString(std::string_view("runCode"));
    vm.runCode(vm.codeFor(code), vm.rootObject());
    return joinHeld(vm, held);
}

}  // namespace

// No safe point collects while native code up the stack may hold values.
TEST(GcSafety, NativesHoldValuesWhileTheyRunScript) {
    ActionAssembler a(kVersion);
    a.defineFunction("work", {}, allocateInLoop);
    for (const char* native : {"holdAcrossCall", "holdAcrossConstruct", "holdAcrossRunCode"})
        a.push("work").getVariable().push(1, native).callFunction().trace();
    ScriptRun r(kVersion);
    Vm& vm = r.engine->vm();
    vm.defineNative(vm.global, "holdAcrossCall", holdAcrossCall);
    vm.defineNative(vm.global, "holdAcrossConstruct", holdAcrossConstruct);
    vm.defineNative(vm.global, "holdAcrossRunCode", holdAcrossRunCode);
    vm.setGcStress(true);
    EXPECT_EQ(r.run(a), (Lines{"call!", "construct!", "runCode!"}));
}

// Allocation only counts: a value no root reaches stays valid until a collection
// runs at a safe point or between scripts, whatever the stress mode asks for.
TEST(GcSafety, AllocationNeverCollects) {
    FakeDisplayHost host;
    Vm vm(kVersion, host);
    vm.setGcStress(true);
    vm.collectGarbage();
    const size_t before = vm.liveCells();
    String* s = vm.newString(std::string_view("held only by C++"));
    for (int i = 0; i < 2000; ++i) vm.newObject();
    EXPECT_EQ(s->text, u"held only by C++");
    EXPECT_EQ(vm.liveCells(), before + 2001);
    vm.collectGarbage();
    EXPECT_EQ(vm.liveCells(), before);
}

// In stress mode the end of a script is a collection; otherwise garbage waits until one is due.
TEST(GcSafety, StressModeCollectsBetweenScripts) {
    ActionAssembler a(kVersion);
    a.push(1).op(ActionOp::ToString).push(0).op(ActionOp::InitObject).op(ActionOp::Pop).op(ActionOp::Pop);
    for (bool stress : {false, true}) {
        ScriptRun r(kVersion);
        Vm& vm = r.engine->vm();
        vm.setGcStress(stress);
        r.run(a);
        const size_t afterRun = vm.liveCells();
        vm.collectGarbage();
        if (stress) EXPECT_EQ(vm.liveCells(), afterRun) << "nothing was left to collect";
        else EXPECT_LT(vm.liveCells(), afterRun);
    }
}

// A script that makes garbage near the object limit is collected at its safe
// points instead of running into the limit, which is for what stays alive.
TEST(GcSafety, GarbageNearTheObjectLimitIsCollected) {
    // for (i = 0; i < 60000; i++) String(i);
    ActionAssembler a(kVersion);
    a.push("i", 0).setVariable();
    a.label("top");
    a.push("i").getVariable().op(ActionOp::ToString).op(ActionOp::Pop);
    a.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    a.push("i").getVariable().push(60000).op(ActionOp::Less2).ifTrue("top");
    a.push("i").getVariable().trace();
    Limits limits = shortLimits();
    limits.maxObjects = 20000;
    limits.maxScriptTime = std::chrono::seconds(10);
    ScriptRun r(kVersion, limits);
    r.engine->vm().setGcStress(false);  // this is about the schedule outside stress mode
    EXPECT_EQ(r.run(a), Lines{"60000"});
}
