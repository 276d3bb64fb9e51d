/*
 * Interns names and namespaces into dense integer ids. Texts are stored as keys of ids_, and
 * texts_ indexes them by id. Shared namespaces are found through nsIds_ by kind and URI, while
 * uniqueNs never consults that map. The constructor fixes the reserved ids the header's constants
 * name.
 */
#include "swf/avm2/Names.h"

namespace swf::avm2 {

Names::Names() {
    // Interned first so the empty text gets id 0, which is kEmptyName.
    intern("");
    namespaces_.push_back({NsClass::Any, kEmptyName});
    namespaces_.push_back({NsClass::Public, kEmptyName});
    namespaces_.push_back({NsClass::Public, kEmptyName});  // the language namespace
    // Only the public entry is registered, so ns(Public, empty) returns kPublicNamespace; entry 2
    // holds the same kind and URI but is never found that way.
    nsIds_[uint64_t(NsClass::Public) << 32 | kEmptyName] = kPublicNamespace;
}

NameId Names::intern(std::string_view text) {
    auto it = ids_.find(text);
    if (it != ids_.end()) return it->second;
    const NameId id = NameId(texts_.size());
    auto [inserted, added] = ids_.emplace(std::string(text), id);
    (void)added;
    texts_.push_back(&inserted->first);  // node-based map: the key never moves
    // An estimate: the text plus a flat 64 bytes of overhead for each new name.
    bytes_ += text.size() + 64;
    return id;
}

NameId Names::find(std::string_view text) const {
    auto it = ids_.find(text);
    return it == ids_.end() ? kAnyName : it->second;
}

const std::string& Names::text(NameId id) const {
    static const std::string any = "*";
    // Any out-of-range id, kAnyName included, reads as "*".
    return id < texts_.size() ? *texts_[id] : any;
}

NsId Names::ns(NsClass kind, NameId uri) {
    // The kind goes above bit 32 and the URI id below, so each pair has its own key.
    const uint64_t key = uint64_t(kind) << 32 | uri;
    auto it = nsIds_.find(key);
    if (it != nsIds_.end()) return it->second;
    const NsId id = NsId(namespaces_.size());
    namespaces_.push_back({kind, uri});
    nsIds_.emplace(key, id);
    return id;
}

// Skips nsIds_, so two calls with the same arguments give two different ids.
NsId Names::uniqueNs(NsClass kind, NameId uri) {
    namespaces_.push_back({kind, uri});
    return NsId(namespaces_.size() - 1);
}

void Names::setLanguageUri(NameId uri) {
    // Only the first URI given is kept; later calls change nothing.
    if (namespaces_[kLanguageNamespace].uri == kEmptyName) namespaces_[kLanguageNamespace].uri = uri;
}

}  // namespace swf::avm2
