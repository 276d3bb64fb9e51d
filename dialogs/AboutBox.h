#pragma once
// The modal About box that stands in for the system's one: the application
// title in the title bar and on the first line, a line naming the operating
// system and its version, then the caller's further text.

#include <QMessageBox>
#include <QString>

namespace mdlDlgBox {

// An empty or null title becomes an empty, non-null text; the box always gets one.
QString aboutBoxTitle(const QString& title);

// The operating system's name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
QString operatingSystemLine();

// The box's text: the title, the system line and the other text, one a line.
QString aboutBoxText(const QString& title, const QString& otherText);

class AboutBox : public QMessageBox {
    Q_OBJECT
public:
    AboutBox(QWidget* owner, const QString& title, const QString& otherText);
};

}  // namespace mdlDlgBox
