// The process entry: starts the toolkit's runtime and hands over to Main.

#include <QApplication>

#include "app/NoSettings.h"
#include "app/Translations.h"
#include "app/mdlGlobal.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvi"));
    app::keepToolkitSettingsUnwritten();
    app::installToolkitTranslation(application);
    // Toolkit options such as -platform are taken out by QApplication.
    mdlGlobal::Main(QApplication::arguments().mid(1));
    return QApplication::exec();
}
