// Random editing of a text field: the first bytes choose the settings and a
// restrict pattern, the rest is a stream of keys, typed units and clicks.
// The caret and the selection must always stay inside the text and never
// split a surrogate pair; maxChars must hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "swf/input/KeyCodes.h"
#include "swf/text/TextEditor.h"

namespace {

struct MemoryClipboard final : swf::Clipboard {
    std::u16string held;
    std::u16string text() const override { return held; }
    void setText(const std::u16string& t) override { held = t; }
};

bool splitsPair(const std::u16string& s, size_t i) {
    return i > 0 && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 14)) return 0;
    swf::EditorSettings settings;
    settings.multiline = data[0] & 1;
    settings.password = data[0] & 2;
    settings.editable = !(data[0] & 4);
    settings.maxChars = data[1] & 0x80 ? data[1] & 0x7F : 0;
    const size_t patternLength = data[2] % 16;
    size_t at = 3;
    if (data[0] & 8 && at + patternLength * 2 <= size) {
        std::u16string pattern;
        for (size_t i = 0; i < patternLength; ++i) pattern += char16_t(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
        settings.restrict = swf::RestrictFilter(pattern);
        at += patternLength * 2;
    }
    swf::TextEditor editor(settings);
    MemoryClipboard clipboard;
    clipboard.held = u"paste\r\n\U0001F600";
    while (at + 2 < size) {
        const uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        at += 3;
        switch (op % 4) {
        case 0: editor.key(a, {bool(b & 1), bool(b & 2)}, &clipboard); break;
        case 1: {
            const char16_t unit = char16_t(a | b << 8);
            editor.type(std::u16string_view(&unit, 1));
            break;
        }
        case 2: editor.placeCaret(a, b & 1); break;
        default: editor.setSelection(a, b); break;
        }
        const std::u16string& t = editor.text();
        if (editor.caret() > t.size() || editor.anchor() > t.size()) std::abort();
        if (splitsPair(t, editor.caret()) || splitsPair(t, editor.anchor())) std::abort();
        if (settings.maxChars && settings.editable && t.size() > settings.maxChars) std::abort();
    }
    return 0;
}
