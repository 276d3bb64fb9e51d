// The intro panel of the real main window: texts, colours, places, fonts,
// link styling, stacking, and the hand pointer picture.

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/Colors.h"
#include "app/FrmChief.h"
#include "app/IntroPanel.h"
#include "app/LinkCursor.h"

namespace {

// colorFromBgr reads the lowest byte as red, the next as green and the third as blue: 0x000040C0
// gives red 0xC0 = 192, green 0x40 = 64 and blue 0.
TEST(Colors, StoredBgrBecomesRgb) {
    EXPECT_EQ(app::colorFromBgr(0x00C0E0FF), QColor(255, 224, 192));
    EXPECT_EQ(app::colorFromBgr(0x00008000), QColor(0, 128, 0));
    EXPECT_EQ(app::colorFromBgr(0x008080FF), QColor(255, 128, 128));
    EXPECT_EQ(app::colorFromBgr(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(app::colorFromBgr(0x000040C0), QColor(192, 64, 0));
}

// One expected label; its place in the array is the index given to lblChief.
struct ExpectedLabel {
    const char* text;  // null: the implementer's own value, checked elsewhere
    QColor color;
    int top, height;  // pixels: twips / 15
    double points;
    const char* toolTip;  // null: none
};

// Uses the real window with its default player and checks each label after the first show, when
// every label is 537 pixels wide (8055 twips) with its left edge at 4 pixels.
TEST(IntroPanel, RealWindowShowsTheTwelveLabels) {
    app::FrmChief window;
    window.showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The same colours the colorFromBgr test above checks.
    const QColor green(0, 128, 0), lightRed(255, 128, 128), blue(0, 0, 255), orange(192, 64, 0);
    const ExpectedLabel expected[12] = {
        {"Velmaro® Quorvi™", green, 20, 29, 18, nullptr},
        {"Проигрыватель SWF-файлов", green, 48, 29, 18, nullptr},
        {"Версия программы 1.0.0", lightRed, 96, 21, 9.75, nullptr},
        {"Версия ActiveX 6.0.79.0", lightRed, 196, 21, 9.75, nullptr},
        {nullptr, lightRed, 116, 21, 9.75, nullptr},
        {nullptr, lightRed, 216, 21, 9.75, nullptr},
        {nullptr, blue, 136, 21, 9.75,
         "Последнюю версию программы и/или обновления можно найти по этому адресу."},
        {nullptr, blue, 236, 21, 9.75, "Последнюю версию ActiveX-компонента можно найти по этому адресу."},
        {nullptr, blue, 156, 21, 9.75,
         "Если у вас возникли какие-либо предложения, проблемы, вопросы или комментарии, пожалуйста, пришлите "
         "их на этот адрес."},
        {nullptr, blue, 256, 21, 9.75, "Техническая поддержка пользователей фирмы Velmaro Inc."},
        {"Программа протестирована в операционной системе Windows XP Service Pack 2.", orange, 292, 37, 9.75,
         nullptr},
        {"Если у вас возникли какие-либо предложения, проблемы, вопросы или комментарии, "
         "пожалуйста,обращайтесь к разработчику.",
         orange, 328, 37, 9.75, nullptr},
    };

    const QFrame* panel = window.freChief();
    EXPECT_EQ(panel->objectName(), QStringLiteral("freChief"));
    EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    // The panel fills its background with the colour of colorFromBgr(0x00C0E0FF); the labels fill
    // nothing, so it shows behind them.
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 224, 192));
    EXPECT_TRUE(panel->autoFillBackground());

    for (int i = 0; i < 12; ++i) {
        const ExpectedLabel& e = expected[i];
        const QLabel* label = window.lblChief(i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), panel) << i;
        // Entries with null text are checked for style and place only.
        if (e.text) {
            EXPECT_EQ(label->text(), QString::fromUtf8(e.text)) << i;
        }
        EXPECT_EQ(label->palette().color(QPalette::WindowText), e.color) << i;
        EXPECT_EQ(label->geometry(), QRect(4, e.top, 537, e.height)) << i;
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), e.points) << i;
        EXPECT_EQ(label->font().family(), app::introFontFamily()) << i;
        EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignTop) << i;
        EXPECT_TRUE(label->wordWrap()) << i;
        EXPECT_FALSE(label->autoFillBackground()) << i;

        // A label counts as a link exactly when it has a tooltip: then it is underlined, sets its
        // own cursor, and that cursor is a bitmap with its hot spot at 16,16.
        const bool link = e.toolTip != nullptr;
        EXPECT_EQ(label->font().underline(), link) << i;
        EXPECT_EQ(label->toolTip(), link ? QString::fromUtf8(e.toolTip) : QString()) << i;
        EXPECT_EQ(label->testAttribute(Qt::WA_SetCursor), link) << i;
        if (link) {
            EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor) << i;
            EXPECT_EQ(label->cursor().hotSpot(), QPoint(16, 16)) << i;
        }
    }
}

TEST(IntroPanel, MakerAndVendorLinesUseReservedDomains) {
    const auto& table = app::introLabelTable();
    EXPECT_TRUE(table[4].text.contains(QStringLiteral("Quorvi")) && table[4].text.startsWith(QStringLiteral("©")));
    EXPECT_TRUE(table[5].text.contains(QStringLiteral("Velmaro Inc.")) && table[5].text.startsWith(QStringLiteral("©")));
    for (int i : {6, 7, 8, 9}) EXPECT_TRUE(table[i].text.endsWith(QStringLiteral(".example"))) << i;
    EXPECT_TRUE(table[6].text.contains(QStringLiteral("quorvi")));
    EXPECT_TRUE(table[7].text.contains(QStringLiteral("velmaro")));
    EXPECT_TRUE(table[8].text.contains(QLatin1Char('@')) && table[8].text.contains(QStringLiteral("quorvi")));
    EXPECT_TRUE(table[9].text.contains(QLatin1Char('@')) && table[9].text.contains(QStringLiteral("velmaro")));
}

// childAt returns the topmost child under a point, so on a pixel row two labels share, the one
// stacked later must win; at() turns twips into pixel rows by dividing by 15.
TEST(IntroPanel, FrontLabelTakesTheMouseWhereTwoOverlap) {
    app::IntroPanel panel;
    auto at = [&panel](int twipsY) { return panel.childAt(100, twipsY / 15); };
    // Each overlap is the 15 twips where one band meets the next.
    EXPECT_EQ(at(720), panel.label(1));   // 0 and 1: 1 is in front
    EXPECT_EQ(at(1740), panel.label(2));  // 2 and 4: 2 is in front
    EXPECT_EQ(at(2040), panel.label(6));  // 4 and 6
    EXPECT_EQ(at(2340), panel.label(8));  // 6 and 8
    EXPECT_EQ(at(3240), panel.label(3));  // 3 and 5
    EXPECT_EQ(at(3540), panel.label(7));  // 5 and 7
    EXPECT_EQ(at(3840), panel.label(9));  // 7 and 9
    EXPECT_EQ(at(4920), panel.label(10));  // 10 and 11

    // The children's order is back to front.
    std::vector<int> backToFront;
    for (QObject* child : panel.children())
        if (auto* label = qobject_cast<QLabel*>(child)) backToFront.push_back(label->property("index").toInt());
    EXPECT_EQ(backToFront, (std::vector<int>{11, 10, 0, 4, 5, 2, 3, 1, 6, 7, 8, 9}));
}

// Each painted pixel must be opaque black or opaque white, and the painted pixels must fill
// exactly the box from (10,12) to (26,31).
TEST(LinkCursor, WhiteHandWithBlackOutlineInItsBox) {
    const QImage image = app::linkCursorImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    int left = 32, right = -1, top = 32, bottom = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            ASSERT_EQ(qAlpha(p), 255);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(QPoint(10, 12), QPoint(26, 31)));
    // The fingertip is row 12, columns 15 and 16, and nothing else on that row.
    for (int x = 0; x < 32; ++x) EXPECT_EQ(qAlpha(image.pixel(x, 12)) != 0, x == 15 || x == 16) << x;
    EXPECT_EQ(image.pixel(15, 12), qRgb(0, 0, 0));
    // The hot spot lies inside the raised finger, four pixels below the tip.
    EXPECT_EQ(image.pixel(16, 16), qRgb(255, 255, 255));
    // Every white pixel is enclosed: its four neighbours are painted.
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255)) {
                // The loops stay one pixel inside the border, so each of the four neighbours lies
                // inside the 32 x 32 image.
                for (QPoint n : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)})
                    EXPECT_NE(qAlpha(image.pixel(n)), 0) << x << "," << y;
            }
}

}  // namespace
