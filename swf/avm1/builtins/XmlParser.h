#pragma once
// XML text to a plain tree, the way the player's XML.parseXML reads it: no
// namespaces or validation, entities decoded in text and attribute values,
// comments dropped, CDATA kept as text, the XML and DOCTYPE declarations kept
// aside. Errors stop the parse and leave what was read so far, with the
// player's status codes.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace swf::avm1 {

enum XmlStatus : int {
    XmlOk = 0,
    XmlCdataUnterminated = -2,
    XmlDeclUnterminated = -3,
    XmlDoctypeUnterminated = -4,
    XmlCommentUnterminated = -5,
    XmlMalformedElement = -6,
    XmlOutOfMemory = -7,
    XmlAttributeUnterminated = -8,
    XmlMissingEndTag = -9,
    XmlUnmatchedEndTag = -10,
};

struct XmlParsedNode {
    bool element = true;  // else text
    std::u16string text;  // element name, or text content
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::vector<XmlParsedNode> children;
};

struct XmlParseResult {
    XmlStatus status = XmlOk;
    std::vector<XmlParsedNode> nodes;  // top-level nodes
    std::u16string xmlDecl;            // every <?xml ...?> met, in order; empty when none
    std::u16string docTypeDecl;        // the <!DOCTYPE ...>; empty when none
    bool hasXmlDecl = false, hasDocType = false;
};

struct XmlParseLimits {
    size_t maxDepth = 256;
    size_t maxNodes = 100000;
};

XmlParseResult parseXml(std::u16string_view text, bool ignoreWhite, XmlParseLimits limits = {});

// Text as it is written in content and attribute values: & < > " ' escaped.
std::u16string escapeXml(std::u16string_view text);
std::u16string decodeXmlEntities(std::u16string_view text);

}  // namespace swf::avm1
