// AMF0 from untrusted bytes. The first byte picks the form: odd, a whole
// shared object file; even, a run of bare values. What is read becomes script
// objects in a VM (as SharedObject.getLocal makes them), is written back as a
// file, and that file must read again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "swf/avm1/ScriptEngine.h"
#include "swf/avm1/builtins/AmfConversion.h"
#include "swf/storage/Amf0Reader.h"
#include "swf/storage/SolFile.h"
#include "tests/support/FakeDisplayHost.h"

using namespace swf::avm1;
using namespace swf::storage;

namespace {

SolContents bareValues(std::span<const uint8_t> bytes) {
    SolContents contents;
    Amf0Reader reader(bytes, contents.graph);
    for (int i = 0; reader.remaining() > 0; ++i) {
        std::optional<AmfValue> v = reader.value();
        if (!v) break;
        contents.members.push_back({"v" + std::to_string(i), std::move(*v)});
    }
    return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    std::optional<SolContents> contents = (data[0] & 1) ? decodeSolFile(bytes) : bareValues(bytes);
    if (!contents) return 0;
    // One VM for every input (making one registers every built-in class, which
    // would cost most of the time): each input's objects hang from one root,
    // dropped and collected at the end.
    static swftest::FakeDisplayHost host;
    static ScriptEngine engine(10, host, [] {
        Limits limits;
        limits.maxScriptTime = std::chrono::milliseconds(200);
        return limits;
    }());
    Vm& vm = engine.vm();
    engine.beginFrame();
    Object* target = vm.newObject();
    vm.extraRoots.push_back(Value::object(target));
    try {
        fromAmf(vm, target, *contents, bytes.size());
        // Data that cannot be written (nested past the limit in the order it is
        // visited now) is refused; what is written must read back.
        if (std::optional<SolContents> again = toAmf(vm, target, 1u << 20)) {
            again->name = contents->name;
            if (std::optional<std::vector<uint8_t>> file = encodeSolFile(*again))
                if (!decodeSolFile(*file)) __builtin_trap();
        }
    } catch (const ScriptAbort&) {
    }
    vm.extraRoots.pop_back();
    engine.collectGarbage();
    return 0;
}
