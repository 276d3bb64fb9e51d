/*
 * Builds an information message box in plain text whose body is the title, the operating system's
 * product name and the extra text, each on its own line; the same title helper feeds both the
 * window title and the body.
 */
#include "dialogs/AboutBox.h"

#include <QSysInfo>

namespace mdlDlgBox {

QString aboutBoxTitle(const QString& title) {
    return title.isEmpty() ? QString(QLatin1String("")) : title;
}

QString operatingSystemLine() { return QSysInfo::prettyProductName(); }

QString aboutBoxText(const QString& title, const QString& otherText) {
    return aboutBoxTitle(title) + QLatin1Char('\n') + operatingSystemLine() + QLatin1Char('\n') + otherText;
}

AboutBox::AboutBox(QWidget* owner, const QString& title, const QString& otherText) : QMessageBox(owner) {
    setObjectName(QStringLiteral("dlgAbout"));
    setIcon(QMessageBox::Information);  // a neutral icon
    setWindowTitle(aboutBoxTitle(title));
    setTextFormat(Qt::PlainText);
    setText(aboutBoxText(title, otherText));
    setStandardButtons(QMessageBox::Ok);
    // Modal only to its owner window, and only when an owner is given.
    if (owner) setWindowModality(Qt::WindowModal);
}

}  // namespace mdlDlgBox
