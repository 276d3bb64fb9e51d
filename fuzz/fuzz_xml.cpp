// Random text given to XML: parsed into a document, edited a little, written
// out, parsed again. The first byte picks ignoreWhite and the edits.

#include <cstddef>
#include <cstdint>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/ScriptEngine.h"
#include "tests/support/FakeDisplayHost.h"

using namespace swf::avm1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    swftest::FakeDisplayHost host;
    Limits limits;
    limits.maxScriptTime = std::chrono::milliseconds(200);
    ScriptEngine engine(10, host, limits);
    Vm& vm = engine.vm();
    engine.beginFrame();
    // ScriptAbort and ScriptThrow from any call below are caught and dropped, so the run still
    // reaches collectGarbage and returns 0.
    try {
        Value ctor = vm.getMember(Value::object(vm.global), vm.atom("XML"));
        Value doc = vm.construct(ctor, {});
        vm.extraRoots.push_back(doc);
        vm.setMember(doc, vm.atom("ignoreWhite"), Value::boolean(data[0] & 1));
        // The bytes after the flag byte are read as UTF-8 through fromUtf8 and passed as the only
        // argument to parseXML.
        Value text[1] = {Value::string(vm.newString(fromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1))))};
        vm.callMethod(doc, vm.atom("parseXML"), text);
        Value first = vm.getMember(doc, vm.atom("firstChild"));
        // Bit 1 appends a deep clone of the first child to that child's last child, and bit 2
        // removes the first child's first child; a flag byte of 7 sets ignoreWhite and both edits.
        if (data[0] & 2) {
            Value deep[1] = {Value::boolean(true)};
            Value copy = vm.callMethod(first, vm.atom("cloneNode"), deep);
            Value child[1] = {copy};
            vm.callMethod(vm.getMember(first, vm.atom("lastChild")), vm.atom("appendChild"), child);
        }
        if (data[0] & 4) vm.callMethod(vm.getMember(first, vm.atom("firstChild")), vm.atom("removeNode"), {});
        // The edited document is written out with toString and parsed again into the same object.
        Value out[1] = {Value::string(vm.toString(doc))};
        vm.callMethod(doc, vm.atom("parseXML"), out);
    } catch (const ScriptAbort&) {
    } catch (const ScriptThrow&) {
    }
    engine.collectGarbage();
    return 0;
}
