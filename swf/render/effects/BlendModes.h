#pragma once
// Blend modes: how a finished layer meets what lies under it. Pixels are
// premultiplied; the separable modes follow the usual definition
//   result = (1 - Da) * S + (1 - Sa) * D + Sa * Da * B(s, d)
// with B on straight colour, and alpha Sa + Da - Sa * Da.

#include "swf/core/Timeline.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// Draws `layer` onto `dst` with its top-left pixel at (x, y) of `dst`, after
// scaling it by `opacity` (0..255). Alpha and Erase change `dst` itself, which
// must then be the enclosing layer: Alpha keeps `dst` as far as the layer is
// opaque (and clears it outside the layer's rectangle), Erase clears it as far
// as the layer is opaque.
void compositeLayer(PixelBuffer dst, const PixelBuffer& layer, int x, int y, BlendMode mode, unsigned opacity = 255);

// Modes other than Normal need the object drawn into a layer of its own first.
inline bool needsOwnLayer(BlendMode m) { return m != BlendMode::Normal; }
// Alpha and Erase have a visible effect only inside an enclosing layer (a
// parent with a blend mode other than Normal, or with filters).
inline bool actsOnEnclosingLayer(BlendMode m) { return m == BlendMode::Alpha || m == BlendMode::Erase; }

}  // namespace swf::effects
