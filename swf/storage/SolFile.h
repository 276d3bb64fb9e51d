#pragma once
// The local shared object file: a header, then the members of the object's
// `data`, each a name, an AMF0 value and a zero byte.
//
//   00 BF                  magic
//   u32                    length of everything after this field
//   "TCSO" 00 04 00 00 00 00
//   u16 + UTF-8            the object's name
//   u32                    AMF version: 0
//   { u16 + UTF-8 name, AMF0 value, 00 } ...
//
// All numbers big-endian. The members share one reference table, so an object
// held by two members is written once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "swf/storage/AmfValue.h"

namespace swf::storage {

struct SolContents {
    std::string name;                // UTF-8
    std::vector<AmfMember> members;  // of `data`, in order
    AmfGraph graph;                  // the objects and arrays the members reach
};

// The file's bytes; nothing when the contents cannot be written (see Amf0Writer::value).
std::optional<std::vector<uint8_t>> encodeSolFile(const SolContents& contents);

// The contents of a file; nothing when it is not a whole, valid AMF0 file:
// bad magic or fixed bytes, a length that disagrees with the file, another
// AMF version, a damaged value or trailing bytes.
std::optional<SolContents> decodeSolFile(std::span<const uint8_t> bytes);

}  // namespace swf::storage
