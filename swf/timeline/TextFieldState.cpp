#include "swf/timeline/TextFieldState.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

int32_t twips(double pixels) {
    if (!std::isfinite(pixels)) return 0;
    return static_cast<int32_t>(std::lround(std::clamp(pixels, -1e6, 1e6) * 20));
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string TextFieldState::content() const {
    if (!definition) return text;
    const bool styled = bold || italic || underline || !font.empty();
    if (definition->html || !styled) return text;
    // A plain field with a style the definition has no flag for: drawn as
    // markup whose outer tags carry it; line breaks become paragraphs.
    std::string open, close;
    if (!font.empty()) {
        open += "<font face=\"" + escaped(font) + "\">";
        close = "</font>" + close;
    }
    if (bold) open += "<b>", close = "</b>" + close;
    if (italic) open += "<i>", close = "</i>" + close;
    if (underline) open += "<u>", close = "</u>" + close;
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out += "<p>" + open + escaped(text.substr(start, end - start)) + close + "</p>";
        if (end == text.size()) break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

void TextFieldState::edit(const std::function<void(EditTextDefinition&)>& change) {
    auto copy = std::make_shared<EditTextDefinition>(definition ? *definition : EditTextDefinition{});
    change(*copy);
    definition = std::move(copy);
}

void TextFieldState::applyFormat(const FieldTextFormat& format) {
    if (format.bold) bold = *format.bold;
    if (format.italic) italic = *format.italic;
    if (format.underline) underline = *format.underline;
    if (format.font) font = *format.font;
    edit([&](EditTextDefinition& d) {
        if (format.size && std::isfinite(*format.size))
            d.fontHeight = static_cast<uint16_t>(std::clamp(*format.size, 0.0, 3000.0) * 20);
        if (format.color) {
            d.textColor = {uint8_t(*format.color >> 16), uint8_t(*format.color >> 8), uint8_t(*format.color), 255};
            d.hasTextColor = true;
        }
        if (format.align) d.align = *format.align;
        auto margin = [](double px) { return static_cast<uint16_t>(std::clamp(twips(px), 0, 65535)); };
        if (format.leftMargin) d.leftMargin = margin(*format.leftMargin);
        if (format.rightMargin) d.rightMargin = margin(*format.rightMargin);
        if (format.leading) d.leading = static_cast<int16_t>(std::clamp(twips(*format.leading), -32768, 32767));
        if (format.align || format.leftMargin || format.rightMargin || format.leading) d.hasLayout = true;
        if (format.font && !format.font->empty()) {
            // A named font is a system font: the embedded one no longer applies.
            d.fontClass = *format.font;
            d.useOutlines = false;
        }
    });
}

std::shared_ptr<const EditTextDefinition> newTextFieldDefinition(double width, double height) {
    auto d = std::make_shared<EditTextDefinition>();
    d->bounds = {0, twips(std::max(width, 0.0)), 0, twips(std::max(height, 0.0))};
    d->hasText = true;
    d->hasTextColor = true;
    d->hasLayout = true;
    d->readOnly = true;
    d->fontHeight = 240;  // 12 px
    return d;
}

}  // namespace swf
