#pragma once
// Qt's keys in the player's key codes (Key.getCode) and characters
// (Key.getAscii).

#include <QString>
#include <Qt>

class QKeyEvent;

namespace player {

// The player's code for a key: letters as upper-case ASCII, digits, the
// punctuation keys of a US keyboard, F1..F12 as 112..123 and the special keys.
// A key Qt names only by a letter of another alphabet (a Cyrillic layout)
// is known by its place on the keyboard (`nativeScanCode`, X11 key codes);
// 0 when nothing identifies it.
int playerKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
int playerKeyCode(const QKeyEvent& event);

// The character a key typed, as one UTF-16 code unit (0 for none).
char16_t typedCharacter(const QString& text);

}  // namespace player
