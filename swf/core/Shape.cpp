// Morph shape interpolation.
#include "swf/core/Shape.h"

namespace swf {

ShapeDefinition MorphShapeDefinition::at(double) const { return {}; }

}  // namespace swf
