/*
 * Queues the movie loads and unloads that scripts ask for, and carries them out as a batch in
 * apply. apply swaps the queue out first, so requests made while it runs wait for the next call.
 * Each request passes the nesting, movie-count, file, total-size and parse checks in that order.
 * On a failure, refuse writes a diagnostic line and fail records an outcome, but only for a
 * request with a ticket.
 */
#include "swf/playback/MovieLoads.h"

#include <algorithm>
#include <span>
#include <utility>

#include "swf/format/MovieLoader.h"
#include "swf/playback/LocalFiles.h"

namespace swf {

namespace {
// These values are bit positions in refusedKinds_. Unreachable and NotAMovie sit below TooDeep, so
// they are reported every time; the others are reported once per MovieLoads.
enum Refusal { Unreachable = 0, NotAMovie, TooDeep, TooMany, TooLarge, QueueFull };
}  // namespace

MovieLoads::MovieLoads(std::string folder, DiagnosticSink diagnostics)
    : folder_(std::move(folder)), diagnostics_(std::move(diagnostics)) {}

namespace {
constexpr const char* kNotFound = "URLNotFound";
constexpr const char* kNeverCompleted = "LoadNeverCompleted";
}  // namespace

void MovieLoads::fail(const MovieRequest& request, std::string error, bool started) {
    // A request with ticket 0 has nobody to tell. Once kMaxPending outcomes are waiting, further
    // outcomes are dropped.
    if (!request.ticket || outcomes_.size() >= kMaxPending) return;
    MovieLoadOutcome out;
    out.ticket = request.ticket;
    out.target = request.target;
    out.started = started;
    out.error = std::move(error);
    outcomes_.push_back(std::move(out));
}

void MovieLoads::request(MovieRequest request) {
    // A level below 0 or above kMaxLevel fails at once, without a diagnostic line.
    if (request.level && (*request.level < 0 || *request.level > kMaxLevel)) return fail(request, kNeverCompleted);
    if (pending_.size() >= kMaxPending) {
        refuse(QueueFull, "loadMovie: more than " + std::to_string(kMaxPending) +
                              " movie loads asked for in one frame; the rest are ignored");
        return fail(request, kNeverCompleted);
    }
    pending_.push_back(std::move(request));
}

void MovieLoads::refuse(int kind, const std::string& line) {
    // Files that cannot be read say so every time (each names its file); caps once.
    const bool once = kind >= TooDeep;
    // For example, QueueFull (5) sets bit 32 on its first report, and every later QueueFull stays
    // quiet.
    if (once && (refusedKinds_ & (1u << kind))) return;
    refusedKinds_ |= 1u << kind;
    if (diagnostics_) diagnostics_(line);
}

bool MovieLoads::apply(MovieInstance& instance) {
    std::vector<MovieRequest> requests = std::exchange(pending_, {});
    bool replacedLevel0 = false;
    for (size_t i = 0; i < requests.size(); ++i) {
        const MovieRequest& r = requests[i];
        // A later request for the same target replaces this one's result: skip the reading.
        const bool replaced = std::any_of(requests.begin() + long(i) + 1, requests.end(), [&](const MovieRequest& later) {
            // Two requests name the same place when they have the same level, or when neither has
            // a level and both name the same target. For [A into level 1, B into level 1], only B
            // is read and A reports LoadNeverCompleted.
            return later.level == r.level && (r.level || later.target == r.target);
        });
        if (!replaced) replacedLevel0 |= applyOne(instance, r);
        else fail(r, kNeverCompleted);  // a later load into the same place took over
    }
    return replacedLevel0;
}

bool MovieLoads::applyOne(MovieInstance& instance, const MovieRequest& r) {
    std::optional<int> level = r.level;
    if (!level) {
        if (!instance.object(r.target)) {  // gone before its turn
            fail(r, kNeverCompleted);
            return false;
        }
        // When levelOf gives a level, the request below loads or unloads that level instead of
        // loading into the clip.
        level = instance.levelOf(r.target);
    }
    if (r.url.empty()) {
        if (level) instance.unloadLevel(*level);
        else instance.loadInto(r.target, nullptr, {}, 0);
        // The optional equals 0 only when it holds level 0.
        return level == 0;
    }

    // A level load counts as nesting 0, and a clip load sits one deeper than its target. A load
    // reaching nesting 9 is refused.
    const int nesting = level ? 0 : instance.loadNesting(r.target) + 1;
    if (nesting > kMaxNesting) {
        refuse(TooDeep, "loadMovie: " + r.url + ": movies loaded inside loaded movies deeper than " +
                            std::to_string(kMaxNesting) + " are refused");
        fail(r, kNeverCompleted);
        return false;
    }
    const MovieInstance::LoadedMovies alive = instance.loadedMovies();
    // This check comes before any reading, so a full set of 32 movies never touches the disk.
    if (alive.count >= kMaxMovies) {
        refuse(TooMany, "loadMovie: " + r.url + ": more than " + std::to_string(kMaxMovies) +
                            " loaded movies at once are refused");
        fail(r, kNeverCompleted);
        return false;
    }
    const auto path = resolveLocalFile(folder_, r.url);
    const auto bytes = path ? readLocalFile(folder_, r.url, kMaxMovieBytes) : std::nullopt;
    if (!bytes) {
        refuse(Unreachable, "loadMovie: " + r.url + ": not a readable file in the movie's folder");
        fail(r, kNotFound);
        return false;
    }
    // The file was read, so started is true here. For example, 60 MB alive plus a 5 MB file makes
    // 65 MB, which is over the 64 MB cap.
    if (alive.bytes + bytes->size() > kMaxTotalBytes) {
        refuse(TooLarge, "loadMovie: " + r.url + ": loaded movies above " + std::to_string(kMaxTotalBytes >> 20) +
                             " MB in all are refused");
        fail(r, kNeverCompleted, true);
        return false;
    }
    LoadOptions options;
    options.maxDecompressedBytes = kMaxMovieBytes;
    const auto data = reinterpret_cast<const uint8_t*>(bytes->data());
    LoadResult loaded = loadMovie(std::span<const uint8_t>(data, bytes->size()), options);
    if (!loaded.ok()) {
        refuse(NotAMovie, "loadMovie: " + r.url + ": not a movie (" + loaded.detail + ")");
        fail(r, kNeverCompleted, true);
        return false;
    }
    const std::string url = "file://" + *path;
    // The outcome reports the header's declared length, while the instance is given the file size.
    const uint64_t length = loaded.movie->header.declaredLength;
    const ObjectHandle placed = level ? instance.loadLevel(*level, std::move(loaded.movie), url, bytes->size())
                                      : instance.loadInto(r.target, std::move(loaded.movie), url, bytes->size());
    if (r.ticket && outcomes_.size() < kMaxPending) {
        MovieLoadOutcome out;
        out.ticket = r.ticket;
        out.target = placed;
        out.started = out.loaded = bool(placed);
        if (!placed) out.error = kNeverCompleted;
        out.bytes = length;
        outcomes_.push_back(std::move(out));
    }
    return level == 0;
}

}  // namespace swf
