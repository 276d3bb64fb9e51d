// Names and paths: scope chain lookup, slash and dot target paths, and the
// actions that name a target or a frame.

#include <cmath>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/Vm.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Matches "_level" in any letter case followed by one or more digits and nothing else, and writes
// the number to `level`. The size check of 7 requires at least one digit. Examples: "_LEVEL12"
// gives 12, "_level" fails the size check, and "_level3a" fails on 'a'. Digits stop being accepted
// once n passes 100000, so n stays far below the int limit.
bool startsWithLevel(std::u16string_view s, int& level) {
    if (s.size() < 7) return false;
    static const char16_t prefix[] = u"_level";
    for (size_t i = 0; i < 6; ++i) {
        char16_t c = s[i];
        // ASCII upper-case letters become lower case by adding 32, so only the prefix compares
        // without case. Digits are checked as they stand.
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        if (c != prefix[i]) return false;
    }
    int n = 0;
    for (size_t i = 6; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9' || n > 100000) return false;
        n = n * 10 + (s[i] - '0');
    }
    level = n;
    return true;
}

// Caches on the String whether its text holds '/', ':' or '.'. A negative pathSyntax means not yet
// computed; afterwards it is 0 or 1, so each String is scanned at most once.
bool hasPathSyntax(String* s) {
    if (s->pathSyntax < 0) {
        s->pathSyntax = 0;
        for (char16_t c : s->text) if (c == '/' || c == ':' || c == '.') s->pathSyntax = 1;
    }
    return s->pathSyntax == 1;
}

}  // namespace

// The root of `from`'s level, unless a clip on the way up (itself included)
// locks the root: a movie loaded into a clip with _lockroot set sees that clip
// as its _root, so its own paths keep working wherever it was loaded.
Object* Vm::clipRoot(Object* from) {
    // A null or non-clip starting point goes straight to the host's root clip, without walking
    // parents or checking any lock.
    if (!from || from->kind != ObjectKind::Clip) return clipObject(host_.root());
    ClipHandle h = static_cast<ClipObject*>(from)->handle;
    // Climbs at most 10000 parents. If the guard runs out, the clip reached so far is returned.
    for (int guard = 0; guard < 10000; ++guard) {
        // A level is checked for a lock only when clips_ holds an entry for the id whose handle is
        // exactly h. The lock must be a data property that converts to true, since accessors are
        // ignored. Below SWF 7 its name matches in any case.
        if (auto it = clips_.find(h.id); it != clips_.end() && it->second->handle == h) {
            const Property* lock = it->second->props.find(names_.lockroot, version_ < 7);
            if (lock && !(lock->flags & IsAccessor) && toBoolean(lock->value)) return it->second;
        }
        ClipHandle p = host_.parent(h);
        if (!p.valid()) break;
        h = p;
    }
    // With no lock found, h is the last clip whose parent was valid, the top of the chain.
    return clipObject(h);
}

// Outside any call frame, clipRoot(nullptr) yields the host's root clip.
Object* Vm::rootObject() {
    CallFrame* f = currentFrame();
    return clipRoot(f ? f->target : nullptr);
}

bool Vm::lookupIn(Object* o, String* k, Value& out) {
    // Plain objects (activations, globals) in one pass; others through the general rules.
    if (o->kind == ObjectKind::Plain || o->kind == ObjectKind::Function ||
        (o->kind == ObjectKind::Clip && k->text.size() > 0 && k->text[0] != '_' &&
         static_cast<ClipObject*>(o)->clipKind != ClipKind::TextField)) {
        Property* p = nullptr;
        // findInChain searches the object and its prototypes. An accessor hit goes through
        // getMember so its getter runs; a data hit is read directly.
        if (findInChain(o, k, &p)) {
            out = p->flags & IsAccessor ? getMember(Value::object(o), k) : p->value;
            return true;
        }
        // Plain and function objects end here on a miss. Clips get a second try through
        // hasProperty and getMember, as do names starting with '_' and text fields, which skip the
        // fast path entirely.
        if (o->kind != ObjectKind::Clip) return false;
    }
    if (!hasProperty(o, k)) return false;
    out = getMember(Value::object(o), k);
    return true;
}

Object* Vm::builtinPackageNamed(String* key) {
    // Empty keys and keys longer than 64 UTF-16 units are refused before any UTF-8 conversion.
    if (!builtinPackage || key->text.empty() || key->text.size() > 64) return nullptr;
    std::string utf8 = swf::avm1::toUtf8(key->text);
    // Below SWF 7 names match without case: the root is asked for in its lower-case spelling.
    if (version_ < 7)
        for (char& c : utf8) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return packageRoots.accepts(utf8) ? builtinPackage : nullptr;
}

// Special names come before any scope object, in this order: this, _global, then arguments and
// super (function code only), _root, and _levelN. `found` is set true up front, so only
// lookupOrdinary can clear it. A _levelN with no clip gives undefined while `found` stays true.
Value Vm::lookupScope(CallFrame& f, String* k, bool& found) {
    found = true;
    if (sameName(k, names_.thisName)) return f.thisValue;
    if (sameName(k, names_.global)) return Value::object(global);
    if (f.isFunction) {
        // "arguments" is special only when the function has no local of that name. Below SWF 7
        // that local may match in any case.
        if (sameName(k, names_.arguments) && !(f.locals && f.locals->props.find(k, version_ < 7))) return getArguments(f);
        if (sameName(k, names_.superName)) return getSuper(f);
    }
    if (sameName(k, names_.root)) return Value::object(clipRoot(f.target));
    int level = 0;
    if (startsWithLevel(k->text, level)) {
        ClipHandle h = host_.level(level);
        return h.valid() ? Value::object(clipObject(h)) : Value();
    }
    return lookupOrdinary(f, k, found);
}

// Lookup order: with-objects innermost first (the last pushed), then locals, then the stored scope
// objects, then the timeline target (non-function code only), then _global, then the builtin
// package roots. If every step misses, `found` is cleared and undefined returned.
Value Vm::lookupOrdinary(CallFrame& f, String* k, bool& found) {
    found = true;
    Value v;
    for (auto it = f.withs.rbegin(); it != f.withs.rend(); ++it)
        if (lookupIn(*it, k, v)) return v;
    if (f.locals) {
        if (Property* p = f.locals->props.find(k, version_ < 7)) return p->value;
    }
    if (f.scope) {
        for (Object* o : *f.scope) {
            // Locals were already searched above, so they are skipped here.
            if (o == f.locals) continue;
            // The usual hit, an own data property of a scope object, before the general rules.
            bool plainOwn = o->kind == ObjectKind::Plain || o->kind == ObjectKind::Function ||
                            (o->kind == ObjectKind::Clip && k->text[0] != '_' &&
                             static_cast<ClipObject*>(o)->clipKind != ClipKind::TextField);
            if (plainOwn) {
                Property* p = o->props.find(k, version_ < 7);
                // Flags of at most 7 carry only DontEnum, DontDelete and ReadOnly, so the version
                // test is skipped. A property hidden in this version, or an accessor, falls
                // through to lookupIn.
                if (p && !(p->flags & IsAccessor) && (p->flags <= 7 || visibleInVersion(p->flags, version_)))
                    return p->value;
            }
            if (lookupIn(o, k, v)) return v;
        }
    }
    // Function code reaches clips only through its scope chain. Timeline code also searches its
    // current target.
    if (!f.isFunction && f.target && lookupIn(f.target, k, v)) return v;
    if (lookupIn(global, k, v)) return v;
    if (Object* package = builtinPackageNamed(k)) return Value::object(package);
    found = false;
    return Value();
}

// Walks a slash path from f.target, or from the root that clipRoot gives when the path starts with
// '/'. Empty and "." segments are skipped, and ".." moves to the parent clip. Inside a segment,
// dots separate member names. Any failed step leaves cur null, which ends both loops. Example:
// "../x" takes the parent, then its member x.
Object* Vm::resolveTarget(CallFrame& f, std::u16string_view path) {
    Object* cur = f.target;
    size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        cur = clipRoot(f.target);
        i = 1;
    }
    // Using `i <= size` lets the final segment be read; every exit after the last segment comes
    // from the `j >= size` checks.
    while (i <= path.size() && cur) {
        size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        std::u16string_view segment = path.substr(i, j - i);
        i = j + 1;
        if (segment.empty() || segment == u".") {
            if (j >= path.size()) break;
            continue;
        }
        if (segment == u"..") {
            ClipObject* c = cur->kind == ObjectKind::Clip ? static_cast<ClipObject*>(cur) : nullptr;
            // cur becomes null when it is not a clip, ending the walk.
            cur = c ? clipObject(host_.parent(c->handle)) : nullptr;
            continue;
        }
        // Dots inside a slash segment: each part is a member.
        size_t a = 0;
        bool firstPart = true;
        while (a <= segment.size() && cur) {
            size_t b = segment.find(u'.', a);
            if (b == std::u16string_view::npos) b = segment.size();
            std::u16string_view name = segment.substr(a, b - a);
            a = b + 1;
            if (name.empty()) {
                if (b >= segment.size()) break;
                continue;
            }
            int level = 0;
            // _root is taken relative to the clip reached so far, not to f.target. "this" resets
            // to f.target only as the first name of a segment; later in the segment it is ignored.
            if (name == u"_root" || (version_ < 7 && name == u"_ROOT")) cur = clipRoot(cur);
            else if (name == u"_global") cur = global;
            else if (name == u"this") { if (firstPart) cur = f.target; }
            else if (startsWithLevel(name, level)) cur = clipObject(host_.level(level));
            else {
                Value v = getMember(Value::object(cur), atom(name));
                // When the first name of a relative path is not an object member of the starting
                // clip, it is looked up through the scope chain. That way a local or _global
                // variable can start a path such as "obj.inner".
                if (firstPart && !v.isObject() && cur == f.target && path[0] != '/') {
                    bool found = false;
                    v = lookupScope(f, atom(name), found);
                }
                cur = v.isObject() ? v.asObject() : nullptr;
            }
            firstPart = false;
            if (b >= segment.size()) break;
        }
        if (j >= path.size()) break;
    }
    return cur;
}

Value Vm::getVariable(CallFrame& f, String* name) {
    // Fast path: an atom (or a String with a cached atom) flagged ordinaryName skips the special
    // names and path parsing.
    if (String* k = name->atom ? name : name->atomCache; k && k->ordinaryName) {
        bool found = false;
        return lookupOrdinary(f, k, found);
    }
    if (!hasPathSyntax(name)) {
        bool found = false;
        return lookupScope(f, key(name), found);
    }
    std::u16string_view text = name->text;
    // With a colon, the text after the last colon is a member of the clip named before it.
    // Example: "/a/b:score" reads score of b.
    size_t colon = text.rfind(u':');
    if (colon != std::u16string_view::npos) {
        Object* o = resolveTarget(f, text.substr(0, colon));
        return o ? getMember(Value::object(o), atom(text.substr(colon + 1))) : Value();
    }
    // A slash path without a colon names a clip and returns it as an object value.
    if (text.find(u'/') != std::u16string_view::npos) {
        Object* o = resolveTarget(f, text);
        return Value::object(o);
    }
    // Dot syntax: the first name from the scope chain, then members.
    size_t dot = text.find(u'.');
    // A leading dot gives undefined. Otherwise the first name comes through lookupScope and each
    // later name is a member. Strings may hold members too, so "s.length" works. Any other holder
    // gives undefined. Trace of "a.b.c": dot=1, then members "b" (2..3) and "c" (4..5), and a=6
    // ends the loop.
    if (dot == 0) return Value();
    bool found = false;
    Value cur = lookupScope(f, atom(text.substr(0, dot)), found);
    size_t a = dot + 1;
    while (a <= text.size()) {
        size_t b = text.find(u'.', a);
        if (b == std::u16string_view::npos) b = text.size();
        if (!cur.isObject() && !cur.isString()) return Value();
        cur = getMember(cur, atom(text.substr(a, b - a)));
        a = b + 1;
    }
    return cur;
}

// A path splits at its last colon, or failing that its last dot, and the value goes to the member
// after the split. Dot-only paths find their holder through getVariable, so the first name comes
// from the scope chain. Colon or slash paths use resolveTarget. An unresolved holder drops the
// value. With no split point, or nothing after it ("/a/b", "x."), the whole text is assigned as a
// plain name below.
void Vm::setVariable(CallFrame& f, String* name, Value v) {
    std::u16string_view text = name->text;
    if (hasPathSyntax(name)) {
        size_t colon = text.rfind(u':');
        size_t dot = text.rfind(u'.');
        size_t split = colon != std::u16string_view::npos ? colon : dot;
        if (split != std::u16string_view::npos && split + 1 < text.size()) {
            Object* o = nullptr;
            if (colon == std::u16string_view::npos && text.find(u'/') == std::u16string_view::npos) {
                Value holder = getVariable(f, newString(std::u16string(text.substr(0, split))));
                o = holder.isObject() ? holder.asObject() : nullptr;
            } else {
                o = resolveTarget(f, text.substr(0, split));
            }
            if (o) setMember(Value::object(o), atom(text.substr(split + 1)), v);
            return;
        }
    }
    String* k = key(name);
    // A plain name is written where it already exists as an own property: with-objects innermost
    // first, then locals (written directly, bypassing setters), then scope objects. Otherwise it
    // is created on the current target. With no target the value is dropped.
    for (auto it = f.withs.rbegin(); it != f.withs.rend(); ++it) {
        if (findOwn(*it, k)) { setMember(Value::object(*it), k, v); return; }
    }
    if (f.locals) {
        if (Property* p = f.locals->props.find(k, version_ < 7)) { p->value = v; return; }
    }
    if (f.scope) {
        for (Object* o : *f.scope) {
            if (o == f.locals) continue;
            if (findOwn(o, k)) { setMember(Value::object(o), k, v); return; }
        }
    }
    if (f.target) setMember(Value::object(f.target), k, v);
}

void Vm::setTarget(CallFrame& f, std::u16string_view path) {
    if (path.empty()) {
        f.target = f.originalTarget;
        return;
    }
    // Relative paths resolve from the frame's original clip, not from a target set earlier. A path
    // that does not resolve leaves the target null.
    f.target = f.originalTarget;
    f.target = resolveTarget(f, path);
}

Object* Vm::targetOf(CallFrame& f, Value v) {
    if (v.isObject()) return v.asObject();
    String* s = toString(v);
    // Object values are used as they are. An empty string means the current target; any other
    // string is resolved as a path.
    if (s->text.empty()) return f.target;
    return resolveTarget(f, s->text);
}

// An undefined or empty name calls obj itself with undefined as `this`. On a super object it calls
// the superclass constructor with the original self. Otherwise the named function is found on
// obj's chain and called with obj (or super's self) as `this`. The object holding it is passed to
// invoke. Non-functions give undefined.
Value Vm::callMethodValue(Value obj, Value name, std::span<const Value> args) {
    bool noName = name.isUndefined() || (name.isString() && name.asString()->text.empty());
    SuperObject* sup = obj.isObject() && obj.asObject()->kind == ObjectKind::Super
                           ? static_cast<SuperObject*>(obj.asObject())
                           : nullptr;
    if (noName) {
        if (sup) {
            FunctionObject* c = asFunction(sup->ctor);
            if (!c) return Value();
            return c->native ? c->native(*this, sup->self, args) : invoke(c, sup->self, args, sup->proto, false);
        }
        FunctionObject* fn = asFunction(obj);
        if (!fn) return Value();
        return fn->native ? fn->native(*this, Value(), args) : invoke(fn, Value(), args, nullptr, false);
    }
    String* k = key(toString(name));
    Value self = sup ? sup->self : obj;
    Object* holder = nullptr;
    Value fnv;
    if (obj.isObject() && (obj.asObject()->kind == ObjectKind::Plain || obj.asObject()->kind == ObjectKind::Function ||
                           obj.asObject()->kind == ObjectKind::Super)) {
        Property* p = nullptr;
        holder = findInChain(obj.asObject(), k, &p);
        if (holder && !(p->flags & IsAccessor)) fnv = p->value;
        else fnv = getMember(obj, k);
    } else {
        fnv = getMember(obj, k);
        if (obj.isObject()) holder = findInChain(obj.asObject(), k, nullptr);
    }
    FunctionObject* fn = asFunction(fnv);
    if (!fn) return Value();
    // The function is kept rooted while it runs, since collection may happen during the call.
    TempRoot keep(*this, fnv);
    return fn->native ? fn->native(*this, self, args) : invoke(fn, self, args, holder, false);
}

void Vm::doGetUrl(CallFrame& f, std::u16string_view url, std::u16string_view target, uint8_t flags,
                  Value targetValue) {
    std::string u = swf::avm1::toUtf8(url), t = swf::avm1::toUtf8(target);
    // The low two flag bits choose the method: 0 none, 1 GET, 2 or 3 POST. 0x80 loads variables
    // into a target and 0x40 loads a movie into one. Example: 0x42 loads into a target clip with
    // POST.
    UrlMethod method = flags & 3 ? (flags & 2 ? UrlMethod::Post : UrlMethod::Get) : UrlMethod::None;
    bool loadVariables = flags & 0x80, loadTarget = flags & 0x40;
    if (loadVariables) {
        // An unresolved _levelN name still reaches that level's clip.
        Object* o = targetValue.isObject() ? targetValue.asObject() : (t.empty() ? f.target : resolveTarget(f, target));
        int level = 0;
        if (!o && startsWithLevel(target, level)) o = clipObject(host_.level(level));
        if (o) loadVariablesInto(*this, Value::object(o), u);
        return;
    }
    if (loadTarget) {
        Object* o = targetValue.isObject() ? targetValue.asObject() : resolveTarget(f, target);
        int level = 0;
        // An unresolved _levelN target is handed to the host as a plain getUrl with the target
        // name. A resolved clip has its movie replaced, or unloaded when the URL is empty.
        // Non-clip objects are ignored.
        if (!o && startsWithLevel(target, level)) {
            host_.getUrl(u, t, method);  // an empty level: the host loads into it
            return;
        }
        if (o && o->kind == ObjectKind::Clip) {
            ClipHandle h = static_cast<ClipObject*>(o)->handle;
            if (u.empty()) host_.unloadMovie(h);
            else host_.loadMovie(h, u, method);
        }
        return;
    }
    host_.getUrl(u, t, method);
}

namespace {

// A frame number (from 1) offset by `bias`, as an index; nothing outside the format's frames.
std::optional<uint32_t> frameIndexOf(double number, uint16_t bias) {
    // Example: number 3.7 with bias 0 gives index 2, while 0, negatives and 16000 or more give
    // nothing. NaN fails both comparisons and also gives nothing.
    const double i = std::floor(number) - 1 + bias;
    if (!(i >= 0 && i < 16000)) return std::nullopt;
    return static_cast<uint32_t>(i);
}

}  // namespace

std::optional<uint32_t> Vm::frameInClip(ClipHandle clip, std::u16string_view text, uint16_t bias) {
    const double n = stringToNumber(text, 7);
    // Text that does not parse as a number is a frame label the host resolves. The bias applies
    // only to numbers.
    if (std::isnan(n)) return host_.frameOfLabel(clip, swf::avm1::toUtf8(text));
    return frameIndexOf(n, bias);
}

std::optional<uint32_t> Vm::frameInClip(ClipHandle clip, Value frame, uint16_t bias) {
    if (frame.isString()) return frameInClip(clip, std::u16string_view(frame.asString()->text), bias);
    return frameIndexOf(toNumber(frame), bias);
}

bool Vm::frameOf(CallFrame& f, Value frame, uint16_t bias, ClipHandle& clip, uint32_t& index) {
    Object* t = f.target;
    std::optional<uint32_t> found;
    // Numbers, booleans, null and undefined address frames of the current target, which must be a
    // clip. Everything else is read as text, where "path:frame" splits at the last colon. `clip`
    // and `index` are written only on success.
    if (frame.isNumber() || frame.isBoolean() || frame.isNullish()) {
        if (!t || t->kind != ObjectKind::Clip) return false;
        found = frameIndexOf(toNumber(frame), bias);
    } else {
        // "path:frame" names a frame of another clip.
        const std::u16string text = toString(frame)->text;  // resolving the path may run script code
        std::u16string_view s = text;
        const size_t colon = s.rfind(u':');
        if (colon != std::u16string_view::npos) {
            t = resolveTarget(f, s.substr(0, colon));
            s = s.substr(colon + 1);
        }
        if (!t || t->kind != ObjectKind::Clip) return false;
        found = frameInClip(static_cast<ClipObject*>(t)->handle, s, bias);
    }
    if (!found) return false;
    clip = static_cast<ClipObject*>(t)->handle;
    index = *found;
    return true;
}

void Vm::gotoFrame2(CallFrame& f, Value frame, bool play, uint16_t bias) {
    ClipHandle clip;
    uint32_t index = 0;
    // A frame that cannot be found is ignored silently.
    if (frameOf(f, frame, bias, clip, index)) host_.gotoFrame(clip, index, play);
}

void Vm::callFrameActions(CallFrame& f, Value frame) {
    ClipHandle clip;
    uint32_t index = 0;
    // Frame actions are looked up without a bias and run on that clip's object. Null blocks are
    // skipped.
    if (!frameOf(f, frame, 0, clip, index)) return;
    Object* target = clipObject(clip);
    // runCode runs these as nested code: nothing is collected until this returns.
    for (const ActionBlock* block : host_.frameActions(clip, index)) {
        if (!block) continue;
        runCode(codeFor(block->bytes, host_.codeOrigin(clip, false)), target);
    }
}

// Decoded code is cached by the address of the byte buffer. A hit needs the same size as well; a
// size mismatch decodes again and replaces the entry.
std::shared_ptr<const Code> Vm::codeFor(const std::vector<uint8_t>& bytes, const CodeOrigin& origin) {
    auto it = codeCache_.find(bytes.data());
    if (it != codeCache_.end() && it->second.first == bytes.size()) return it->second.second;
    auto code = decodeActions(*this, bytes, origin);
    codeCache_[bytes.data()] = {bytes.size(), code};
    return code;
}

}  // namespace swf::avm1
