#pragma once
#include <cstdint>
#include <string>

namespace quorvi {

// The conventional name of an SWF tag code ("DefineShape", "ShowFrame", ...),
// or "Tag<code>" for codes this table does not know.
std::string tagName(uint16_t code);

}  // namespace quorvi
