/*
 * Checks the about box helpers of mdlDlgBox. A title is never null, and the text joins the title,
 * an operating-system line and the other text with newlines. ShowAboutBox sets up a window-modal
 * plain-text box over its owner and either hands it to an installed runner or shows it for real;
 * the last test closes the real box from a timer.
 */
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "dialogs/AboutBox.h"
#include "dialogs/mdlDlgBox.h"

namespace {

using namespace mdlDlgBox;

// A null title becomes an empty, non-null string, and a non-empty title passes unchanged.
TEST(AboutBox, EmptyTitleIsAnEmptyTextNeverNull) {
    EXPECT_FALSE(aboutBoxTitle(QString()).isNull());
    EXPECT_TRUE(aboutBoxTitle(QString()).isEmpty());
    EXPECT_FALSE(aboutBoxTitle(QStringLiteral("")).isNull());
    EXPECT_EQ(aboutBoxTitle(QStringLiteral("Velmaro® Quorvi™")), QStringLiteral("Velmaro® Quorvi™"));
}

// With both parts empty the text is just the system line between two newlines.
TEST(AboutBox, TitleThenSystemThenOtherText) {
    const QString system = operatingSystemLine();
    EXPECT_FALSE(system.isEmpty());
    EXPECT_EQ(aboutBoxText(QStringLiteral("Velmaro® Quorvi™"), QStringLiteral("© Quorvi, 2026")),
              QStringLiteral("Velmaro® Quorvi™\n") + system + QStringLiteral("\n© Quorvi, 2026"));
    // The other text passes unchanged, also when empty.
    EXPECT_EQ(aboutBoxText(QString(), QString()), QStringLiteral("\n") + system + QStringLiteral("\n"));
}

// With a runner installed, ShowAboutBox hands it the prepared box instead of showing it; the
// runner is cleared afterwards so the next test shows the real box.
TEST(AboutBox, ShownModallyOverTheOwnerWithTheTitleInTheTitleBar) {
    QWidget owner;
    bool ran = false;
    setAboutBoxRunner([&](QMessageBox& box) {
        ran = true;
        EXPECT_EQ(box.parentWidget(), &owner);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Velmaro® Quorvi™"));
        EXPECT_EQ(box.windowModality(), Qt::WindowModal);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_TRUE(box.text().startsWith(QStringLiteral("Velmaro® Quorvi™\n")));
    });
    ShowAboutBox(&owner, QStringLiteral("Velmaro® Quorvi™"), QStringLiteral("© Quorvi, 2026"));
    setAboutBoxRunner({});
    EXPECT_TRUE(ran);
}

// The zero-delay timer runs from the event loop while the box is shown and accepts the active
// modal box, so ShowAboutBox returns; a null title then shows as an empty one.
TEST(AboutBox, RealBoxReturnsWhenClosed) {
    QWidget owner;
    QString shownTitle;
    QTimer::singleShot(0, [&shownTitle] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownTitle = box->windowTitle();
            box->accept();
        }
    });
    ShowAboutBox(&owner, QString(), QStringLiteral("© Quorvi, 2026"));
    EXPECT_TRUE(shownTitle.isEmpty());
}

}  // namespace
