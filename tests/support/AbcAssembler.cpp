// Writes ABC files for tests (see AbcAssembler.h).
#include "tests/support/AbcAssembler.h"

#include <cstring>
#include <stdexcept>

#include "tests/support/FuzzSeedSink.h"

namespace swftest {

// ---------------------------------------------------------------- primitives

AbcBytes& AbcBytes::u8(uint8_t v) {
    // Every writer returns *this so that calls can be chained.
    data_.push_back(v);
    return *this;
}

// Writes low byte first, so 0x1234 becomes 34 12.
AbcBytes& AbcBytes::u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }

// Writes seven bits per byte, lowest group first, and sets the high bit on every byte except the
// last. For 300: 300 & 0x7F = 0x2C, with the flag it becomes 0xAC, then 300 >> 7 = 2 gives 0x02.
// The do-while makes 0 write one zero byte.
AbcBytes& AbcBytes::u30(uint32_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        data_.push_back(b);
    } while (v);
    return *this;
}

// Negative values are reinterpreted as unsigned and encoded like u30, so -1 takes five bytes: FF
// FF FF FF 0F.
AbcBytes& AbcBytes::s32(int32_t v) { return u30(static_cast<uint32_t>(v)); }

// Writes the low three bytes of two's complement, low first, so -3 becomes FD FF FF. Bits above 24
// are dropped.
AbcBytes& AbcBytes::s24(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return u8(uint8_t(u)).u8(uint8_t(u >> 8)).u8(uint8_t(u >> 16));
}

// memcpy copies the bit pattern without an aliasing cast. The shifts write the lowest byte first
// whatever the host byte order.
AbcBytes& AbcBytes::d64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) u8(uint8_t(bits >> (8 * i)));
    return *this;
}

// The length is the byte count, not the character count. No terminator follows the bytes.
AbcBytes& AbcBytes::str(const std::string& s) {
    u30(static_cast<uint32_t>(s.size()));
    data_.insert(data_.end(), s.begin(), s.end());
    return *this;
}

AbcBytes& AbcBytes::raw(const std::vector<uint8_t>& b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
}

// ---------------------------------------------------------------- code

AbcCode& AbcCode::op(uint8_t opcode) {
    code_.u8(opcode);
    return *this;
}

AbcCode& AbcCode::u30(uint32_t v) {
    code_.u30(v);
    return *this;
}

AbcCode& AbcCode::u8(uint8_t v) {
    code_.u8(v);
    return *this;
}

// Records the current code offset. A label may be placed after a branch that names it, because
// targets are only resolved in bytes(). Reusing a name overwrites the earlier offset.
AbcCode& AbcCode::label(const std::string& name) {
    labels_[name] = code_.size();
    return *this;
}

// The offset counts from the end of the three placeholder bytes. Example: an opcode at 10 puts the
// placeholder at 11, the base at 14, and a label at 20 patches in 6.
AbcCode& AbcCode::branch(uint8_t opcode, const std::string& target) {
    code_.u8(opcode);
    fixups_.push_back({code_.size(), code_.size() + 3, target});  // counts from after the offset
    code_.s24(0);
    return *this;
}

// Unlike branch, every offset here counts from the opcode itself. With two cases at offset 0, the
// default sits at 1–3, the count 1 at 4, and the cases at 5–7 and 8–10. The count is written as
// cases minus one.
AbcCode& AbcCode::lookupSwitch(const std::string& defaultTarget, const std::vector<std::string>& cases) {
    if (cases.empty()) throw std::invalid_argument("lookupswitch needs at least one case");
    const size_t base = code_.size();  // counts from the instruction itself
    code_.u8(0x1B);
    fixups_.push_back({code_.size(), base, defaultTarget});
    code_.s24(0);
    code_.u30(static_cast<uint32_t>(cases.size() - 1));
    for (const std::string& c : cases) {
        fixups_.push_back({code_.size(), base, c});
        code_.s24(0);
    }
    return *this;
}

// Registers 0 to 3 have one-byte forms; the others take a general opcode plus a u30 register
// number, so getLocal(5) writes 0x62 0x05.
AbcCode& AbcCode::getLocal(uint32_t n) { return n < 4 ? op(uint8_t(0xD0 + n)) : op(0x62).u30(n); }
AbcCode& AbcCode::setLocal(uint32_t n) { return n < 4 ? op(uint8_t(0xD4 + n)) : op(0x63).u30(n); }
// Push operands are pool indices interned through the assembler, so pushing the same constant
// twice reuses one pool entry.
AbcCode& AbcCode::pushInt(int32_t v) { return op(0x2D).u30(abc_.intConst(v)); }
AbcCode& AbcCode::pushUInt(uint32_t v) { return op(0x2E).u30(abc_.uintConst(v)); }
AbcCode& AbcCode::pushDouble(double v) { return op(0x2F).u30(abc_.doubleConst(v)); }
AbcCode& AbcCode::pushString(const std::string& s) { return op(0x2C).u30(abc_.string(s)); }
AbcCode& AbcCode::findPropStrict(const std::string& name) { return op(0x5D).u30(abc_.publicName(name)); }
AbcCode& AbcCode::getLex(const std::string& name) { return op(0x60).u30(abc_.publicName(name)); }
AbcCode& AbcCode::getProperty(const std::string& name) { return op(0x66).u30(abc_.publicName(name)); }
AbcCode& AbcCode::setProperty(const std::string& name) { return op(0x61).u30(abc_.publicName(name)); }
AbcCode& AbcCode::initProperty(const std::string& name) { return op(0x68).u30(abc_.publicName(name)); }
AbcCode& AbcCode::callProperty(const std::string& name, uint32_t argc) {
    return op(0x46).u30(abc_.publicName(name)).u30(argc);
}
AbcCode& AbcCode::callPropVoid(const std::string& name, uint32_t argc) {
    return op(0x4F).u30(abc_.publicName(name)).u30(argc);
}
// Expects the value to print already on the stack. The looked-up entry is pushed above it, and
// swap puts it beneath so that the one-argument call takes the value.
AbcCode& AbcCode::trace() { return findPropStrict("trace").swap().callPropVoid("trace", 1); }

// An unknown label throws, so a branch, switch or exception range naming a label never defined
// fails when bytes are built.
size_t AbcCode::offsetOf(const std::string& label) const {
    auto it = labels_.find(label);
    if (it == labels_.end()) throw std::runtime_error("unknown label " + label);
    return it->second;
}

// Patches a copy and leaves code_ untouched, so it can be called repeatedly. Backward branches
// give negative deltas, stored as 24-bit two's complement.
std::vector<uint8_t> AbcCode::bytes() const {
    std::vector<uint8_t> out = code_.data();
    for (const Fixup& f : fixups_) {
        const int32_t delta = static_cast<int32_t>(int64_t(offsetOf(f.label)) - int64_t(f.base));
        const uint32_t u = static_cast<uint32_t>(delta);
        out[f.at] = uint8_t(u);
        out[f.at + 1] = uint8_t(u >> 8);
        out[f.at + 2] = uint8_t(u >> 16);
    }
    return out;
}

// ---------------------------------------------------------------- pools

template <class Key>
uint32_t AbcAssembler::intern(std::map<Key, uint32_t>& index, std::vector<Key>& entries, const Key& key) {
    // Indices start at 1 because entry 0 is implied. A repeated key returns its first index
    // without adding an entry, so "a", "b", "a" yields 1, 2, 1.
    auto [it, added] = index.try_emplace(key, static_cast<uint32_t>(entries.size() + 1));  // entry 0 is implied
    if (added) entries.push_back(key);
    return it->second;
}

uint32_t AbcAssembler::intConst(int32_t v) { return intern(intIndex_, ints_, v); }
uint32_t AbcAssembler::uintConst(uint32_t v) { return intern(uintIndex_, uints_, v); }
// Keyed by bit pattern, so 0.0 and -0.0 get separate entries.
uint32_t AbcAssembler::doubleConst(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return intern(doubleIndex_, doubles_, bits);
}
uint32_t AbcAssembler::string(const std::string& s) { return intern(stringIndex_, strings_, s); }
uint32_t AbcAssembler::ns(uint8_t kind, const std::string& uri) {
    return intern(namespaceIndex_, namespaces_, {kind, string(uri)});
}
// The extra field exists only in the key. bytes() writes just kind and URI, so the output holds
// two identical-looking namespaces at different indices.
uint32_t AbcAssembler::distinctNs(uint8_t kind, const std::string& uri) {
    // A third key field no interned entry has keeps this one apart.
    return intern(namespaceIndex_, namespaces_, {kind, string(uri), uint32_t(namespaces_.size() + 1)});
}
uint32_t AbcAssembler::nsSet(const std::vector<uint32_t>& namespaces) { return intern(nsSetIndex_, nsSets_, namespaces); }
// A multiname key starts with its kind byte, and bytes() writes each later field as a u30 in key
// order.
uint32_t AbcAssembler::qname(uint32_t ns, const std::string& name, bool attribute) {
    return intern(multinameIndex_, multinames_, {attribute ? 0x0Du : 0x07u, ns, string(name)});
}
uint32_t AbcAssembler::rtqname(const std::string& name, bool attribute) {
    return intern(multinameIndex_, multinames_, {attribute ? 0x10u : 0x0Fu, string(name)});
}
uint32_t AbcAssembler::rtqnameL(bool attribute) {
    return intern(multinameIndex_, multinames_, {attribute ? 0x12u : 0x11u});
}
uint32_t AbcAssembler::multiname(const std::string& name, uint32_t set, bool attribute) {
    return intern(multinameIndex_, multinames_, {attribute ? 0x0Eu : 0x09u, string(name), set});
}
uint32_t AbcAssembler::multinameL(uint32_t set, bool attribute) {
    return intern(multinameIndex_, multinames_, {attribute ? 0x1Cu : 0x1Bu, set});
}
// The key is kind, base, parameter count, then the parameters, matching the order bytes() writes
// them.
uint32_t AbcAssembler::typeName(uint32_t base, const std::vector<uint32_t>& parameters) {
    std::vector<uint32_t> key{0x1Du, base, static_cast<uint32_t>(parameters.size())};
    key.insert(key.end(), parameters.begin(), parameters.end());
    return intern(multinameIndex_, multinames_, key);
}

// ---------------------------------------------------------------- methods, classes, scripts

uint32_t AbcAssembler::methodInfo(const AbcMethodOptions& o) {
    // Writes parameter count, return type, parameter types, a name index (0 for no name) and
    // flags. The optional-values and parameter-names bits are forced on whenever their lists are
    // non-empty. Entries are never merged; the returned index is the position in the method list.
    AbcBytes m;
    m.u30(static_cast<uint32_t>(o.parameterTypes.size())).u30(o.returnType);
    for (uint32_t t : o.parameterTypes) m.u30(t);
    m.u30(o.name.empty() ? 0 : string(o.name));
    uint8_t flags = o.flags;
    if (!o.optionalValues.empty()) flags |= 0x08;
    if (!o.parameterNames.empty()) flags |= 0x80;
    m.u8(flags);
    if (flags & 0x08) {
        m.u30(static_cast<uint32_t>(o.optionalValues.size()));
        for (const auto& [index, kind] : o.optionalValues) m.u30(index).u8(kind);
    }
    if (flags & 0x80)
        for (const std::string& n : o.parameterNames) m.u30(string(n));
    methods_.push_back(std::move(m));
    return static_cast<uint32_t>(methods_.size() - 1);
}

// The build callback fills the code and labels, then code.bytes() resolves branches. A localCount
// of 0 falls back to 12. Exception bounds and targets are resolved through the same labels and
// throw if any is undefined.
void AbcAssembler::body(uint32_t method, const std::function<void(AbcCode&)>& build, const AbcBodyOptions& o) {
    AbcCode code(*this);
    build(code);
    const std::vector<uint8_t> bytes = code.bytes();
    uint32_t locals = o.localCount;
    if (locals == 0) locals = 4 + 8;  // `this`, parameters (a test's few) and spare registers
    AbcBytes b;
    b.u30(method).u30(o.maxStack).u30(locals).u30(o.initScopeDepth).u30(o.maxScopeDepth);
    b.u30(static_cast<uint32_t>(bytes.size())).raw(bytes);
    b.u30(static_cast<uint32_t>(o.exceptions.size()));
    for (const AbcException& e : o.exceptions) {
        b.u30(static_cast<uint32_t>(code.offsetOf(e.from)));
        b.u30(static_cast<uint32_t>(code.offsetOf(e.to)));
        b.u30(static_cast<uint32_t>(code.offsetOf(e.target)));
        b.u30(e.type).u30(e.varName);
    }
    writeTraits(b, o.traits);
    bodies_.push_back(std::move(b));
}

// Adds the signature and its body in one step and returns the method index that the body refers
// to.
uint32_t AbcAssembler::method(const AbcMethodOptions& options, const std::function<void(AbcCode&)>& code,
                              const AbcBodyOptions& bodyOptions) {
    const uint32_t m = methodInfo(options);
    body(m, code, bodyOptions);
    return m;
}

// All keys are written first, then all values. An empty key is written as index 0.
uint32_t AbcAssembler::metadata(const std::string& name, const std::vector<std::pair<std::string, std::string>>& items) {
    AbcBytes m;
    m.u30(string(name)).u30(static_cast<uint32_t>(items.size()));
    for (const auto& item : items) m.u30(item.first.empty() ? 0 : string(item.first));
    for (const auto& item : items) m.u30(string(item.second));
    metadata_.push_back(std::move(m));
    return static_cast<uint32_t>(metadata_.size() - 1);
}

// The kind takes the low four bits and the attributes the high four, so kind 1 with the metadata
// bit gives 0x41. Kinds 0 and 6 write a value kind only when valueIndex is non-zero; every other
// kind writes just id and index.
void AbcAssembler::writeTraits(AbcBytes& out, const std::vector<AbcTrait>& traits) const {
    out.u30(static_cast<uint32_t>(traits.size()));
    for (const AbcTrait& t : traits) {
        uint8_t attributes = t.attributes;
        if (!t.metadata.empty()) attributes |= 0x4;
        out.u30(t.name).u8(uint8_t(t.kind | attributes << 4));
        switch (t.kind) {
            case 0:
            case 6:
                out.u30(t.id).u30(t.index).u30(t.valueIndex);
                if (t.valueIndex) out.u8(t.valueKind);
                break;
            case 4:
            case 5: out.u30(t.id).u30(t.index); break;
            default: out.u30(t.id).u30(t.index); break;  // method, getter, setter: dispatch id, method
        }
        if (attributes & 0x4) {
            out.u30(static_cast<uint32_t>(t.metadata.size()));
            for (uint32_t m : t.metadata) out.u30(m);
        }
    }
}

// Instance and class entries are appended together, so the i-th instance always pairs with the
// i-th class. A non-zero protectedNs forces its flag on and is written right after the flags.
uint32_t AbcAssembler::addClass(uint32_t name, uint32_t superName, uint8_t flags, uint32_t instanceInit,
                                uint32_t classInit, const std::vector<AbcTrait>& instanceTraits,
                                const std::vector<AbcTrait>& classTraits, const std::vector<uint32_t>& interfaces,
                                uint32_t protectedNs) {
    AbcBytes in;
    if (protectedNs) flags |= 0x08;
    in.u30(name).u30(superName).u8(flags);
    if (flags & 0x08) in.u30(protectedNs);
    in.u30(static_cast<uint32_t>(interfaces.size()));
    for (uint32_t i : interfaces) in.u30(i);
    in.u30(instanceInit);
    writeTraits(in, instanceTraits);
    instances_.push_back(std::move(in));
    AbcBytes c;
    c.u30(classInit);
    writeTraits(c, classTraits);
    classes_.push_back(std::move(c));
    return static_cast<uint32_t>(classes_.size() - 1);
}

void AbcAssembler::script(uint32_t init, const std::vector<AbcTrait>& traits) {
    AbcBytes s;
    s.u30(init);
    writeTraits(s, traits);
    scripts_.push_back(std::move(s));
}

// Writes minor then major version, then the pools in a fixed order, then methods, metadata,
// classes, scripts and bodies.
std::vector<uint8_t> AbcAssembler::bytes() const {
    AbcBytes out;
    out.u16(minor_).u16(major_);
    // A pool of n entries is written with count n + 1 (entry 0 is implied), or 0 when empty.
    auto poolCount = [&](size_t n) { out.u30(n ? static_cast<uint32_t>(n + 1) : 0); };
    poolCount(ints_.size());
    for (int32_t v : ints_) out.s32(v);
    poolCount(uints_.size());
    for (uint32_t v : uints_) out.u30(v);
    poolCount(doubles_.size());
    for (uint64_t bits : doubles_) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        out.d64(d);
    }
    poolCount(strings_.size());
    for (const std::string& s : strings_) out.str(s);
    poolCount(namespaces_.size());
    // Only kind and URI string index reach the output.
    for (const auto& n : namespaces_) out.u8(uint8_t(n[0])).u30(n[1]);
    poolCount(nsSets_.size());
    for (const auto& set : nsSets_) {
        out.u30(static_cast<uint32_t>(set.size()));
        for (uint32_t n : set) out.u30(n);
    }
    poolCount(multinames_.size());
    for (const auto& m : multinames_) {
        out.u8(uint8_t(m[0]));
        for (size_t i = 1; i < m.size(); ++i) out.u30(m[i]);
    }
    auto list = [&](const std::vector<AbcBytes>& items) {
        out.u30(static_cast<uint32_t>(items.size()));
        for (const AbcBytes& b : items) out.raw(b.data());
    };
    list(methods_);
    list(metadata_);
    // One count covers both the instances and the classes that follow, which relies on the two
    // lists staying the same length.
    out.u30(static_cast<uint32_t>(instances_.size()));
    for (const AbcBytes& b : instances_) out.raw(b.data());
    for (const AbcBytes& b : classes_) out.raw(b.data());
    list(scripts_);
    list(bodies_);
    // The finished bytes are handed to keepFuzzSeed under the name "abc" before being returned.
    keepFuzzSeed("abc", out.data());
    return out.data();
}

}  // namespace swftest
