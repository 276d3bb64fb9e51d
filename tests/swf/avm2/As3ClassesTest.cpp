// Classes and traits in running code: newclass with instance and static
// traits, construction and the super chain, accessors, method closures,
// sealed and dynamic instances, interfaces, protected and private members,
// the slot, dispatch and static call instructions and the typed vector stub.
// Classes are laid out as compiled code lays them out: the entry script makes
// each with newclass and stores it in the global slot its class trait declares.

#include <gtest/gtest.h>

#include <functional>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;
using swftest::AbcTrait;

using as3test::kClassSealed;
using as3test::kClassFinal;
using as3test::kClassInterface;

using as3test::ClassFile;

// One table row: a label used in failure messages, a callback that declares the classes and writes
// the entry code, the traces expected in order, and a substring the run's error must contain.
struct ClassCase {
    const char* name;
    // Declares classes on the file and writes the entry code.
    std::function<void(ClassFile&, AbcCode&)> code;
    // The traces are compared whether or not the run fails, so a failing case also pins down what
    // it printed before the error.
    std::vector<std::string> traces;
    // If this is left at its default, the case must run to the end without error.
    const char* error = "";
};

// Each case gets a fresh ClassFile and As3Run, so classes declared or traces printed by one case
// never reach the next.
void runClassCases(const std::vector<ClassCase>& cases) {
    for (const ClassCase& c : cases) {
        ClassFile file;
        as3test::As3Run run;
        ClassFile* f = &file;
        // The case's callback runs while the entry code is being written. Classes it declares
        // therefore land in the same file that is then run.
        const RunResult r = file.run(run, [&](AbcCode& code) { c.code(*f, code); });
        // On success the error text is printed only to explain a failed expectation. Otherwise any
        // error containing the expected substring passes.
        if (std::string(c.error).empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        else EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(run.traces, c.traces) << c.name;
    }
}

// class Point { var x:int; var y:int; function Point(a, b) { x = a; y = b }
//               function sum() { return x + y } }
void declarePoint(ClassFile& f, uint8_t flags = kClassSealed) {
    // Both slots are typed int, so a store converts its value. In the second case "12.7" becomes
    // 12.
    const uint32_t intType = f.name("int");
    // Reads x and y from this (local 0) and adds them: a Point made from 3 and 4 returns 7.
    const uint32_t sum = f.method([](AbcCode& m) {
        m.getLocal0().getProperty("x").getLocal0().getProperty("y").op(op::Add).returnValue();
    });
    // The parameter list has two entries, so the constructor expects exactly two arguments (locals
    // 1 and 2). The last case of the first test passes one and gets an ArgumentError.
    const uint32_t init = f.ctor([](AbcCode& m) {
        m.getLocal0().getLocal(1).setProperty("x").getLocal0().getLocal(2).setProperty("y");
    }, {0, 0});
    // The instance traits are declared x, y, sum. Slot indices follow that order from 1, which is
    // why getslot 2 reads y in the slots-by-index case.
    f.declare("Point", "Object", flags, init,
              {AbcTrait::slot(f.name("x"), 0, intType), AbcTrait::slot(f.name("y"), 0, intType),
               AbcTrait::method(f.name("sum"), sum)});
}

// Leaves the new instance on the stack. The coordinates are pushed with pushbyte, so only values
// that fit an int8_t arrive unchanged.
void newPoint(AbcCode& c, int x, int y) { c.findPropStrict("Point").pushByte(int8_t(x)).pushByte(int8_t(y)).op(op::ConstructProp).u30(c.abc().publicName("Point")).u30(2); }

}  // namespace

TEST(As3Classes, InstancesHaveTypedSlotsMethodsAndAConstructor) {
    runClassCases({
        {"construct and call a method", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 3, 4);
             // dup keeps the instance on the stack while sum's result, 3 + 4 = 7, is traced.
             c.dup().callProperty("sum", 0).trace();
             // The instance prints with its class name, and getLex finds the class itself in the
             // global slot the class trait declares.
             c.dup().trace().getLex("Point").trace();
             c.returnVoid();
         }, {"7", "[object Point]", "[class Point]"}},
        {"an int slot converts what it is given", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 0, 0);
             // The instance is kept in local 1, and x is given text rather than a number so that
             // the int slot has to convert it.
             c.setLocal(1).getLocal(1).pushString("12.7").setProperty("x");
             // 12.7 is stored as 12 and not rounded to 13, so adding 1 traces 13.
             c.getLocal(1).getProperty("x").pushByte(1).op(op::Add).trace().returnVoid();
         }, {"13"}},
        {"slots by index", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 5, 6);
             // Slot 2 is y, so 6 is traced.
             c.setLocal(1).getLocal(1).op(op::GetSlot).u30(2).trace();
             // setslot 1 writes 9.9 into x, which as an int slot holds 9.
             c.getLocal(1).pushDouble(9.9).op(op::SetSlot).u30(1).getLocal(1).getProperty("x").trace().returnVoid();
         }, {"6", "9"}},
        {"a method taken from its object keeps it as this", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 20, 22);
             // Reading sum from the instance gives a closure bound to it. Calling it with a null
             // receiver still adds the Point's own 20 and 22 to give 42.
             c.getProperty("sum").pushNull().op(op::Call).u30(0).trace().returnVoid();
         }, {"42"}},
        {"too few arguments to the constructor", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             // Only one argument reaches a constructor with two parameters.
             c.findPropStrict("Point").pushByte(1).op(op::ConstructProp).u30(c.abc().publicName("Point")).u30(1).returnVoid();
         }, {}, "ArgumentError: Error #1063: Argument count mismatch"},
    });
}

TEST(As3Classes, SealedAndDynamicInstancesAndConstants) {
    runClassCases({
        {"writing an unknown property of a sealed instance", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 1, 2);
             // Point is declared sealed by default and has no trait z, so creating z throws.
             c.pushByte(1).setProperty("z").returnVoid();
         }, {}, "ReferenceError: Error #1056: Cannot create property z on Point."},
        {"reading one", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 1, 2);
             // Reading the missing z on a sealed instance throws as well, rather than giving
             // undefined.
             c.getProperty("z").returnVoid();
         }, {}, "ReferenceError: Error #1069: Property z not found on Point and there is no default value."},
        {"a dynamic class takes new properties; only they enumerate", [](ClassFile& f, AbcCode& c) {
             // With flags 0 the class is not sealed, so instances accept new properties.
             declarePoint(f, 0);
             newPoint(c, 1, 2);
             c.setLocal(1).getLocal(1).pushString("dyn").setProperty("z").getLocal(1).getProperty("z").trace();
             // Local 2 is the index register for hasnext2 and starts at 0.
             c.pushByte(0).setLocal(2);
             // hasnext2 advances the object in register 1 and the index in register 2, and pushes
             // false once no more names remain.
             c.label("top").op(op::HasNext2).u30(1).u30(2).branch(op::IfFalse, "end");
             // nextname gives the name at the current index. Only "z" is traced, so the fixed
             // slots x and y and the method sum do not enumerate.
             c.getLocal(1).getLocal(2).op(op::NextName).trace().branch(op::Jump, "top");
             c.label("end").returnVoid();
         }, {"dyn", "z"}},
        {"a constant is written by its initialiser only", [](ClassFile& f, AbcCode& c) {
             const uint32_t k = f.name("k");
             // initproperty from the constructor is the one write this trait accepts.
             const uint32_t init = f.ctor([&](AbcCode& m) { m.getLocal0().pushByte(7).op(op::InitProperty).u30(k); });
             f.declare("K", "Object", kClassSealed, init, {AbcTrait{k, 6}});
             // The first copy of the new instance traces 7, and the dup leaves the other copy for
             // the write that follows.
             c.findPropStrict("K").op(op::ConstructProp).u30(f.name("K")).u30(0).dup().getProperty("k").trace();
             // The write comes after the trace, so "7" is expected together with the #1074 error.
             c.pushByte(8).setProperty("k").returnVoid();
         }, {"7"}, "ReferenceError: Error #1074: Illegal write to read-only property k on K."},
    });
}

TEST(As3Classes, StaticsInheritanceSuperAndAccessors) {
    runClassCases({
        {"static traits and the static initialiser", [](ClassFile& f, AbcCode& c) {
             const uint32_t count = f.name("count");
             // Runs as a static method, so this is the class object S. It doubles the static
             // count: 5 * 2 = 10.
             const uint32_t twice = f.method([](AbcCode& m) { m.getLocal0().getProperty("count").pushByte(2).op(op::Multiply).returnValue(); });
             // The static initialiser runs with the class as this and sets count to 5 before the
             // entry code reads it.
             const uint32_t cinit = f.method([&](AbcCode& m) { m.getLocal0().pushByte(5).setProperty("count").returnVoid(); });
             // The instance traits are empty. count and twice are static traits, and cinit is the
             // class initialiser.
             f.declare("S", "Object", kClassSealed, f.ctor([](AbcCode&) {}),
                       {}, {AbcTrait::slot(count), AbcTrait::method(f.name("twice"), twice)}, cinit);
             c.getLex("S").getProperty("count").trace().getLex("S").callProperty("twice", 0).trace().returnVoid();
         }, {"5", "10"}},
        {"an override calls the base method through super", [](ClassFile& f, AbcCode& c) {
             // Builds "A.f:" followed by this.tag.
             const uint32_t base = f.method([](AbcCode& m) { m.pushString("A.f:").getLocal0().getProperty("tag").op(op::Add).returnValue(); });
             const uint32_t derived = f.method([](AbcCode& m) {
                 // callsuper looks f up from the base class, so it reaches A's method and not B's
                 // override, giving "B>" + "A.f:fromB".
                 m.pushString("B>").getLocal0().op(op::CallSuper).u30(m.abc().publicName("f")).u30(0).op(op::Add).returnValue();
             });
             // A(tag) sets the slot; B() passes "fromB" up.
             const uint32_t aInit = f.ctor([](AbcCode& m) { m.getLocal0().getLocal(1).setProperty("tag"); }, {0});
             // Made as a plain method, so it must call constructsuper itself. It passes one
             // argument to match A's one-parameter constructor.
             const uint32_t bInit = f.method([](AbcCode& m) {
                 m.getLocal0().pushString("fromB").op(op::ConstructSuper).u30(1).returnVoid();
             });
             f.declare("A", "Object", kClassSealed, aInit, {AbcTrait::slot(f.name("tag")), AbcTrait::method(f.name("f"), base)});
             AbcTrait over = AbcTrait::method(f.name("f"), derived);
             over.attributes = 0x2;  // override
             f.declare("B", "A", kClassSealed, bInit, {over});
             // B's constructor takes no arguments. The instance is kept in local 1 for both
             // checks.
             c.findPropStrict("B").op(op::ConstructProp).u30(f.name("B")).u30(0).setLocal(1);
             c.getLocal(1).callProperty("f", 0).trace();
             // The base method is one slot of the method table: the instance sees the override.
             c.getLocal(1).getLex("A").op(op::IsTypeLate).trace().returnVoid();
         }, {"B>A.f:fromB", "true"}},
        {"getters and setters run on get and set, and through super", [](ClassFile& f, AbcCode& c) {
             const uint32_t v = f.name("v");
             // Returns the backing slot raw doubled.
             const uint32_t getter = f.method([](AbcCode& m) { m.getLocal0().getProperty("raw").pushByte(2).op(op::Multiply).returnValue(); });
             // Stores its one argument in raw unchanged.
             const uint32_t setter = f.method([](AbcCode& m) { m.getLocal0().getLocal(1).setProperty("raw").returnVoid(); }, {0});
             // getsuper runs G's getter on this instance and adds 1.
             const uint32_t subGetter = f.method([](AbcCode& m) {
                 m.getLocal0().op(op::GetSuper).u30(m.abc().publicName("v")).pushByte(1).op(op::Add).returnValue();
             });
             // G pairs a getter and a setter under the same name v, both backed by the raw slot.
             f.declare("G", "Object", kClassSealed, f.ctor([](AbcCode&) {}),
                       {AbcTrait::slot(f.name("raw")), AbcTrait{v, 2, 0, 0, getter}, AbcTrait{v, 3, 0, 0, setter}});
             // H overrides only the getter. Setting v on an H instance still runs G's setter.
             f.declare("H", "G", kClassSealed, f.ctor([](AbcCode&) {}), {AbcTrait{v, 2, 0x2, 0, subGetter}});
             c.findPropStrict("H").op(op::ConstructProp).u30(f.name("H")).u30(0).setLocal(1);
             // Setting v to 10 stores raw = 10. Reading v runs H's getter: 10 * 2 from G's getter
             // plus 1 gives 21.
             c.getLocal(1).pushByte(10).setProperty("v").getLocal(1).getProperty("v").trace();
             // raw still holds 10, which shows the setter stored its argument unchanged.
             c.getLocal(1).getProperty("raw").trace().returnVoid();
         }, {"21", "10"}},
        {"a getter without a setter is read-only", [](ClassFile& f, AbcCode& c) {
             const uint32_t getter = f.method([](AbcCode& m) { m.pushByte(1).returnValue(); });
             // R has a getter for ro but no setter.
             f.declare("R", "Object", kClassSealed, f.ctor([](AbcCode&) {}), {AbcTrait{f.name("ro"), 2, 0, 0, getter}});
             // Writing ro on the new R instance fails with the same read-only error as writing a
             // constant.
             c.findPropStrict("R").op(op::ConstructProp).u30(f.name("R")).u30(0).pushByte(2).setProperty("ro").returnVoid();
         }, {}, "ReferenceError: Error #1074"},
        {"a final class cannot be extended", [](ClassFile& f, AbcCode& c) {
             // F is both sealed and final.
             f.declare("F", "Object", kClassSealed | kClassFinal, f.ctor([](AbcCode&) {}));
             // Declaring a subclass of a final class fails with a VerifyError when the classes are
             // set up, before any entry code has traced.
             f.declare("G", "F", kClassSealed, f.ctor([](AbcCode&) {}));
             c.returnVoid();
         }, {}, "VerifyError: Error #1103"},
    });
}

TEST(As3Classes, InterfacesProtectedAndPrivateMembers) {
    runClassCases({
        {"an interface is implemented and its methods found through its namespace", [](ClassFile& f, AbcCode& c) {
             // The file's own assembler is used here to make namespaces and qualified names that
             // the ClassFile helpers do not give.
             AbcAssembler& a = f.a;
             // The interface's own namespace, under which its method area is declared.
             const uint32_t ifaceNs = a.ns(0x08, "IShape");
             const uint32_t declared = a.methodInfo();  // interface methods have no body
             // The interface has no base class and an empty initialiser.
             f.declare("IShape", "", kClassInterface, f.empty(), {AbcTrait::method(a.qname(ifaceNs, "area"), declared)});
             const uint32_t area = f.method([](AbcCode& m) { m.pushByte(12).returnValue(); });
             // Sq declares area as a public method and lists IShape among its interfaces.
             f.declare("Sq", "Object", kClassSealed, f.ctor([](AbcCode&) {}), {AbcTrait::method(f.name("area"), area)}, {}, 0,
                       {f.name("IShape")});
             f.declare("Other", "Object", kClassSealed, f.ctor([](AbcCode&) {}));
             c.findPropStrict("Sq").op(op::ConstructProp).u30(f.name("Sq")).u30(0).setLocal(1);
             // The call names area in the interface namespace and still reaches Sq's public
             // method, which returns 12.
             c.getLocal(1).op(op::CallProperty).u30(a.qname(ifaceNs, "area")).u30(0).trace();
             c.getLocal(1).op(op::IsType).u30(f.name("IShape")).trace();
             // Other does not list IShape, so the late type test gives false.
             c.findPropStrict("Other").op(op::ConstructProp).u30(f.name("Other")).u30(0).getLex("IShape").op(op::IsTypeLate).trace();
             // Constructing the interface itself fails with TypeError #1115.
             c.getLex("IShape").op(op::Construct).u30(0).returnVoid();
         }, {"12", "true", "false"}, "TypeError: Error #1115: IShape is not a constructor."},
        {"protected members reach derived classes through their own protected namespace", [](ClassFile& f, AbcCode& c) {
             AbcAssembler& a = f.a;
             // Each class has its own protected namespace, passed as the last argument when it is
             // declared.
             const uint32_t protA = a.ns(0x18, "A"), protB = a.ns(0x18, "B");
             const uint32_t secret = f.method([](AbcCode& m) { m.pushString("protected of A").returnValue(); });
             // Calls secret through B's protected namespace, although A declared it under A's. The
             // derived class reaches its base's protected members that way.
             const uint32_t reveal = f.method([protB](AbcCode& m) {
                 m.getLocal0().op(op::CallProperty).u30(m.abc().qname(protB, "secret")).u30(0).returnValue();
             });
             f.declare("A", "Object", kClassSealed, f.ctor([](AbcCode&) {}), {AbcTrait::method(a.qname(protA, "secret"), secret)},
                       {}, 0, {}, protA);
             f.declare("B", "A", kClassSealed, f.ctor([](AbcCode&) {}), {AbcTrait::method(f.name("reveal"), reveal)}, {}, 0, {},
                       protB);
             // The dup keeps the B instance for the public lookup that follows the trace.
             c.findPropStrict("B").op(op::ConstructProp).u30(f.name("B")).u30(0).dup().callProperty("reveal", 0).trace();
             // A public name does not match secret's protected qualified name.
             c.callProperty("secret", 0).returnVoid();  // not public
         }, {"protected of A"}, "ReferenceError: Error #1069"},
        {"private namespaces of two classes stay apart", [](ClassFile& f, AbcCode& c) {
             AbcAssembler& a = f.a;
             // Both namespaces are made with the same arguments, but distinctNs keeps them apart
             // as two separate namespaces.
             const uint32_t privA = a.distinctNs(0x05, ""), privB = a.distinctNs(0x05, "");
             // PA's constructor writes s under privA, the namespace of the slot declared next.
             const uint32_t aInit = f.ctor([privA](AbcCode& m) { m.getLocal0().pushString("a's").op(op::SetProperty).u30(m.abc().qname(privA, "s")); });
             f.declare("PA", "Object", kClassSealed, aInit, {AbcTrait::slot(a.qname(privA, "s"))});
             // peek names s under privB, which has no slot, so its lookup fails even though PB
             // inherits the privA slot.
             const uint32_t peek = f.method([privB](AbcCode& m) { m.getLocal0().op(op::GetProperty).u30(m.abc().qname(privB, "s")).returnValue(); });
             // own uses privA, the namespace of PA's slot, and reads "a's".
             const uint32_t own = f.method([privA](AbcCode& m) { m.getLocal0().op(op::GetProperty).u30(m.abc().qname(privA, "s")).returnValue(); });
             f.declare("PB", "PA", kClassSealed, f.ctor([](AbcCode&) {}),
                       {AbcTrait::method(f.name("own"), own), AbcTrait::method(f.name("peek"), peek)});
             // The dup keeps the instance for the failing peek call that follows.
             c.findPropStrict("PB").op(op::ConstructProp).u30(f.name("PB")).u30(0).dup().callProperty("own", 0).trace();
             c.callProperty("peek", 0).returnVoid();
         }, {"a's"}, "ReferenceError: Error #1069"},
    });
}

TEST(As3Classes, PrototypesDispatchStaticCallsAndVectors) {
    runClassCases({
        {"the prototype chain of instances", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             // shared is set on Point's prototype before any instance exists. The instance below
             // has no own property of that name.
             c.getLex("Point").getProperty("prototype").pushString("from the prototype").setProperty("shared");
             newPoint(c, 1, 1);
             // The read misses the sealed instance's traits and finds shared on the prototype
             // chain.
             c.dup().getProperty("shared").trace();
             // After the dup and the property read, the instance copy left on the stack is what
             // instanceof tests.
             c.getLex("Point").op(op::InstanceOf).trace();
             // A plain new Object does not have Point's prototype on its chain, so the test gives
             // false.
             c.op(op::NewObject).u30(0).getLex("Point").op(op::InstanceOf).trace().returnVoid();
         }, {"from the prototype", "true", "false"}},
        {"callmethod by dispatch id and callstatic by method index", [](ClassFile& f, AbcCode& c) {
             const uint32_t m1 = f.method([](AbcCode& m) { m.pushString("by dispatch id").returnValue(); });
             // Returns its one argument plus 1, so 41 becomes 42.
             const uint32_t helper = f.method([](AbcCode& m) { m.getLocal(1).pushByte(1).op(op::Add).returnValue(); }, {0});
             AbcTrait t = AbcTrait::method(f.name("m"), m1);
             // Gives the trait the dispatch id that callmethod uses below.
             t.id = 3;
             f.declare("D", "Object", kClassSealed, f.ctor([](AbcCode&) {}), {t});
             // callmethod 3 with no arguments reaches m1 through the id set on its trait.
             c.findPropStrict("D").op(op::ConstructProp).u30(f.name("D")).u30(0).op(op::CallMethod).u30(3).u30(0).trace();
             // callstatic picks helper by its method index. The pushed null is the receiver and 41
             // is the single argument.
             c.pushNull().pushByte(41).op(op::CallStatic).u30(helper).u30(1).trace().returnVoid();
         }, {"by dispatch id", "42"}},
        {"Vector.<int> through applytype", [](ClassFile& f, AbcCode& c) {
             AbcAssembler& a = f.a;
             // Vector is looked up in the __AS3__.vec package namespace, not the public one.
             const uint32_t vector = a.qname(a.packageNs("__AS3__.vec"), "Vector");
             // applytype with one type argument, int, leaves the specialised class, which prints
             // as [class Vector.<int>].
             c.op(op::GetLex).u30(vector).getLex("int").op(op::ApplyType).u30(1).dup().trace();
             // The class is kept in local 1 and a new empty vector in local 2.
             c.dup().setLocal(1).op(op::Construct).u30(0).setLocal(2);
             // After one push the length is 1.
             c.getLocal(2).pushByte(5).callPropVoid("push", 1).getLocal(2).getProperty("length").trace();
             // Its instances are of that class, not arrays; the same application gives the same class.
             c.getLocal(2).getLocal(1).op(op::IsTypeLate).trace().getLocal(2).getLex("Array").op(op::IsTypeLate).trace();
             // Applying Vector to int a second time gives a class strictly equal to the first.
             c.op(op::GetLex).u30(vector).getLex("int").op(op::ApplyType).u30(1).getLocal(1).op(op::StrictEquals).trace();
             // The coerce names the type by a parameterised multiname, Vector with int. It lets
             // the vector pass, and its length is still 1.
             c.getLocal(2).op(op::Coerce).u30(a.typeName(vector, {a.publicName("int")})).getProperty("length").trace();
             c.returnVoid();
         }, {"[class Vector.<int>]", "1", "true", "false", "true", "1"}},
        {"a class is constructed by construct too, and called it converts", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             // construct on the class value with 2 and 3 builds a Point the same way constructprop
             // does, so sum gives 5.
             c.getLex("Point").pushByte(2).pushByte(3).op(op::Construct).u30(2).callProperty("sum", 0).trace();
             // Calling the class as a function with null returns null, which traces as "null".
             c.getLex("Point").pushNull().pushNull().op(op::Call).u30(1).trace();
             // A plain Object cannot be converted to Point, so the call throws TypeError #1034.
             c.getLex("Point").pushNull().op(op::NewObject).u30(0).op(op::Call).u30(1).returnVoid();
         }, {"5", "null"}, "TypeError: Error #1034: Type Coercion failed: cannot convert Object to Point."},
    });
}

TEST(As3Classes, SuperSettersGlobalSlotsAndFixedNamesInIn) {
    runClassCases({
        {"setsuper runs the base's setter; callsupervoid drops the result", [](ClassFile& f, AbcCode& c) {
             const uint32_t v = f.name("v");
             // Stores "base set " followed by the argument into log.
             const uint32_t setter = f.method([](AbcCode& m) {
                 m.getLocal0().pushString("base set ").getLocal(1).op(op::Add).setProperty("log").returnVoid();
             }, {0});
             // Returns the log slot unchanged.
             const uint32_t getter = f.method([](AbcCode& m) { m.getLocal0().getProperty("log").returnValue(); });
             // Adds 1 to the value given and passes it to P's setter through setsuper. It then
             // calls touch on the base and discards the result.
             const uint32_t subSetter = f.method([](AbcCode& m) {
                 m.getLocal0().getLocal(1).pushByte(1).op(op::Add).op(op::SetSuper).u30(m.abc().publicName("v"));
                 m.getLocal0().op(op::CallSuperVoid).u30(m.abc().publicName("touch")).u30(0).returnVoid();
             }, {0});
             const uint32_t touch = f.method([](AbcCode& m) { m.pushString("ignored").returnValue(); });
             f.declare("P", "Object", kClassSealed, f.ctor([](AbcCode&) {}),
                       {AbcTrait::slot(f.name("log")), AbcTrait{v, 2, 0, 0, getter}, AbcTrait{v, 3, 0, 0, setter},
                        AbcTrait::method(f.name("touch"), touch)});
             // Q overrides only the setter. Reading v still runs P's getter.
             f.declare("Q", "P", kClassSealed, f.ctor([](AbcCode&) {}), {AbcTrait{v, 3, 0x2, 0, subSetter}});
             c.findPropStrict("Q").op(op::ConstructProp).u30(f.name("Q")).u30(0).setLocal(1);
             // 41 goes through Q's setter as 42 to P's setter, so log reads "base set 42".
             c.getLocal(1).pushByte(41).setProperty("v").getLocal(1).getProperty("v").trace().returnVoid();
         }, {"base set 42"}},
        {"global slots by index", [](ClassFile& f, AbcCode& c) {
             // The classes are the global object's first slots, in the order declared.
             declarePoint(f);
             // Global slot 1 holds the Point class, so it traces as [class Point].
             c.op(op::GetGlobalSlot).u30(1).trace();
             // Replacing the slot's value changes what getLex finds under the name Point.
             c.pushString("replaced").op(op::SetGlobalSlot).u30(1).getLex("Point").trace().returnVoid();
         }, {"[class Point]", "replaced"}},
        {"a class's toString decides how its instances print", [](ClassFile& f, AbcCode& c) {
             // Builds "<" followed by this.tag.
             const uint32_t text = f.method([](AbcCode& m) { m.pushString("<").getLocal0().getProperty("tag").op(op::Add).returnValue(); });
             // tag is "t>", so toString gives "<t>".
             const uint32_t init = f.ctor([](AbcCode& m) { m.getLocal0().pushString("t>").setProperty("tag"); });
             f.declare("T", "Object", kClassSealed, init, {AbcTrait::slot(f.name("tag")), AbcTrait::method(f.name("toString"), text)});
             // trace prints the instance through its class's toString.
             c.findPropStrict("T").op(op::ConstructProp).u30(f.name("T")).u30(0).dup().trace();
             // swap puts the prefix under the instance, and Add converts the instance through the
             // same toString.
             c.pushString("as text: ").swap().op(op::Add).trace().returnVoid();
         }, {"<t>", "as text: <t>"}},
        {"in sees fixed public names", [](ClassFile& f, AbcCode& c) {
             declarePoint(f);
             newPoint(c, 1, 2);
             // in looks up the name "x" on the object in local 1. The slot counts, so the result
             // is true.
             c.setLocal(1).pushString("x").getLocal(1).op(op::In).trace();
             // A method trait counts as a present name too.
             c.pushString("sum").getLocal(1).op(op::In).trace();
             c.pushString("nope").getLocal(1).op(op::In).trace().returnVoid();
         }, {"true", "true", "false"}},
    });
}
