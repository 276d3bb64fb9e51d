#pragma once
// The short message the player site shows when a movie cannot be loaded.

#include <QString>

#include "swf/format/MovieLoader.h"

namespace player {

// The reason in Russian, e.g. "Файл не найден"; empty for LoadErrorKind::None.
QString loadErrorReason(swf::LoadErrorKind kind);

// "<reason>: <file name>", or the reason alone when the name is empty; empty
// for LoadErrorKind::None.
QString loadErrorMessage(swf::LoadErrorKind kind, const QString& fileName);

}  // namespace player
