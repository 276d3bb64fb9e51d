// The display host's text fields: TextField properties and formats onto the
// field's TextFieldState.

#include <algorithm>
#include <cmath>

#include <QString>

#include "swf/playback/KeyboardFocus.h"
#include "swf/playback/ScriptHost.h"
#include "swf/text/EditText.h"
#include "swf/text/HtmlText.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

using avm1::ClipHandle;
using avm1::DisplayHost;
using avm1::HostFields;
using avm1::HostPoint;
using avm1::HostValue;

namespace {

// Strings pass through, booleans become "true" or "false", and numbers keep up to 15 significant
// digits (3 gives "3", 0.1 gives "0.1"). Any other value, such as undefined, gives an empty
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

// 0 and NaN are false, and any non-empty string is true, so even "0" counts as true here.
bool asBool(const HostValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const double* d = std::get_if<double>(&v)) return *d != 0 && !std::isnan(*d);
    if (const std::string* s = std::get_if<std::string>(&v)) return !s->empty();
    return false;
}

// Infinite and NaN numbers give nullopt. A string must parse to its very end, so "12px" or ""
// gives nullopt while "12" gives 12.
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

uint32_t rgbOf(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
Rgba rgba(double n) {
    // Truncates toward zero, then keeps only the low 24 bits: 0x1FF0000 becomes red 0xFF0000 and
    // -1 becomes white 0xFFFFFF. Alpha is always opaque.
    const auto rgb = static_cast<uint32_t>(static_cast<int64_t>(n)) & 0xFFFFFF;
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

const char* alignName(TextAlign a) {
    switch (a) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Justify: return "justify";
    // Left and any other value read as "left".
    default: return "left";
    }
}

// The std::string is taken as UTF-8 and converted to the UTF-16 that text fields store.
std::u16string utf16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

bool sameFontName(const std::string& a, const std::string& b) {
    // Font names compare case-insensitively, so "arial" matches "Arial".
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The name scripts see for the field's own font.
std::string ownFontName(const EditTextDefinition& d, const Movie& movie) {
    // The name of the embedded font the definition points at wins, then its font class, then the
    // fixed fallback.
    if (d.hasFont)
        if (auto font = movie.get<FontDefinition>(d.fontId); font && !font->name.empty()) return font->name;
    if (!d.fontClass.empty()) return d.fontClass;
    return "Times New Roman";
}

// A copy of the field's state (sharing its text), made from the definition
// when scripts never changed the field.
std::optional<TextFieldState> readState(const DisplayObject* o) {
    if (!o) return std::nullopt;
    const auto* own = std::get_if<std::shared_ptr<const EditTextDefinition>>(&o->character);
    if (!own || !*own) return std::nullopt;
    // A field scripts have touched already has its own state with a definition, and that state is
    // copied.
    if (o->textField && o->textField->definition) return *o->textField;
    TextFieldState s;
    s.definition = *own;
    s.setContent((*own)->initialText);
    return s;
}

EditTextGeometry layoutOf(const TextFieldState& s, const Movie& movie) {
    // A fresh glyph cache per call, so no glyph paths carry over between layouts.
    GlyphPathCache glyphs;
    return editTextGeometry(*s.definition, s.styledText(), &movie, glyphs);
}

constexpr double kGutters = 4 * kTwipsPerPixel;  // 2 px inside each side

// Scroll positions count lines from 1: the last first line that still shows
// the end, and the last whole line showing from `scroll`.
int maxScroll(const EditTextGeometry& g, const EditTextDefinition& d) {
    // k moves down while the span from line k's top to the last line's bottom is taller than the
    // box. Box 100, three 40-high lines with tops 0, 40, 80 and last bottom 120: k=0 overflows
    // (120), k=1 fits (80), giving 2. With fewer than two lines the loop never runs and back() is
    // never read.
    const double box = d.bounds.height() - kGutters;
    size_t k = 0;
    while (k + 1 < g.lineTops.size() && g.lineBottoms.back() - g.lineTops[k] > box) ++k;
    return int(k) + 1;
}

int bottomScroll(const EditTextGeometry& g, const EditTextDefinition& d, int scroll) {
    if (g.lineTops.empty()) return 1;
    // Scroll values below 1 count as 1, and a value past the last line is pulled back onto it.
    const size_t first = std::min(size_t(std::max(scroll, 1) - 1), g.lineTops.size() - 1);
    const double box = d.bounds.height() - kGutters;
    size_t j = first;
    while (j + 1 < g.lineTops.size() && g.lineBottoms[j + 1] - g.lineTops[first] <= box) ++j;
    return int(j) + 1;
}

double maxHScroll(const EditTextGeometry& g, const EditTextDefinition& d) {
    // How far the laid-out text is wider than the visible area, converted to pixels and never
    // negative.
    return std::max(0.0, std::ceil(g.contentWidth - (d.bounds.width() - kGutters)) / kTwipsPerPixel);
}

// An autoSize field takes the size of its text, keeping its anchor edge.
void fitToText(TextFieldState& s, const Movie& movie) {
    // Only autoSize fields change size; every other field keeps its box.
    if (!s.definition || !s.definition->autoSize) return;
    const EditTextDefinition& d = *s.definition;
    const EditTextGeometry g = layoutOf(s, movie);
    Rect b = d.bounds;
    // The height always follows the text, while the width follows it only when the text does not
    // wrap.
    b.yMax = b.yMin + int32_t(std::ceil(g.textHeight + kGutters));
    if (!d.wordWrap) {
        const int32_t width = int32_t(std::ceil(g.contentWidth + kGutters));
        // Right keeps xMax and center keeps the midpoint, while otherwise xMin stays put. Box
        // 0..200 with a 100-wide text, centered, becomes 50..150.
        if (s.autoSizeAnchor == TextAlign::Right) b.xMin = b.xMax - width;
        else if (s.autoSizeAnchor == TextAlign::Center) b.xMin = (b.xMin + b.xMax - width) / 2;
        b.xMax = b.xMin + width;
    }
    // The definition is edited only when the box really changed.
    if (!(b == d.bounds)) s.edit([&](EditTextDefinition& e) { e.bounds = b; });
}

PartialTextFormat partialFormat(const HostFields& fields, const std::string& ownFont) {
    PartialTextFormat f;
    // Pixel values are clamped between `lo` and 100000 before being turned into twips.
    auto twips = [](double px, double lo) { return std::clamp(px, lo, 100000.0) * kTwipsPerPixel; };
    for (const auto& [key, value] : fields) {
        // Undefined or null entries leave their property unset, so they change nothing in the
        // range.
        if (std::holds_alternative<std::monostate>(value)) continue;
        const auto n = asNumber(value);
        if (key == "font") {
            const std::string name = asText(value);
            // A face naming the field's own font is kept as an empty face; formatFields turns an
            // empty face back into the own font's name.
            f.face = sameFontName(name, ownFont) ? std::string() : name;
        } else if (key == "size" && n) f.size = std::clamp(*n, 1.0, 3000.0) * kTwipsPerPixel;
        else if (key == "color" && n) f.color = rgba(*n);
        else if (key == "bold") f.bold = asBool(value);
        else if (key == "italic") f.italic = asBool(value);
        else if (key == "underline") f.underline = asBool(value);
        else if (key == "kerning") f.kerning = asBool(value);
        else if (key == "bullet") f.bullet = asBool(value);
        else if (key == "url") f.url = asText(value);
        else if (key == "target") f.target = asText(value);
        else if (key == "letterSpacing" && n) f.letterSpacing = twips(*n, -1000);
        else if (key == "leftMargin" && n) f.leftMargin = twips(*n, 0);
        else if (key == "rightMargin" && n) f.rightMargin = twips(*n, 0);
        else if (key == "indent" && n) f.indent = twips(*n, -100000);
        else if (key == "blockIndent" && n) f.blockIndent = twips(*n, 0);
        else if (key == "leading" && n) f.leading = twips(*n, -1000);
        else if (key == "align") {
            const std::string a = asText(value);
            // An unknown alignment string leaves the alignment unset.
            if (a == "left") f.align = TextAlign::Left;
            else if (a == "right") f.align = TextAlign::Right;
            else if (a == "center") f.align = TextAlign::Center;
            else if (a == "justify") f.align = TextAlign::Justify;
        } else if (key == "tabStops") {
            // An array reaches the host as its string, "a,b,c".
            std::vector<double> stops;
            const std::string list = asText(value);
            // At most 64 stops are read, and entries that are not numbers are skipped: "10,x,30"
            // gives stops at 10 and 30 pixels.
            for (size_t i = 0; i < list.size() && stops.size() < 64;) {
                // With no further comma, find gives npos and the min caps it at the end, so the
                // last entry runs to the end of the string.
                const size_t comma = std::min(list.find(',', i), list.size());
                if (auto stop = asNumber(list.substr(i, comma - i))) stops.push_back(twips(*stop, 0));
                i = comma + 1;
            }
            f.tabStops = std::move(stops);
        }
    }
    return f;
}

// The reverse of the tabStops parsing: twips back to a comma-separated pixel list.
std::string pixelList(const std::vector<double>& twipsList) {
    std::string out;
    for (double t : twipsList) {
        if (!out.empty()) out += ',';
        out += asText(t / kTwipsPerPixel);
    }
    return out;
}

// Every TextFormat property; those the range does not share stay undefined.
HostFields formatFields(const PartialTextFormat& f, const std::string& ownFont) {
    HostFields out;
    // Twip values are reported in pixels, and an unset value becomes undefined.
    auto px = [](const std::optional<double>& t) { return t ? HostValue(*t / kTwipsPerPixel) : HostValue(); };
    // An empty face stands for the field's own font and is reported under that font's name.
    out.emplace_back("font", f.face ? HostValue(f.face->empty() ? ownFont : *f.face) : HostValue());
    out.emplace_back("size", px(f.size));
    out.emplace_back("color", f.color ? HostValue(double(rgbOf(*f.color))) : HostValue());
    out.emplace_back("bold", f.bold ? HostValue(*f.bold) : HostValue());
    out.emplace_back("italic", f.italic ? HostValue(*f.italic) : HostValue());
    out.emplace_back("underline", f.underline ? HostValue(*f.underline) : HostValue());
    out.emplace_back("url", f.url ? HostValue(*f.url) : HostValue());
    out.emplace_back("target", f.target ? HostValue(*f.target) : HostValue());
    out.emplace_back("align", f.align ? HostValue(std::string(alignName(*f.align))) : HostValue());
    out.emplace_back("leftMargin", px(f.leftMargin));
    out.emplace_back("rightMargin", px(f.rightMargin));
    out.emplace_back("indent", px(f.indent));
    out.emplace_back("blockIndent", px(f.blockIndent));
    out.emplace_back("leading", px(f.leading));
    out.emplace_back("bullet", f.bullet ? HostValue(*f.bullet) : HostValue());
    out.emplace_back("tabStops", f.tabStops ? HostValue(pixelList(*f.tabStops)) : HostValue());
    out.emplace_back("letterSpacing", px(f.letterSpacing));
    out.emplace_back("kerning", f.kerning ? HostValue(*f.kerning) : HostValue());
    return out;
}

// [begin, end) as the TextField methods pass it (-1: the whole text), within the text.
std::pair<uint32_t, uint32_t> textRange(int begin, int end, uint32_t length) {
    // Both ends negative select the whole text. Otherwise begin is clamped into the text and a
    // negative end means the end of the text, while any other end is clamped to [begin, length].
    // With length 10, (3, -1) gives [3, 10) and (8, 4) gives the empty [8, 8).
    if (begin < 0 && end < 0) return {0, length};
    const uint32_t b = uint32_t(std::clamp(begin, 0, int(length)));
    const uint32_t e = end < 0 ? length : uint32_t(std::clamp(end, int(b), int(length)));
    return {b, e};
}

}  // namespace

std::optional<HostPoint> ScriptHost::measureText(const HostFields& format, std::string_view text,
                                                std::optional<double> wrapWidth, const Movie* movie) {
    // Fonts come from the given movie, or else from the instance's own movie.
    const Movie& fonts = movie ? *movie : instance_.movie();
    // A field laid out as the text asks: one line per paragraph unless wrapped,
    // with the embedded font of that name when the movie has one.
    const double width = wrapWidth && *wrapWidth > 0 ? std::min(*wrapWidth, 100000.0) + kGutters / kTwipsPerPixel : 100000.0;
    TextFieldState s;
    s.definition = newTextFieldDefinition(width, 100000.0);
    s.edit([&](EditTextDefinition& d) {
        d.multiline = true;
        d.wordWrap = wrapWidth && *wrapWidth > 0;
        d.useOutlines = true;  // a font the movie embeds draws with its outlines; others stay system fonts
    });
    // An empty own-font name keeps any font name as a face, so an embedded font of that name can
    // be looked up.
    s.setNewTextFormat(partialFormat(format, std::string()));
    s.setText(utf16(std::string(text)));
    const EditTextGeometry g = layoutOf(s, fonts);
    // The measured text size goes back from twips to pixels.
    return HostPoint{g.textWidth / kTwipsPerPixel, g.textHeight / kTwipsPerPixel};
}

ClipHandle ScriptHost::createTextField(ClipHandle parent, std::string_view name, int depth, double x, double y,
                                       double width, double height) {
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    // Depth is clamped into the range accepted here, and non-finite position or size values become
    // 0.
    return toScript(instance_.createTextField(toInstance(parent), std::string(name),
                                              std::clamp(depth, -16384, 2130690045), finite(x), finite(y),
                                              finite(width), finite(height)));
}

std::optional<HostValue> ScriptHost::getFieldProperty(ClipHandle field, std::string_view name) {
    // A handle that is not a live text field gives nullopt, as does any unknown property name
    // further down.
    const std::optional<TextFieldState> state = readState(instance_.object(toInstance(field)));
    if (!state) return std::nullopt;
    const EditTextDefinition& d = *state->definition;

    if (name == "text") return state->text();
    if (name == "htmlText")
        return d.html ? state->html(ownFontName(d, instance_.movieOf(toInstance(field)))) : escapeMarkup(state->text(), false);
    if (name == "html") return d.html;
    if (name == "length") return double(state->styledText().length());  // UTF-16 units, as scripts count
    // The colour of the first character, with the new-text format passed as the fallback for an
    // empty field.
    if (name == "textColor") return double(rgbOf(state->styledText().formatAt(0, state->newTextFormat()).color));
    // border and background share one flag, so setting either one changes both.
    if (name == "border" || name == "background") return d.border;
    if (name == "autoSize")
        return std::string(d.autoSize ? alignName(state->autoSizeAnchor) : "none");
    if (name == "wordWrap") return d.wordWrap;
    if (name == "multiline") return d.multiline;
    if (name == "selectable") return !d.noSelect;
    if (name == "password") return d.password;
    if (name == "embedFonts") return d.useOutlines;
    if (name == "type") return std::string(d.readOnly ? "dynamic" : "input");
    if (name == "variable") return d.variableName.empty() ? HostValue() : HostValue(d.variableName);
    if (name == "maxChars") return d.hasMaxLength ? HostValue(double(d.maxLength)) : HostValue();
    if (name == "restrict") return state->restrict ? HostValue(*state->restrict) : HostValue();
    static constexpr std::string_view measured[] = {"textWidth", "textHeight", "scroll", "maxscroll",
                                                    "bottomScroll", "hscroll", "maxhscroll"};
    // Names outside this list return before the layout below, which is the costly step.
    if (std::find(std::begin(measured), std::end(measured), name) == std::end(measured)) return std::nullopt;
    const EditTextGeometry g = layoutOf(*state, instance_.movieOf(toInstance(field)));
    // The view counts lines from 0, while scripts count from 1.
    const int scroll = state->view ? int(state->view->scrollLine) + 1 : 1;
    if (name == "textWidth") return std::round(g.textWidth) / kTwipsPerPixel;
    if (name == "textHeight") return std::round(g.textHeight) / kTwipsPerPixel;
    // Reported clamped to maxscroll, since the text may have shrunk since the view was set.
    if (name == "scroll") return double(std::min(scroll, maxScroll(g, d)));
    if (name == "maxscroll") return double(maxScroll(g, d));
    if (name == "bottomScroll") return double(bottomScroll(g, d, std::min(scroll, maxScroll(g, d))));
    if (name == "hscroll") return state->view ? std::round(state->view->scrollX) / kTwipsPerPixel : 0.0;
    // The only name left here is maxhscroll.
    return maxHScroll(g, d);
}

bool ScriptHost::setFieldProperty(ClipHandle field, std::string_view name, const HostValue& v) {
    const DisplayObject* o = instance_.object(toInstance(field));
    if (!o || !std::holds_alternative<std::shared_ptr<const EditTextDefinition>>(o->character)) return false;
    static constexpr std::string_view known[] = {
        "text", "htmlText", "html", "textColor", "border", "background", "autoSize", "wordWrap", "multiline",
        "selectable", "password", "embedFonts", "type", "variable", "maxChars", "restrict", "scroll", "hscroll"};
    // Unknown names are refused before the field's state is fetched for editing.
    if (std::find(std::begin(known), std::end(known), name) == std::end(known)) return false;
    TextFieldState* state = instance_.textField(toInstance(field));
    if (!state || !state->definition) return false;
    // The HTML flag is read once, before any edit below can change it.
    const bool html = state->definition->html;

    if (name == "text") {
        state->setText(utf16(asText(v)));
    } else if (name == "htmlText") {
        if (html) state->setHtml(asText(v), ownFontName(*state->definition, instance_.movieOf(toInstance(field))));
        else state->setText(plainFromMarkup(asText(v)));
    } else if (name == "html") {
        const bool on = asBool(v);
        if (on != html) state->edit([&](EditTextDefinition& d) { d.html = on; });
    } else if (name == "textColor") {
        // Every character and the text to come.
        if (auto n = asNumber(v)) {
            PartialTextFormat color;
            color.color = rgba(*n);
            // The colour goes onto every existing character and onto the format for text typed
            // later.
            state->applyFormat(0, state->styledText().length(), color);
            state->setNewTextFormat(color);
            // It is also recorded in the definition as the field's text colour.
            state->edit([&](EditTextDefinition& d) {
                d.textColor = *color.color;
                d.hasTextColor = true;
            });
        }
    } else if (name == "scroll" || name == "hscroll") {
        if (auto n = asNumber(v)) {
            const EditTextGeometry g = layoutOf(*state, instance_.movieOf(toInstance(field)));
            EditTextView view = state->view ? *state->view : EditTextView{};
            // scroll is clamped to 1..maxscroll and stored zero-based. hscroll is rounded to whole
            // pixels, clamped to 0..maxhscroll and stored in twips.
            if (name == "scroll") view.scrollLine = uint32_t(std::clamp(int(*n), 1, maxScroll(g, *state->definition)) - 1);
            else view.scrollX = std::clamp(std::round(*n), 0.0, maxHScroll(g, *state->definition)) * kTwipsPerPixel;
            // A new shared view replaces the old one instead of changing it in place.
            state->view = std::make_shared<const EditTextView>(view);
        }
    } else if (name == "maxChars") {
        auto n = asNumber(v);
        state->edit([&](EditTextDefinition& d) {
            // Zero, a negative value or a non-number lifts the limit; larger limits are capped at
            // 65535.
            d.hasMaxLength = n && *n > 0;
            d.maxLength = d.hasMaxLength ? static_cast<uint16_t>(std::min(*n, 65535.0)) : 0;
        });
    } else if (name == "variable") {
        // Undefined clears the variable name; any other value is used as its text.
        const std::string text = std::holds_alternative<std::monostate>(v) ? std::string() : asText(v);
        state->edit([&](EditTextDefinition& d) { d.variableName = text; });
    } else if (name == "restrict") {
        // null or undefined lifts the restriction; "" allows nothing.
        if (std::holds_alternative<std::monostate>(v)) state->restrict.reset();
        else state->restrict = asText(v);
    } else if (name == "type") {
        // Any value other than the string "input" makes the field read-only.
        const bool input = asText(v) == "input";
        state->edit([&](EditTextDefinition& d) { d.readOnly = !input; });
    } else if (name == "autoSize") {
        const std::string s = asText(v);
        // true turns autoSize on anchored left, because "true" matches no anchor name. "left",
        // "center" and "right" turn it on with that anchor, while false, "none" and any other
        // value turn it off.
        const bool on = std::holds_alternative<bool>(v) ? std::get<bool>(v) : (s == "left" || s == "center" || s == "right");
        state->autoSizeAnchor = s == "right" ? TextAlign::Right : s == "center" ? TextAlign::Center : TextAlign::Left;
        state->edit([&](EditTextDefinition& d) { d.autoSize = on; });
    } else {
        // The remaining names are plain on/off flags.
        const bool on = asBool(v);
        state->edit([&](EditTextDefinition& d) {
            if (name == "border" || name == "background") d.border = on;
            else if (name == "wordWrap") d.wordWrap = on;
            else if (name == "multiline") d.multiline = on;
            else if (name == "selectable") d.noSelect = !on;
            else if (name == "password") d.password = on;
            else if (name == "embedFonts") d.useOutlines = on;
        });
    }
    // Every accepted change refits an autoSize field, so for example new text resizes its box.
    fitToText(*state, instance_.movieOf(toInstance(field)));
    return true;
}

void ScriptHost::setTextFormat(ClipHandle field, int begin, int end, const HostFields& format) {
    TextFieldState* state = instance_.textField(toInstance(field));
    if (!state || !state->definition) return;
    const PartialTextFormat f = partialFormat(format, ownFontName(*state->definition, instance_.movieOf(toInstance(field))));
    // A begin of -2 formats only the text typed later and leaves existing text and the box alone.
    if (begin == -2) {
        state->setNewTextFormat(f);
        return;
    }
    // The range is clamped to the text before it is formatted.
    const auto [b, e] = textRange(begin, end, state->styledText().length());
    state->applyFormat(b, e, f);
    fitToText(*state, instance_.movieOf(toInstance(field)));
}

HostFields ScriptHost::getTextFormat(ClipHandle field, int begin, int end) {
    const std::optional<TextFieldState> state = readState(instance_.object(toInstance(field)));
    if (!state) return {};
    const std::string ownFont = ownFontName(*state->definition, instance_.movieOf(toInstance(field)));
    const StyledText& text = state->styledText();
    // With -2 or an empty field, the format for text typed later is reported.
    if (begin == -2 || text.length() == 0) return formatFields(PartialTextFormat::of(state->newTextFormat()), ownFont);
    const auto [b, e] = textRange(begin, end, text.length());
    // An empty range reports the format at its position.
    if (b >= e) return formatFields(PartialTextFormat::of(text.formatAt(b, state->newTextFormat())), ownFont);
    // Only properties shared across the whole range are set; the rest stay undefined.
    return formatFields(text.common(b, e), ownFont);
}

void ScriptHost::replaceText(ClipHandle field, int begin, int end, std::string_view text) {
    TextFieldState* state = instance_.textField(toInstance(field));
    // A negative begin or an end before begin leaves the text unchanged.
    if (!state || !state->definition || begin < 0 || end < begin) return;
    state->replace(uint32_t(begin), uint32_t(end), utf16(std::string(text)));
    fitToText(*state, instance_.movieOf(toInstance(field)));
}

// ---- Selection over the keyboard focus

ClipHandle ScriptHost::focus() { return focus_ ? toScript(focus_->focus()) : ClipHandle{}; }

// Without keyboard focus attached, no clip can take focus.
bool ScriptHost::setFocus(ClipHandle clip) { return focus_ && focus_->setFocus(toInstance(clip)); }

DisplayHost::FieldSelection ScriptHost::selection() {
    if (!focus_) return {};
    // Order: selection begin, selection end, caret.
    return {focus_->beginIndex(), focus_->endIndex(), focus_->caretIndex()};
}

void ScriptHost::setSelection(int begin, int end) {
    // Without keyboard focus attached, the request is dropped.
    if (focus_) focus_->setSelection(begin, end);
}

}  // namespace swf
