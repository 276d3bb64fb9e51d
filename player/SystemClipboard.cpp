/*
 * Connects the engine's clipboard interface to the desktop clipboard through Qt, converting
 * between UTF-16 std::u16string and QString in each direction.
 */
#include "player/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace player {

std::u16string SystemClipboard::text() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // When the application has no clipboard, reads give empty text and writes are dropped.
    if (!clipboard) return {};
    const QString text = clipboard->text();
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

void SystemClipboard::setText(const std::u16string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace player
