#pragma once
// How a text field being edited is shown: scrolled, with a caret and a
// selection. Made by the keyboard focus, laid out into the field's picture.

#include <cstdint>

namespace swf {

// Indices count UTF-16 units of the field's text, a line break as one unit
// (two for a CR LF pair in plain text).
struct EditTextView {
    double scrollX = 0;        // twips the text is moved to the left
    uint32_t scrollLine = 0;   // first line shown
    int32_t caret = -1;        // index the caret stands before; -1: no caret drawn
    uint32_t selectionBegin = 0, selectionEnd = 0;  // highlighted indices [begin, end)
    friend bool operator==(const EditTextView&, const EditTextView&) = default;
};

}  // namespace swf
