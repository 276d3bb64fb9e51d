// The newer classes as scripts reach them: constructed with NewObject, read
// through members, handlers written in byte code, output by trace.

#include <gtest/gtest.h>

#include <functional>

#include "tests/swf/avm1/BuiltinsTestSupport.h"
#include "tests/swf/avm1/ScriptTestSupport.h"

namespace swftest {
namespace {

// `a.b.c` onto the stack.
void pushPath(ActionAssembler& a, std::initializer_list<const char*> names) {
    // The first name is looked up as a variable and each later one as a member of the value below
    // it, so {"x", "firstChild"} leaves x.firstChild on the stack.
    bool first = true;
    for (const char* n : names) {
        a.push(n);
        first ? a.getVariable() : a.getMember();
        first = false;
    }
}

TEST(BuiltinsScript, ScriptsSeeTheClasses) {
    // Pins TZ to UTC for the whole test so the Date case prints GMT+0000; the destructor puts the
    // previous zone back.
    TimeZone utc("UTC0");
    struct Case { const char* what; std::function<void(ActionAssembler&)> body; Lines expected; };
    const std::vector<Case> cases = {
        {"date", [](ActionAssembler& a) {  // trace(new Date(2026, 11, 13, 1, 30))
             // NewObject pops the class name, then the argument count 5, then the arguments first
             // to last, which is why they are pushed in reverse; month 11 is December.
             a.push(30, 1, 13, 11, 2026, 5, "Date").op(ActionOp::NewObject).trace();
         }, {"Sun Dec 13 01:30:00 GMT+0000 2026"}},
        {"date method", [](ActionAssembler& a) {  // d = new Date(0); trace(d.getUTCFullYear())
             a.push("d", 0, 1, "Date").op(ActionOp::NewObject).setVariable();
             a.push(0, "d").getVariable().push("getUTCFullYear").callMethod().trace();
         }, {"1970"}},
        {"xml", [](ActionAssembler& a) {  // x = new XML("<a><b/>&amp;</a>"); trace(x.firstChild.firstChild.nodeName); trace(x)
             // The trace of x shows the serialised form: the empty element comes back as "<b />"
             // and the entity stays escaped.
             a.push("x", "<a><b/>&amp;</a>", 1, "XML").op(ActionOp::NewObject).setVariable();
             pushPath(a, {"x", "firstChild", "firstChild", "nodeName"});
             a.trace();
             pushPath(a, {"x"});
             a.trace();
         }, {"b", "<a><b />&amp;</a>"}},
        {"xml is a node", [](ActionAssembler& a) {  // trace(new XML() instanceof XMLNode)
             a.push(0, "XML").op(ActionOp::NewObject);
             pushPath(a, {"XMLNode"});
             a.op(ActionOp::InstanceOf).trace();
         }, {"true"}},
        {"objects", [](ActionAssembler& a) {  // trace(Key.LEFT); trace(System.capabilities.os); trace(Stage.width)
             pushPath(a, {"Key", "LEFT"});
             a.trace();
             pushPath(a, {"System", "capabilities", "os"});
             a.trace();
             pushPath(a, {"Stage", "width"});
             a.trace();
         }, {"37", "Linux", "550"}},
    };
    // Each case gets a fresh assembler and ScriptRun, so variables set by one case cannot reach
    // another.
    for (const Case& c : cases) {
        ActionAssembler a;
        c.body(a);
        ScriptRun r;
        EXPECT_EQ(r.run(a), c.expected) << c.what;
    }
}

TEST(BuiltinsScript, LoadHandlerWrittenInByteCode) {
    // x = new XML(); x.ignoreWhite = true;
    // x.onLoad = function (ok) { trace(ok); trace(this.firstChild.attributes.v); };
    // x.load("level.xml"); trace("asked");
    ActionAssembler a;
    a.push("x", 0, "XML").op(ActionOp::NewObject).setVariable();
    a.push("x").getVariable().push("ignoreWhite", true).setMember();
    a.push("x").getVariable().push("onLoad");
    // The empty name makes the function anonymous, so it stays on the stack as the value setMember
    // stores under onLoad.
    a.defineFunction("", {"ok"}, [](ActionAssembler& f) {
        f.push("ok").getVariable().trace();
        f.push("this").getVariable().push("firstChild").getMember().push("attributes").getMember().push("v")
            .getMember().trace();
    });
    a.setMember();
    // load takes one argument; its return value is popped so nothing is left on the stack.
    a.push("level.xml", 1, "x").getVariable().push("load").callMethod().op(ActionOp::Pop);
    a.push("asked").trace();
    ScriptRun r;
    r.host.files["level.xml"] = "<level v=\"3\">\n  <row/>\n</level>";
    // Only "asked" is traced during the run, so onLoad is not called from inside load.
    EXPECT_EQ(r.run(a), Lines{"asked"});
    r.host.traces.clear();
    // Running the timers delivers the file: the handler traces ok as true and the attribute v of
    // the first child.
    r.engine->runTimers();
    EXPECT_EQ(r.host.traces, (Lines{"true", "3"}));
}

}  // namespace
}  // namespace swftest
