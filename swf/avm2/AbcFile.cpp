// Decoding of an ABC file, checking every count against the bytes left and
// every index against the pool it names.

#include "swf/avm2/AbcFile.h"

#include <cmath>
#include <limits>

#include "swf/avm2/AbcReader.h"

namespace swf::avm2 {

// Accepts exactly the seven codes NamespaceKind lists; constant() also uses it, so a constant
// whose kind byte is one of these codes indexes the namespace pool.
bool isNamespaceKind(uint8_t code) {
    switch (code) {
        case 0x05: case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: return true;
        default: return false;
    }
}

bool MultinameInfo::isAttribute() const {
    switch (kind) {
        case MultinameKind::QNameA: case MultinameKind::RTQNameA: case MultinameKind::RTQNameLA:
        case MultinameKind::MultinameA: case MultinameKind::MultinameLA: return true;
        default: return false;
    }
}

bool MultinameInfo::hasRuntimeNamespace() const {
    switch (kind) {
        case MultinameKind::RTQName: case MultinameKind::RTQNameA: case MultinameKind::RTQNameL:
        case MultinameKind::RTQNameLA: return true;
        default: return false;
    }
}

bool MultinameInfo::hasRuntimeName() const {
    switch (kind) {
        case MultinameKind::RTQNameL: case MultinameKind::RTQNameLA: case MultinameKind::MultinameL:
        case MultinameKind::MultinameLA: return true;
        default: return false;
    }
}

// Yields 0, 1 or 2: RTQNameL gives 1 + 1 = 2, MultinameL gives 0 + 1 = 1, QName gives 0.
int MultinameInfo::runtimeStackOperands() const { return int(hasRuntimeNamespace()) + int(hasRuntimeName()); }

namespace {

// Only major 46 is accepted, with a minor of at least 16, so 46.15 is refused and 46.17 passes.
constexpr uint16_t kMajorVersion = 46;
constexpr uint16_t kFirstMinorVersion = 16;

// Reads the sections in file order through one AbcReader; every loop also stops on r_.failed(), so
// the first error and its offset are what run reports.
class Decoder {
public:
    Decoder(std::span<const uint8_t> bytes, const AbcLimits& limits) : r_(bytes), limits_(limits) {}

    // The order matters: each section checks its indices against pools filled by earlier ones
    // (methods against multinames, traits against methods, metadata and the class count, bodies
    // against methods). On failure the partly built file is dropped and only the message is
    // returned.
    AbcDecodeResult run() {
        auto file = std::make_shared<AbcFile>();
        // f_ borrows from the shared pointer, which lives for the whole of run, so the section
        // readers fill the file without owning it.
        f_ = file.get();
        header();
        if (!r_.failed()) constantPool();
        if (!r_.failed()) methods();
        if (!r_.failed()) metadata();
        if (!r_.failed()) classes();
        if (!r_.failed()) scripts();
        if (!r_.failed()) bodies();
        AbcDecodeResult result;
        if (r_.failed()) {
            result.error = r_.error() + " (at byte " + std::to_string(r_.errorOffset()) + ")";
            return result;
        }
        result.file = std::move(file);
        return result;
    }

private:
    // A count of records of at least `minBytes` each, also charged to the
    // limit on records of the whole file.
    uint32_t count(const char* what, size_t minBytes = 1) {
        const uint32_t n = r_.count(what, minBytes);
        records_ += n;
        if (records_ > limits_.maxRecords) fail(std::string("too many records (") + what + ")");
        // Returning 0 once failed means the callers' resize and loops allocate and read nothing
        // more.
        return r_.failed() ? 0 : n;
    }
    // Pools store entry 0 implicitly: a count of n means n - 1 entries follow.
    uint32_t poolCount(const char* what, size_t minBytes) {
        const uint32_t n = r_.u30();
        // A count of 0 gives no entries, like 1; without this test n - 1 would wrap to 4294967295.
        const uint32_t entries = n == 0 ? 0 : n - 1;
        // Each entry needs at least minBytes, so 100 doubles at 8 bytes need 800 bytes left;
        // dividing avoids overflowing entries * minBytes.
        if (!r_.failed() && entries > r_.remaining() / minBytes)
            fail(std::string(what) + " count " + std::to_string(n) + " exceeds the data left");
        records_ += entries;
        if (records_ > limits_.maxRecords) fail(std::string("too many records (") + what + ")");
        return r_.failed() ? 0 : entries;
    }

    void fail(const std::string& message) { r_.fail(message); }

    // Index checks. `allowZero`: index 0 has a meaning (any name, no type...).
    uint32_t stringIndex(const char* what, bool allowZero = true) {
        return checked(r_.u30(), f_->pool.strings.size(), what, allowZero);
    }
    uint32_t namespaceIndex(const char* what, bool allowZero = true) {
        return checked(r_.u30(), f_->pool.namespaces.size(), what, allowZero);
    }
    uint32_t multinameIndex(const char* what, bool allowZero = true) {
        return checked(r_.u30(), f_->pool.multinames.size(), what, allowZero);
    }
    uint32_t methodIndex(const char* what) { return checked(r_.u30(), f_->methods.size(), what, true); }
    // The index comes back unchanged even when it fails, so callers that then index a pool test
    // !r_.failed() first. Index 0 is refused only where allowZero is false, such as set members
    // and trait names.
    uint32_t checked(uint32_t index, size_t size, const char* what, bool allowZero) {
        // After an earlier failure the u30 just read is ignored and 0 is returned without a second
        // check.
        if (r_.failed()) return 0;
        if (index >= size || (index == 0 && !allowZero))
            fail(std::string(what) + " index " + std::to_string(index) + " is outside its pool (size " +
                 std::to_string(size) + ")");
        return index;
    }

    // Both versions are read before any check; the size test adds back the four version bytes
    // already consumed, so the whole file is compared with maxBytes.
    void header() {
        f_->minorVersion = r_.u16();
        f_->majorVersion = r_.u16();
        if (r_.failed()) return;
        if (r_.remaining() + 4 > limits_.maxBytes) {
            fail("ABC file larger than the limit of " + std::to_string(limits_.maxBytes) + " bytes");
        } else if (f_->majorVersion != kMajorVersion) {
            fail("unsupported ABC major version " + std::to_string(f_->majorVersion) + " (only " +
                 std::to_string(kMajorVersion) + " is known)");
        } else if (f_->minorVersion < kFirstMinorVersion) {
            fail("ABC version " + std::to_string(f_->majorVersion) + "." + std::to_string(f_->minorVersion) +
                 " is older than 46.16");
        }
    }

    // Strings come before namespaces, namespaces before sets, and sets before multinames, since
    // each checks its indices against the earlier pool.
    void constantPool() {
        ConstantPool& p = f_->pool;
        for (uint32_t n = poolCount("int", 1); n > 0 && !r_.failed(); --n) p.ints.push_back(r_.s32());
        for (uint32_t n = poolCount("uint", 1); n > 0 && !r_.failed(); --n) p.uints.push_back(r_.u32());
        // The doubles pool starts empty, so its implicit entry 0, NaN, is pushed here before the
        // explicit ones; ints and uints already hold their 0 from ConstantPool's initializers.
        p.doubles.push_back(std::numeric_limits<double>::quiet_NaN());
        for (uint32_t n = poolCount("double", 8); n > 0 && !r_.failed(); --n) p.doubles.push_back(r_.d64());
        for (uint32_t n = poolCount("string", 1); n > 0 && !r_.failed(); --n) p.strings.push_back(r_.string());
        for (uint32_t n = poolCount("namespace", 2); n > 0 && !r_.failed(); --n) {
            const uint8_t kind = r_.u8();
            if (!isNamespaceKind(kind) && !r_.failed()) fail("unknown namespace kind " + std::to_string(kind));
            p.namespaces.push_back({NamespaceKind(kind), stringIndex("namespace name")});
        }
        for (uint32_t n = poolCount("namespace set", 1); n > 0 && !r_.failed(); --n) {
            // The set may be empty, but none of its members may be namespace 0.
            std::vector<uint32_t> set(count("namespace set member", 1));
            for (uint32_t& ns : set) ns = namespaceIndex("namespace set member", false);
            p.namespaceSets.push_back(std::move(set));
        }
        for (uint32_t n = poolCount("multiname", 1); n > 0 && !r_.failed(); --n) multiname();
    }

    // Reads the kind byte and then only the fields that kind carries; the entry is pushed even
    // after a failure, but the failure ends the pool loop.
    void multiname() {
        ConstantPool& p = f_->pool;
        MultinameInfo m;
        const uint8_t kind = r_.u8();
        m.kind = MultinameKind(kind);
        switch (m.kind) {
            case MultinameKind::QName:
            case MultinameKind::QNameA:
                m.ns = namespaceIndex("QName namespace");
                m.name = stringIndex("QName name");
                break;
            case MultinameKind::RTQName:
            case MultinameKind::RTQNameA: m.name = stringIndex("RTQName name"); break;
            case MultinameKind::RTQNameL:
            case MultinameKind::RTQNameLA: break;
            case MultinameKind::Multiname:
            case MultinameKind::MultinameA:
                m.name = stringIndex("Multiname name");
                // Index 0 of the set pool is the implicit empty set, which these names may not
                // use.
                m.nsSet = checked(r_.u30(), p.namespaceSets.size(), "Multiname namespace set", false);
                break;
            case MultinameKind::MultinameL:
            case MultinameKind::MultinameLA:
                m.nsSet = checked(r_.u30(), p.namespaceSets.size(), "MultinameL namespace set", false);
                break;
            case MultinameKind::TypeName: {
                // Parts must come earlier in the pool: no name can contain itself.
                const size_t self = p.multinames.size();
                // With self as the bound, a name pushed at index 5 may refer only to entries 1
                // through 4, since 0 is refused too.
                m.typeBase = checked(r_.u30(), self, "type name base", false);
                m.typeParameters.resize(count("type parameter", 1));
                for (uint32_t& t : m.typeParameters) t = checked(r_.u30(), self, "type parameter", false);
                // Only the base is tested for being a type name; the parameters are not.
                if (!r_.failed() && p.multinames[m.typeBase].kind == MultinameKind::TypeName)
                    fail("type name whose base is itself a type name");
                break;
            }
            default:
                if (!r_.failed()) fail("unknown multiname kind " + std::to_string(kind));
        }
        p.multinames.push_back(std::move(m));
    }

    // Checks the index against the pool its kind names; True, False, Null and Undefined keep their
    // index unchecked, and the namespace kinds refuse index 0. The ref is returned even when a
    // check fails.
    ConstantRef constant(uint32_t index, uint8_t kindCode) {
        ConstantRef c{ConstantKind(kindCode), index};
        const ConstantPool& p = f_->pool;
        const char* what = "constant";
        switch (c.kind) {
            case ConstantKind::Int: checked(index, p.ints.size(), "int constant", true); break;
            case ConstantKind::UInt: checked(index, p.uints.size(), "uint constant", true); break;
            case ConstantKind::Double: checked(index, p.doubles.size(), "double constant", true); break;
            case ConstantKind::Utf8: checked(index, p.strings.size(), "string constant", true); break;
            case ConstantKind::True: case ConstantKind::False: case ConstantKind::Null:
            case ConstantKind::Undefined: break;
            default:
                if (isNamespaceKind(kindCode)) checked(index, p.namespaces.size(), "namespace constant", false);
                else if (!r_.failed()) fail(std::string("unknown ") + what + " kind " + std::to_string(kindCode));
        }
        return c;
    }

    void methods() {
        // At least four bytes per method: parameter count, return type, name and flags.
        f_->methods.resize(count("method", 4));
        for (MethodInfo& m : f_->methods) {
            if (r_.failed()) return;
            // The parameter count comes before the return type, and it sizes both the type list
            // and, when flagged, the name list.
            const uint32_t params = count("parameter", 1);
            m.returnType = multinameIndex("return type");
            m.parameterTypes.resize(params);
            for (uint32_t& t : m.parameterTypes) t = multinameIndex("parameter type");
            m.name = stringIndex("method name");
            m.flags = r_.u8();
            if (m.has(MethodFlags::HasOptional)) {
                // Each optional value takes at least two bytes, its index and its kind byte.
                const uint32_t optional = count("optional parameter", 2);
                if (optional > params && !r_.failed()) fail("more optional values than parameters");
                m.optionalValues.reserve(optional);
                for (uint32_t i = 0; i < optional && !r_.failed(); ++i) {
                    // Reading the index into a local first makes it come before the kind byte;
                    // passing both reads as arguments of one call would leave their order
                    // unspecified.
                    const uint32_t value = r_.u30();
                    m.optionalValues.push_back(constant(value, r_.u8()));
                }
            }
            if (m.has(MethodFlags::HasParamNames)) {
                m.parameterNames.resize(params);
                for (uint32_t& n : m.parameterNames) n = stringIndex("parameter name");
            }
        }
    }

    void metadata() {
        // At least two bytes per entry: the name and the item count.
        f_->metadata.resize(count("metadata", 2));
        for (MetadataInfo& md : f_->metadata) {
            if (r_.failed()) return;
            md.name = stringIndex("metadata name");
            md.items.resize(count("metadata item", 2));
            // All keys are stored before all values, so two passes read them in that order rather
            // than as pairs.
            for (auto& item : md.items) item.key = stringIndex("metadata key");
            for (auto& item : md.items) item.value = stringIndex("metadata value");
        }
    }

    // Shared by instances, classes, scripts and method bodies; each trait takes at least three
    // bytes.
    std::vector<Trait> traits() {
        std::vector<Trait> out(count("trait", 3));
        for (Trait& t : out) {
            if (r_.failed()) break;
            t.name = multinameIndex("trait name", false);
            if (!r_.failed() && f_->pool.multinames[t.name].kind != MultinameKind::QName)
                fail("trait name is not a QName");
            // The low nibble is the kind and the high nibble the attributes, so 0x41 is a Method
            // (1) with Metadata (0x4).
            const uint8_t kind = r_.u8();
            t.kind = TraitKind(kind & 0x0F);
            t.attributes = kind >> 4;
            switch (t.kind) {
                case TraitKind::Slot:
                case TraitKind::Const:
                    t.slotId = r_.u30();
                    t.typeName = multinameIndex("slot type");
                    t.value.index = r_.u30();
                    // A value index of 0 means no default, and then no kind byte follows;
                    // otherwise the kind byte comes next and constant checks the index against its
                    // pool.
                    if (t.value.index != 0) {
                        t.hasValue = true;
                        t.value = constant(t.value.index, r_.u8());
                    }
                    break;
                case TraitKind::Method:
                case TraitKind::Getter:
                case TraitKind::Setter:
                    t.dispId = r_.u30();
                    t.index = methodIndex("trait method");
                    break;
                case TraitKind::Class:
                    t.slotId = r_.u30();
                    // The bound is the class count read at the start of classes(), so a trait may
                    // name a class whose records are read later.
                    t.index = checked(r_.u30(), classCount_, "trait class", true);
                    break;
                case TraitKind::Function:
                    t.slotId = r_.u30();
                    t.index = methodIndex("trait function");
                    break;
                default:
                    if (!r_.failed()) fail("unknown trait kind " + std::to_string(kind & 0x0F));
            }
            if (t.attributes & TraitAttributes::Metadata) {
                t.metadata.resize(count("trait metadata", 1));
                // Checked against the metadata section, which is fully read before any trait.
                for (uint32_t& m : t.metadata) m = checked(r_.u30(), f_->metadata.size(), "trait metadata", true);
            }
        }
        return out;
    }

    void classes() {
        // One count serves both vectors: all instance records come first, then the same number of
        // class records.
        classCount_ = count("class", 4);
        f_->instances.resize(classCount_);
        for (InstanceInfo& in : f_->instances) {
            if (r_.failed()) return;
            in.name = multinameIndex("class name", false);
            // Guarded because in.name may be out of range when the read failed.
            if (!r_.failed() && f_->pool.multinames[in.name].kind != MultinameKind::QName)
                fail("class name is not a QName");
            in.superName = multinameIndex("super class name");
            in.flags = r_.u8();
            if (in.flags & InstanceFlags::ProtectedNs) in.protectedNs = namespaceIndex("protected namespace", false);
            in.interfaces.resize(count("interface", 1));
            for (uint32_t& i : in.interfaces) i = multinameIndex("interface", false);
            in.initializer = methodIndex("instance initializer");
            in.traits = traits();
        }
        f_->classes.resize(classCount_);
        for (ClassInfo& c : f_->classes) {
            if (r_.failed()) return;
            c.initializer = methodIndex("class initializer");
            c.traits = traits();
        }
    }

    void scripts() {
        f_->scripts.resize(count("script", 2));
        for (ScriptInfo& s : f_->scripts) {
            if (r_.failed()) return;
            s.initializer = methodIndex("script initializer");
            s.traits = traits();
        }
    }

    void bodies() {
        f_->bodies.resize(count("method body", 9));
        for (size_t i = 0; i < f_->bodies.size() && !r_.failed(); ++i) {
            MethodBody& b = f_->bodies[i];
            b.method = methodIndex("body method");
            b.maxStack = r_.u30();
            b.localCount = r_.u30();
            b.initScopeDepth = r_.u30();
            b.maxScopeDepth = r_.u30();
            // Code is bytes, not records: only the data left bounds it.
            const uint32_t length = r_.u30();
            const auto code = r_.bytes(length);
            b.code.assign(code.begin(), code.end());
            b.exceptions.resize(count("exception", 5));
            for (ExceptionInfo& e : b.exceptions) {
                e.from = r_.u30();
                e.to = r_.u30();
                e.target = r_.u30();
                e.type = multinameIndex("exception type");
                e.varName = multinameIndex("exception variable");
                // to may equal length but target must lie inside it: with length 10, from 0 and to
                // 10 pass, and target must be at most 9.
                if (!r_.failed() && (e.from > e.to || e.to > length || e.target >= length))
                    fail("exception range outside the code");
            }
            b.traits = traits();
            // Stops before indexing methods with b.method, which is only valid when no read
            // failed.
            if (r_.failed()) return;
            // Each method gets at most one body and a native method none; m.body records the
            // body's position so later stages reach it from the method.
            MethodInfo& m = f_->methods[b.method];
            if (b.initScopeDepth > b.maxScopeDepth) fail("initial scope depth above the maximum");
            else if (m.body >= 0) fail("method " + std::to_string(b.method) + " has two bodies");
            else if (m.has(MethodFlags::Native)) fail("native method " + std::to_string(b.method) + " has a body");
            else m.body = static_cast<int32_t>(i);
        }
    }

    AbcReader r_;
    // A reference: the limits must outlive the Decoder, which they do because decodeAbc builds and
    // runs it in one expression.
    const AbcLimits& limits_;
    AbcFile* f_ = nullptr;
    // Running total over every count and pool count, compared with maxRecords after each addition.
    size_t records_ = 0;
    // Set before any trait is read, because Class traits in instances, classes, scripts and bodies
    // are checked against it.
    uint32_t classCount_ = 0;
};

}  // namespace

// Each call builds a fresh Decoder, so nothing is kept between files.
AbcDecodeResult decodeAbc(std::span<const uint8_t> bytes, const AbcLimits& limits) {
    return Decoder(bytes, limits).run();
}

}  // namespace swf::avm2
