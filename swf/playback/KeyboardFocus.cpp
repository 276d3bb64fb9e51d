/*
 * Keeps track of which object holds keyboard focus and, for an input text field, a TextEditor
 * loaded from that field. focusables() walks the display lists and appends the buttons from
 * buttons_ on every call, so Tab, clicks and find() see the stage as it is now. Keys and text go
 * to the editor after syncFromField reloads it from the field. Any change is written back by
 * commitEdit to the field's state, to its bound variable and to scripts. updateView publishes the
 * scroll, caret and selection as an EditTextView; decorate adds a yellow outline around a focused
 * button or clip.
 */
#include "swf/playback/KeyboardFocus.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "swf/input/KeyCodes.h"
#include "swf/text/EditText.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/MovieInstance.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

namespace {

// Two pixels, in twips.
constexpr double kCaretMargin = 2 * kTwipsPerPixel;  // room kept beside the caret when scrolling
constexpr int32_t kFocusLineWidth = 2 * 20;          // the focus rectangle's line, twips

// Goes through QString, whose size counts UTF-16 code units, so a surrogate pair stays two units.
std::u16string toUtf16(const std::string& s) {
    const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size()));
}

std::string toUtf8(const std::u16string& s) {
    return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString();
}

// For an edit-text object, returns the definition held in its text field state when there is one,
// else the placed character's definition; returns null for anything that is not edit text.
const EditTextDefinition* fieldDefinition(const DisplayObject& o) {
    const auto* own = std::get_if<std::shared_ptr<const EditTextDefinition>>(&o.character);
    if (!own || !*own) return nullptr;
    if (o.textField && o.textField->definition) return o.textField->definition.get();
    return own->get();
}

// The field laid out with its formats while it shows `text` (the editor's).
EditTextGeometry fieldGeometry(const DisplayObject& o, const EditTextDefinition& d, const std::u16string& text,
                               const Movie* movie, GlyphPathCache& glyphs) {
    // Reuses the field's styled text only while it shows exactly the editor's text; otherwise the
    // text is laid out with the definition's single format.
    if (o.textField && o.textField->styled && o.textField->styled->text() == text)
        return editTextGeometry(d, *o.textField->styled, movie, glyphs);
    return editTextGeometry(d, StyledText(text, fieldTextFormat(d)), movie, glyphs);
}

// A closed outline of `r` drawn with one yellow line style.
std::shared_ptr<const ShapeDefinition> rectangleOutline(const Rect& r) {
    auto shape = std::make_shared<ShapeDefinition>();
    const int32_t pad = kFocusLineWidth;
    // The bounds grow by one line width on every side so that the stroke on the edges fits inside
    // them; for example, r from 0 to 100 gives bounds from -40 to 140.
    shape->bounds = {r.xMin - pad, r.xMax + pad, r.yMin - pad, r.yMax + pad};
    shape->edgeBounds = shape->bounds;
    StyleTable styles;
    LineStyle line;
    line.width = kFocusLineWidth;
    line.color = {255, 255, 0, 255};
    line.join = JoinStyle::Miter;
    styles.lines.push_back(line);
    shape->styleTables.push_back(std::move(styles));
    StyledPath path;
    // 1 picks the line style pushed above, the first in the table.
    path.line = 1;
    const Point corners[] = {{double(r.xMin), double(r.yMin)}, {double(r.xMax), double(r.yMin)},
                             {double(r.xMax), double(r.yMax)}, {double(r.xMin), double(r.yMax)}};
    // Each edge runs from one corner to the next, and the fourth runs back to the first, closing
    // the outline.
    for (int i = 0; i < 4; ++i) path.edges.push_back({corners[i], {}, corners[(i + 1) % 4], false});
    shape->paths.push_back(std::move(path));
    return shape;
}

}  // namespace

// Rounds each side to whole twips and clamps it to ±1e9 so that a huge bound cannot overflow
// int32; empty bounds give a default Rect.
Rect stageRect(const Bounds& b) {
    if (b.empty) return {};
    auto clamp = [](double v) { return int32_t(std::clamp(std::round(v), -1e9, 1e9)); };
    return {clamp(b.xMin), clamp(b.xMax), clamp(b.yMin), clamp(b.yMax)};
}

KeyboardFocus::KeyboardFocus(MovieInstance& instance) : instance_(instance) {}
KeyboardFocus::~KeyboardFocus() = default;

// True only for an existing edit-text object that is not read-only.
bool KeyboardFocus::editableField(ObjectHandle object) const {
    const DisplayObject* o = instance_.object(object);
    const EditTextDefinition* d = o ? fieldDefinition(*o) : nullptr;
    return d && !d->readOnly;
}

// Rebuilt on every call. Invisible objects and masks (clipDepth non-zero) are skipped together
// with everything inside them, because the continue also skips the walk into their children.
std::vector<Focusable> KeyboardFocus::focusables() const {
    std::vector<Focusable> out;
    // Visible objects only, depth first in display order.
    std::function<void(ObjectHandle)> walk = [&](ObjectHandle h) {
        for (ObjectHandle child : instance_.children(h)) {
            const DisplayObject* o = instance_.object(child);
            if (!o || !o->placement.visible || o->placement.clipDepth != 0) continue;
            const FocusScripts::TabInfo info = scripts_ ? scripts_->tabInfo(child) : FocusScripts::TabInfo{};
            Focusable f;
            f.handle = child;
            f.tabIndex = info.tabIndex;
            bool take = false;
            if (fieldDefinition(*o)) {
                f.kind = Focusable::Kind::TextField;
                // A field joins unless a script set tabEnabled to false. A clip joins when
                // tabEnabled is true or, if it is unset, when the clip has a button handler.
                take = editableField(child) && info.tabEnabled.value_or(true);
            } else if (o->sprite) {
                f.kind = Focusable::Kind::Clip;
                take = info.tabEnabled.value_or(info.buttonHandlers);
                // The closure tests scripts_ again when it runs, rather than relying on the test
                // made here.
                if (take && scripts_) f.press = [this, child] { if (scripts_) scripts_->pressClip(child); };
            }
            if (take) {
                f.stageBounds = stageRect(instance_.bounds(child, {}));
                out.push_back(std::move(f));
            }
            if (o->sprite) walk(child);
        }
    };
    for (ObjectHandle level : instance_.levelRoots()) walk(level);
    // Buttons follow every display-list object, so they come last in list order and in tabIndex
    // ties.
    if (buttons_)
        for (Focusable& b : buttons_()) out.push_back(std::move(b));
    return out;
}

bool KeyboardFocus::hasFocusables() const { return !focusables().empty(); }

// Prefers a match among the current focusables, which carries its kind and press action. Failing
// that, an editable field off Tab's path is still accepted, as a bare TextField entry.
std::optional<Focusable> KeyboardFocus::find(ObjectHandle object) const {
    for (Focusable& f : focusables())
        if (f.handle == object) return std::move(f);
    // A field a script focuses need not be on Tab's path (tabEnabled false).
    if (instance_.object(object) && editableField(object)) {
        Focusable f;
        f.handle = object;
        f.kind = Focusable::Kind::TextField;
        return f;
    }
    return std::nullopt;
}

// A null handle clears focus. A non-null handle that find() rejects leaves focus as it is and
// returns false. Refocusing the current object while it still exists fires no event. The old
// field's view is cleared before focus_ moves.
bool KeyboardFocus::setFocus(ObjectHandle object) {
    std::optional<Focusable> target;
    if (object) {
        target = find(object);
        if (!target) return false;
    }
    if (object == focus_ && instance_.object(focus_)) return true;
    const ObjectHandle old = focus_;
    if (focusKind_ == Focusable::Kind::TextField) clearView(old);
    focus_ = object;
    focusKind_ = target ? target->kind : Focusable::Kind::Clip;
    if (target && target->kind == Focusable::Kind::TextField) {
        loadEditor();
        editor_.setSelection(0, editor_.text().size());  // Tab into a field selects its text
        // Scrolling starts from zero for the newly focused field; showCaret then scrolls to the
        // caret.
        view_ = {};
        showCaret();
    }
    instance_.markDirty();
    if (scripts_) scripts_->focusChanged(old, focus_);
    return true;
}

// When focus is not in the order (nothing focused, or an object off the path), Tab starts at the
// first object, or at the last when going backwards. Otherwise it steps by one and wraps; for
// example, with 3 objects and focus at position 0, Shift+Tab gives (0+3-1)%3 = 2.
void KeyboardFocus::tab(bool backwards) {
    const std::vector<Focusable> objects = focusables();
    const std::vector<size_t> order = tabOrder(objects);
    if (order.empty()) return;
    size_t at = order.size();
    for (size_t i = 0; i < order.size(); ++i)
        if (objects[order[i]].handle == focus_) at = i;
    size_t next;
    if (at == order.size()) next = backwards ? order.size() - 1 : 0;
    else next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    setFocus(objects[order[next]].handle);
}

// A bound variable wins over the field's state, which wins over the definition's initial text. A
// variable that yields no text (nullopt) falls through to the next source.
std::u16string KeyboardFocus::fieldText(ObjectHandle field) const {
    const DisplayObject* o = instance_.object(field);
    if (!o) return {};
    const EditTextDefinition* d = fieldDefinition(*o);
    if (d && !d->variableName.empty() && scripts_ && o->parent)
        if (auto v = scripts_->variable(o->parent->handle, d->variableName)) return toUtf16(*v);
    if (o->textField) return o->textField->text16();
    return d ? styledContent(*d, d->initialText).text() : std::u16string();
}

void KeyboardFocus::loadEditor() {
    const DisplayObject* o = instance_.object(focus_);
    const EditTextDefinition* d = o ? fieldDefinition(*o) : nullptr;
    if (!d) return;
    EditorSettings s;
    s.editable = !d->readOnly;
    s.multiline = d->multiline;
    s.password = d->password;
    // A field without a maximum length passes 0.
    s.maxChars = d->hasMaxLength ? d->maxLength : 0;
    if (o->textField && o->textField->restrict) s.restrict = RestrictFilter(toUtf16(*o->textField->restrict));
    editor_.setSettings(std::move(s));
    editor_.setText(fieldText(focus_));
}

void KeyboardFocus::syncFromField() {
    if (!instance_.object(focus_)) return;
    loadEditor();  // settings and text as scripts may have left them
}

// The field state is updated first, then the bound variable on the parent, and only then are
// scripts told, so a change handler already finds the new text in both places.
void KeyboardFocus::commitEdit() {
    TextFieldState* state = instance_.textField(focus_);
    const DisplayObject* o = instance_.object(focus_);
    if (!state || !o) return;
    const std::string text = toUtf8(editor_.text());
    state->setEditedText(editor_.text());
    const EditTextDefinition* d = fieldDefinition(*o);
    if (d && !d->variableName.empty() && scripts_ && o->parent) scripts_->setVariable(o->parent->handle, d->variableName, text);
    instance_.markDirty();
    if (scripts_) scripts_->textChanged(focus_);
}

// Each call turns the caret on and restarts the blink period, so typing keeps the caret steadily
// visible.
void KeyboardFocus::showCaret() {
    caretOn_ = true;
    nextBlink_ = Clock::now() + kBlinkInterval;
    updateView();
}

void KeyboardFocus::clearView(ObjectHandle field) {
    // A null or removed handle is ignored.
    if (TextFieldState* state = field && instance_.object(field) ? instance_.textField(field) : nullptr) {
        state->view.reset();
        instance_.markDirty();
    }
}

void KeyboardFocus::updateView() {
    const DisplayObject* o = instance_.object(focus_);
    const EditTextDefinition* d = o ? fieldDefinition(*o) : nullptr;
    TextFieldState* state = d ? instance_.textField(focus_) : nullptr;
    if (!state) return;
    // Scroll so the caret stays inside the text box.
    const EditTextGeometry g = fieldGeometry(*o, *d, editor_.text(), &instance_.movieOf(focus_), glyphs_);
    // Clamped to the last stop, so a caret past the laid-out text still finds one.
    const CaretStop& stop = g.stops[std::min(editor_.caret(), g.stops.size() - 1)];
    const double left = g.textBox.xMin, right = g.textBox.xMax;
    // Keeps kCaretMargin between the caret and the right edge. For example, with right at 1000,
    // the caret at x 1100 and scrollX at 0, scrollX becomes 1100 - 1000 + kCaretMargin. A caret
    // left of the box scrolls back, never below 0.
    if (stop.x - view_.scrollX > right - kCaretMargin) view_.scrollX = stop.x - right + kCaretMargin;
    if (stop.x - view_.scrollX < left) view_.scrollX = std::max(0.0, stop.x - left);
    // Vertical scrolling moves by whole lines: up at once to the caret's line, and down one line
    // at a time until the caret's bottom, measured from the first visible line, fits in the box.
    if (stop.line < view_.scrollLine) view_.scrollLine = stop.line;
    while (view_.scrollLine < stop.line && view_.scrollLine < g.lineTops.size() &&
           stop.bottom - (g.lineTops[view_.scrollLine] - g.lineTops[0]) > g.textBox.yMax)
        ++view_.scrollLine;
    // -1 hides the caret, both in the blink's off phase and while text is selected.
    view_.caret = caretOn_ && !editor_.hasSelection() ? int32_t(editor_.caret()) : -1;
    view_.selectionBegin = uint32_t(editor_.selectionBegin());
    view_.selectionEnd = uint32_t(editor_.selectionEnd());
    // A new shared view is published only when something changed, so an unchanged view causes no
    // redraw.
    if (!state->view || !(*state->view == view_)) {
        state->view = std::make_shared<const EditTextView>(view_);
        instance_.markDirty();
    }
}

// Tab is handled even when nothing has focus. A focused button or clip uses only Enter and Space,
// to run its press action. In a field the editor sees the key first; if it declines, a typed unit
// of 0x20 or above without Control is inserted. A commit happens only when the text really
// differs.
bool KeyboardFocus::keyDown(int code, char16_t typed, KeyModifiers modifiers) {
    if (focus_ && !instance_.object(focus_)) focus_ = {};  // removed meanwhile
    if (code == key::Tab) {
        tab(modifiers.shift);
        return true;
    }
    if (!focus_) return false;
    if (focusKind_ != Focusable::Kind::TextField) {
        if (code != key::Enter && code != key::Space) return false;
        if (auto f = find(focus_); f && f->press) f->press();
        return true;
    }
    syncFromField();
    const std::u16string before = editor_.text();
    TextEditor::KeyResult r = editor_.key(code, modifiers, clipboard_);
    if (!r.handled && typed >= 0x20 && !modifiers.control) {
        r.handled = true;
        r.changed = editor_.type(std::u16string_view(&typed, 1));
    }
    if (!r.handled) return false;
    if (r.changed && editor_.text() != before) commitEdit();
    showCaret();
    return true;
}

// The editor's type() result decides whether the change is committed.
bool KeyboardFocus::textInput(std::u16string_view units) {
    if (!focus_ || focusKind_ != Focusable::Kind::TextField || !instance_.object(focus_)) return false;
    syncFromField();
    if (editor_.type(units)) commitEdit();
    showCaret();
    return true;
}

// Searches from the end of focusables(), so the field latest in display order wins. Shift extends
// the selection only within a field that already had focus; a click on no field drops focus.
void KeyboardFocus::mouseDown(Point stage, bool shift) {
    // The topmost input field under the pointer.
    const std::vector<Focusable> objects = focusables();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (it->kind != Focusable::Kind::TextField || !instance_.hitTest(it->handle, stage, false)) continue;
        const bool same = it->handle == focus_;
        if (!same) setFocus(it->handle);
        syncFromField();
        const DisplayObject* o = instance_.object(focus_);
        const EditTextDefinition* d = o ? fieldDefinition(*o) : nullptr;
        if (!d) return;
        const EditTextGeometry g = fieldGeometry(*o, *d, editor_.text(), &instance_.movieOf(focus_), glyphs_);
        editor_.placeCaret(g.indexAt(instance_.globalToLocal(focus_, stage), view_), shift && same);
        showCaret();
        // Starts a drag selection, which mouseMove extends.
        selecting_ = true;
        return;
    }
    selecting_ = false;
    if (focus_) setFocus({});
}

void KeyboardFocus::mouseMove(Point stage) {
    if (!selecting_ || !focus_ || focusKind_ != Focusable::Kind::TextField) return;
    const DisplayObject* o = instance_.object(focus_);
    const EditTextDefinition* d = o ? fieldDefinition(*o) : nullptr;
    if (!d) return;
    const EditTextGeometry g = fieldGeometry(*o, *d, editor_.text(), &instance_.movieOf(focus_), glyphs_);
    const size_t index = g.indexAt(instance_.globalToLocal(focus_, stage), view_);
    // Skips any update while the pointer stays on the same index, so the blink is not restarted
    // needlessly.
    if (index == editor_.caret()) return;
    editor_.placeCaret(index, true);
    showCaret();
}

// These three return -1 unless a text field has focus.
int KeyboardFocus::beginIndex() const {
    return focus_ && focusKind_ == Focusable::Kind::TextField ? int(editor_.selectionBegin()) : -1;
}
int KeyboardFocus::endIndex() const {
    return focus_ && focusKind_ == Focusable::Kind::TextField ? int(editor_.selectionEnd()) : -1;
}
int KeyboardFocus::caretIndex() const {
    return focus_ && focusKind_ == Focusable::Kind::TextField ? int(editor_.caret()) : -1;
}

void KeyboardFocus::setSelection(int begin, int end) {
    if (!focus_ || focusKind_ != Focusable::Kind::TextField || !instance_.object(focus_)) return;
    syncFromField();
    // Negative positions become 0; the rest pass to the editor as given.
    editor_.setSelection(size_t(std::max(begin, 0)), size_t(std::max(end, 0)));
    showCaret();
}

// No blink while text is selected, since the caret is hidden then.
std::optional<KeyboardFocus::Clock::time_point> KeyboardFocus::nextBlink() const {
    if (!focus_ || focusKind_ != Focusable::Kind::TextField || editor_.hasSelection()) return std::nullopt;
    return nextBlink_;
}

// Returns true when the caret phase flipped. If the focused object has gone, focus is cleared
// instead.
bool KeyboardFocus::blink(Clock::time_point now) {
    const auto due = nextBlink();
    if (!due || now < *due) return false;
    if (!instance_.object(focus_)) {
        focus_ = {};
        return false;
    }
    caretOn_ = !caretOn_;
    nextBlink_ = now + kBlinkInterval;
    updateView();
    return true;
}

// Draws nothing for fields, or when the root's FocusRect property is the boolean false; any other
// value, or none, draws the outline. The shape is rebuilt only when the bounds change.
void KeyboardFocus::decorate(DrawList& list) const {
    if (!focus_ || focusKind_ == Focusable::Kind::TextField) return;
    const auto focusRect = instance_.property(instance_.root(), Property::FocusRect);
    if (focusRect && std::holds_alternative<bool>(*focusRect) && !std::get<bool>(*focusRect)) return;
    const std::optional<Focusable> f = find(focus_);
    if (!f || f->stageBounds.empty()) return;
    if (!focusShape_ || !(focusShapeBounds_ == f->stageBounds)) {
        focusShape_ = rectangleOutline(f->stageBounds);
        focusShapeBounds_ = f->stageBounds;
    }
    DrawItem item;
    item.kind = DrawItem::Kind::Shape;
    item.shape = focusShape_;
    list.items.push_back(std::move(item));
}

}  // namespace swf
