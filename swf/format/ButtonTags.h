#pragma once
// Buttons are not played by this engine; their tags are only read far enough
// to tell whether they carry ActionScript.

#include <span>
#include <cstdint>

namespace swf::format {

bool defineButtonHasActions(std::span<const uint8_t> body);   // DefineButton
bool defineButton2HasActions(std::span<const uint8_t> body);  // DefineButton2

}  // namespace swf::format
