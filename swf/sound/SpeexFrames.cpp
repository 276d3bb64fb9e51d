#include "swf/sound/SpeexFrames.h"

#include <array>
#include <optional>

namespace swf {
namespace {

// Bits of a whole narrowband frame by mode, its 5-bit header included (0 is
// the header alone), and of a wideband layer by sub-mode, its 4-bit header
// included. Modes 9 to 12 are unused; 13 and 14 carry in-band messages and 15
// is the terminator.
constexpr std::array<int, 9> kNarrowbandBits = {5, 43, 119, 160, 220, 300, 364, 492, 79};
constexpr std::array<int, 5> kWidebandBits = {4, 36, 112, 192, 352};
constexpr int kTerminatorMode = 15;

class BitCursor {
public:
    explicit BitCursor(std::span<const uint8_t> d) : data_(d) {}
    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() * 8 - pos_; }
    bool at(size_t bit) const { return (data_[bit >> 3] >> (7 - (bit & 7))) & 1; }
    uint32_t peek(int n) const {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | uint32_t(at(pos_ + size_t(i)));
        return v;
    }
    void skip(size_t n) { pos_ += n; }
    void alignUp() { pos_ = (pos_ + 7) & ~size_t(7); }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Length in bits of the frame at the cursor, or nothing when no frame starts there.
std::optional<size_t> frameBits(const BitCursor& c) {
    if (c.remaining() < 5 || c.peek(1) != 0) return std::nullopt;
    const uint32_t mode = c.peek(5) & 0xF;
    if (mode >= kNarrowbandBits.size()) return std::nullopt;
    size_t bits = size_t(kNarrowbandBits[mode]);
    if (c.remaining() < bits) return std::nullopt;
    // An optional wideband layer follows: a 1 bit, then its sub-mode.
    if (c.remaining() >= bits + 4 && c.at(c.position() + bits)) {
        BitCursor layer = c;
        layer.skip(bits);
        const uint32_t sub = layer.peek(4) & 0x7;
        if (sub >= kWidebandBits.size()) return std::nullopt;
        bits += size_t(kWidebandBits[sub]);
        if (c.remaining() < bits) return std::nullopt;
    }
    return bits;
}

// Bits from `from` to the next byte boundary: 0 then 1s, the terminator's fill.
bool isFill(const BitCursor& c, size_t from, size_t to) {
    for (size_t b = from; b < to; ++b)
        if (c.at(b) != (b != from)) return false;
    return true;
}

// Frame boundaries, as (first bit, length) pairs, for one reading of the layout.
std::optional<std::vector<std::pair<size_t, size_t>>> walk(std::span<const uint8_t> data, bool padded) {
    std::vector<std::pair<size_t, size_t>> frames;
    BitCursor c(data);
    while (c.remaining() >= 5) {
        if (c.peek(5) == kTerminatorMode) {  // a whole terminator: the rest of the byte is fill
            const size_t start = c.position();
            c.skip(1);
            c.alignUp();
            if (!isFill(c, start, c.position())) return std::nullopt;
            continue;
        }
        auto bits = frameBits(c);
        if (!bits) {
            // Trailing fill or a stray byte of zeros at the very end is no frame.
            if (c.remaining() < 8 && isFill(c, c.position(), data.size() * 8)) break;
            return std::nullopt;
        }
        frames.emplace_back(c.position(), *bits);
        c.skip(*bits);
        if (padded) {
            const size_t end = c.position();
            c.alignUp();
            if (!isFill(c, end, std::min(c.position(), data.size() * 8))) return std::nullopt;
        }
    }
    return frames;
}

}  // namespace

bool forEachSpeexFrame(std::span<const uint8_t> data, const std::function<void(std::span<const uint8_t>)>& frame) {
    auto frames = walk(data, true);
    if (!frames) frames = walk(data, false);
    if (!frames || frames->empty()) return false;
    std::vector<uint8_t> packet;
    const BitCursor source(data);
    for (const auto& [first, length] : *frames) {
        packet.assign((length + 7) / 8, 0);
        for (size_t i = 0; i < length; ++i)
            if (source.at(first + i)) packet[i >> 3] |= uint8_t(0x80 >> (i & 7));
        // Fill to the byte as the terminator does: a 0, then 1s.
        for (size_t i = length + 1; i < packet.size() * 8; ++i) packet[i >> 3] |= uint8_t(0x80 >> (i & 7));
        frame(packet);
    }
    return true;
}

}  // namespace swf
