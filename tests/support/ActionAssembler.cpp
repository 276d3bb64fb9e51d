/*
 * Turns calls on an ActionAssembler into AVM1 action bytes. Each method builds a payload and
 * passes it through action() to appendAction. Strings go through appendString, which chooses UTF-8
 * or Latin-1 from the SWF version given at construction. A branch writes a zero placeholder and
 * records where its field is, and a label records a position, so bytes() can patch every branch
 * even when its label comes later. Function, with and try bodies are built by a fresh assembler of
 * the same version and appended right after the action whose size fields describe them; labels
 * never cross between a body and the code around it.
 */
#include "tests/support/ActionAssembler.h"

#include "tests/support/ActionBytes.h"

#include <cstring>
#include <stdexcept>

namespace swftest {

// Before SWF 6, each byte from 0xC0 is folded with the byte after it into one byte. For "é" (0xC3
// 0xA9): (0x03 << 6) | 0x29 gives 0xE9.
void ActionAssembler::appendString(std::vector<uint8_t>& out, const std::string& s) const {
    if (version_ >= 6) {
        out.insert(out.end(), s.begin(), s.end());
    } else {
        // Latin-1: decode the UTF-8 test string to single bytes.
        for (size_t i = 0; i < s.size(); ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            // A lead byte that is the last byte of the string is copied unchanged.
            if (c >= 0xC0 && i + 1 < s.size()) {
                out.push_back(static_cast<uint8_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
                ++i;
            } else {
                out.push_back(c);
            }
        }
    }
    // Both encodings end with a zero byte, so the reader can find the end of each string in a
    // payload.
    out.push_back(0);
}

void ActionAssembler::action(uint8_t code, const std::vector<uint8_t>& payload) { appendAction(code_, code, payload); }

ActionAssembler& ActionAssembler::op(ActionOp code) {
    action(static_cast<uint8_t>(code), {});
    return *this;
}

ActionAssembler& ActionAssembler::raw(std::vector<uint8_t> bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Every value goes into one Push action (0x96) as a type byte followed by its data. An empty list
// writes a Push with an empty payload.
ActionAssembler& ActionAssembler::pushList(const std::vector<Operand>& values) {
    std::vector<uint8_t> p;
    for (const Operand& v : values) {
        if (auto* s = std::get_if<std::string>(&v)) {
            p.push_back(0);
            appendString(p, *s);
        } else if (auto* d = std::get_if<double>(&v)) {
            p.push_back(6);
            uint64_t bits;
            std::memcpy(&bits, d, 8);
            // For 1.0, whose bits are 0x3FF0000000000000, this writes 00 00 F0 3F and then 00 00
            // 00 00.
            appendU32(p, static_cast<uint32_t>(bits >> 32));  // high word first
            appendU32(p, static_cast<uint32_t>(bits));
        } else if (auto* i = std::get_if<int>(&v)) {
            p.push_back(7);
            appendU32(p, static_cast<uint32_t>(*i));
        } else if (auto* b = std::get_if<bool>(&v)) {
            p.push_back(5);
            p.push_back(*b ? 1 : 0);
        } else if (std::holds_alternative<Null>(v)) {
            p.push_back(2);
        } else if (std::holds_alternative<Undefined>(v)) {
            p.push_back(3);
        } else if (auto* r = std::get_if<Reg>(&v)) {
            p.push_back(4);
            p.push_back(r->n);
        } else if (auto* c = std::get_if<Pool>(&v)) {
            // Pool indices below 256 use the one-byte form, type 8. Index 300 takes type 9 and
            // writes 2C 01.
            if (c->n < 256) {
                p.push_back(8);
                p.push_back(static_cast<uint8_t>(c->n));
            } else {
                p.push_back(9);
                appendU16(p, c->n);
            }
        }
    }
    action(0x96, p);
    return *this;
}

ActionAssembler& ActionAssembler::pushFloat(float f) {
    std::vector<uint8_t> p{1};
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    appendU32(p, bits);
    action(0x96, p);
    return *this;
}

ActionAssembler& ActionAssembler::label(const std::string& name) {
    // Positions count from the start of this assembler's own code. Naming a label again replaces
    // its earlier position.
    labels_[name] = code_.size();
    return *this;
}

ActionAssembler& ActionAssembler::jump(const std::string& target) {
    action(0x99, {0, 0});
    // The s16 field is the last two bytes just written. Zero stays in it until bytes() resolves
    // the label.
    branches_.emplace_back(code_.size() - 2, target);
    return *this;
}

ActionAssembler& ActionAssembler::ifTrue(const std::string& target) {
    action(0x9D, {0, 0});
    branches_.emplace_back(code_.size() - 2, target);
    return *this;
}

ActionAssembler& ActionAssembler::constantPool(const std::vector<std::string>& strings) {
    std::vector<uint8_t> p;
    appendU16(p, static_cast<uint16_t>(strings.size()));
    for (const auto& s : strings) appendString(p, s);
    action(0x88, p);
    return *this;
}

ActionAssembler& ActionAssembler::storeRegister(uint8_t r) { action(0x87, {r}); return *this; }

ActionAssembler& ActionAssembler::gotoFrame(uint16_t frame) {
    std::vector<uint8_t> p;
    appendU16(p, frame);
    action(0x81, p);
    return *this;
}

ActionAssembler& ActionAssembler::goToLabel(const std::string& name) {
    std::vector<uint8_t> p;
    appendString(p, name);
    action(0x8C, p);
    return *this;
}

ActionAssembler& ActionAssembler::getUrl(const std::string& url, const std::string& target) {
    std::vector<uint8_t> p;
    appendString(p, url);
    appendString(p, target);
    action(0x83, p);
    return *this;
}

ActionAssembler& ActionAssembler::getUrl2(uint8_t flags) { action(0x9A, {flags}); return *this; }

ActionAssembler& ActionAssembler::setTarget(const std::string& target) {
    std::vector<uint8_t> p;
    appendString(p, target);
    action(0x8B, p);
    return *this;
}

ActionAssembler& ActionAssembler::waitForFrame(uint16_t frame, uint8_t skip) {
    std::vector<uint8_t> p;
    appendU16(p, frame);
    p.push_back(skip);
    action(0x8A, p);
    return *this;
}

ActionAssembler& ActionAssembler::gotoFrame2(bool play, std::optional<uint16_t> sceneBias) {
    // Bit 0 means play and bit 1 means a scene bias follows. For example, play with a bias of 2
    // writes flags 3, then 02 00.
    std::vector<uint8_t> p{static_cast<uint8_t>((play ? 1 : 0) | (sceneBias ? 2 : 0))};
    if (sceneBias) appendU16(p, *sceneBias);
    action(0x9F, p);
    return *this;
}

std::vector<uint8_t> ActionAssembler::assembleBody(const Body& body) const {
    // The body gets its own labels and branches, so any label it jumps to must be defined inside
    // the body. bytes(false) leaves out the End action, so the body's size counts only its
    // actions.
    ActionAssembler inner(version_);
    body(inner);
    return inner.bytes(false);
}

ActionAssembler& ActionAssembler::defineFunction(const std::string& name, const std::vector<std::string>& params,
                                                 const Body& body) {
    std::vector<uint8_t> code = assembleBody(body);
    std::vector<uint8_t> p;
    appendString(p, name);
    appendU16(p, static_cast<uint16_t>(params.size()));
    for (const auto& s : params) appendString(p, s);
    // The body follows this action directly, and this size tells the reader how many of the
    // following bytes belong to the function.
    appendU16(p, static_cast<uint16_t>(code.size()));
    action(0x9B, p);
    code_.insert(code_.end(), code.begin(), code.end());
    return *this;
}

ActionAssembler& ActionAssembler::defineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                                  const std::vector<std::pair<uint8_t, std::string>>& params,
                                                  const Body& body) {
    std::vector<uint8_t> code = assembleBody(body);
    std::vector<uint8_t> p;
    appendString(p, name);
    appendU16(p, static_cast<uint16_t>(params.size()));
    p.push_back(registerCount);
    appendU16(p, flags);
    for (const auto& [reg, s] : params) {
        p.push_back(reg);
        appendString(p, s);
    }
    appendU16(p, static_cast<uint16_t>(code.size()));
    action(0x8E, p);
    code_.insert(code_.end(), code.begin(), code.end());
    return *this;
}

ActionAssembler& ActionAssembler::with(const Body& body) {
    std::vector<uint8_t> code = assembleBody(body);
    std::vector<uint8_t> p;
    appendU16(p, static_cast<uint16_t>(code.size()));
    action(0x94, p);
    code_.insert(code_.end(), code.begin(), code.end());
    return *this;
}

ActionAssembler& ActionAssembler::tryBlock(const Body& tryBody,
                                           std::optional<std::variant<std::string, uint8_t>> catchTarget,
                                           const Body& catchBody, const Body* finallyBody) {
    std::vector<uint8_t> t = assembleBody(tryBody);
    // Without a catch target the catch body is never run, and its size is written as 0.
    std::vector<uint8_t> c = catchTarget ? assembleBody(catchBody) : std::vector<uint8_t>();
    std::vector<uint8_t> f = finallyBody ? assembleBody(*finallyBody) : std::vector<uint8_t>();
    bool inRegister = catchTarget && std::holds_alternative<uint8_t>(*catchTarget);
    // A catch into register 3 with a finally block gives flags 1|2|4 = 7.
    uint8_t flags = static_cast<uint8_t>((catchTarget ? 1 : 0) | (finallyBody ? 2 : 0) | (inRegister ? 4 : 0));
    std::vector<uint8_t> p{flags};
    appendU16(p, static_cast<uint16_t>(t.size()));
    appendU16(p, static_cast<uint16_t>(c.size()));
    appendU16(p, static_cast<uint16_t>(f.size()));
    if (inRegister) p.push_back(std::get<uint8_t>(*catchTarget));
    else appendString(p, catchTarget ? std::get<std::string>(*catchTarget) : std::string());
    action(0x8F, p);
    // The order try, catch, finally must match the three sizes written in the header.
    code_.insert(code_.end(), t.begin(), t.end());
    code_.insert(code_.end(), c.begin(), c.end());
    code_.insert(code_.end(), f.begin(), f.end());
    return *this;
}

std::vector<uint8_t> ActionAssembler::bytes(bool withEnd) const {
    std::vector<uint8_t> out = code_;
    for (const auto& [field, name] : branches_) {
        auto it = labels_.find(name);
        if (it == labels_.end()) throw std::logic_error("ActionAssembler: no label " + name);
        // The offset counts from the end of the field, which is also the end of the branch action.
        // A jump at offset 0 has its field at 3 and ends at 5: a label at 12 gives 7, and a label
        // at 0 gives -5, written FB FF.
        auto offset = static_cast<int64_t>(it->second) - static_cast<int64_t>(field + 2);
        out[field] = static_cast<uint8_t>(offset);
        out[field + 1] = static_cast<uint8_t>(offset >> 8);
    }
    // The End action is a single zero byte.
    if (withEnd) out.push_back(0);
    return out;
}

}  // namespace swftest
