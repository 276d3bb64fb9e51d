#pragma once
// A decoded ABC file (ActionScript 3 byte code, version 46.16 and later minors):
// constant pools, method signatures, metadata, classes, scripts and method
// bodies. Every index in it has been checked against the pool it names, so
// later stages index without checking again; the code of method bodies is
// checked separately by the verifier.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swf::avm2 {

// Namespace kinds, as the file codes them.
enum class NamespaceKind : uint8_t {
    Private = 0x05,
    Namespace = 0x08,
    Package = 0x16,
    PackageInternal = 0x17,
    Protected = 0x18,
    Explicit = 0x19,
    StaticProtected = 0x1A,
};
bool isNamespaceKind(uint8_t code);

struct NamespaceInfo {
    NamespaceKind kind = NamespaceKind::Namespace;
    uint32_t name = 0;  // string pool index; 0 is the "any" name
};

// Multiname kinds; the ...A forms name attributes.
enum class MultinameKind : uint8_t {
    QName = 0x07,
    QNameA = 0x0D,
    RTQName = 0x0F,
    RTQNameA = 0x10,
    RTQNameL = 0x11,
    RTQNameLA = 0x12,
    Multiname = 0x09,
    MultinameA = 0x0E,
    MultinameL = 0x1B,
    MultinameLA = 0x1C,
    TypeName = 0x1D,
};

struct MultinameInfo {
    MultinameKind kind = MultinameKind::QName;
    uint32_t ns = 0;     // QName: namespace pool index (0: any namespace)
    uint32_t name = 0;   // QName, RTQName, Multiname: string pool index (0: any name)
    uint32_t nsSet = 0;  // Multiname, MultinameL: namespace set pool index
    uint32_t typeBase = 0;                 // TypeName: the generic's multiname
    std::vector<uint32_t> typeParameters;  // TypeName: parameter multinames

    bool isAttribute() const;
    // Values the instruction pops for the runtime parts of the name: the
    // namespace (RTQName...), the name (...L forms) or both (RTQNameL).
    int runtimeStackOperands() const;
    bool hasRuntimeNamespace() const;
    bool hasRuntimeName() const;
};

// Kinds of constant values (slot defaults, optional parameters).
enum class ConstantKind : uint8_t {
    Undefined = 0x00,
    Utf8 = 0x01,
    Int = 0x03,
    UInt = 0x04,
    PrivateNs = 0x05,
    Double = 0x06,
    Namespace = 0x08,
    False = 0x0A,
    True = 0x0B,
    Null = 0x0C,
    PackageNamespace = 0x16,
    PackageInternalNs = 0x17,
    ProtectedNamespace = 0x18,
    ExplicitNamespace = 0x19,
    StaticProtectedNs = 0x1A,
};

// A constant: its kind and the index into the pool that kind names (unused
// for the kinds that carry no value).
struct ConstantRef {
    ConstantKind kind = ConstantKind::Undefined;
    uint32_t index = 0;
};

struct ConstantPool {
    // Index 0 of each pool is implied and holds the default: 0, 0, NaN, "",
    // the any namespace, an empty set and the any name.
    std::vector<int32_t> ints{0};
    std::vector<uint32_t> uints{0};
    std::vector<double> doubles;
    std::vector<std::string> strings{std::string()};
    std::vector<NamespaceInfo> namespaces{NamespaceInfo{}};
    std::vector<std::vector<uint32_t>> namespaceSets{std::vector<uint32_t>{}};
    std::vector<MultinameInfo> multinames{MultinameInfo{}};
};

struct MethodFlags {
    static constexpr uint8_t NeedArguments = 0x01;
    static constexpr uint8_t NeedActivation = 0x02;
    static constexpr uint8_t NeedRest = 0x04;
    static constexpr uint8_t HasOptional = 0x08;
    static constexpr uint8_t IgnoreRest = 0x10;
    static constexpr uint8_t Native = 0x20;
    static constexpr uint8_t SetDxns = 0x40;
    static constexpr uint8_t HasParamNames = 0x80;
};

struct MethodInfo {
    uint32_t returnType = 0;               // multiname, 0: any
    std::vector<uint32_t> parameterTypes;  // multinames, 0: any
    uint32_t name = 0;                     // string
    uint8_t flags = 0;
    std::vector<ConstantRef> optionalValues;  // defaults of the last parameters
    std::vector<uint32_t> parameterNames;     // strings, when HasParamNames
    int32_t body = -1;                        // index into AbcFile::bodies, -1 when none

    bool has(uint8_t flag) const { return (flags & flag) != 0; }
};

struct MetadataInfo {
    uint32_t name = 0;  // string
    struct Item {
        uint32_t key = 0;  // string, 0: no key
        uint32_t value = 0;
    };
    std::vector<Item> items;
};

enum class TraitKind : uint8_t { Slot = 0, Method = 1, Getter = 2, Setter = 3, Class = 4, Function = 5, Const = 6 };

struct TraitAttributes {
    static constexpr uint8_t Final = 0x1;
    static constexpr uint8_t Override = 0x2;
    static constexpr uint8_t Metadata = 0x4;
};

struct Trait {
    uint32_t name = 0;  // a QName multiname
    TraitKind kind = TraitKind::Slot;
    uint8_t attributes = 0;
    uint32_t slotId = 0;      // Slot, Const, Class, Function (0: assigned in order)
    uint32_t dispId = 0;      // Method, Getter, Setter
    uint32_t typeName = 0;    // Slot, Const: multiname, 0: any
    ConstantRef value;        // Slot, Const: default (kind Undefined with index 0: none)
    bool hasValue = false;
    uint32_t index = 0;       // Method/Getter/Setter/Function: method; Class: class
    std::vector<uint32_t> metadata;
};

struct InstanceFlags {
    static constexpr uint8_t Sealed = 0x01;
    static constexpr uint8_t Final = 0x02;
    static constexpr uint8_t Interface = 0x04;
    static constexpr uint8_t ProtectedNs = 0x08;
};

struct InstanceInfo {
    uint32_t name = 0;       // a QName multiname
    uint32_t superName = 0;  // multiname, 0: none
    uint8_t flags = 0;
    uint32_t protectedNs = 0;  // namespace, when ProtectedNs
    std::vector<uint32_t> interfaces;  // multinames
    uint32_t initializer = 0;          // method
    std::vector<Trait> traits;
};

struct ClassInfo {
    uint32_t initializer = 0;  // method (the static initialiser)
    std::vector<Trait> traits;
};

struct ScriptInfo {
    uint32_t initializer = 0;  // method
    std::vector<Trait> traits;
};

struct ExceptionInfo {
    uint32_t from = 0, to = 0, target = 0;  // code offsets
    uint32_t type = 0;     // multiname, 0: any
    uint32_t varName = 0;  // multiname, 0: none
};

struct MethodBody {
    uint32_t method = 0;
    uint32_t maxStack = 0;
    uint32_t localCount = 0;
    uint32_t initScopeDepth = 0;
    uint32_t maxScopeDepth = 0;
    std::vector<uint8_t> code;
    std::vector<ExceptionInfo> exceptions;
    std::vector<Trait> traits;
};

struct AbcFile {
    uint16_t minorVersion = 0;
    uint16_t majorVersion = 0;
    ConstantPool pool;
    std::vector<MethodInfo> methods;
    std::vector<MetadataInfo> metadata;
    std::vector<InstanceInfo> instances;  // one per class
    std::vector<ClassInfo> classes;
    std::vector<ScriptInfo> scripts;
    std::vector<MethodBody> bodies;

    // The name of a string pool entry (checked index).
    const std::string& string(uint32_t index) const { return pool.strings[index]; }
};

// Limits that bound what one file may make us allocate, beyond its own size.
struct AbcLimits {
    size_t maxBytes = 32u << 20;    // the file itself
    size_t maxRecords = 4'000'000;  // pool entries, methods, traits... together
};

struct AbcDecodeResult {
    std::shared_ptr<const AbcFile> file;  // null on failure
    std::string error;                    // why it was refused, with the byte offset
    bool ok() const { return file != nullptr; }
};

// Decodes and checks a whole ABC file. Any fault refuses the file: a method
// whose pools are wrong cannot be run in part.
AbcDecodeResult decodeAbc(std::span<const uint8_t> bytes, const AbcLimits& limits = {});

}  // namespace swf::avm2
