#include "app/NoSettings.h"

#include <QSettings>

namespace app {

void keepToolkitSettingsUnwritten() {
    // A directory below a character device cannot be made, not even by root.
    const QString nowhere = QStringLiteral("/dev/null/quorvi-writes-nothing");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

}  // namespace app
