/*
 * Marks every heap reference each object kind holds for the collector; subclass traces run
 * Object::trace first, then mark their own fields.
 */
#include "swf/avm1/Object.h"

namespace swf::avm1 {

void Object::trace(Tracer& t) {
    t.markPtr(proto);
    props.trace(t);
    // The native part is optional and marks whatever it holds itself.
    if (native) native->trace(t);
    if (watches) {
        for (const Watch& w : *watches) {
            t.markPtr(w.name);
            t.mark(w.callback);
            t.mark(w.userData);
        }
    }
}

void FunctionObject::trace(Tracer& t) {
    Object::trace(t);
    // The captured scope chain stays alive as long as the function does.
    for (Object* o : scope) t.markPtr(o);
    t.markPtr(definedOn);
}

void ArrayObject::trace(Tracer& t) {
    Object::trace(t);
    for (const Value& v : items) t.mark(v);
}

void PrimitiveObject::trace(Tracer& t) {
    Object::trace(t);
    t.mark(value);
}

void Accessor::trace(Tracer& t) {
    t.mark(getter);
    t.mark(setter);
}

}  // namespace swf::avm1
