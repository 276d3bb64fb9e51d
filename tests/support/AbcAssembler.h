#pragma once
// Test-only writer of ABC files, from the format's definition and independent
// of the engine's decoder: constant pools are interned, branch labels resolved
// and bodies sized here. A case reads as the pieces of the file it needs:
//
//   AbcAssembler a;
//   const uint32_t main = a.method({}, [&](AbcCode& c) {
//       c.getLocal0().pushScope().pushByte(7).returnValue();
//   });
//   a.script(main);
//   std::vector<uint8_t> abc = a.bytes();
//
// Every file written is also kept as a fuzz seed (kind "abc").

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace swftest {

// Appends the ABC primitive encodings.
class AbcBytes {
public:
    AbcBytes& u8(uint8_t v);
    AbcBytes& u16(uint16_t v);
    AbcBytes& u30(uint32_t v);  // seven bits a byte, low bits first
    AbcBytes& s32(int32_t v);   // as u32; negative values take five bytes
    AbcBytes& s24(int32_t v);
    AbcBytes& d64(double v);
    AbcBytes& str(const std::string& s);  // u30 length, then the bytes
    AbcBytes& raw(const std::vector<uint8_t>& b);
    std::vector<uint8_t>& data() { return data_; }
    const std::vector<uint8_t>& data() const { return data_; }
    size_t size() const { return data_.size(); }

private:
    std::vector<uint8_t> data_;
};

class AbcAssembler;

// The code of one body: instructions by opcode and operands, branches to labels.
class AbcCode {
public:
    explicit AbcCode(AbcAssembler& abc) : abc_(abc) {}

    AbcCode& op(uint8_t opcode);
    AbcCode& u30(uint32_t v);  // an operand
    AbcCode& u8(uint8_t v);
    AbcCode& label(const std::string& name);
    // A branch instruction (jump, iftrue, ifeq...) to a label.
    AbcCode& branch(uint8_t opcode, const std::string& target);
    // At least one case: the code counts them less one.
    AbcCode& lookupSwitch(const std::string& defaultTarget, const std::vector<std::string>& cases);

    // Shorthands; the pool entries they need are interned.
    AbcCode& getLocal(uint32_t n);
    AbcCode& setLocal(uint32_t n);
    AbcCode& getLocal0() { return getLocal(0); }
    AbcCode& pushScope() { return op(0x30); }
    AbcCode& pushByte(int8_t v) { return op(0x24).u8(static_cast<uint8_t>(v)); }
    AbcCode& pushShort(int16_t v) { return op(0x25).u30(static_cast<uint16_t>(v)); }
    AbcCode& pushInt(int32_t v);
    AbcCode& pushUInt(uint32_t v);
    AbcCode& pushDouble(double v);
    AbcCode& pushString(const std::string& s);
    AbcCode& pushTrue() { return op(0x26); }
    AbcCode& pushFalse() { return op(0x27); }
    AbcCode& pushNull() { return op(0x20); }
    AbcCode& pushUndefined() { return op(0x21); }
    AbcCode& pushNaN() { return op(0x28); }
    AbcCode& pop() { return op(0x29); }
    AbcCode& dup() { return op(0x2A); }
    AbcCode& swap() { return op(0x2B); }
    AbcCode& returnValue() { return op(0x48); }
    AbcCode& returnVoid() { return op(0x47); }
    // Property instructions on a public name (the empty package namespace).
    AbcCode& findPropStrict(const std::string& name);
    AbcCode& getLex(const std::string& name);
    AbcCode& getProperty(const std::string& name);
    AbcCode& setProperty(const std::string& name);
    AbcCode& initProperty(const std::string& name);
    AbcCode& callProperty(const std::string& name, uint32_t argc);
    AbcCode& callPropVoid(const std::string& name, uint32_t argc);
    // trace(value on the stack): findpropstrict trace, swap, callpropvoid trace 1.
    AbcCode& trace();

    size_t position() const { return code_.size(); }
    // The file the code belongs to, for pool entries an operand needs.
    AbcAssembler& abc() { return abc_; }
    // The code with labels resolved. Throws std::runtime_error for an unknown label.
    std::vector<uint8_t> bytes() const;
    size_t offsetOf(const std::string& label) const;

private:
    struct Fixup {
        size_t at;    // where the s24 goes
        size_t base;  // the offset it counts from
        std::string label;
    };
    AbcAssembler& abc_;
    AbcBytes code_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
};

struct AbcTrait {
    uint32_t name = 0;  // a QName multiname
    uint8_t kind = 0;   // 0 slot, 1 method, 2 getter, 3 setter, 4 class, 5 function, 6 const
    uint8_t attributes = 0;
    uint32_t id = 0;     // slot id or dispatch id
    uint32_t index = 0;  // slot: type name; method/getter/setter/function: method; class: class
    uint32_t valueIndex = 0;  // slot/const default
    uint8_t valueKind = 0;
    std::vector<uint32_t> metadata;

    static AbcTrait slot(uint32_t name, uint32_t id = 0, uint32_t type = 0) { return {name, 0, 0, id, type}; }
    static AbcTrait method(uint32_t name, uint32_t method) { return {name, 1, 0, 0, method}; }
};

struct AbcException {
    std::string from, to, target;  // labels of the body's code
    uint32_t type = 0;             // multiname, 0: any
    uint32_t varName = 0;
};

struct AbcBodyOptions {
    uint32_t maxStack = 16;
    uint32_t localCount = 0;  // 0: the parameters, `this` and 3 more
    uint32_t initScopeDepth = 0;
    uint32_t maxScopeDepth = 4;
    std::vector<AbcException> exceptions;
    std::vector<AbcTrait> traits;
};

struct AbcMethodOptions {
    std::vector<uint32_t> parameterTypes;  // multinames, 0: any
    uint32_t returnType = 0;
    std::string name;
    uint8_t flags = 0;
    std::vector<std::pair<uint32_t, uint8_t>> optionalValues;  // (index, kind); sets flag 0x08
    std::vector<std::string> parameterNames;                   // sets flag 0x80
};

class AbcAssembler {
public:
    AbcAssembler(uint16_t major = 46, uint16_t minor = 16) : major_(major), minor_(minor) {}

    // Constant pools, interned; each returns the entry's index.
    uint32_t intConst(int32_t v);
    uint32_t uintConst(uint32_t v);
    uint32_t doubleConst(double v);
    uint32_t string(const std::string& s);
    uint32_t ns(uint8_t kind, const std::string& uri);
    uint32_t packageNs(const std::string& uri = "") { return ns(0x16, uri); }
    // A namespace entry of its own, even when an equal one exists (two
    // private namespaces of the same name, as two classes of one file have).
    uint32_t distinctNs(uint8_t kind, const std::string& uri);
    uint32_t nsSet(const std::vector<uint32_t>& namespaces);
    uint32_t qname(uint32_t ns, const std::string& name, bool attribute = false);
    uint32_t publicName(const std::string& name) { return qname(packageNs(), name); }
    uint32_t rtqname(const std::string& name, bool attribute = false);
    uint32_t rtqnameL(bool attribute = false);
    uint32_t multiname(const std::string& name, uint32_t nsSet, bool attribute = false);
    uint32_t multinameL(uint32_t nsSet, bool attribute = false);
    uint32_t typeName(uint32_t base, const std::vector<uint32_t>& parameters);

    // A method signature; its body is added separately (or not, for native methods).
    uint32_t methodInfo(const AbcMethodOptions& options = {});
    void body(uint32_t method, const std::function<void(AbcCode&)>& code, const AbcBodyOptions& options = {});
    // A method and its body at once.
    uint32_t method(const AbcMethodOptions& options, const std::function<void(AbcCode&)>& code,
                    const AbcBodyOptions& bodyOptions = {});

    uint32_t metadata(const std::string& name, const std::vector<std::pair<std::string, std::string>>& items);
    // A class: instance side and static side. Returns its index.
    uint32_t addClass(uint32_t name, uint32_t superName, uint8_t flags, uint32_t instanceInit, uint32_t classInit,
                      const std::vector<AbcTrait>& instanceTraits = {}, const std::vector<AbcTrait>& classTraits = {},
                      const std::vector<uint32_t>& interfaces = {}, uint32_t protectedNs = 0);
    void script(uint32_t init, const std::vector<AbcTrait>& traits = {});

    // The whole file; also kept as a fuzz seed.
    std::vector<uint8_t> bytes() const;

private:
    template <class Key>
    static uint32_t intern(std::map<Key, uint32_t>& index, std::vector<Key>& entries, const Key& key);
    void writeTraits(AbcBytes& out, const std::vector<AbcTrait>& traits) const;

    uint16_t major_, minor_;
    std::vector<int32_t> ints_;
    std::map<int32_t, uint32_t> intIndex_;
    std::vector<uint32_t> uints_;
    std::map<uint32_t, uint32_t> uintIndex_;
    std::vector<uint64_t> doubles_;  // by bits, so NaN and -0 intern apart
    std::map<uint64_t, uint32_t> doubleIndex_;
    std::vector<std::string> strings_;
    std::map<std::string, uint32_t> stringIndex_;
    std::vector<std::vector<uint32_t>> namespaces_;  // kind, name
    std::map<std::vector<uint32_t>, uint32_t> namespaceIndex_;
    std::vector<std::vector<uint32_t>> nsSets_;
    std::map<std::vector<uint32_t>, uint32_t> nsSetIndex_;
    std::vector<std::vector<uint32_t>> multinames_;  // kind, then the fields as written
    std::map<std::vector<uint32_t>, uint32_t> multinameIndex_;
    std::vector<AbcBytes> methods_;
    std::vector<AbcBytes> metadata_;
    std::vector<AbcBytes> instances_;
    std::vector<AbcBytes> classes_;
    std::vector<AbcBytes> scripts_;
    std::vector<AbcBytes> bodies_;
};

}  // namespace swftest
