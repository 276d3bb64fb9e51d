// GoogleTest entry for the shell tests: one QApplication for the whole run
// (the tests run on Qt's offscreen platform).

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "app/NoSettings.h"
#include "app/Translations.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::keepToolkitSettingsUnwritten();
    // Standard locations point into a test folder: a movie a test plays never
    // writes its saved data among the user's own.
    QStandardPaths::setTestModeEnabled(true);
    app::installToolkitTranslation(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
