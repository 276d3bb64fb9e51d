#pragma once
// Splits a tag stream into tags (short and long record headers).

#include <cstdint>
#include <span>

namespace swf::format {

struct RawTag {
    uint16_t code = 0;
    uint64_t offset = 0;      // of the tag header, in the uncompressed file
    uint64_t bodyOffset = 0;  // of the body, in the uncompressed file
    std::span<const uint8_t> body;
    bool cut = false;     // the declared length ran past the end of the data
};

class TagReader {
public:
    // `baseOffset` is the file offset of data[0], for diagnostics.
    TagReader(std::span<const uint8_t> data, uint64_t baseOffset) : data_(data), base_(baseOffset) {}

    // The next tag; false when no complete tag header is left. A tag whose
    // length runs past the end is returned with the bytes there are (cut).
    bool next(RawTag& tag);
    // The data ended inside a tag or a tag header.
    bool truncated() const { return truncated_; }

private:
    std::span<const uint8_t> data_;
    uint64_t base_;
    size_t pos_ = 0;
    bool truncated_ = false;
};

}  // namespace swf::format
