// Display objects as script objects: one ClipObject per live clip, display
// properties read and written through the host.

#include "swf/avm1/Conversions.h"
#include "swf/avm1/Vm.h"

namespace swf::avm1 {

namespace {

// Scripts may read these, but setClipMember ignores writes to them while still reporting the write
// as handled.
bool isReadOnly(ClipProperty p) {
    switch (p) {
    case ClipProperty::CurrentFrame: case ClipProperty::TotalFrames: case ClipProperty::Target:
    case ClipProperty::FramesLoaded: case ClipProperty::DropTarget: case ClipProperty::Url:
    case ClipProperty::XMouse: case ClipProperty::YMouse:
        return true;
    default: return false;
    }
}

}  // namespace

// Undefined and null become the empty host value; every other type, objects included, is sent as
// its UTF-8 string conversion.
HostValue Vm::toHostValue(Value v) {
    switch (v.type()) {
    case ValueType::Undefined:
    case ValueType::Null: return std::monostate{};
    case ValueType::Boolean: return v.asBoolean();
    case ValueType::Number: return v.asNumber();
    default: return toUtf8(v);
    }
}

// A host value holding none of bool, double or string becomes undefined.
Value Vm::fromHostValue(const HostValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return Value::boolean(*b);
    if (auto* d = std::get_if<double>(&v)) return Value::number(*d);
    if (auto* s = std::get_if<std::string>(&v)) return Value::string(newString(fromUtf8(*s)));
    return Value();
}

// Keeps one wrapper per live handle, made on first use; an invalid or dead handle gives null. The
// cache match compares the whole handle, so a reused id with a different handle gets a new wrapper
// that replaces the entry.
ClipObject* Vm::clipObject(ClipHandle h) {
    if (!h.valid() || !host_.alive(h)) return nullptr;
    auto it = clips_.find(h.id);
    if (it != clips_.end() && it->second->handle == h) return it->second;
    // The prototype is chosen by kind, then a class registered under the clip's export name
    // overrides it; Video uses the global Video.prototype only when one exists.
    Object* proto = movieClipProto;
    ClipKind kind = host_.kind(h);
    switch (kind) {
    case ClipKind::TextField: proto = textFieldProto; break;
    case ClipKind::Button: proto = buttonProto; break;
    case ClipKind::Video: {
        const Value video = getMember(Value::object(global), atom("Video"));
        const Value p = video.isObject() ? getMember(video, names_.prototype) : Value();
        if (p.isObject()) proto = p.asObject();
        break;
    }
    default: break;
    }
    std::string exportName = host_.exportName(h);
    if (!exportName.empty()) {
        const Value ctor = registeredClass(exportName);
        if (ctor.isObject()) {
            Value p = getMember(ctor, names_.prototype);
            if (p.isObject()) proto = p.asObject();
        }
    }
    auto* c = heap_.make<ClipObject>(proto, h, kind);
    clips_[h.id] = c;
    trackCell();
    return c;
}

// found separates a handled name from a missing one: a known underscore property, _parent or _root
// sets it even when the value is undefined, as for a dead clip's _x.
Value Vm::getClipMember(ClipObject* clip, String* key, bool& found) {
    found = false;
    if (!clip || key->text.empty()) return Value();
    ClipHandle h = clip->handle;
    if (key->text[0] == '_') {
        for (int i = 0; i < kClipPropertyCount; ++i) {
            if (!sameName(key, names_.clipProperty[i])) continue;
            found = true;
            if (!host_.alive(h)) return Value();
            return fromHostValue(host_.getProperty(h, static_cast<ClipProperty>(i)));
        }
        if (sameName(key, names_.parent)) {
            found = true;
            return Value::object(clipObject(host_.parent(h)));
        }
        if (sameName(key, names_.root)) {
            found = true;
            return Value::object(clipRoot(clip));
        }
    }
    // Text fields and videos then ask the host by UTF-8 name; an empty optional leaves found
    // false.
    if (clip->clipKind == ClipKind::TextField) {
        if (auto v = host_.getFieldProperty(h, swf::avm1::toUtf8(key->text))) {
            found = true;
            return fromHostValue(*v);
        }
    }
    if (clip->clipKind == ClipKind::Video) {
        if (auto v = host_.getVideoProperty(h, swf::avm1::toUtf8(key->text))) {
            found = true;
            return fromHostValue(*v);
        }
    }
    return Value();
}

// Returns true when the write was consumed; a read-only property or a dead clip still gives true
// and changes nothing.
bool Vm::setClipMember(ClipObject* clip, String* key, Value v) {
    if (!clip || key->text.empty()) return false;
    ClipHandle h = clip->handle;
    if (key->text[0] == '_') {
        for (int i = 0; i < kClipPropertyCount; ++i) {
            if (!sameName(key, names_.clipProperty[i])) continue;
            auto p = static_cast<ClipProperty>(i);
            if (isReadOnly(p) || !host_.alive(h)) return true;
            HostValue hv;
            // _name and _quality go to the host as text, _visible as a boolean, and every other
            // property as a number.
            if (p == ClipProperty::Name || p == ClipProperty::Quality) hv = toUtf8(v);
            else if (p == ClipProperty::Visible) hv = toBoolean(v);
            else hv = toNumber(v);
            host_.setProperty(h, p, hv);
            return true;
        }
    }
    if (clip->clipKind == ClipKind::TextField)
        return host_.setFieldProperty(h, swf::avm1::toUtf8(key->text), toHostValue(v));
    if (clip->clipKind == ClipKind::Video)
        return host_.setVideoProperty(h, swf::avm1::toUtf8(key->text), toHostValue(v));
    return false;
}

// Names are gathered first, then each member is copied through setMember, so display properties
// reach the host; init stays rooted across these calls.
void Vm::copyInitObject(Value clip, Object* init) {
    Value source = Value::object(init);
    TempRoot keep(*this, source);
    std::vector<String*> names;
    enumerate(source, names);
    for (String* n : names) {
        Value v = getMember(source, n);
        setMember(clip, n, v);
    }
}

// A snapshot of cached wrappers whose clips the host still reports alive; wrappers of dead clips
// stay in the cache.
std::vector<ClipObject*> Vm::liveClips() {
    std::vector<ClipObject*> out;
    for (auto& [id, clip] : clips_) if (host_.alive(clip->handle)) out.push_back(clip);
    return out;
}

// Turns the host's slash target into dot syntax: "/" gives "_level0", "/a/b" gives "_level0.a.b",
// and "x/y" gives "x.y". A non-clip gives "", and a non-string target gives "_level0".
String* Vm::targetPath(Object* o) {
    if (!o || o->kind != ObjectKind::Clip) return atom("");
    HostValue t = host_.getProperty(static_cast<ClipObject*>(o)->handle, ClipProperty::Target);
    std::string slash = std::holds_alternative<std::string>(t) ? std::get<std::string>(t) : std::string();
    std::string out;
    if (slash.empty() || slash[0] == '/') {
        out = "_level0";
        if (slash.size() > 1) out += slash;
    } else {
        out = slash;
    }
    for (char& c : out) if (c == '/') c = '.';
    return newString(fromUtf8(out));
}

}  // namespace swf::avm1
