#pragma once
// The program speaks Russian, and so do the toolkit's own dialogs: Qt's
// Russian translation is loaded at start-up, so the open dialog's column
// headers, side bar, tooltips and buttons come out in Russian too.

class QCoreApplication;

namespace app {

// Installs Qt's Russian translation into `application`. False when the
// translation files are not installed (the dialogs then stay in English).
bool installToolkitTranslation(QCoreApplication& application);

}  // namespace app
