// Video objects for scripts: the size of the stream's pictures, smoothing and
// deblocking, and clear().

#include "swf/playback/ScriptHost.h"
#include "swf/timeline/DisplayObject.h"

namespace swf {

using avm1::ClipHandle;
using avm1::HostValue;

namespace {

// Gives the video stream definition an object was placed from, or null when the object is missing,
// its character holds another kind of definition, or the pointer is empty; each video accessor
// below uses this to refuse handles that are not videos.
const VideoStreamDefinition* streamOf(const DisplayObject* o) {
    if (!o) return nullptr;
    const auto* v = std::get_if<std::shared_ptr<const VideoStreamDefinition>>(&o->character);
    return v && *v ? v->get() : nullptr;
}

// The `*d == *d` test fails only for NaN, so 0 and NaN are false and 2.5 is true; an empty string
// is false, and any other kind of value is false.
bool truthy(const HostValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const double* d = std::get_if<double>(&v)) return *d != 0 && *d == *d;
    if (const std::string* s = std::get_if<std::string>(&v)) return !s->empty();
    return false;
}

}  // namespace

// Smoothing prefers the instance's own setting and falls back to the stream's flag; nullopt, for a
// non-video or an unknown name, lets the caller look elsewhere.
std::optional<HostValue> ScriptHost::getVideoProperty(ClipHandle video, std::string_view name) {
    const DisplayObject* o = instance_.object(toInstance(video));
    const VideoStreamDefinition* stream = streamOf(o);
    if (!stream) return std::nullopt;
    if (name == "width") return HostValue(double(stream->width));
    if (name == "height") return HostValue(double(stream->height));
    if (name == "smoothing") return HostValue(o->videoSmoothing.value_or(stream->smoothing));
    if (name == "deblocking") return HostValue(double(stream->deblocking));
    return std::nullopt;
}

// True means video took the name, even when the write is ignored; false is for non-videos and
// other names.
bool ScriptHost::setVideoProperty(ClipHandle video, std::string_view name, const HostValue& v) {
    const ObjectHandle h = toInstance(video);
    if (!streamOf(instance_.object(h))) return false;
    if (name == "width" || name == "height" || name == "deblocking") return true;  // read-only here
    if (name != "smoothing") return false;
    if (DisplayObject* o = instance_.editDisplay(h)) o->videoSmoothing = truthy(v);
    return true;
}

void ScriptHost::clearVideo(ClipHandle video) {
    const ObjectHandle h = toInstance(video);
    if (!streamOf(instance_.object(h))) return;
    // Stores the placement ratio at the moment clear() is called.
    if (DisplayObject* o = instance_.editDisplay(h)) o->videoClearedAt = o->placement.ratio;
}

}  // namespace swf
