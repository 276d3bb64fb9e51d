/*
 * Builds the intro panel from fixed data: a table of twelve label entries, a stacking order and a
 * font family, each computed once on first use. The constructor sizes the panel to its design size
 * in the back colour and creates one transparent, centred, word-wrapped label per entry. Entries
 * with a tool tip are styled as links, with underline and the hand cursor. At the end the labels
 * are raised into the stacking order.
 */
#include "app/IntroPanel.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

#include "app/Colors.h"
#include "app/LinkCursor.h"
#include "player/Twips.h"

namespace app {
namespace {

using player::twipsToPixels;

constexpr std::uint32_t kGreen = 0x00008000;
constexpr std::uint32_t kLightRed = 0x008080FF;
constexpr std::uint32_t kBlue = 0x00FF0000;
constexpr std::uint32_t kDarkOrange = 0x000040C0;

// Design size of the panel and its labels' width, twips.
constexpr int kDesignPanelWidth = 8055;
constexpr int kDesignPanelHeight = 5715;
// The label width is the panel width less kLabelWidthCut: 8055 - 120 = 7935, the same cut
// Form_Resize applies later.
constexpr int kDesignLabelWidth = 7935;

constexpr const char* kFallbackFamily = "PT Sans Narrow";

}  // namespace

const std::array<IntroLabelData, kIntroLabelCount>& introLabelTable() {
    // Each entry's index equals its position, and the constructor stores each label under that
    // index. Top and height are twips from the panel's top edge, and every label shares the left
    // edge kIntroLabelLeft.
    static const std::array<IntroLabelData, kIntroLabelCount> table{{
        {0, QStringLiteral("Velmaro® Quorvi™"), kGreen, 300, 435, 18, {}},
        {1, QStringLiteral("Проигрыватель SWF-файлов"), kGreen, 720, 435, 18, {}},
        {2, QStringLiteral("Версия программы 1.0.0"), kLightRed, 1440, 315, 9.75, {}},
        {3, QStringLiteral("Версия ActiveX 6.0.79.0"), kLightRed, 2940, 315, 9.75, {}},
        {4, QStringLiteral("© 2026 Quorvi"), kLightRed, 1740, 315, 9.75, {}},
        {5, QStringLiteral("© 2002-2026 Velmaro Inc."), kLightRed, 3240, 315, 9.75, {}},
        {6, QStringLiteral("www.quorvi.example"), kBlue, 2040, 315, 9.75,
         QStringLiteral("Последнюю версию программы и/или обновления можно найти по этому адресу.")},
        {7, QStringLiteral("www.velmaro.example"), kBlue, 3540, 315, 9.75,
         QStringLiteral("Последнюю версию ActiveX-компонента можно найти по этому адресу.")},
        {8, QStringLiteral("mail@quorvi.example"), kBlue, 2340, 315, 9.75,
         QStringLiteral("Если у вас возникли какие-либо предложения, проблемы, вопросы или "
                        "комментарии, пожалуйста, пришлите их на этот адрес.")},
        {9, QStringLiteral("support@velmaro.example"), kBlue, 3840, 315, 9.75,
         QStringLiteral("Техническая поддержка пользователей фирмы Velmaro Inc.")},
        {10, QStringLiteral("Программа протестирована в операционной системе Windows XP Service Pack 2."),
         kDarkOrange, 4380, 555, 9.75, {}},
        {11, QStringLiteral("Если у вас возникли какие-либо предложения, проблемы, вопросы или "
                            "комментарии, пожалуйста,обращайтесь к разработчику."),
         kDarkOrange, 4920, 555, 9.75, {}},
    }};
    return table;
}

const std::array<int, kIntroLabelCount>& introLabelStacking() {
    // Some labels overlap slightly. Label 4 spans 1740 to 2055 twips and label 6 starts at 2040,
    // so 6, earlier in this order, lies in front of 4; in the same way 8 lies in front of 6.
    static constexpr std::array<int, kIntroLabelCount> order{9, 8, 7, 6, 1, 3, 2, 5, 4, 0, 10, 11};
    return order;
}

QString introFontFamily() {
    // Decided once, on the first call, by looking for the preferred family among the installed
    // ones.
    static const QString family = QFontDatabase::families().contains(QStringLiteral("Impact"))
                                      ? QStringLiteral("Impact")
                                      : QString::fromLatin1(kFallbackFamily);
    return family;
}

IntroPanel::IntroPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("freChief"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette panelPalette = palette();
    panelPalette.setColor(QPalette::Window, colorFromBgr(kBackColor));
    setPalette(panelPalette);
    setGeometry(0, 0, twipsToPixels(kDesignPanelWidth), twipsToPixels(kDesignPanelHeight));

    const QString family = introFontFamily();
    // The stand-in face is lighter than Impact; its bold cut comes closest.
    const bool standIn = family != QStringLiteral("Impact");
    const QCursor handCursor = linkCursor();

    for (const IntroLabelData& entry : introLabelTable()) {
        auto* label = new QLabel(entry.text, this);
        // Every label shares this object name and the index property tells them apart; label()
        // reads the labels_ array instead.
        label->setObjectName(QStringLiteral("lblChief"));
        label->setProperty("index", entry.index);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setAutoFillBackground(false);  // transparent: the panel shows through
        // Later only the width changes, through Form_Resize; left, top and height keep their
        // design values.
        label->setGeometry(twipsToPixels(kIntroLabelLeft), twipsToPixels(entry.top),
                           twipsToPixels(kDesignLabelWidth), twipsToPixels(entry.height));

        QFont font(family);
        font.setPointSizeF(entry.pointSize);
        font.setWeight(standIn ? QFont::Bold : QFont::Normal);
        // Only entries with a tool tip count as links: they get underline here, and the tool tip
        // and hand cursor below.
        font.setUnderline(entry.linkStyle());
        label->setFont(font);

        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, colorFromBgr(entry.foreBgr));
        label->setPalette(labelPalette);

        if (entry.linkStyle()) {
            label->setToolTip(entry.toolTip);
            label->setCursor(handCursor);
        }
        labels_[static_cast<size_t>(entry.index)] = label;
    }

    // Raise from back to front so the first of the stacking order ends in front.
    const auto& order = introLabelStacking();
    for (auto it = order.rbegin(); it != order.rend(); ++it) labels_[static_cast<size_t>(*it)]->raise();
}

}  // namespace app
