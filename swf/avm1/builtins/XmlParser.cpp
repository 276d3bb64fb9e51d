/*
 * Turns UTF-16 XML text into a tree of XmlParsedNode, and escapes and decodes entities in text.
 * run scans left to right, sending '<' to markup and anything else to text. `stack_` holds the
 * child list being filled and `open_` the names of the open elements; startTag pushes both and
 * endTag pops both. The first error sets the status and stops the scan, and the nodes built before
 * it remain in the result. Passing the node-count or depth limit is reported as XmlOutOfMemory.
 */
#include "swf/avm1/builtins/XmlParser.h"

#include <string_view>

namespace swf::avm1 {

namespace {

bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool allSpace(std::u16string_view s) {
    for (char16_t c : s) if (!isSpace(c)) return false;
    return true;
}

// Anything but whitespace and these delimiters counts, so names like "a:b" or "1x" are accepted as
// they are.
bool isNameChar(char16_t c) {
    return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

void appendCodePoint(std::u16string& out, uint32_t cp) {
    // Zero, surrogate values and values above 0x10FFFF are dropped without output.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For 0x1F600: 0xF600 is left, so the pair is 0xD800+0x3D = 0xD83D and 0xDC00+0x200 =
        // 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

class Parser {
public:
    Parser(std::u16string_view s, bool ignoreWhite, XmlParseLimits limits)
        : s_(s), ignoreWhite_(ignoreWhite), limits_(limits) {}

    XmlParseResult run() {
        stack_.push_back(&result_.nodes);
        while (pos_ < s_.size() && result_.status == XmlOk) {
            if (s_[pos_] == '<') markup();
            else text();
        }
        // Elements still open at the end of the text are an error even when every earlier step
        // passed.
        if (result_.status == XmlOk && stack_.size() > 1) result_.status = XmlMissingEndTag;
        return std::move(result_);
    }

private:
    void fail(XmlStatus status) { result_.status = status; }

    bool startsWith(std::u16string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }

    // Every node counts toward maxNodes, text and CDATA included. The returned pointer stays valid
    // while its element is open, because only the innermost list on `stack_` grows.
    XmlParsedNode* add(XmlParsedNode node) {
        if (++nodeCount_ > limits_.maxNodes) {
            fail(XmlOutOfMemory);
            return nullptr;
        }
        stack_.back()->push_back(std::move(node));
        return &stack_.back()->back();
    }

    void text() {
        size_t end = s_.find(u'<', pos_);
        if (end == std::u16string_view::npos) end = s_.size();
        std::u16string_view raw = s_.substr(pos_, end - pos_);
        pos_ = end;
        // Whitespace-only runs are dropped only when ignoreWhite is set; CDATA below is never
        // dropped.
        if (ignoreWhite_ && allSpace(raw)) return;
        XmlParsedNode n;
        n.element = false;
        n.text = decodeXmlEntities(raw);
        add(std::move(n));
    }

    void markup() {
        // Comments produce nothing.
        if (startsWith(u"<!--")) {
            size_t end = s_.find(u"-->", pos_ + 4);
            if (end == std::u16string_view::npos) return fail(XmlCommentUnterminated);
            pos_ = end + 3;
        } else if (startsWith(u"<![CDATA[")) {
            size_t end = s_.find(u"]]>", pos_ + 9);
            if (end == std::u16string_view::npos) return fail(XmlCdataUnterminated);
            XmlParsedNode n;
            n.element = false;
            // CDATA content is kept raw, without entity decoding.
            n.text = std::u16string(s_.substr(pos_ + 9, end - pos_ - 9));
            pos_ = end + 3;
            add(std::move(n));
        } else if (startsWith(u"<!")) {
            size_t end = s_.find(u'>', pos_);
            if (end == std::u16string_view::npos) return fail(XmlDoctypeUnterminated);
            // A later "<!" declaration replaces an earlier one.
            result_.docTypeDecl = std::u16string(s_.substr(pos_, end + 1 - pos_));
            result_.hasDocType = true;
            pos_ = end + 1;
        } else if (startsWith(u"<?")) {
            size_t end = s_.find(u"?>", pos_ + 2);
            if (end == std::u16string_view::npos) return fail(XmlDeclUnterminated);
            // Several "<?" declarations are joined into one string.
            result_.xmlDecl += s_.substr(pos_, end + 2 - pos_);
            result_.hasXmlDecl = true;
            pos_ = end + 2;
        } else if (startsWith(u"</")) {
            endTag();
        } else {
            startTag();
        }
    }

    std::u16string_view name() {
        size_t begin = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
        return s_.substr(begin, pos_ - begin);
    }

    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }

    void endTag() {
        pos_ += 2;
        std::u16string_view n = name();
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return fail(XmlMalformedElement);
        ++pos_;
        // The name must match the innermost open element exactly: "</a >" closes <a>, but "</b>"
        // inside <a> is an error.
        if (open_.empty() || open_.back() != n) return fail(XmlUnmatchedEndTag);
        open_.pop_back();
        stack_.pop_back();
    }

    void startTag() {
        ++pos_;
        std::u16string_view n = name();
        if (n.empty()) return fail(XmlMalformedElement);
        XmlParsedNode node;
        node.text = std::u16string(n);
        while (true) {
            skipSpace();
            if (pos_ >= s_.size()) return fail(XmlMalformedElement);
            if (s_[pos_] == '>' || startsWith(u"/>")) break;
            std::u16string_view attr = name();
            skipSpace();
            // Each attribute needs a name, '=' and a quoted value, with whitespace allowed around
            // '='.
            if (attr.empty() || pos_ >= s_.size() || s_[pos_] != '=') return fail(XmlMalformedElement);
            ++pos_;
            skipSpace();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return fail(XmlMalformedElement);
            char16_t quote = s_[pos_++];
            size_t end = s_.find(quote, pos_);
            if (end == std::u16string_view::npos) return fail(XmlAttributeUnterminated);
            std::u16string value = decodeXmlEntities(s_.substr(pos_, end - pos_));
            pos_ = end + 1;
            // A repeated attribute keeps its first value.
            bool seen = false;
            for (const auto& a : node.attributes) seen = seen || a.first == attr;
            if (!seen) node.attributes.emplace_back(std::u16string(attr), std::move(value));
        }
        // Here the scan stands on '>' or on the '/' of "/>"; a self-closing element is added but
        // never opened.
        bool empty = s_[pos_] == '/';
        pos_ += empty ? 2 : 1;
        XmlParsedNode* added = add(std::move(node));
        if (!added || empty) return;
        // At most maxDepth-1 elements can be open. With a maxDepth of 256, the 256th nested open
        // fails.
        if (open_.size() + 1 >= limits_.maxDepth) return fail(XmlOutOfMemory);
        open_.push_back(added->text);
        stack_.push_back(&added->children);
    }

    std::u16string_view s_;
    size_t pos_ = 0;
    bool ignoreWhite_;
    XmlParseLimits limits_;
    size_t nodeCount_ = 0;
    XmlParseResult result_;
    std::vector<std::vector<XmlParsedNode>*> stack_;  // child lists of the open elements
    std::vector<std::u16string> open_;                // names of the open elements
};

}  // namespace

XmlParseResult parseXml(std::u16string_view text, bool ignoreWhite, XmlParseLimits limits) {
    return Parser(text, ignoreWhite, limits).run();
}

std::u16string escapeXml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        // Replaces the five characters that are special in markup and attribute values; everything
        // else is copied.
        case '&': out += u"&amp;"; break;
        case '<': out += u"&lt;"; break;
        case '>': out += u"&gt;"; break;
        case '"': out += u"&quot;"; break;
        case '\'': out += u"&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::u16string decodeXmlEntities(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        size_t semi = text.find(u';', i);
        // An '&' with no ';' within 12 units is kept literally, and the text after it is copied as
        // ordinary characters.
        if (semi == std::u16string_view::npos || semi - i > 12) {
            out.push_back('&');
            continue;
        }
        std::u16string_view e = text.substr(i + 1, semi - i - 1);
        if (e == u"lt") out.push_back('<');
        else if (e == u"gt") out.push_back('>');
        else if (e == u"amp") out.push_back('&');
        else if (e == u"quot") out.push_back('"');
        else if (e == u"apos") out.push_back('\'');
        else if (e.size() > 1 && e[0] == '#') {
            // "&#65;" and "&#x41;" both give 'A'. "&#;" takes the unknown-entity branch, and
            // "&#x;" or a bad digit fails `ok`; both keep the text literally.
            bool hex = e[1] == 'x' || e[1] == 'X';
            uint32_t cp = 0;
            bool ok = e.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; k < e.size() && ok; ++k) {
                char16_t c = e[k];
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                // The bound is checked before multiplying, so cp stays below 0x110000*16 plus a
                // digit and cannot overflow. A value that still ends above 0x10FFFF is dropped by
                // appendCodePoint.
                ok = d >= 0 && cp < 0x110000;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d < 0 ? 0 : d);
            }
            if (!ok) {
                out.push_back('&');
                continue;
            }
            appendCodePoint(out, cp);
        } else {
            // Unknown names such as "&nbsp;" keep the '&', and the rest is copied as ordinary
            // text.
            out.push_back('&');
            continue;
        }
        // A recognised entity moves the scan past its ';'.
        i = semi;
    }
    return out;
}

}  // namespace swf::avm1
