// Scale modes, zoom, device pixel ratio, and the quality levels.

#include <gtest/gtest.h>

#include "swf/render/Renderer.h"
#include "swf/render/StageMapping.h"

namespace swf {
namespace {

// Fields run xMin, xMax, yMin, yMax, as read at the corner checks; 8000 twips at 20 per pixel give
// 400 px.
constexpr Rect kStage{0, 8000, 0, 6000};  // 400 x 300 px

struct MappingCase {
    const char* name;
    Rect stage;
    double viewW, viewH;
    ScaleMode mode;
    double zoom;
    Point zoomCenter;
    double dpr;
    Point topLeft, bottomRight;  // where the stage corners land, in device pixels
};

class StageMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(StageMapping, StageCornersLandWhereExpected) {
    const MappingCase& c = GetParam();
    // Builds the mapping and sends the stage's two opposite corners through it; each result must
    // land within 1e-9 of the expected device pixel.
    const Matrix m = stageToView(c.stage, c.viewW, c.viewH, c.mode, c.zoom, c.zoomCenter, c.dpr);
    const Point tl = m.apply({double(c.stage.xMin), double(c.stage.yMin)});
    const Point br = m.apply({double(c.stage.xMax), double(c.stage.yMax)});
    EXPECT_NEAR(tl.x, c.topLeft.x, 1e-9);
    EXPECT_NEAR(tl.y, c.topLeft.y, 1e-9);
    EXPECT_NEAR(br.x, c.bottomRight.x, 1e-9);
    EXPECT_NEAR(br.y, c.bottomRight.y, 1e-9);
}

// For an 800 x 400 view, NoBorder takes the larger scale, 2, making the stage 600 px high, so it
// starts at (400 - 600) / 2 = -100. ShowAll takes 4/3, making it 533.33 px wide, so it starts at
// (800 - 533.33) / 2 = 400/3. An empty stage collapses to the view centre.
INSTANTIATE_TEST_SUITE_P(
    Modes, StageMapping,
    ::testing::Values(
        // 800 x 400 view: fitting the height gives 4/3, the width 2.
        MappingCase{"ShowAllLetterboxes", kStage, 800, 400, ScaleMode::ShowAll, 1, {}, 1, {400.0 / 3, 0}, {400 + 800.0 / 3, 400}},
        MappingCase{"NoBorderCrops", kStage, 800, 400, ScaleMode::NoBorder, 1, {}, 1, {0, -100}, {800, 500}},
        MappingCase{"ExactFitStretches", kStage, 800, 400, ScaleMode::ExactFit, 1, {}, 1, {0, 0}, {800, 400}},
        MappingCase{"NoScaleCentres", kStage, 800, 400, ScaleMode::NoScale, 1, {}, 1, {200, 50}, {600, 350}},
        MappingCase{"NoScaleLargerThanView", kStage, 200, 100, ScaleMode::NoScale, 1, {}, 1, {-100, -100}, {300, 200}},
        MappingCase{"StageWithOffsetOrigin", Rect{2000, 10000, -1000, 5000}, 400, 300, ScaleMode::ShowAll, 1, {}, 1, {0, 0}, {400, 300}},
        MappingCase{"DevicePixelRatioScalesAll", kStage, 800, 400, ScaleMode::ExactFit, 1, {}, 2, {0, 0}, {1600, 800}},
        // Zoom 2 on the stage centre: the stage doubles around the view centre.
        MappingCase{"ZoomOnCentre", kStage, 400, 300, ScaleMode::ShowAll, 2, {4000, 3000}, 1, {-200, -150}, {600, 450}},
        // Zoom 2 on the top-left corner: that corner moves to the view centre.
        MappingCase{"ZoomOnCorner", kStage, 400, 300, ScaleMode::ShowAll, 2, {0, 0}, 1, {200, 150}, {1000, 750}},
        MappingCase{"ZoomBelowOneIsIgnored", kStage, 400, 300, ScaleMode::ShowAll, 0.5, {0, 0}, 1, {0, 0}, {400, 300}},
        MappingCase{"EmptyStageMapsOneToOne", Rect{0, 0, 0, 0}, 400, 300, ScaleMode::ShowAll, 1, {}, 1, {200, 150}, {200, 150}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StageMappingZoom, ZoomKeepsTheCentrePointInTheMiddleOfTheView) {
    // With a device pixel ratio of 1.5, the view centre (320, 240) becomes (480, 360) in device
    // pixels whatever the zoom.
    const Matrix m = stageToView(kStage, 640, 480, ScaleMode::ShowAll, 4, {1234, 567}, 1.5);
    const Point c = m.apply({1234, 567});
    EXPECT_NEAR(c.x, 320 * 1.5, 1e-9);
    EXPECT_NEAR(c.y, 240 * 1.5, 1e-9);
}

// Values 0 to 3 pick a mode in order, and anything outside that range falls back to ShowAll.
TEST(ScaleModes, ScaleModeValues) {
    EXPECT_EQ(scaleModeFromValue(0), ScaleMode::ShowAll);
    EXPECT_EQ(scaleModeFromValue(1), ScaleMode::NoBorder);
    EXPECT_EQ(scaleModeFromValue(2), ScaleMode::ExactFit);
    EXPECT_EQ(scaleModeFromValue(3), ScaleMode::NoScale);
    EXPECT_EQ(scaleModeFromValue(4), ScaleMode::ShowAll);
    EXPECT_EQ(scaleModeFromValue(-1), ScaleMode::ShowAll);
}

TEST(QualityLevels, LevelsMapToTheNearestQuality) {
    // Levels up to 1 give Low, 2 and 3 give Medium, and 4 or more give High, including negative
    // and very large levels.
    const std::pair<int, Quality> cases[] = {{-5, Quality::Low},    {0, Quality::Low},
                                             {1, Quality::Low},     {2, Quality::Medium},
                                             {3, Quality::Medium},  {4, Quality::High},
                                             {5, Quality::High},    {1000, Quality::High}};
    for (auto [level, quality] : cases) EXPECT_EQ(qualityFromLevel(level), quality) << level;
}

}  // namespace
}  // namespace swf
