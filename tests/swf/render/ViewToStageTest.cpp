// The pointer's way back from the view to the stage, worked out by hand for
// every scale mode and a zoom, and checked as the inverse of stageToView.

#include <gtest/gtest.h>

#include <cmath>

#include "swf/render/ViewToStage.h"

namespace swf {
namespace {

constexpr Rect kStageRect{0, 8000, 0, 6000};  // 400 x 300 px

struct Case {
    const char* name;
    double viewW, viewH;
    ScaleMode mode;
    double zoom;
    Point zoomCenter;
    Point view;   // logical pixels
    Point stage;  // twips
};

TEST(ViewToStage, ViewPointsLandOnTheStage) {
    const Case cases[] = {
        // 800 x 400 view: ShowAll scales by 4/3 and leaves 133.3 px bars left and right.
        {"ShowAll centre", 800, 400, ScaleMode::ShowAll, 1, {}, {400, 200}, {4000, 3000}},
        {"ShowAll stage corner", 800, 400, ScaleMode::ShowAll, 1, {}, {400.0 / 3, 0}, {0, 0}},
        {"ShowAll in the bar", 800, 400, ScaleMode::ShowAll, 1, {}, {0, 0}, {-2000, 0}},
        // NoBorder scales by 2 and crops 100 px above and below.
        {"NoBorder top left", 800, 400, ScaleMode::NoBorder, 1, {}, {0, 0}, {0, 1000}},
        {"NoBorder bottom right", 800, 400, ScaleMode::NoBorder, 1, {}, {800, 400}, {8000, 5000}},
        // ExactFit scales x by 2 and y by 4/3.
        {"ExactFit", 800, 400, ScaleMode::ExactFit, 1, {}, {200, 100}, {2000, 1500}},
        // NoScale centres the 400 x 300 stage: it starts at (200, 50).
        {"NoScale origin", 800, 400, ScaleMode::NoScale, 1, {}, {200, 50}, {0, 0}},
        {"NoScale inside", 800, 400, ScaleMode::NoScale, 1, {}, {250, 100}, {1000, 1000}},
        // Zoom 2 on the centre of a view the stage fits exactly.
        {"Zoom centre", 400, 300, ScaleMode::ShowAll, 2, {4000, 3000}, {200, 150}, {4000, 3000}},
        {"Zoom top left", 400, 300, ScaleMode::ShowAll, 2, {4000, 3000}, {0, 0}, {2000, 1500}},
        {"Zoom 4 in ExactFit", 800, 400, ScaleMode::ExactFit, 4, {4000, 3000}, {500, 200}, {4250, 3000}},
    };
    for (const Case& c : cases) {
        const Point p = viewToStage(kStageRect, c.viewW, c.viewH, c.mode, c.zoom, c.zoomCenter, c.view);
        EXPECT_NEAR(p.x, c.stage.x, 1e-6) << c.name;
        EXPECT_NEAR(p.y, c.stage.y, 1e-6) << c.name;
    }
}

TEST(ViewToStage, UndoesStageToViewInEveryMode) {
    const Rect offsetStage{2000, 10000, -1000, 5000};
    for (const ScaleMode mode : {ScaleMode::ShowAll, ScaleMode::NoBorder, ScaleMode::ExactFit, ScaleMode::NoScale}) {
        for (const double zoom : {1.0, 8.0}) {
            const Matrix forward = stageToView(offsetStage, 640, 360, mode, zoom, {3000, 0}, 1.0);
            for (const Point s : {Point{2000, -1000}, Point{7321, 4444}, Point{-500, 9000}}) {
                const Point back = viewToStage(offsetStage, 640, 360, mode, zoom, {3000, 0}, forward.apply(s));
                EXPECT_NEAR(back.x, s.x, 1e-6);
                EXPECT_NEAR(back.y, s.y, 1e-6);
            }
        }
    }
}

TEST(ViewToStage, EmptyViewOrStageStillMaps) {
    const Point p = viewToStage(Rect{}, 0, 0, ScaleMode::ShowAll, 1, {}, {10, 10});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
}  // namespace swf
