/*
 * Escapes text for XML literals byte by byte, so UTF-8 sequences pass through unchanged. Element
 * text gets &, < and > escaped; attribute values get &, <, the double quote, line feed, carriage
 * return and tab, but not >.
 */
#include "swf/avm2/XmlEscape.h"

namespace swf::avm2 {

std::string escapeXmlText(std::string_view text, bool attribute) {
    std::string out;
    // Each byte emits at least itself, so the input size is a lower bound on the output.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>':
                if (attribute) out += c;
                else out += "&gt;";
                break;
            case '"':
                if (attribute) out += "&quot;";
                else out += c;
                break;
            case '\n':
                if (attribute) out += "&#xA;";
                else out += c;
                break;
            case '\r':
                if (attribute) out += "&#xD;";
                else out += c;
                break;
            case '\t':
                if (attribute) out += "&#x9;";
                else out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace swf::avm2
