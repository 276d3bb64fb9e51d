// libFuzzer entry: any byte sequence through the movie loader, with a small
// decompression cap so inflating inputs stay cheap.
#include <cstddef>
#include <cstdint>

#include "swf/format/MovieLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::LoadOptions options;
    options.maxDecompressedBytes = 64ull * 1024 * 1024;
    const swf::LoadResult r = swf::loadMovie({data, size}, options);
    if (r.movie) {
        // Touch what consumers touch first, so lazily wrong structures show up.
        volatile size_t frames = r.movie->timeline.frames.size();
        (void)frames;
        for (const auto& [id, c] : r.movie->dictionary)
            if (auto m = std::get_if<std::shared_ptr<const swf::MorphShapeDefinition>>(&c)) (*m)->at(0.5);
    }
    return 0;
}
