#include "swf/render/effects/FilterScale.h"

#include <algorithm>
#include <cmath>

#include "swf/core/Filter.h"

namespace swf::effects {
namespace {

// Distances beyond this many device pixels are treated as this far: the
// layer caps would refuse anything larger anyway.
constexpr double kMaxOffset = 8191;

int boxWidth(double blur, double scale) {
    const double w = std::round(std::max(0.0, blur) * scale);
    if (!(w >= 1)) return 1;  // also catches NaN
    return static_cast<int>(std::min<double>(w, kMaxBoxWidth));
}

}  // namespace

FilterScale filterScaleFor(const Matrix& m) {
    return {std::hypot(m.a, m.b) * kTwipsPerPixel, std::hypot(m.c, m.d) * kTwipsPerPixel};
}

BoxBlurSize boxBlurSize(double blurX, double blurY, int passes, FilterScale scale) {
    BoxBlurSize s;
    s.width = boxWidth(blurX, scale.x);
    s.height = boxWidth(blurY, scale.y);
    s.passes = std::clamp(passes, 0, kMaxFilterPasses);
    return s;
}

PixelOffset shadowOffset(double angle, double distance, FilterScale scale) {
    if (!std::isfinite(angle) || !std::isfinite(distance)) return {};
    auto fit = [](double v) {
        return std::isnan(v) ? 0 : static_cast<int>(std::lround(std::clamp(v, -kMaxOffset, kMaxOffset)));
    };
    return {fit(std::cos(angle) * distance * scale.x), fit(std::sin(angle) * distance * scale.y)};
}

}  // namespace swf::effects
