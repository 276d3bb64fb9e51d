#pragma once
// A text object's picture kept from frame to frame (per object: every
// instance of a field has its own text and view), with what it was made from.
// The draw list makes a new one only when one of these changes.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/EditTextView.h"
#include "swf/text/StyledText.h"
#include "swf/render/TextPicture.h"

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

// Pictures shared by the objects that show the same thing (static text,
// fields no script or focus has touched): a text placed many times is laid
// out, and held, once. Entries go when no object shows their picture.
class SharedTextPictures {
public:
    std::shared_ptr<const TextPicture> find(const LaidOutText::Key& key) const;
    void store(const LaidOutText::Key& key, const std::shared_ptr<const TextPicture>& picture);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        LaidOutText::Key key;
        std::weak_ptr<const TextPicture> picture;
    };
    static const void* definitionOf(const LaidOutText::Key& key);
    std::unordered_multimap<const void*, Entry> entries_;  // by definition
    size_t sweepAt_ = 64;
};

}  // namespace swf
