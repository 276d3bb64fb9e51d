#pragma once
// The one-byte type markers that start every AMF0 value.

#include <cstdint>

namespace swf::storage::amf0 {

enum Marker : uint8_t {
    Number = 0x00,       // 8-byte big-endian double
    Boolean = 0x01,      // one byte, non-zero for true
    String = 0x02,       // 16-bit length, UTF-8
    Object = 0x03,       // members, then the end marker
    MovieClip = 0x04,    // reserved: never written, refused when read
    Null = 0x05,
    Undefined = 0x06,
    Reference = 0x07,    // 16-bit index of an object, typed object or array met before
    EcmaArray = 0x08,    // 32-bit length, then members as in an object
    ObjectEnd = 0x09,    // after an empty member name
    StrictArray = 0x0A,  // 32-bit count, then that many values
    Date = 0x0B,         // double milliseconds since 1970 UTC, 16-bit time zone
    LongString = 0x0C,   // 32-bit length, UTF-8
    Unsupported = 0x0D,
    RecordSet = 0x0E,    // reserved
    XmlDocument = 0x0F,  // 32-bit length, UTF-8
    TypedObject = 0x10,  // 16-bit class name, then members as in an object
    SwitchToAmf3 = 0x11,
};

}  // namespace swf::storage::amf0
