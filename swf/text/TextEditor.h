#pragma once
// Editing one text field's text: the caret and the selection (an anchor and
// the caret), typing, deleting, moving with the arrows, Home and End, and the
// clipboard. Pure logic over UTF-16 text; the field's line breaks are '\r'.
// Indices never split a surrogate pair.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "swf/text/RestrictFilter.h"

namespace swf {

// The system clipboard, as the host offers it (the engine has no widgets).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::u16string text() const = 0;
    virtual void setText(const std::u16string& text) = 0;
};

// The most UTF-16 units typing and pasting can bring a field to (a million:
// far beyond any real input, and a bound on memory).
constexpr size_t kMaxTextUnits = size_t(1) << 20;

struct EditorSettings {
    bool editable = true;    // input fields; a selectable dynamic field only selects and copies
    bool multiline = false;  // Enter inserts a line break
    bool password = false;   // shown as asterisks, never copied
    size_t maxChars = 0;     // 0: no limit but kMaxTextUnits
    std::optional<RestrictFilter> restrict;  // none: every character
};

struct KeyModifiers {
    bool shift = false;
    bool control = false;
};

class TextEditor {
public:
    explicit TextEditor(EditorSettings settings = {}) : settings_(std::move(settings)) {}

    const EditorSettings& settings() const { return settings_; }
    void setSettings(EditorSettings settings) { settings_ = std::move(settings); }

    const std::u16string& text() const { return text_; }
    // Replaces the text (a script or a bound variable changed it); the caret
    // and the selection are kept where they still fit.
    void setText(std::u16string text);
    // What the field shows: asterisks for a password.
    std::u16string shownText() const;

    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    size_t selectionBegin() const { return std::min(anchor_, caret_); }
    size_t selectionEnd() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return anchor_ != caret_; }
    std::u16string selectedText() const;
    // Clamped to the text; the caret ends at `caret`.
    void setSelection(size_t anchor, size_t caret);
    void placeCaret(size_t index, bool extend);  // a click, with Shift extending

    // Typed text replaces the selection, filtered by restrict, cut at
    // maxChars; control characters are dropped, a line break only kept in
    // multiline fields. Returns true when the text changed.
    bool type(std::u16string_view typed);

    // A key that edits or moves (player key codes). `handled` says the field
    // used the key; `changed` that its text changed.
    struct KeyResult {
        bool handled = false;
        bool changed = false;
    };
    KeyResult key(int code, KeyModifiers modifiers, Clipboard* clipboard);

private:
    KeyResult edit(int code, KeyModifiers modifiers, Clipboard* clipboard);
    bool eraseSelection();
    size_t previous(size_t i) const;  // one character back, over surrogate pairs
    size_t next(size_t i) const;
    size_t lineStart(size_t i) const;
    size_t lineEnd(size_t i) const;
    size_t wordLeft(size_t i) const;
    size_t wordRight(size_t i) const;
    size_t verticalMove(size_t i, bool down) const;
    void moveTo(size_t index, bool extend);

    EditorSettings settings_;
    std::u16string text_;
    size_t anchor_ = 0, caret_ = 0;
};

}  // namespace swf
