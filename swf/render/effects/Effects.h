#pragma once
// Filters, blend modes and nine-slice scaling for the renderer.
//
// For a layer bracket (an object with filters or a blend mode other than Normal):
//   FilterScale scale = filterScaleFor(objectTwipsToPixels);
//   auto plan = planLayer(contentBounds, filters, scale, targetClip);  // nothing: skip the bracket
//   LayerPixels layer(plan->content.width, plan->content.height);     // draw the content here
//   PixelRect keep = plan->filtered moved by (-plan->content.x, -plan->content.y);
//   FilteredLayer done = applyFilters(layer.view(), filters, scale, keep);  // only what shows
//   compositeLayer(parent, done.pixels.view(), plan->content.x + done.offsetX - parentX,
//                  plan->content.y + done.offsetY - parentY, blendMode, opacity);
// `parent` is the enclosing layer's buffer (or the target); Alpha and Erase act on
// it (see actsOnEnclosingLayer). filterSpread() alone gives how far the filters grow
// the layer. All buffers hold premultiplied ARGB (PixelBuffer.h). A compositor that
// works band by band passes CompositeOptions (clip, coverage mask) and runs the
// filters once per layer, not once per band: blurs read across band edges.
// The draw list's layer brackets carry filters as swf::Filter (swf/core/Filter.h).
//
// For a character with a scaling grid: applyScalingGrid(shape, ScalingGridMap(bounds,
// grid, scaleX, scaleY)) and draw the result with the object's usual matrix.

#include "swf/render/effects/ApplyFilters.h"
#include "swf/render/effects/BlendModes.h"
#include "swf/render/effects/BoxBlur.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/FilterSpread.h"
#include "swf/render/effects/LayerLimits.h"
#include "swf/render/effects/NineSlice.h"
#include "swf/render/effects/PixelBuffer.h"
