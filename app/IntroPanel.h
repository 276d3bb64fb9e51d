#pragma once
// The intro panel freChief: a borderless panel in the window's back colour
// with the twelve static labels lblChief(0..11), shown until a movie is opened.
// Fixed layout data; the main window sizes it and hides it.

#include <QFrame>
#include <QString>
#include <array>
#include <cstdint>

class QLabel;

namespace app {

struct IntroLabelData {
    int index;
    QString text;
    std::uint32_t foreBgr;  // &H00BBGGRR&
    int top;                // twips
    int height;             // twips
    double pointSize;
    QString toolTip;        // set for the link-styled labels only
    bool linkStyle() const { return !toolTip.isEmpty(); }
};

inline constexpr int kIntroLabelCount = 12;
inline constexpr int kIntroLabelLeft = 60;  // twips

// The labels by index.
const std::array<IntroLabelData, kIntroLabelCount>& introLabelTable();
// Front to back; where two labels overlap the one in front takes the mouse.
const std::array<int, kIntroLabelCount>& introLabelStacking();
// "Impact" where installed, otherwise a heavy condensed face with Cyrillic.
QString introFontFamily();

class IntroPanel : public QFrame {
    Q_OBJECT
public:
    explicit IntroPanel(QWidget* parent = nullptr);

    QLabel* label(int index) const { return labels_[static_cast<size_t>(index)]; }

private:
    std::array<QLabel*, kIntroLabelCount> labels_{};
};

}  // namespace app
