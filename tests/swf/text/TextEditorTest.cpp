// Editing a field's text: typing under maxChars and restrict, deleting,
// moving with Shift extending the selection, line breaks, the clipboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/input/KeyCodes.h"
#include "swf/text/RestrictFilter.h"
#include "swf/text/TextEditor.h"

namespace swf {
namespace {

struct FakeClipboard final : Clipboard {
    std::u16string held;
    std::u16string text() const override { return held; }
    void setText(const std::u16string& t) override { held = t; }
};

// A step: type some text, or press a key with modifiers.
struct Step {
    std::u16string typed;
    int key = 0;
    bool shift = false, control = false;
};
Step typed(std::u16string t) { return {std::move(t)}; }
Step press(int code, bool shift = false, bool control = false) { return {{}, code, shift, control}; }

struct EditCase {
    const char* name;
    EditorSettings settings;
    std::u16string start;
    size_t caret;
    std::vector<Step> steps;
    std::u16string text;     // afterwards
    size_t selBegin, selEnd; // afterwards (equal: the caret)
};

EditorSettings multiline() { EditorSettings s; s.multiline = true; return s; }
EditorSettings maxChars(size_t n) { EditorSettings s; s.maxChars = n; return s; }
EditorSettings restricted(std::u16string pattern) { EditorSettings s; s.restrict = RestrictFilter(pattern); return s; }
EditorSettings readOnly() { EditorSettings s; s.editable = false; return s; }

TEST(TextEditorTest, EditsAsTheKeysSay) {
    using namespace key;
    const int A = LetterA;
    const EditCase cases[] = {
        {"typing inserts at the caret", {}, u"ac", 1, {typed(u"b")}, u"abc", 2, 2},
        {"Cyrillic typed as it comes", {}, u"", 0, {typed(u"При"), typed(u"вет")}, u"Привет", 6, 6},
        {"backspace removes before the caret", {}, u"abc", 2, {press(Backspace)}, u"ac", 1, 1},
        {"backspace at the start does nothing", {}, u"abc", 0, {press(Backspace)}, u"abc", 0, 0},
        {"delete removes after the caret", {}, u"abc", 1, {press(Delete)}, u"ac", 1, 1},
        {"backspace takes a surrogate pair whole", {}, u"a\U0001F600", 3, {press(Backspace)}, u"a", 1, 1},
        {"shift+left selects, typing replaces", {}, u"abcd", 4,
         {press(Left, true), press(Left, true), typed(u"X")}, u"abX", 3, 3},
        {"shift+home selects to the line start", {}, u"abcd", 3, {press(Home, true)}, u"abcd", 0, 3},
        {"left collapses a selection to its start", {}, u"abcd", 4, {press(Home, true), press(Right, true), press(Left)},
         u"abcd", 1, 1},
        {"end goes to the line end", multiline(), u"ab\rcd", 0, {press(End)}, u"ab\rcd", 2, 2},
        {"down keeps the column", multiline(), u"abc\rdefg", 2, {press(Down)}, u"abc\rdefg", 6, 6},
        {"up from a longer line stops at the end", multiline(), u"ab\rdefg", 7, {press(Up)}, u"ab\rdefg", 2, 2},
        {"ctrl+A selects all, backspace clears", {}, u"hello", 2, {press(A, false, true), press(Backspace)}, u"", 0, 0},
        {"ctrl+right jumps a word", {}, u"one two", 0, {press(Right, false, true)}, u"one two", 4, 4},
        {"enter breaks a multiline line", multiline(), u"ab", 1, {press(Enter)}, u"a\rb", 2, 2},
        {"enter does nothing in one line", {}, u"ab", 1, {press(Enter)}, u"ab", 1, 1},
        {"typed line breaks dropped in one line", {}, u"", 0, {typed(u"a\r\nb\tc")}, u"abc", 3, 3},
        {"CR LF typed is one break", multiline(), u"", 0, {typed(u"a\r\nb")}, u"a\rb", 3, 3},
        {"maxChars cuts what is typed", maxChars(4), u"ab", 2, {typed(u"cdef")}, u"abcd", 4, 4},
        {"maxChars counts the replaced selection", maxChars(3), u"abc", 3, {press(Left, true), typed(u"xy")},
         u"abx", 3, 3},
        {"maxChars full: nothing typed", maxChars(2), u"ab", 1, {typed(u"z")}, u"ab", 1, 1},
        {"restrict drops refused characters", restricted(u"0-9"), u"", 0, {typed(u"a1b2")}, u"12", 2, 2},
        {"read-only: keys move but do not edit", readOnly(), u"abc", 1, {press(Delete), typed(u"x"), press(Right)},
         u"abc", 2, 2},
    };
    for (const EditCase& c : cases) {
        TextEditor editor(c.settings);
        editor.setText(c.start);
        editor.setSelection(c.caret, c.caret);
        FakeClipboard clipboard;
        for (const Step& s : c.steps) {
            if (s.key) editor.key(s.key, {s.shift, s.control}, &clipboard);
            else editor.type(s.typed);
        }
        EXPECT_EQ(editor.text(), c.text) << c.name;
        EXPECT_EQ(editor.selectionBegin(), c.selBegin) << c.name;
        EXPECT_EQ(editor.selectionEnd(), c.selEnd) << c.name;
    }
}

TEST(TextEditorTest, ChangedAndHandledSayWhatAKeyDid) {
    struct Case {
        int key;
        size_t caret;
        bool handled, changed;
    };
    const Case cases[] = {
        {key::Backspace, 1, true, true},  {key::Backspace, 0, true, false}, {key::Left, 1, true, false},
        {key::Delete, 2, true, false},    {key::Enter, 1, false, false},    {key::F1, 1, false, false},
    };
    for (const Case& c : cases) {
        TextEditor editor;
        editor.setText(u"ab");
        editor.setSelection(c.caret, c.caret);
        const auto r = editor.key(c.key, {}, nullptr);
        EXPECT_EQ(r.handled, c.handled) << c.key;
        EXPECT_EQ(r.changed, c.changed) << c.key;
    }
}

TEST(TextEditorTest, ClipboardCopiesCutsAndPastesButNeverCopiesAPassword) {
    FakeClipboard clipboard;
    TextEditor editor;
    editor.setText(u"hello world");
    editor.setSelection(0, 5);
    editor.key(key::LetterA + 2, {false, true}, &clipboard);  // ctrl+C
    EXPECT_EQ(clipboard.held, u"hello");
    editor.setSelection(5, 11);
    EXPECT_TRUE(editor.key(key::LetterA + 23, {false, true}, &clipboard).changed);  // ctrl+X
    EXPECT_EQ(clipboard.held, u" world");
    EXPECT_EQ(editor.text(), u"hello");
    editor.setSelection(0, 0);
    clipboard.held = u"Сказал: ";
    EXPECT_TRUE(editor.key(key::LetterA + 21, {false, true}, &clipboard).changed);  // ctrl+V
    EXPECT_EQ(editor.text(), u"Сказал: hello");

    EditorSettings secret;
    secret.password = true;
    TextEditor password(secret);
    password.setText(u"s3cret");
    EXPECT_EQ(password.shownText(), u"******");
    password.setSelection(0, 6);
    clipboard.held = u"kept";
    password.key(key::LetterA + 2, {false, true}, &clipboard);
    password.key(key::LetterA + 23, {false, true}, &clipboard);
    EXPECT_EQ(clipboard.held, u"kept");
    EXPECT_EQ(password.text(), u"s3cret");
}

// Select all, copy, paste at the end, again and again: the text doubles each
// time until the editor's own bound stops it (a field without maxChars).
TEST(TextEditorTest, PastingDoublesTheTextOnlyUpToTheBound) {
    FakeClipboard clipboard;
    TextEditor editor;
    editor.setText(u"0123456789abcdef");
    for (int round = 0; round < 40; ++round) {
        editor.key(key::LetterA + 0, {false, true}, &clipboard);  // ctrl+A
        editor.key(key::LetterA + 2, {false, true}, &clipboard);  // ctrl+C
        editor.setSelection(editor.text().size(), editor.text().size());
        editor.key(key::LetterA + 21, {false, true}, &clipboard);  // ctrl+V
    }
    EXPECT_EQ(editor.text().size(), kMaxTextUnits);
    EXPECT_EQ(editor.text().substr(0, 16), u"0123456789abcdef");
}

TEST(TextEditorTest, SetTextKeepsTheSelectionInsideTheText) {
    TextEditor editor;
    editor.setText(u"abcdef");
    editor.setSelection(2, 6);
    editor.setText(u"abc");
    EXPECT_EQ(editor.selectionBegin(), 2u);
    EXPECT_EQ(editor.selectionEnd(), 3u);
    editor.setText(u"x\U0001F600");
    editor.setSelection(2, 2);  // between the halves of the pair
    EXPECT_EQ(editor.caret(), 1u);
}

TEST(RestrictFilterTest, PatternsAllowWhatTheySay) {
    struct Case {
        const char16_t* pattern;
        const char16_t* allowed;
        const char16_t* refused;
    };
    const Case cases[] = {
        {u"A-Z", u"AMZ", u"az0-"},
        {u"a-z0-9", u"az09", u"A-_"},
        {u"^0-9", u"aZ-Ж", u"059"},
        {u"A-Z^Q", u"APR", u"Qa"},
        {u"0-9\\-", u"5-", u"a^"},
        {u"\\^\\\\", u"^\\", u"a"},
        {u"а-яё", u"аяжё", u"aЖ"},  // Cyrillic
        {u"", u"", u"a0 "},          // an empty pattern allows nothing
        {u"z-a", u"amz", u"A"},       // a backwards range still counts
    };
    for (const Case& c : cases) {
        const RestrictFilter f{std::u16string_view(c.pattern)};
        for (const char16_t* p = c.allowed; *p; ++p) EXPECT_TRUE(f.allows(*p)) << int(*p);
        for (const char16_t* p = c.refused; *p; ++p) EXPECT_FALSE(f.allows(*p)) << int(*p);
    }
    EXPECT_TRUE(RestrictFilter().allows(u'x'));
}

}  // namespace
}  // namespace swf
