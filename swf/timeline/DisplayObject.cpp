#include "swf/timeline/DisplayObject.h"

#include "swf/timeline/ShapeDrawing.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

DisplayObject::DisplayObject(ObjectRegistry& registry, Character c)
    : character(std::move(c)), registry_(registry) {
    handle = registry_.add(this);
}

DisplayObject::~DisplayObject() {
    // Children go first so their handles die before their parent's.
    sprite.reset();
    buttonParts.reset();
    registry_.remove(handle);
}

}  // namespace swf
