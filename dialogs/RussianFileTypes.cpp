/*
 * Names each entry's type in Russian: a drive for a root, a folder, a plain file, or a file with
 * its suffix upper-cased.
 */
#include "dialogs/RussianFileTypes.h"

#include <QFileInfo>

namespace mdlDlgBox {

QString RussianFileTypes::type(const QFileInfo& info) const {
    if (info.isRoot()) return QStringLiteral("Диск");
    if (info.isDir()) return QStringLiteral("Папка");
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) return QStringLiteral("Файл");
    return QStringLiteral("Файл \"%1\"").arg(suffix.toUpper());
}

}  // namespace mdlDlgBox
