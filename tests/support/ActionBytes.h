#pragma once
// Test-only writer of ActionScript 1/2 byte code, action by action, with the
// codes written out from the format's definition (not from our decoder).

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace swftest {

// Byte-level writing shared with ActionAssembler, which names action codes
// through the decoder's table; this file spells them out by hand so fixtures
// written with `Actions` check that table independently.
inline void appendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void appendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// One action: its code, then for codes from 0x80 the payload's 16-bit length and the payload.
inline void appendAction(std::vector<uint8_t>& out, uint8_t code, const std::vector<uint8_t>& payload) {
    out.push_back(code);
    if (code < 0x80) return;
    appendU16(out, static_cast<uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

class Actions {
public:
    // Actions without a body.
    enum Op : uint8_t {
        NextFrame = 0x04, PrevFrame = 0x05, Play = 0x06, Stop = 0x07, Not = 0x12, Pop = 0x17,
        GetVariable = 0x1C, SetVariable = 0x1D, GetProperty = 0x22, SetProperty = 0x23, Trace = 0x26,
        CallFunction = 0x3D, Return = 0x3E, NewObject = 0x40, DefineLocal = 0x3C, InitObject = 0x43,
        Add2 = 0x47, Less2 = 0x48, Equals2 = 0x49, PushDuplicate = 0x4C, GetMember = 0x4E, SetMember = 0x4F,
        Increment = 0x50, CallMethod = 0x52, Extends = 0x69,
    };

    Actions& op(uint8_t code) { bytes_.push_back(code); return *this; }

    Actions& push(const std::string& s) { return pushRecord(0, s.c_str(), s.size() + 1); }
    Actions& push(const char* s) { return push(std::string(s)); }
    Actions& push(int32_t n) {
        uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
        return pushRecord(7, b, 4);
    }
    Actions& push(double d) {
        // A push double stores the high 32 bits first, each half little-endian.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        uint8_t b[8];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(bits >> (32 + 8 * i));
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(bits >> (8 * i));
        return pushRecord(6, b, 8);
    }
    Actions& push(bool v) {
        uint8_t b = v ? 1 : 0;
        return pushRecord(5, &b, 1);
    }
    Actions& pushUndefined() { return pushRecord(3, nullptr, 0); }

    // Actions with a body.
    Actions& gotoFrame(uint16_t frame) { return record(0x81, {uint8_t(frame), uint8_t(frame >> 8)}); }
    Actions& gotoLabel(const std::string& label) { return record(0x8C, text(label)); }
    // GotoFrame2: the frame value is on the stack.
    Actions& gotoFrame2(bool play) { return record(0x9F, {uint8_t(play ? 1 : 0)}); }
    Actions& getUrl(const std::string& url, const std::string& target) {
        std::vector<uint8_t> body = text(url);
        for (uint8_t b : text(target)) body.push_back(b);
        return record(0x83, body);
    }
    Actions& jump(int16_t offset) { return record(0x99, {uint8_t(offset), uint8_t(uint16_t(offset) >> 8)}); }
    Actions& ifTrue(int16_t offset) { return record(0x9D, {uint8_t(offset), uint8_t(uint16_t(offset) >> 8)}); }
    // DefineFunction; an empty name leaves the function on the stack.
    Actions& function(const std::string& name, std::initializer_list<std::string> params, const Actions& body) {
        std::vector<uint8_t> b = text(name);
        b.push_back(uint8_t(params.size()));
        b.push_back(uint8_t(params.size() >> 8));
        for (const std::string& p : params)
            for (uint8_t c : text(p)) b.push_back(c);
        const size_t size = body.bytes_.size();
        b.push_back(uint8_t(size));
        b.push_back(uint8_t(size >> 8));
        record(0x9B, b);
        bytes_.insert(bytes_.end(), body.bytes_.begin(), body.bytes_.end());
        return *this;
    }

    // Common phrases.
    Actions& trace(const std::string& s) { return push(s).op(Trace); }
    // name(args...) with the result dropped; args already pushed in reverse order.
    Actions& call(const std::string& name, int32_t argc) { return push(argc).push(name).op(CallFunction).op(Pop); }
    Actions& getVar(const std::string& name) { return push(name).op(GetVariable); }
    // object.method(args...) with the result left on the stack; args already pushed in reverse order.
    Actions& method(const std::string& objectVar, const std::string& name, int32_t argc) {
        return push(argc).getVar(objectVar).push(name).op(CallMethod);
    }
    // object.member = value, with the value pushed by `value`.
    template <class V>
    Actions& setMember(const std::string& objectVar, const std::string& member, V value) {
        return getVar(objectVar).push(member).push(value).op(SetMember);
    }

    size_t length() const { return bytes_.size(); }
    // The byte code with its End action.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = bytes_;
        out.push_back(0);
        return out;
    }

private:
    static std::vector<uint8_t> text(const std::string& s) {
        std::vector<uint8_t> out(s.begin(), s.end());
        out.push_back(0);
        return out;
    }
    Actions& record(uint8_t code, const std::vector<uint8_t>& body) {
        appendAction(bytes_, code, body);
        return *this;
    }
    Actions& pushRecord(uint8_t type, const void* data, size_t n) {
        std::vector<uint8_t> body{type};
        const auto* p = static_cast<const uint8_t*>(data);
        body.insert(body.end(), p, p + n);
        return record(0x96, body);
    }

    std::vector<uint8_t> bytes_;
};

// A CLIPACTIONS record with one handler per (event flags, code), flags 32 bits wide (SWF 6+).
inline std::vector<uint8_t> clipActionRecord(std::initializer_list<std::pair<uint32_t, Actions>> handlers) {
    std::vector<uint8_t> out{0, 0};
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    uint32_t all = 0;
    for (const auto& h : handlers) all |= h.first;
    u32(all);
    for (const auto& [events, code] : handlers) {
        const std::vector<uint8_t> body = code.bytes();
        u32(events);
        u32(static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    u32(0);
    return out;
}

}  // namespace swftest
