#pragma once
// Fixed texts of the program that more than one place shows.

#include <QString>

namespace app {

inline QString productTitle() { return QStringLiteral("Velmaro® Quorvi™"); }
inline QString windowCaption() { return QStringLiteral("Quorvi"); }
// "Quorvi - [name]"; an empty name leaves the brackets empty.
inline QString movieCaption(const QString& fileName) {
    return QStringLiteral("Quorvi - [") + fileName + QLatin1Char(']');
}
// The maker's copyright line for the About box: the sign, the name, a comma, a year.
inline QString makerCopyrightLine() { return QStringLiteral("© Quorvi, 2026"); }

}  // namespace app
