/*
 * Parses the HTML subset used by text fields into paragraphs of formatted runs, and splits plain
 * text into paragraphs. parseHtmlText scans the markup once. Text and decoded entities go into
 * HtmlBuilder's pending buffer, parseTag reads each tag for HtmlBuilder::tag, and source line
 * breaks act as <br>. The builder keeps a stack of open character formats, and pending text is
 * flushed into a run carrying the top format whenever the format or the paragraph changes. finish
 * flushes the last text and copies each paragraph's format into its runs.
 */
#include "swf/text/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace swf {
namespace {

// Nesting deeper than this is read but no longer changes the format.
constexpr size_t kMaxFormatDepth = 64;

// The cast to unsigned char keeps bytes above 0x7F, such as UTF-8 bytes, a valid argument for
// std::tolower.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct Tag {
    std::string name;  // lower case, without the slash
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case

    // A repeated attribute yields its first value. An attribute written without '=' yields an
    // empty string, not nullopt.
    std::optional<std::string> attribute(std::string_view name_) const {
        for (const auto& [k, v] : attributes)
            if (k == name_) return v;
        return std::nullopt;
    }
};

std::pair<std::string, size_t> decodeEntity(std::string_view s);

// An attribute's value with its entities decoded.
std::string decodedValue(std::string_view v) {
    std::string out;
    // An '&' that starts no known entity is kept as a single '&', and scanning resumes right after
    // it.
    for (size_t i = 0; i < v.size();) {
        if (v[i] != '&') {
            out += v[i++];
            continue;
        }
        auto [text, used] = decodeEntity(v.substr(i));
        out += text;
        i += used;
    }
    return out;
}

// Parses the inside of "<...>" (without the angle brackets).
Tag parseTag(std::string_view s) {
    Tag tag;
    size_t i = 0;
    auto skipSpace = [&] { while (i < s.size() && isSpace(s[i])) ++i; };
    skipSpace();
    if (i < s.size() && s[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // The name ends at a space or '/', so "br/" and "br /" are both read as br.
    const size_t nameStart = i;
    while (i < s.size() && !isSpace(s[i]) && s[i] != '/') ++i;
    tag.name = lower(s.substr(nameStart, i - nameStart));
    // Each pass reads one key and its optional value. A pass that finds no key consumes one byte,
    // so the loop always advances.
    while (i < s.size()) {
        skipSpace();
        const size_t keyStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '/') ++i;
        std::string key = lower(s.substr(keyStart, i - keyStart));
        skipSpace();
        std::string value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            skipSpace();
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const char quote = s[i++];
                // An unclosed quote takes the rest of the tag as the value. i then lands past the
                // end and the loop stops.
                const size_t end = std::min(s.find(quote, i), s.size());
                value = decodedValue(s.substr(i, end - i));
                i = end + 1;
            } else {
                // An unquoted value runs to the next space and may contain '/' or '='.
                const size_t valueStart = i;
                while (i < s.size() && !isSpace(s[i])) ++i;
                value = decodedValue(s.substr(valueStart, i - valueStart));
            }
        }
        if (!key.empty()) tag.attributes.emplace_back(std::move(key), std::move(value));
        else if (i < s.size()) ++i;  // a stray '/' or '='
    }
    return tag;
}

// Decodes an entity starting at s[0] == '&'; returns the text and the bytes used.
std::pair<std::string, size_t> decodeEntity(std::string_view s) {
    const size_t semi = s.find(';');
    // The ';' must be within 10 bytes of the '&', so at most nine characters can sit between them.
    // A ';' found further away makes the '&' literal.
    if (semi == std::string_view::npos || semi > 10) return {"&", 1};
    const std::string name = lower(s.substr(1, semi - 1));
    if (name == "lt") return {"<", semi + 1};
    if (name == "gt") return {">", semi + 1};
    if (name == "amp") return {"&", semi + 1};
    if (name == "quot") return {"\"", semi + 1};
    if (name == "apos") return {"'", semi + 1};
    if (name == "nbsp") return {"\xC2\xA0", semi + 1};
    // The name is already lower case, so "&#X41;" is read as hex like "&#x41;". Both give 0x41,
    // and "&#65;" gives 65. Zero, values above 0x10FFFF, surrogates and trailing junk fall through
    // to a literal '&'.
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const char* first = name.data() + (hex ? 2 : 1);
        uint32_t cp = 0;
        auto [ptr, ec] = std::from_chars(first, name.data() + name.size(), cp, hex ? 16 : 10);
        if (ec == std::errc() && ptr == name.data() + name.size() && cp > 0 && cp <= 0x10FFFF &&
            !(cp >= 0xD800 && cp <= 0xDFFF)) {
            const char32_t c = char32_t(cp);
            return {QString::fromUcs4(&c, 1).toStdString(), semi + 1};
        }
    }
    return {"&", 1};
}

// Only exactly six hex digits, with an optional '#', are accepted, so "#fff" is rejected. The
// alpha always comes from base, e.g. "#FF0000" gives r 255, g 0, b 0 with base's alpha.
std::optional<Rgba> parseColor(const std::string& v, Rgba base) {
    std::string_view s = v;
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6) return std::nullopt;
    uint32_t rgb = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), rgb, 16);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), base.a};
}

// Font size in pixels, absolute ("12") or relative to the current size ("+2", "-2").
std::optional<double> parseSize(const std::string& v, double currentTwips) {
    // A leading '+' is skipped because from_chars does not read it, while a '-' is left for
    // from_chars to read as a negative number. With the current size at 240 twips, "+2" gives 280
    // twips and "12" gives 240. Results are clamped to 20..25400 twips.
    if (v.empty()) return std::nullopt;
    const bool relative = v[0] == '+' || v[0] == '-';
    int value = 0;
    const char* first = v.data() + (v[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(first, v.data() + v.size(), value);
    if (ec != std::errc() || ptr == first) return std::nullopt;
    const double twips = relative ? currentTwips + value * double(kTwipsPerPixel)
                                  : value * double(kTwipsPerPixel);
    return std::clamp(twips, 20.0, 127.0 * 20 * 10);
}

std::optional<TextAlign> parseAlign(const std::string& v) {
    const std::string a = lower(v);
    if (a == "left") return TextAlign::Left;
    if (a == "right") return TextAlign::Right;
    if (a == "center") return TextAlign::Center;
    if (a == "justify") return TextAlign::Justify;
    return std::nullopt;
}

// Pixels with an optional sign and fraction, as twips.
std::optional<double> parsePixels(const std::string& v) {
    // An empty string or one without digits gives nullopt. "+1.5" gives 1.5 pixels, which is 30
    // twips. The value is clamped before it is converted.
    const char* first = v.data() + (!v.empty() && v[0] == '+' ? 1 : 0);
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, v.data() + v.size(), value);
    if (ec != std::errc() || ptr == first || !std::isfinite(value)) return std::nullopt;
    return std::clamp(value, -100000.0, 100000.0) * kTwipsPerPixel;
}

std::vector<double> parseTabStops(const std::string& v) {
    std::vector<double> out;
    size_t i = 0;
    // "20,40" gives 400 and 800 twips. Because the loop runs while i <= size, the segment after a
    // trailing comma is also tried and then dropped as empty. Unparsable entries are skipped, and
    // at most 64 stops are kept.
    while (i <= v.size() && out.size() < 64) {
        const size_t comma = std::min(v.find(',', i), v.size());
        if (auto t = parsePixels(v.substr(i, comma - i))) out.push_back(*t);
        i = comma + 1;
    }
    return out;
}

class HtmlBuilder {
public:
    // stack_ and paragraphs_ are never empty. pop never removes the unnamed base entry, and only
    // finish can drop a paragraph, and only when more than one exists.
    HtmlBuilder(const TextFormat& base, TextAlign align) {
        TextFormat f = base;
        f.paragraph.align = align;
        stack_.push_back({"", f});
        paragraphs_.push_back({f.paragraph, {}});
    }

    void text(std::string_view utf8) { pending_.append(utf8); }

    void tag(const Tag& t) {
        if (t.name == "br") {
            // A break starts a new paragraph with the current paragraph's format.
            newParagraph(paragraphs_.back().format);
        } else if (t.name == "p" || t.name == "li") {
            if (t.closing) {
                // A closing </p> or </li> opens a paragraph in the stack-top format. finish drops
                // it if nothing is ever written into it.
                newParagraph(stack_.back().second.paragraph);
                return;
            }
            // A paragraph with no content yet is reformatted instead of followed by a new one, so
            // a <p> at the start or right after </p> adds no empty line. An absent or unknown
            // align keeps the current alignment. Tags of any other name are ignored, but their
            // text is still kept.
            ParagraphFormat p = stack_.back().second.paragraph;
            if (t.name == "li") p.bullet = true;
            else p.align = parseAlign(t.attribute("align").value_or("")).value_or(p.align);
            if (hasContent()) newParagraph(p);
            else paragraphs_.back().format = p;
        } else if (t.name == "font" || t.name == "b" || t.name == "i" || t.name == "u" || t.name == "a" ||
                   t.name == "textformat") {
            // Closing a tag that is not open changes nothing.
            if (t.closing) pop(t.name);
            else push(t);
        }
    }

    std::vector<TextParagraph> finish() {
        flush();
        // A closing </p> leaves an empty paragraph behind; it is not a line.
        if (paragraphs_.size() > 1 && paragraphs_.back().runs.empty()) paragraphs_.pop_back();
        // Runs carry their paragraph's format, so layout can read everything from the run.
        for (TextParagraph& p : paragraphs_)
            for (TextRun& r : p.runs) r.format.paragraph = p.format;
        return std::move(paragraphs_);
    }

private:
    void push(const Tag& t) {
        // Flushing first keeps text written before the tag in the old format.
        flush();
        TextFormat f = stack_.back().second;
        if (t.name == "b") f.bold = true;
        if (t.name == "i") f.italic = true;
        if (t.name == "u") f.underline = true;
        if (t.name == "a") {
            // An <a> without href sets an empty url.
            f.url = t.attribute("href").value_or("");
            f.target = t.attribute("target").value_or("");
        }
        if (t.name == "font") {
            if (auto face = t.attribute("face")) f.face = *face;
            if (auto size = t.attribute("size"))
                f.size = parseSize(*size, f.size).value_or(f.size);
            if (auto color = t.attribute("color"))
                f.color = parseColor(*color, f.color).value_or(f.color);
            if (auto spacing = t.attribute("letterspacing"))
                f.letterSpacing = parsePixels(*spacing).value_or(f.letterSpacing);
            if (auto kerning = t.attribute("kerning")) f.kerning = *kerning == "1" || lower(*kerning) == "true";
        }
        if (t.name == "textformat") {
            ParagraphFormat& p = f.paragraph;
            auto set = [&](const char* name, double& to) {
                if (auto v = t.attribute(name)) to = parsePixels(*v).value_or(to);
            };
            set("leftmargin", p.leftMargin);
            set("rightmargin", p.rightMargin);
            set("indent", p.indent);
            set("blockindent", p.blockIndent);
            set("leading", p.leading);
            if (auto v = t.attribute("tabstops")) p.tabStops = parseTabStops(*v);
            // Opened before a paragraph's text: it formats that paragraph.
            if (!hasContent()) {
                // textformat replaces the paragraph's margins, indents, leading and tab stops, but
                // bullet and align stay as <li> and <p> set them.
                const bool bullet = paragraphs_.back().format.bullet;
                const TextAlign align = paragraphs_.back().format.align;
                paragraphs_.back().format = p;
                paragraphs_.back().format.bullet = bullet;
                paragraphs_.back().format.align = align;
            }
        }
        // Past the depth limit the tag is parsed, but its format never reaches the stack.
        if (stack_.size() < kMaxFormatDepth) stack_.push_back({t.name, f});
    }
    void pop(const std::string& name) {
        // Close the innermost open tag of that name (and anything opened inside it).
        for (size_t i = stack_.size(); i-- > 1;) {
            if (stack_[i].first == name) {
                flush();
                stack_.resize(i);
                return;
            }
        }
    }
    bool hasContent() const { return !pending_.empty() || !paragraphs_.back().runs.empty(); }
    void flush() {
        if (pending_.empty()) return;
        auto& runs = paragraphs_.back().runs;
        const TextFormat& f = stack_.back().second;
        QString s = QString::fromUtf8(pending_.data(), qsizetype(pending_.size()));
        // Adjacent text with equal character formats is merged, so "<b>a</b><b>b</b>" gives the
        // single run "ab".
        if (!runs.empty() && runs.back().format.sameCharacters(f)) runs.back().text += s;
        else runs.push_back({std::move(s), f});
        pending_.clear();
    }
    void newParagraph(const ParagraphFormat& format) {
        flush();
        paragraphs_.push_back({format, {}});
    }

    std::vector<std::pair<std::string, TextFormat>> stack_;
    std::vector<TextParagraph> paragraphs_;
    std::string pending_;
};

}  // namespace

std::vector<TextParagraph> parseHtmlText(std::string_view html, const TextFormat& base,
                                         TextAlign align) {
    HtmlBuilder b(base, align);
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            // The tag ends at the first '>', including one inside a quoted value.
            const size_t end = html.find('>', i + 1);
            if (end == std::string_view::npos) {  // unterminated tag: show it as text
                b.text(html.substr(i));
                break;
            }
            b.tag(parseTag(html.substr(i + 1, end - i - 1)));
            i = end + 1;
        } else if (c == '&') {
            auto [text, used] = decodeEntity(html.substr(i));
            b.text(text);
            i += used;
        } else if (c == '\r' || c == '\n') {
            b.tag(Tag{"br", false, {}});
            // A CR LF pair counts as one break.
            i += (c == '\r' && i + 1 < html.size() && html[i + 1] == '\n') ? 2 : 1;
        } else {
            // Ordinary text is taken up to the next character that needs special handling.
            const size_t next = html.find_first_of("<&\r\n", i);
            const size_t end = next == std::string_view::npos ? html.size() : next;
            b.text(html.substr(i, end - i));
            i = end;
        }
    }
    return b.finish();
}

std::vector<TextParagraph> plainTextParagraphs(std::string_view text, const TextFormat& base,
                                               TextAlign align) {
    // Every CR, LF or CR LF pair ends a paragraph, and blank lines give paragraphs with no runs.
    // For example, "a\r\nb\n" gives "a", "b" and a final empty paragraph, and empty text gives one
    // empty paragraph.
    std::vector<TextParagraph> out;
    size_t i = 0;
    while (true) {
        const size_t next = text.find_first_of("\r\n", i);
        const size_t end = next == std::string_view::npos ? text.size() : next;
        TextParagraph p{base.paragraph, {}};
        p.format.align = align;
        if (end > i) {
            p.runs.push_back({QString::fromUtf8(text.data() + i, qsizetype(end - i)), base});
            p.runs.back().format.paragraph = p.format;
        }
        out.push_back(std::move(p));
        if (next == std::string_view::npos) break;
        // text[end] is in range here because a separator was found.
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

}  // namespace swf
