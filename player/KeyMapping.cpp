/*
 * Maps a Qt key event to the player's key code in two steps. namedKey() translates Qt's key value,
 * trying numpad codes first for keypad keys. Only when that yields 0 does keyAtScanCode() identify
 * the key by its physical position on a US layout. Shifted symbols map back to the key that
 * produces them, so Shift+1 (Qt::Key_Exclam) gives the code of the 1 key. typedCharacter() handles
 * the character text separately from the key code.
 */
#include "player/KeyMapping.h"

#include <QKeyEvent>

#include "swf/input/KeyCodes.h"

namespace player {
namespace {

namespace key = swf::key;

// Keys Qt names directly.
int namedKey(int qtKey, bool keypad) {
    // Only digits and the five operator keys get numpad codes; other keypad keys fall through to
    // the main-key mapping below.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::Numpad0 + (qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk: return key::NumpadMultiply;
        case Qt::Key_Plus: return key::NumpadAdd;
        case Qt::Key_Minus: return key::NumpadSubtract;
        case Qt::Key_Period:
        case Qt::Key_Comma: return key::NumpadDecimal;
        case Qt::Key_Slash: return key::NumpadDivide;
        default: break;  // keypad arrows, Enter ... as the main keys
        }
    }
    // Contiguous Qt ranges map by offset; for example, Qt::Key_C is two past Key_A, giving LetterA
    // + 2.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return key::LetterA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::Digit0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return key::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return key::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Enter;
    case Qt::Key_Shift: return key::Shift;
    case Qt::Key_Control: return key::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return key::Alt;
    case Qt::Key_Pause: return key::Pause;
    case Qt::Key_CapsLock: return key::CapsLock;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return key::Space;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    case Qt::Key_NumLock: return key::NumLock;
    case Qt::Key_ScrollLock: return key::ScrollLock;
    // Punctuation, and the shifted symbols of a US keyboard as their keys.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return key::Semicolon;
    // Plus without the keypad flag is Shift+= on a US keyboard, so it reports the = key.
    case Qt::Key_Equal: case Qt::Key_Plus: return key::Equals;
    case Qt::Key_Comma: case Qt::Key_Less: return key::Comma;
    case Qt::Key_Minus: case Qt::Key_Underscore: return key::Minus;
    case Qt::Key_Period: case Qt::Key_Greater: return key::Period;
    case Qt::Key_Slash: case Qt::Key_Question: return key::Slash;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return key::Backquote;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return key::LeftBracket;
    case Qt::Key_Backslash: case Qt::Key_Bar: return key::Backslash;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return key::RightBracket;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return key::Quote;
    // Shifted digit-row symbols report their digit key; ')' is Shift+0, so it gives Digit0 itself.
    case Qt::Key_Exclam: return key::Digit0 + 1;
    case Qt::Key_At: return key::Digit0 + 2;
    case Qt::Key_NumberSign: return key::Digit0 + 3;
    case Qt::Key_Dollar: return key::Digit0 + 4;
    case Qt::Key_Percent: return key::Digit0 + 5;
    case Qt::Key_AsciiCircum: return key::Digit0 + 6;
    case Qt::Key_Ampersand: return key::Digit0 + 7;
    case Qt::Key_Asterisk: return key::Digit0 + 8;
    case Qt::Key_ParenLeft: return key::Digit0 + 9;
    case Qt::Key_ParenRight: return key::Digit0;
    // A result of 0 tells playerKeyCode to try the scan code instead.
    default: return 0;
    }
}

// The key at an X11 key code on a US keyboard (evdev code + 8), for layouts
// whose letters Qt reports in their own alphabet.
int keyAtScanCode(quint32 scanCode) {
    // X11 key codes start at 8, so anything smaller has no evdev key.
    if (scanCode < 8) return 0;
    static constexpr char kUsRows[] =
        "\0\0" "1234567890-=" "\0\0" "QWERTYUIOP[]" "\0\0" "ASDFGHJKL;'`" "\0" "\\ZXCVBNM,./";
    const quint32 evdev = scanCode - 8;
    // The last byte is the string terminator, so valid indices stop one short of sizeof. For
    // example, X11 code 24 gives evdev 16, which holds 'Q'.
    if (evdev >= sizeof kUsRows - 1) return 0;
    switch (const char c = kUsRows[evdev]) {
    // Positions marked with a null byte have no key in this table.
    case '\0': return 0;
    case '-': return key::Minus;
    case '=': return key::Equals;
    case '[': return key::LeftBracket;
    case ']': return key::RightBracket;
    case ';': return key::Semicolon;
    case '\'': return key::Quote;
    case '`': return key::Backquote;
    case '\\': return key::Backslash;
    case ',': return key::Comma;
    case '.': return key::Period;
    case '/': return key::Slash;
    // Letters come back as upper-case ASCII and digits as ASCII digits, so 'Q' returns 81.
    default: return c;  // letters and digits are their own codes
    }
}

}  // namespace

// The keypad modifier selects numpad codes in namedKey(). The scan code is consulted only when the
// Qt key itself gives 0.
int playerKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
    if (const int code = namedKey(qtKey, modifiers & Qt::KeypadModifier)) return code;
    return keyAtScanCode(nativeScanCode);
}

int playerKeyCode(const QKeyEvent& event) {
    return playerKeyCode(event.key(), event.modifiers(), event.nativeScanCode());
}

// Only the first UTF-16 unit of the text is kept; an empty text, from a key that types nothing,
// gives 0.
char16_t typedCharacter(const QString& text) {
    return text.isEmpty() ? char16_t(0) : char16_t(text.at(0).unicode());
}

}  // namespace player
