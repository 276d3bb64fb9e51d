// The SWF 8 display properties scripts set on clips: filters, blend mode,
// bitmap caching, opaque background and scroll rectangle.

#include <cmath>

#include "swf/playback/ScriptHost.h"
#include "swf/render/effects/FilterSpread.h"
#include "swf/timeline/DisplayObject.h"

namespace swf {

namespace {

// Converts a script pixel value to whole twips, rounding to the nearest one. NaN and infinities
// become 0, and the result is clamped to ±1e9 before the cast so int32_t cannot overflow.
int32_t toTwips(double pixels) {
    if (!std::isfinite(pixels)) return 0;
    return int32_t(std::clamp(std::round(pixels * kTwipsPerPixel), -1e9, 1e9));
}

}  // namespace

std::vector<Filter> ScriptHost::filters(avm1::ClipHandle clip) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    // A handle whose object is gone reads as having no filters.
    return o ? o->placement.filters : std::vector<Filter>{};
}

void ScriptHost::setFilters(avm1::ClipHandle clip, std::vector<Filter> filters) {
    // Filters past effects::kMaxFiltersPerLayer are dropped from the end, so the first ones the
    // script listed are kept.
    if (filters.size() > effects::kMaxFiltersPerLayer) filters.resize(effects::kMaxFiltersPerLayer);
    // editDisplay giving null for a dead handle makes the set a no-op; the setters below follow
    // the same rule.
    if (DisplayObject* o = instance_.editDisplay(toInstance(clip))) o->placement.filters = std::move(filters);
}

BlendMode ScriptHost::blendMode(avm1::ClipHandle clip) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    // A missing object reads as Normal.
    return o ? o->placement.blendMode : BlendMode::Normal;
}

void ScriptHost::setBlendMode(avm1::ClipHandle clip, BlendMode mode) {
    if (DisplayObject* o = instance_.editDisplay(toInstance(clip))) o->placement.blendMode = mode;
}

bool ScriptHost::cacheAsBitmap(avm1::ClipHandle clip) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    return o && o->placement.cacheAsBitmap;
}

void ScriptHost::setCacheAsBitmap(avm1::ClipHandle clip, bool on) {
    if (DisplayObject* o = instance_.editDisplay(toInstance(clip))) o->placement.cacheAsBitmap = on;
}

std::optional<uint32_t> ScriptHost::opaqueBackground(avm1::ClipHandle clip) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    if (!o || !o->placement.opaqueBackground) return std::nullopt;
    const Rgba c = *o->placement.opaqueBackground;
    // Packed as 0xRRGGBB with alpha dropped; setOpaqueBackground always stores alpha 255, so a
    // read after a set gives back the same 24 bits.
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

void ScriptHost::setOpaqueBackground(avm1::ClipHandle clip, std::optional<uint32_t> rgb) {
    DisplayObject* o = instance_.editDisplay(toInstance(clip));
    if (!o) return;
    if (!rgb) o->placement.opaqueBackground.reset();
    else o->placement.opaqueBackground = Rgba{uint8_t(*rgb >> 16), uint8_t(*rgb >> 8), uint8_t(*rgb), 255};
}

std::optional<avm1::HostRect> ScriptHost::scrollRect(avm1::ClipHandle clip) {
    const DisplayObject* o = instance_.object(toInstance(clip));
    if (!o || !o->scrollRect) return std::nullopt;
    const Rect& r = *o->scrollRect;
    // The stored rectangle is in twips and is divided back to pixels without rounding.
    return avm1::HostRect{r.xMin / double(kTwipsPerPixel), r.yMin / double(kTwipsPerPixel),
                            r.xMax / double(kTwipsPerPixel), r.yMax / double(kTwipsPerPixel)};
}

void ScriptHost::setScrollRect(avm1::ClipHandle clip, std::optional<avm1::HostRect> rect) {
    DisplayObject* o = instance_.editDisplay(toInstance(clip));
    if (!o) return;
    if (!rect) o->scrollRect.reset();
    else o->scrollRect = Rect{toTwips(rect->xMin), toTwips(rect->xMax), toTwips(rect->yMin), toTwips(rect->yMax)};
}

}  // namespace swf
