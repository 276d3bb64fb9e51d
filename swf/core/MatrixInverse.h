#pragma once
// The inverse of an affine matrix, for mapping points back (pointer to stage,
// stage to a shape's own space).

#include <cmath>
#include <optional>

#include "swf/core/Geometry.h"

namespace swf {

// Nothing for a singular matrix: an object scaled to nothing covers no point.
inline std::optional<Matrix> inverted(const Matrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    return Matrix{ia, ib, ic, id, -(ia * m.tx + ic * m.ty), -(ib * m.tx + id * m.ty)};
}

}  // namespace swf
