#pragma once
// The escapes the code applies to text it puts into XML literals: element
// text (esc_xelem) escapes &, < and >; attribute values (esc_xattr) escape
// &, <, the double quote and the line feed, carriage return and tab, so
// that the value reads back unchanged.

#include <string>
#include <string_view>

namespace swf::avm2 {

std::string escapeXmlText(std::string_view text, bool attribute);

}  // namespace swf::avm2
