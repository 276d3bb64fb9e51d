#pragma once
// Interned names of the AS3 machine. A local name is a NameId, a namespace
// a NsId; property lookups compare ids, never text. Namespaces are equal when
// their kind class and URI are: the package and the plain namespace kinds
// are one class (public), while each private namespace a file defines is a
// namespace of its own, equal to no other. The AS3 language namespace has a
// fixed id: the engine never spells its URI, and a file's namespace whose
// URI the reserved-name matcher accepts is mapped to that id.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace swf::avm2 {

using NameId = uint32_t;
using NsId = uint32_t;

// The "any name" of a multiname with name index 0.
constexpr NameId kAnyName = 0xFFFFFFFFu;
constexpr NameId kEmptyName = 0;
// The "any namespace" (index 0), the public namespace (empty URI) and the
// AS3 language namespace.
constexpr NsId kAnyNamespace = 0;
constexpr NsId kPublicNamespace = 1;
constexpr NsId kLanguageNamespace = 2;

enum class NsClass : uint8_t { Any, Public, PackageInternal, Protected, StaticProtected, Explicit, Private };

struct NamespaceEntry {
    NsClass kind = NsClass::Public;
    NameId uri = kEmptyName;  // for the language namespace: the URI a file gave it, or empty
};

class Names {
public:
    Names();

    NameId intern(std::string_view text);
    // The id of a name already interned, or kAnyName: lookups never intern.
    NameId find(std::string_view text) const;
    const std::string& text(NameId id) const;
    // Bytes held by the interned names (bounded by the machine).
    size_t bytes() const { return bytes_; }

    NsId ns(NsClass kind, NameId uri);
    // A namespace equal to no other (a private namespace of one definition).
    NsId uniqueNs(NsClass kind, NameId uri);
    // Makes `uri` the printable URI of the language namespace (taken from a file's pool).
    void setLanguageUri(NameId uri);
    const NamespaceEntry& nsEntry(NsId id) const { return namespaces_[id]; }

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, NameId, TextHash, std::equal_to<>> ids_;
    std::vector<const std::string*> texts_;
    size_t bytes_ = 0;
    std::vector<NamespaceEntry> namespaces_;
    std::unordered_map<uint64_t, NsId> nsIds_;  // (kind, uri) of shared namespaces
};

// A name to look up: a local name and the namespaces it may be in (one, a
// set, or the any namespace).
struct Multiname {
    NameId name = kAnyName;
    std::span<const NsId> namespaces;
    // A runtime name that is an array index ("7", or the number 7): kept
    // apart, as such a name may never have been interned.
    int64_t index = -1;
    bool contains(NsId ns) const {
        for (NsId n : namespaces)
            if (n == ns || n == kAnyNamespace) return true;
        return false;
    }
    bool isPublic() const { return contains(kPublicNamespace); }
};

}  // namespace swf::avm2
