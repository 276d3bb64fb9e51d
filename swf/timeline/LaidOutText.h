#pragma once
// A text object's picture kept from frame to frame (per object: every
// instance of a field has its own text and view), with what it was made from.
// The draw list makes a new one only when one of these changes.

#include <memory>
#include <optional>
#include <string>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/EditTextView.h"
#include "swf/text/StyledText.h"
#include "swf/text/TextPicture.h"

namespace swf {

struct LaidOutText {
    struct Key {
        const Movie* movie = nullptr;                   // whose fonts
        std::shared_ptr<const TextDefinition> staticText;
        std::shared_ptr<const EditTextDefinition> field;  // box, flags, default format
        // The field's text with its formats (replaced, never changed in place,
        // so the pointer tells a change), or what a bound variable holds.
        std::shared_ptr<const StyledText> styled;
        std::optional<std::string> content;
        std::optional<EditTextView> view;               // scrolling, caret, selection
        bool operator==(const Key&) const = default;
    };
    Key key;
    std::shared_ptr<const TextPicture> picture;
};

}  // namespace swf
