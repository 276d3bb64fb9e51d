#pragma once
// A text field's state that scripts change: its own copy of the edit text
// definition (flags, colours, format), the current text and the format
// applied to it. The definition is replaced, never changed in place, so a
// renderer holding the old one is unaffected.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "swf/core/Text.h"
#include "swf/text/EditTextView.h"

namespace swf {

// What TextField.setTextFormat applies to the whole field; unset parts stay.
struct FieldTextFormat {
    std::optional<std::string> font;
    std::optional<double> size;  // pixels
    std::optional<uint32_t> color;
    std::optional<bool> bold, italic, underline;
    std::optional<TextAlign> align;
    std::optional<double> leading, leftMargin, rightMargin;  // pixels
};

struct TextFieldState {
    std::shared_ptr<const EditTextDefinition> definition;
    std::string text;  // UTF-8; markup when definition->html
    bool bold = false, italic = false, underline = false;
    std::string font;  // empty: the definition's font
    std::optional<std::string> restrict;  // what typing may insert (RestrictFilter); none: anything
    // Scrolling, caret and selection while the field is edited (set by the
    // keyboard focus); null shows the text from its start.
    std::shared_ptr<const EditTextView> view;

    // The text as drawn: markup carrying the applied format when the format
    // needs more than the definition can say.
    std::string content() const;

    // Copy-on-write edit of the definition.
    void edit(const std::function<void(EditTextDefinition&)>& change);
    void applyFormat(const FieldTextFormat& format);
};

// A fresh field definition as createTextField makes it: a box of the given
// size in pixels at the field's origin (the field's matrix places it).
std::shared_ptr<const EditTextDefinition> newTextFieldDefinition(double width, double height);

}  // namespace swf
