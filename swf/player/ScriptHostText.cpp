// The display host's text fields: TextField properties and formats onto the
// field's TextFieldState.

#include <algorithm>
#include <cmath>

#include "swf/player/KeyboardFocus.h"
#include "swf/player/ScriptHost.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

using namespace script;

namespace {

// Twips per pixel. getTextFormat divides the definition's twip sizes by it, so a fontHeight of 240
// reads back as size 12.
constexpr double kTwips = 20;

// Escapes only '<', '>' and '&', which is enough for plainFromMarkup to give the text back
// unchanged. Quotes pass through as they are, so "a<b" becomes "a&lt;b".
std::string escapedMarkup(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// The text a reader of `text` sees in markup: tags dropped, paragraphs and
// breaks as carriage returns, the common entities decoded.
std::string plainFromMarkup(std::string_view html) {
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            // An unclosed '<' ends the output, so everything from it onward is dropped.
            const size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            std::string tag(html.substr(i + 1, end - i - 1));
            // The whole lowercased tag, with its attributes, is compared. Only an exact "br",
            // "br/" or "/p" gives a carriage return, and every other tag, including an opening p,
            // vanishes.
            for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (tag == "br" || tag == "br/" || tag == "/p") out += '\r';
            i = end;
        } else if (html[i] == '&') {
            static const std::pair<std::string_view, char> entities[] = {
                {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}};
            bool matched = false;
            for (const auto& [name, c] : entities) {
                if (html.substr(i, name.size()) == name) {
                    out += c;
                    // Moves to the entity's last character, and the loop's ++i then steps past it.
                    i += name.size() - 1;
                    matched = true;
                    break;
                }
            }
            // An entity not in the table, such as "&copy;", keeps its '&', and the rest of it
            // passes through as ordinary text.
            if (!matched) out += '&';
        } else {
            out += html[i];
        }
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();  // the last paragraph's end
    return out;
}

// Strings are returned as they are and booleans as "true" or "false". Numbers use 15 significant
// digits, so 0.1 gives "0.1" and 3 gives "3". Any other kind, such as undefined, gives an empty
// string.
std::string asText(const HostValue& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const double* d = std::get_if<double>(&v)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return {};
}

// Zero and NaN are false, and any nonempty string is true, even "0". Any other kind of value is
// false.
bool asBool(const HostValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const double* d = std::get_if<double>(&v)) return *d != 0 && !std::isnan(*d);
    if (const std::string* s = std::get_if<std::string>(&v)) return !s->empty();
    return false;
}

// Infinities and NaN give nullopt. A string converts only if strtod consumes all of it, so "12"
// gives 12, while "12px", "" or "inf" give nullopt.
std::optional<double> asNumber(const HostValue& v) {
    if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d) ? std::optional(*d) : std::nullopt;
    if (const bool* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (const std::string* s = std::get_if<std::string>(&v)) {
        char* end = nullptr;
        const double d = std::strtod(s->c_str(), &end);
        if (!s->empty() && end == s->c_str() + s->size() && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

// Packs the colour as 0xRRGGBB and drops alpha. For example, r=255, g=128, b=0 gives 0xFF8000.
uint32_t rgbOf(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// "left" covers TextAlign::Left and any value not named here.
const char* alignName(TextAlign a) {
    switch (a) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Justify: return "justify";
    default: return "left";
    }
}

}  // namespace

// Non-finite coordinates and sizes become 0, and the depth is clamped into [-16384, 2130690045]
// before the instance creates the field. The new field's handle is then mapped back to a script
// handle.
ClipHandle ScriptHost::createTextField(ClipHandle parent, std::string_view name, int depth, double x, double y,
                                       double width, double height) {
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    return toScript(instance_.createTextField(toInstance(parent), std::string(name),
                                              std::clamp(depth, -16384, 2130690045), finite(x), finite(y),
                                              finite(width), finite(height)));
}

// Reads from the field's TextFieldState when it has one with a definition, and otherwise from the
// character's own definition and initial text. nullopt means the object is missing, is not an edit
// text, or the name is not handled here.
std::optional<HostValue> ScriptHost::getFieldProperty(ClipHandle field, std::string_view name) {
    const DisplayObject* o = instance_.object(toInstance(field));
    if (!o) return std::nullopt;
    const auto* own = std::get_if<std::shared_ptr<const EditTextDefinition>>(&o->character);
    if (!own || !*own) return std::nullopt;
    const TextFieldState* state = o->textField.get();
    const EditTextDefinition& d = state && state->definition ? *state->definition : **own;
    const std::string& raw = state ? state->text : d.initialText;
    // An html field stores markup, so the plain text is rebuilt by stripping it on every read.
    const std::string plain = d.html ? plainFromMarkup(raw) : raw;

    if (name == "text") return plain;
    if (name == "htmlText") return d.html ? raw : escapedMarkup(raw);
    if (name == "html") return d.html;
    if (name == "length") {
        // UTF-16 code units, as scripts count them.
        double n = 0;
        // Counts UTF-8 lead bytes. A continuation byte (10xxxxxx) adds 0, a four-byte lead
        // (11110xxx) adds 2 for its surrogate pair, and any other byte adds 1. "aé" plus one emoji
        // gives 1+1+2 = 4.
        for (unsigned char c : plain) n += (c & 0xC0) != 0x80 ? ((c & 0xF8) == 0xF0 ? 2 : 1) : 0;
        return n;
    }
    if (name == "textColor") return double(rgbOf(d.textColor));
    // Both names read the one border flag.
    if (name == "border" || name == "background") return d.border;
    // Any enabled autoSize reads back as "left", whatever alignment was set.
    if (name == "autoSize") return d.autoSize ? HostValue(std::string("left")) : HostValue(std::string("none"));
    if (name == "wordWrap") return d.wordWrap;
    if (name == "multiline") return d.multiline;
    if (name == "selectable") return !d.noSelect;
    if (name == "password") return d.password;
    if (name == "embedFonts") return d.useOutlines;
    if (name == "type") return std::string(d.readOnly ? "dynamic" : "input");
    if (name == "variable") return d.variableName.empty() ? HostValue() : HostValue(d.variableName);
    if (name == "maxChars") return d.hasMaxLength ? HostValue(double(d.maxLength)) : HostValue();
    // Both are fixed at 1, whatever the content.
    if (name == "scroll" || name == "maxscroll") return 1.0;
    if (name == "restrict") return state && state->restrict ? HostValue(*state->restrict) : HostValue();
    return std::nullopt;
}

// Returns false for unknown names, for objects that are not edit text, and for fields without a
// state or definition. Otherwise it applies the value and returns true, even when the value was
// unusable; a non-numeric textColor, for instance, changes nothing.
bool ScriptHost::setFieldProperty(ClipHandle field, std::string_view name, const HostValue& v) {
    const DisplayObject* o = instance_.object(toInstance(field));
    if (!o || !std::holds_alternative<std::shared_ptr<const EditTextDefinition>>(o->character)) return false;
    static constexpr std::string_view known[] = {"text", "htmlText", "html", "textColor", "border",
                                                 "background", "autoSize", "wordWrap", "multiline", "selectable",
                                                 "password", "embedFonts", "type", "variable", "maxChars", "restrict"};
    // The name is checked before instance_.textField is asked for the state.
    if (std::find(std::begin(known), std::end(known), name) == std::end(known)) return false;
    TextFieldState* state = instance_.textField(toInstance(field));
    if (!state || !state->definition) return false;
    const bool html = state->definition->html;

    if (name == "text") {
        // The stored form must match the html flag. An html field stores markup, so plain text is
        // escaped; a plain field stores text, so htmlText is stripped.
        state->text = html ? escapedMarkup(asText(v)) : asText(v);
    } else if (name == "htmlText") {
        state->text = html ? asText(v) : plainFromMarkup(asText(v));
    } else if (name == "html") {
        const bool on = asBool(v);
        if (on != html) {
            // The stored text is converted before the flag changes, so what "text" reads stays the
            // same. Turning html on escapes "<b>" so that it still shows literally.
            state->text = on ? escapedMarkup(state->text) : plainFromMarkup(state->text);
            state->edit([&](EditTextDefinition& d) { d.html = on; });
        }
    } else if (name == "textColor") {
        if (auto n = asNumber(v)) {
            // Truncates toward zero through int64 and keeps the low 24 bits, so 0x1FF0000 becomes
            // 0xFF0000 and -1 becomes 0xFFFFFF. Alpha is always set opaque.
            const auto rgb = static_cast<uint32_t>(static_cast<int64_t>(*n)) & 0xFFFFFF;
            state->edit([&](EditTextDefinition& d) {
                d.textColor = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
                d.hasTextColor = true;
            });
        }
    } else if (name == "maxChars") {
        auto n = asNumber(v);
        state->edit([&](EditTextDefinition& d) {
            // Zero, negative or non-numeric values clear the limit. Positive values are capped and
            // truncated, so 70000 stores 65535 and 12.7 stores 12.
            d.hasMaxLength = n && *n > 0;
            d.maxLength = d.hasMaxLength ? static_cast<uint16_t>(std::min(*n, 65535.0)) : 0;
        });
    } else if (name == "variable") {
        // undefined or null clears the name. Any other value goes through asText, so the number 3
        // names "3".
        const std::string text = std::holds_alternative<std::monostate>(v) ? std::string() : asText(v);
        state->edit([&](EditTextDefinition& d) { d.variableName = text; });
    } else if (name == "restrict") {
        // null or undefined lifts the restriction; "" allows nothing.
        if (std::holds_alternative<std::monostate>(v)) state->restrict.reset();
        else state->restrict = asText(v);
    } else if (name == "type") {
        // Only the exact string "input" makes the field editable, and any other value makes it
        // read-only.
        const bool input = asText(v) == "input";
        state->edit([&](EditTextDefinition& d) { d.readOnly = !input; });
    } else if (name == "autoSize") {
        const std::string s = asText(v);
        // A boolean is used directly. A string turns autoSize on only when it is "left", "center"
        // or "right", so "none" or a number such as 1 turns it off.
        const bool on = std::holds_alternative<bool>(v) ? std::get<bool>(v) : (s == "left" || s == "center" || s == "right");
        state->edit([&](EditTextDefinition& d) { d.autoSize = on; });
    } else {
        // The remaining known names are all flags, set from the value's truthiness.
        const bool on = asBool(v);
        state->edit([&](EditTextDefinition& d) {
            // border and background share one flag, so setting either one changes both.
            if (name == "border" || name == "background") d.border = on;
            else if (name == "wordWrap") d.wordWrap = on;
            else if (name == "multiline") d.multiline = on;
            else if (name == "selectable") d.noSelect = !on;
            else if (name == "password") d.password = on;
            else if (name == "embedFonts") d.useOutlines = on;
        });
    }
    return true;
}

void ScriptHost::setTextFormat(ClipHandle field, int, int, const HostFields& format) {
    // Formats apply to the whole field: the drawn text has one style.
    TextFieldState* state = instance_.textField(toInstance(field));
    if (!state) return;
    // Starts from a default FieldTextFormat. Each key that is present and not undefined overwrites
    // its member, and numeric keys do so only when the value converts to a finite number.
    FieldTextFormat f;
    for (const auto& [key, value] : format) {
        if (std::holds_alternative<std::monostate>(value)) continue;
        const auto n = asNumber(value);
        if (key == "font") f.font = asText(value);
        else if (key == "size" && n) f.size = *n;
        else if (key == "color" && n) f.color = static_cast<uint32_t>(static_cast<int64_t>(*n)) & 0xFFFFFF;
        else if (key == "bold") f.bold = asBool(value);
        else if (key == "italic") f.italic = asBool(value);
        else if (key == "underline") f.underline = asBool(value);
        else if (key == "leading" && n) f.leading = *n;
        else if (key == "leftMargin" && n) f.leftMargin = *n;
        else if (key == "rightMargin" && n) f.rightMargin = *n;
        else if (key == "align") {
            const std::string a = asText(value);
            // Any other string, including an unknown one, becomes Left.
            f.align = a == "right" ? TextAlign::Right : a == "center" ? TextAlign::Center
                    : a == "justify" ? TextAlign::Justify : TextAlign::Left;
        }
    }
    state->applyFormat(f);
}

// The index arguments are ignored, and the whole field's format is reported. It reads the same
// state-or-definition source as getFieldProperty.
HostFields ScriptHost::getTextFormat(ClipHandle field, int, int) {
    HostFields out;
    const DisplayObject* o = instance_.object(toInstance(field));
    if (!o) return out;
    const auto* own = std::get_if<std::shared_ptr<const EditTextDefinition>>(&o->character);
    if (!own || !*own) return out;
    const TextFieldState* state = o->textField.get();
    const EditTextDefinition& d = state && state->definition ? *state->definition : **own;
    // The state's font wins over the definition's font class. With neither, the field reports
    // "Times New Roman".
    std::string font = state && !state->font.empty() ? state->font : d.fontClass;
    if (font.empty()) font = "Times New Roman";
    out.emplace_back("font", font);
    // Twip sizes are reported in pixels; for example, a leading of 40 twips reads as 2.
    out.emplace_back("size", d.fontHeight / kTwips);
    out.emplace_back("color", double(rgbOf(d.textColor)));
    // The style flags live only on the state, so a field without one reports false.
    out.emplace_back("bold", state && state->bold);
    out.emplace_back("italic", state && state->italic);
    out.emplace_back("underline", state && state->underline);
    out.emplace_back("align", std::string(alignName(d.align)));
    out.emplace_back("leftMargin", d.leftMargin / kTwips);
    out.emplace_back("rightMargin", d.rightMargin / kTwips);
    out.emplace_back("indent", d.indent / kTwips);
    out.emplace_back("leading", d.leading / kTwips);
    return out;
}

// ---- Selection over the keyboard focus

ClipHandle ScriptHost::focus() { return focus_ ? toScript(focus_->focus()) : ClipHandle{}; }

// Returns false when no keyboard focus is attached, and otherwise whatever its setFocus reports.
bool ScriptHost::setFocus(ClipHandle clip) { return focus_ && focus_->setFocus(toInstance(clip)); }

DisplayHost::FieldSelection ScriptHost::selection() {
    // Without a focus tracker the selection is value-initialized.
    if (!focus_) return {};
    return {focus_->beginIndex(), focus_->endIndex(), focus_->caretIndex()};
}

void ScriptHost::setSelection(int begin, int end) {
    // Does nothing when no focus tracker is attached.
    if (focus_) focus_->setSelection(begin, end);
}

}  // namespace swf
