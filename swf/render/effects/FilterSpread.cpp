/*
 * Measures, in device pixels, how far filters grow a layer on each side, and adds these up over a
 * filter list, capping after each step. oneFilter dispatches on the filter's variant: blurs use
 * their box reach, the colour matrix adds nothing, and shadow-like filters combine blur reach with
 * the shadow offset. The ignoreInner flag separates spread (how much the layer grows) from reach
 * (how far content influences the result). Reach also counts inner effects and convolution. grow
 * and reachingInto apply such a Spread to a rectangle.
 */
#include "swf/render/effects/FilterSpread.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "swf/render/effects/LayerLimits.h"

namespace swf::effects {
namespace {

// Blur reach plus the shift, on the side the shift goes to.
Spread shifted(const BoxBlurSize& blur, PixelOffset off) {
    const int rx = blur.reachX(), ry = blur.reachY();
    // With a reach of 3 on both axes and offset (5, -2), this gives left 3, top 5, right 8, bottom
    // 3.
    return {rx + std::max(0, -off.x), ry + std::max(0, -off.y), rx + std::max(0, off.x), ry + std::max(0, off.y)};
}

// Bevels shift the highlight one way and the shadow the other.
Spread bothWays(const BoxBlurSize& blur, PixelOffset off) {
    // The same case, reach 3 and offset (5, -2), gives 8, 5, 8, 5, because each side takes the
    // full offset.
    const int x = blur.reachX() + std::abs(off.x), y = blur.reachY() + std::abs(off.y);
    return {x, y, x, y};
}

template <class F>
Spread shadowSpread(const F& f, FilterScale scale, bool ignoreInner) {
    const BoxBlurSize blur = boxBlurSize(f.blurX, f.blurY, f.passes, scale);
    // An inner effect stays within the object, so it adds no spread; it counts only when measuring
    // reach.
    if (f.flags.inner && !ignoreInner) return {};
    // Filters with an angle also move by their shadow offset; the others, such as glows, spread by
    // blur reach alone.
    if constexpr (requires { f.angle; }) {
        const PixelOffset off = shadowOffset(f.angle, f.distance, scale);
        if constexpr (std::is_same_v<F, BevelFilter> || std::is_same_v<F, GradientBevelFilter>)
            return bothWays(blur, off);
        else
            return shifted(blur, off);
    } else {
        return shifted(blur, {});
    }
}

Spread oneFilter(const Filter& filter, FilterScale scale, bool ignoreInner) {
    return std::visit(
        [&](const auto& f) -> Spread {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, BlurFilter>) {
                return shifted(boxBlurSize(f.blurX, f.blurY, f.passes, scale), {});
            } else if constexpr (std::is_same_v<F, ConvolutionFilter>) {
                // Convolution keeps the layer's size, but each output pixel reads up to half the
                // matrix away on each side.
                if (!ignoreInner) return {};  // the result keeps the layer's size
                const int x = f.columns / 2, y = f.rows / 2;
                return {x, y, x, y};
            } else if constexpr (std::is_same_v<F, ColorMatrixFilter>) {
                return {};
            } else {
                return shadowSpread(f, scale, ignoreInner);
            }
        },
        filter);
}

Spread capped(Spread s) {
    auto cap = [](int v) { return std::clamp(v, 0, kMaxLayerSide); };
    return {cap(s.left), cap(s.top), cap(s.right), cap(s.bottom)};
}

Spread total(const std::vector<Filter>& filters, FilterScale scale, bool ignoreInner) {
    Spread sum;
    // Only the first kMaxFiltersPerLayer filters count, and capping after each addition keeps the
    // running sums from overflowing int.
    for (size_t i = 0; i < filters.size() && i < kMaxFiltersPerLayer; ++i) {
        sum += oneFilter(filters[i], scale, ignoreInner);
        sum = capped(sum);
    }
    return sum;
}

}  // namespace

Spread filterSpread(const Filter& filter, FilterScale scale) { return capped(oneFilter(filter, scale, false)); }

Spread filterSpread(const std::vector<Filter>& filters, FilterScale scale) { return total(filters, scale, false); }

Spread filterReach(const std::vector<Filter>& filters, FilterScale scale) { return total(filters, scale, true); }

Spread singleFilterReach(const Filter& filter, FilterScale scale) { return capped(oneFilter(filter, scale, true)); }

PixelRect grow(const PixelRect& rect, const Spread& spread) {
    // Each result stays within half the int range, so a sum of two results, such as x + width,
    // still fits in int.
    auto fit = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return {fit(int64_t(rect.x) - spread.left), fit(int64_t(rect.y) - spread.top),
            fit(int64_t(rect.width) + spread.left + spread.right),
            fit(int64_t(rect.height) + spread.top + spread.bottom)};
}

PixelRect reachingInto(const PixelRect& rect, const Spread& reach) {
    // The sides are swapped: a reach of 5 to the right grows the rectangle by 5 on its left.
    return grow(rect, Spread{reach.right, reach.bottom, reach.left, reach.top});
}

}  // namespace swf::effects
