// Levels and loaded movies: a movie's main timeline at a level or inside a
// clip, each with its own dictionary (MovieContent), and the freeing of the
// movies they replace.

#include "swf/timeline/MovieInstanceImpl.h"

namespace swf {

ObjectHandle MovieInstance::level(int n) const {
    if (n == 0) return root();
    auto it = impl_->levels.find(n);
    return it == impl_->levels.end() ? ObjectHandle{} : it->second->handle;
}

std::optional<int> MovieInstance::levelOf(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    if (!o || o->parent) return std::nullopt;
    if (o == impl_->rootObject.get()) return 0;
    return o->depth;  // a level's root keeps its number as its depth
}

std::vector<ObjectHandle> MovieInstance::levelRoots() const {
    std::vector<ObjectHandle> out;
    for (const DisplayObject* o : impl_->levelRoots()) out.push_back(o->handle);
    return out;
}

ObjectHandle MovieInstance::loadLevel(int n, std::shared_ptr<const Movie> movie, std::string url, uint64_t bytes) {
    Impl& s = *impl_;
    if (n < 0 || !movie) return {};
    if (movie != s.movie) s.bindings.erase(movie.get());  // a fresh movie that may sit where a freed one was
    auto content = std::make_shared<MovieContent>();
    content->movie = std::move(movie);
    content->url = std::move(url);
    content->bytes = bytes;
    s.loaded.push_back(content);
    if (n == 0) {
        // The new movie takes the place of every level; the stage stays the first movie's.
        for (auto& [k, other] : s.levels) s.queueUnload(*other);
        s.levels.clear();
        s.queueUnload(*s.rootObject);
        s.rootObject.reset();
        s.rootObject = s.makeLevelRoot(0, std::move(content));
        s.runFrame(s.root(), 0, true);
        // The first movie's redefinitions no longer apply (its entry stays, emptied).
        std::erase_if(s.bindings, [&](const auto& entry) { return entry.first != s.movie.get(); });
        s.bindings[s.movie.get()].clear();
        ++s.bindingsSerial;
        return s.rootObject->handle;
    }
    if (auto it = s.levels.find(n); it != s.levels.end()) {
        s.queueUnload(*it->second);
        s.levels.erase(it);
    }
    auto& placed = s.levels[n];
    placed = s.makeLevelRoot(n, std::move(content));
    s.runFrame(*placed->sprite, 0, true);
    return placed->handle;
}

void MovieInstance::unloadLevel(int n) {
    Impl& s = *impl_;
    if (n != 0) {
        auto it = s.levels.find(n);
        if (it == s.levels.end()) return;
        s.queueUnload(*it->second);
        s.levels.erase(it);
        s.dirty = true;
        return;
    }
    // Nothing is left to show: an empty movie stands at level 0.
    loadLevel(0, std::make_shared<const Movie>(), {}, 0);
}

ObjectHandle MovieInstance::loadInto(ObjectHandle h, std::shared_ptr<const Movie> movie, std::string url,
                                     uint64_t bytes) {
    Impl& s = *impl_;
    DisplayObject* old = s.resolve(h);
    if (!old || !old->sprite) return {};
    if (auto n = levelOf(h)) {
        if (movie) return loadLevel(*n, std::move(movie), std::move(url), bytes);
        unloadLevel(*n);
        return level(*n);
    }
    DisplayObject* holder = old->parent;
    if (!holder || !holder->sprite) return {};  // clips shown by a button state are the button's
    TimelineState& parent = *holder->sprite;
    auto at = parent.objects.find(old->depth);
    if (at == parent.objects.end() || at->second.get() != old || parent.nesting >= kMaxNesting) return {};

    // A new object (a new handle) drops the clip's variables and handlers with
    // the old one; what the parent placed stays: name, depth, transform, clip events.
    auto fresh = s.makeObject(old->character, parent, old->depth, old->name);
    if (!fresh) return {};
    fresh->placement = old->placement;
    fresh->scriptOwned = old->scriptOwned;
    fresh->scriptTransform = old->scriptTransform;
    fresh->parts = old->parts;
    fresh->partsValid = old->partsValid;
    fresh->sprite = std::make_unique<TimelineState>();
    fresh->sprite->owner = fresh.get();
    fresh->sprite->nesting = parent.nesting + 1;
    if (movie) {
        if (movie != s.movie) s.bindings.erase(movie.get());
        auto content = std::make_shared<MovieContent>();
        content->movie = std::move(movie);
        content->url = std::move(url);
        content->bytes = bytes;
        content->nesting = parent.content->nesting + 1;
        s.loaded.push_back(content);
        fresh->sprite->timeline = &content->movie->timeline;
        fresh->sprite->content = content.get();
        fresh->ownContent = std::move(content);
    } else {
        fresh->sprite->timeline = &s.emptySprite->timeline;
        fresh->sprite->content = parent.content;
    }
    DisplayObject* placed = s.insert(parent, std::move(fresh));  // the old clip's unload events first
    s.runFrame(*placed->sprite, 0, true);
    // The holder's load event comes once the loaded movie's first frame is there.
    s.queue(ScriptEvent{ScriptEventKind::Load, placed->handle, nullptr, placed->placement.clipActions, {}});
    return placed->handle;
}

const Movie& MovieInstance::movieOf(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? *impl_->contentOf(*o).movie : *impl_->movie;
}

std::shared_ptr<const Movie> MovieInstance::timelineMovie(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    if (!o) return nullptr;
    return o->sprite ? o->sprite->content->movie : impl_->contentOf(*o).movie;
}

std::shared_ptr<const Movie> MovieInstance::placingMovie(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? impl_->contentOf(*o).movie : nullptr;
}

int MovieInstance::loadNesting(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? impl_->contentOf(*o).nesting : 0;
}

MovieInstance::LoadedMovies MovieInstance::loadedMovies() const {
    LoadedMovies out;
    auto& loaded = impl_->loaded;
    std::erase_if(loaded, [](const std::weak_ptr<MovieContent>& w) { return w.expired(); });
    for (const auto& w : loaded)
        if (auto c = w.lock()) {
            ++out.count;
            out.bytes += c->bytes;
        }
    return out;
}

bool MovieInstance::releaseRetiredMovies() {
    const bool any = !impl_->retired.empty();
    impl_->retired.clear();
    return any;
}

}  // namespace swf
