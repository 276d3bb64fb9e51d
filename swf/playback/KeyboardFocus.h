#pragma once
// Keyboard focus: which object keys go to, Tab and Shift+Tab moving it, the
// text field being edited (its caret, selection and scrolling) and the focus
// rectangle around a focused button or clip. Scripts see it as Selection.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/playback/Focusable.h"
#include "swf/render/DrawList.h"
#include "swf/text/EditTextView.h"
#include "swf/text/GlyphPaths.h"
#include "swf/text/TextEditor.h"

namespace swf {

class MovieInstance;
struct Bounds;

// What the focus asks of and tells the movie's scripts (ScriptRunner
// implements it; a movie without scripts has none).
class FocusScripts {
public:
    virtual ~FocusScripts() = default;
    struct TabInfo {
        std::optional<bool> tabEnabled;
        std::optional<int> tabIndex;
        bool buttonHandlers = false;  // onPress, onRelease... make a clip act as a button
    };
    virtual TabInfo tabInfo(ObjectHandle object) = 0;
    // A field's bound variable (`clip` holds the field); nothing when undefined.
    virtual std::optional<std::string> variable(ObjectHandle clip, const std::string& name) = 0;
    virtual void setVariable(ObjectHandle clip, const std::string& name, const std::string& value) = 0;
    // onKillFocus on the old object, onSetFocus on the new, then Selection's listeners.
    virtual void focusChanged(ObjectHandle from, ObjectHandle to) = 0;
    virtual void textChanged(ObjectHandle field) = 0;  // onChanged
    virtual void pressClip(ObjectHandle clip) = 0;     // onPress then onRelease
};

// Bounds rounded to whole twips, as focus keeps them.
Rect stageRect(const Bounds& b);

class KeyboardFocus {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kBlinkInterval{500};

    explicit KeyboardFocus(MovieInstance& instance);
    ~KeyboardFocus();

    void setScripts(FocusScripts* scripts) { scripts_ = scripts; }
    void setClipboard(Clipboard* clipboard) { clipboard_ = clipboard; }
    // Buttons come from the button stage, which lists its live buttons.
    using Source = std::function<std::vector<Focusable>()>;
    void setButtonSource(Source source) { buttons_ = std::move(source); }

    // Everything focusable now, in display order (back to front).
    std::vector<Focusable> focusables() const;
    bool hasFocusables() const;

    ObjectHandle focus() const { return focus_; }
    // Moves the focus (a null handle clears it). False when `object` cannot
    // take it. Tells the scripts when the focus changed.
    bool setFocus(ObjectHandle object);
    void tab(bool backwards);

    // Keys while the movie has the keyboard. True when the focus used the
    // key (an edit, a caret move, Tab, a press); Key listeners hear it anyway.
    bool keyDown(int code, char16_t typed, KeyModifiers modifiers);
    bool textInput(std::u16string_view units);
    // A press of the pointer: a text field under it takes the focus with
    // the caret at the press; elsewhere the focus goes.
    void mouseDown(Point stage, bool shift);
    // While the button stays down after a press in the focused field, the
    // selection runs from where it was pressed to the pointer.
    void mouseMove(Point stage);
    void mouseUp() { selecting_ = false; }

    // Selection: indices in the focused field, -1 without one.
    int beginIndex() const;
    int endIndex() const;
    int caretIndex() const;
    void setSelection(int begin, int end);

    // Caret blinking: when it next changes, and toggles it when due.
    std::optional<Clock::time_point> nextBlink() const;
    bool blink(Clock::time_point now);

    // Appends the focus rectangle to a built draw list.
    void decorate(DrawList& list) const;

private:
    std::optional<Focusable> find(ObjectHandle object) const;
    bool editableField(ObjectHandle object) const;
    std::u16string fieldText(ObjectHandle field) const;
    void loadEditor();           // the focused field's text and settings into the editor
    void syncFromField();        // a script may have changed the text meanwhile
    void commitEdit();           // the editor's text back into the field and its variable
    void showCaret();            // restarts the blink, scrolls the caret into view
    void updateView();
    void clearView(ObjectHandle field);

    bool selecting_ = false;  // a press in the focused field, not yet released
    MovieInstance& instance_;
    FocusScripts* scripts_ = nullptr;
    Clipboard* clipboard_ = nullptr;
    Source buttons_;
    ObjectHandle focus_;
    Focusable::Kind focusKind_ = Focusable::Kind::Clip;
    TextEditor editor_;
    EditTextView view_;
    bool caretOn_ = true;
    Clock::time_point nextBlink_{};
    GlyphPathCache glyphs_;
    mutable std::shared_ptr<const ShapeDefinition> focusShape_;  // the yellow rectangle
    mutable Rect focusShapeBounds_;
};

}  // namespace swf
