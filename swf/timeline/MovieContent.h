#pragma once
// One movie's share of the display list: the first movie, each level and each
// clip that loadMovie filled. Every timeline inside it names characters of
// `movie`, so ids of two movies never meet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "swf/core/Movie.h"

namespace swf {

struct MovieContent {
    std::shared_ptr<const Movie> movie;
    std::string url;      // _url of its clips; empty for the first movie (the instance's url)
    uint64_t bytes = 0;   // size of the file it came from
    int nesting = 0;      // loaded movies around this one (0 at a level)
    std::unordered_set<uint16_t> initActionsRun;  // sprites whose init actions ran
    std::optional<bool> hasRebinds;               // its main timeline redefines ids

    int version() const { return movie->header.version; }
};

}  // namespace swf
