/*
 * Turns a load error kind into the Russian reason text and, when a file name is given, into the
 * full message shown on the stage.
 */
#include "player/LoadErrorText.h"

namespace player {

QString loadErrorReason(swf::LoadErrorKind kind) {
    switch (kind) {
    case swf::LoadErrorKind::None: return {};
    case swf::LoadErrorKind::FileNotFound: return QStringLiteral("Файл не найден");
    case swf::LoadErrorKind::Unreadable: return QStringLiteral("Не удалось прочитать файл");
    case swf::LoadErrorKind::NotSwf: return QStringLiteral("Это не SWF-файл");
    case swf::LoadErrorKind::Corrupt: return QStringLiteral("Файл повреждён");
    case swf::LoadErrorKind::TooLarge: return QStringLiteral("Файл слишком большой");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("Не удалось открыть файл");
}

QString loadErrorMessage(swf::LoadErrorKind kind, const QString& fileName) {
    const QString reason = loadErrorReason(kind);
    // None yields an empty message here too, since its reason is empty.
    if (reason.isEmpty() || fileName.isEmpty()) return reason;
    return reason + QStringLiteral(": ") + fileName;
}

}  // namespace player
