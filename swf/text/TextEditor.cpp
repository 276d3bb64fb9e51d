/*
 * Edits plain UTF-16 text with an anchor and a caret, the selection being the span between them.
 * Caret and selection changes go through setSelection, which clamps both to the text and keeps
 * them off the middle of a surrogate pair. key() runs edit() and then fits the selection again,
 * because a deletion can join the two halves of a pair around the caret. type() filters input by
 * the settings (editable, multiline, restrict, maxChars) before replacing the selection, and the
 * paste keys go through it.
 */
#include "swf/text/TextEditor.h"

#include <algorithm>

#include "swf/input/KeyCodes.h"

namespace swf {

namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
// Anything except space, tab, CR and LF counts as part of a word, punctuation included.
bool isWordChar(char16_t c) { return !(c == u' ' || c == u'\t' || isBreak(c)); }
// Letter codes are taken as consecutive from key::LetterA, so letter('C') is LetterA + 2.
constexpr int letter(char c) { return key::LetterA + (c - 'A'); }

}  // namespace

void TextEditor::setText(std::u16string text) {
    text_ = std::move(text);
    // The old anchor and caret are fitted to the new text: a caret at 10 in a text of 4 units
    // moves to 4.
    setSelection(anchor_, caret_);
}

std::u16string TextEditor::shownText() const {
    if (!settings_.password) return text_;
    // One '*' per UTF-16 unit, so a surrogate pair shows as two stars.
    return std::u16string(text_.size(), u'*');
}

std::u16string TextEditor::selectedText() const {
    return text_.substr(selectionBegin(), selectionEnd() - selectionBegin());
}

void TextEditor::setSelection(size_t anchor, size_t caret) {
    auto fit = [&](size_t i) {
        i = std::min(i, text_.size());
        // Never inside a surrogate pair.
        if (i > 0 && i < text_.size() && isLow(text_[i]) && isHigh(text_[i - 1])) --i;
        return i;
    };
    anchor_ = fit(anchor);
    caret_ = fit(caret);
}

void TextEditor::placeCaret(size_t index, bool extend) { moveTo(index, extend); }

// Extending keeps the anchor and moves only the caret; otherwise both go to index and the
// selection collapses.
void TextEditor::moveTo(size_t index, bool extend) { setSelection(extend ? anchor_ : index, index); }

size_t TextEditor::previous(size_t i) const {
    if (i == 0) return 0;
    --i;
    // Steps back over both halves of a surrogate pair at once.
    if (i > 0 && isLow(text_[i]) && isHigh(text_[i - 1])) --i;
    return i;
}

size_t TextEditor::next(size_t i) const {
    if (i >= text_.size()) return text_.size();
    ++i;
    // Steps forward over both halves of a surrogate pair at once.
    if (i < text_.size() && isLow(text_[i]) && isHigh(text_[i - 1])) ++i;
    return i;
}

size_t TextEditor::lineStart(size_t i) const {
    while (i > 0 && !isBreak(text_[i - 1])) --i;
    return i;
}

size_t TextEditor::lineEnd(size_t i) const {
    while (i < text_.size() && !isBreak(text_[i])) ++i;
    return i;
}

size_t TextEditor::wordLeft(size_t i) const {
    while (i > 0 && !isWordChar(text_[i - 1])) --i;
    while (i > 0 && isWordChar(text_[i - 1])) --i;
    return i;
}

size_t TextEditor::wordRight(size_t i) const {
    while (i < text_.size() && isWordChar(text_[i])) ++i;
    while (i < text_.size() && !isWordChar(text_[i])) ++i;
    return i;
}

// The same column on the line above or below (logical lines), or the
// start or end of the text when there is none.
size_t TextEditor::verticalMove(size_t i, bool down) const {
    const size_t start = lineStart(i);
    const size_t column = i - start;
    if (down) {
        const size_t end = lineEnd(i);
        // On the last line, moving down goes to the end of the text.
        if (end >= text_.size()) return text_.size();
        const size_t nextStart = end + ((text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n') ? 2 : 1);
        // The column is clamped to the next line's length: column 5 moving onto a line of 2 lands
        // at that line's end.
        return std::min(nextStart + column, lineEnd(nextStart));
    }
    if (start == 0) return 0;
    size_t prevEnd = start - 1;
    // start - 1 is the break before this line; if it is the LF of a CR LF, stepping back to the CR
    // makes prevEnd the previous line's end.
    if (prevEnd > 0 && text_[prevEnd] == u'\n' && text_[prevEnd - 1] == u'\r') --prevEnd;
    const size_t prevStart = lineStart(prevEnd);
    return std::min(prevStart + column, prevEnd);
}

bool TextEditor::eraseSelection() {
    if (!hasSelection()) return false;
    const size_t begin = selectionBegin();
    text_.erase(begin, selectionEnd() - begin);
    anchor_ = caret_ = begin;
    return true;
}

bool TextEditor::type(std::u16string_view typed) {
    if (!settings_.editable) return false;
    std::u16string accepted;
    for (size_t i = 0; i < typed.size(); ++i) {
        char16_t c = typed[i];
        // For CR LF the LF is skipped and c stays CR, so the pair becomes one break.
        if (c == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n') ++i;  // CR LF is one break
        if (isBreak(c)) {
            if (!settings_.multiline) continue;
            c = u'\r';
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        }
        // The restrict pattern never refuses breaks.
        if (settings_.restrict && !isBreak(c) && !settings_.restrict->allows(c)) continue;
        accepted += c;
    }
    {
        // Without maxChars a field still holds at most kMaxTextUnits: selecting
        // all and pasting doubles the text each time, which would otherwise
        // grow without bound.
        const size_t limit = settings_.maxChars > 0 ? std::min(settings_.maxChars, kMaxTextUnits) : kMaxTextUnits;
        // `kept` counts what stays once the selection is replaced: with a limit of 10 and 8 units,
        // 3 of them selected, room is 5, so a paste of 7 keeps 5.
        const size_t kept = text_.size() - (selectionEnd() - selectionBegin());
        const size_t room = limit > kept ? limit - kept : 0;
        if (accepted.size() > room) {
            accepted.resize(room);
            // Cutting must not leave a high surrogate without its low half.
            if (!accepted.empty() && isHigh(accepted.back())) accepted.pop_back();
        }
    }
    if (accepted.empty()) return false;  // nothing typed keeps the selection
    eraseSelection();
    text_.insert(caret_, accepted);
    caret_ += accepted.size();
    // A lone surrogate typed next to its other half makes a pair: step over it.
    if (caret_ < text_.size() && isLow(text_[caret_]) && isHigh(text_[caret_ - 1])) ++caret_;
    anchor_ = caret_;
    return true;
}

TextEditor::KeyResult TextEditor::key(int code, KeyModifiers mods, Clipboard* clipboard) {
    const KeyResult r = edit(code, mods, clipboard);
    setSelection(anchor_, caret_);  // a deletion may have joined the halves of a pair around the caret
    return r;
}

TextEditor::KeyResult TextEditor::edit(int code, KeyModifiers mods, Clipboard* clipboard) {
    // Keys count as handled unless a case below sets handled to false.
    KeyResult r{true, false};
    const bool shift = mods.shift;
    const bool editable = settings_.editable;
    if (mods.control) {
        switch (code) {
        // Select-all works even when the field is not editable.
        case letter('A'): setSelection(0, text_.size()); return r;
        case letter('C'):
        case key::Insert:
            // A password field never copies to the clipboard.
            if (clipboard && hasSelection() && !settings_.password) clipboard->setText(selectedText());
            return r;
        case letter('X'):
            if (!clipboard || !hasSelection() || settings_.password || !editable) return r;
            clipboard->setText(selectedText());
            r.changed = eraseSelection();
            return r;
        case letter('V'):
            // Pasting goes through type, which checks editable and filters the text.
            if (clipboard) r.changed = type(clipboard->text());
            return r;
        case key::Left: moveTo(wordLeft(caret_), shift); return r;
        case key::Right: moveTo(wordRight(caret_), shift); return r;
        case key::Home: moveTo(0, shift); return r;
        case key::End: moveTo(text_.size(), shift); return r;
        default: break;
        }
    }
    switch (code) {
    case key::Left:
        // With a selection and no shift, Left collapses the selection to its start instead of
        // moving.
        moveTo(hasSelection() && !shift ? selectionBegin() : previous(caret_), shift);
        break;
    case key::Right:
        moveTo(hasSelection() && !shift ? selectionEnd() : next(caret_), shift);
        break;
    case key::Up: moveTo(verticalMove(caret_, false), shift); break;
    case key::Down: moveTo(verticalMove(caret_, true), shift); break;
    // Home and End use logical lines, split only at CR and LF.
    case key::Home: moveTo(lineStart(caret_), shift); break;
    case key::End: moveTo(lineEnd(caret_), shift); break;
    case key::Backspace:
        if (!editable) break;
        if (eraseSelection()) {
            r.changed = true;
        } else if (caret_ > 0) {
            // previous steps over a whole surrogate pair, so Backspace deletes both halves.
            const size_t from = previous(caret_);
            text_.erase(from, caret_ - from);
            anchor_ = caret_ = from;
            r.changed = true;
        }
        break;
    case key::Delete:
        if (!editable) break;
        // Shift+Delete copies the selection before erasing it, as a cut.
        if (shift && clipboard && hasSelection() && !settings_.password) clipboard->setText(selectedText());
        if (eraseSelection()) {
            r.changed = true;
        } else if (caret_ < text_.size()) {
            text_.erase(caret_, next(caret_) - caret_);
            r.changed = true;
        }
        break;
    case key::Insert:
        // Shift+Insert pastes; a plain Insert is left unhandled.
        if (shift && clipboard) r.changed = type(clipboard->text());
        else r.handled = false;
        break;
    case key::Enter:
        // Single-line fields report Enter as unhandled and insert nothing.
        if (!settings_.multiline) r.handled = false;
        else r.changed = type(u"\r");
        break;
    default: r.handled = false;
    }
    return r;
}

}  // namespace swf
