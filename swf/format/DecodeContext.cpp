/*
 * Keeps the movie's diagnostics and item budget, and stores characters in the dictionary. A
 * redefined id is sent to a spare id, and a RebindCommand is recorded in the current main-timeline
 * frame.
 */
#include "swf/format/DecodeContext.h"

namespace swf::format {

void DecodeContext::warn(std::string message) {
    auto& d = movie_.diagnostics;
    // Once kMaxDiagnostics entries are stored, one summary entry is added; every warning after
    // that is dropped.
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
    auto& dictionary = movie_.dictionary;
    // An id that is not bound and not yet in the dictionary is stored directly under itself.
    if (!bindings_.contains(id) && dictionary.emplace(id, c).second) return;
    // Redefinition: only the main timeline can bind it for playback.
    if (!mainFrame_) {
        warn("character id " + std::to_string(id) + " defined twice; the first definition is kept");
        return;
    }
    while (nextSpare_ > 0 && dictionary.contains(static_cast<uint16_t>(nextSpare_))) --nextSpare_;
    if (nextSpare_ == 0 || !charge(1)) {
        warn("character id " + std::to_string(id) + " defined again with no spare id; ignored");
        return;
    }
    const auto spare = static_cast<uint16_t>(nextSpare_--);
    dictionary.emplace(spare, std::move(c));
    bindings_[id] = spare;
    mainFrame_->commands.push_back(RebindCommand{id, spare});
}

}  // namespace swf::format
