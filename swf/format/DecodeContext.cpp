#include "swf/format/DecodeContext.h"

namespace swf::format {

void DecodeContext::warn(std::string message) {
    auto& d = movie_.diagnostics;
    if (d.size() > kMaxDiagnostics) return;
    Diagnostic diag;
    diag.offset = tagOffset_;
    diag.tagCode = tagCode_;
    diag.message = d.size() == kMaxDiagnostics ? "further problems not listed" : std::move(message);
    d.push_back(std::move(diag));
}

bool DecodeContext::charge(uint64_t n) {
    if (exhausted_) return false;
    items_ += n;
    if (items_ <= kMaxDecodedItems) return true;
    exhausted_ = true;
    warn("movie too complex: decoding stopped");
    return false;
}

void DecodeContext::defineCharacter(uint16_t id, Character c) {
    if (!movie_.dictionary.emplace(id, std::move(c)).second)
        warn("character id " + std::to_string(id) + " defined twice; the first definition is kept");
}

}  // namespace swf::format
