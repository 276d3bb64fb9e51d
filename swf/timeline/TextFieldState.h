#pragma once
// A text field's state that scripts change: its own copy of the edit text
// definition (flags, box), the text with its formats and the format of text
// added later. The definition and the styled text are replaced, never changed
// in place, so a renderer holding the old ones is unaffected.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "swf/core/Text.h"
#include "swf/text/EditTextView.h"
#include "swf/text/StyledText.h"

namespace swf {

struct TextFieldState {
    std::shared_ptr<const EditTextDefinition> definition;
    std::shared_ptr<const StyledText> styled;  // null: no text yet
    std::optional<TextFormat> newFormat;       // setNewTextFormat's; none: the definition's
    std::optional<std::string> restrict;  // what typing may insert (RestrictFilter); none: anything
    TextAlign autoSizeAnchor = TextAlign::Left;  // the edge that stays when autoSize resizes (Center: the middle)
    // Scrolling, caret and selection while the field is edited (set by the
    // keyboard focus) or scrolled by scripts; null shows the text from its start.
    std::shared_ptr<const EditTextView> view;

    const StyledText& styledText() const;
    std::u16string text16() const { return styledText().text(); }
    std::string text() const;  // UTF-8, as scripts read `text`
    TextFormat newTextFormat() const;

    // Content as a definition holds it: markup when the field is HTML.
    void setContent(const std::string& content);
    // New text keeps the format of the first character (the new-text format in an empty field).
    void setText(std::u16string_view text);
    // Markup read over the new-text format; a face named `ownFont` is the field's own font.
    void setHtml(std::string_view markup, const std::string& ownFont);
    std::string html(const std::string& ownFont) const;

    // Replaces [begin, end) keeping the format around the place.
    void replace(uint32_t begin, uint32_t end, std::u16string_view text);
    // The text as an edit left it: the changed middle is replaced as by replace().
    void setEditedText(std::u16string_view text);
    void applyFormat(uint32_t begin, uint32_t end, const PartialTextFormat& format);
    void setNewTextFormat(const PartialTextFormat& format);

    // Copy-on-write edit of the definition.
    void edit(const std::function<void(EditTextDefinition&)>& change);
};

// A fresh field definition as createTextField makes it: a box of the given
// size in pixels at the field's origin (the field's matrix places it).
std::shared_ptr<const EditTextDefinition> newTextFieldDefinition(double width, double height);

}  // namespace swf
