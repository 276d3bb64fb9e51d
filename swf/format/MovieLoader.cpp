/*
 * Builds a Movie from a file image or from a path. loadMovie reads the header and decodes the tags
 * once through decodeTimeline into the movie's main timeline using a DecodeContext. It then runs
 * the JPEG-table and video-stream finishing passes before handing out the movie. loadMovieFile
 * checks the path, reads the whole file under a size cap and passes the bytes to loadMovie.
 */
#include "swf/format/MovieLoader.h"

#include <filesystem>
#include <fstream>

#include "swf/format/BitmapTags.h"
#include "swf/format/DecodeContext.h"
#include "swf/format/HeaderReader.h"
#include "swf/format/TimelineDecoder.h"
#include "swf/format/VideoTags.h"

namespace swf {

LoadResult loadMovie(std::span<const uint8_t> fileBytes, const LoadOptions& options) {
    LoadResult result;
    format::HeaderResult h = format::readHeader(fileBytes, options);
    if (h.error != LoadErrorKind::None) {
        result.error = h.error;
        result.detail = std::move(h.detail);
        return result;
    }
    auto movie = std::make_shared<Movie>();
    movie->header = h.header;
    // Starts from the decompressor's report; it is also set below when the tag stream is cut short
    // or no end tag was seen.
    movie->truncated = h.truncated;

    constexpr uint64_t kFileHeaderSize = 8;
    format::DecodeContext ctx(*movie);
    // The second argument is the first tag's absolute file offset: 8 header bytes plus the movie
    // header's length.
    format::TagReader tags(h.body.subspan(h.tagsStart), kFileHeaderSize + h.tagsStart);
    const format::TimelineResult timeline = format::decodeTimeline(ctx, tags, movie->timeline, false);
    // These passes run only after every tag has been read.
    format::finishJpegTables(ctx);
    format::finishVideoStreams(ctx);
    if (tags.truncated() || !timeline.sawEnd) movie->truncated = true;
    result.movie = std::move(movie);
    return result;
}

LoadResult loadMovieFile(const std::string& path, const LoadOptions& options) {
    LoadResult result;
    auto fail = [&](LoadErrorKind kind, std::string detail) {
        result.error = kind;
        result.detail = std::move(detail);
        return result;
    };
    if (path.empty()) return fail(LoadErrorKind::FileNotFound, "no file name given");
    std::error_code ec;
    // The error_code overload does not throw. A missing path also sets ec, so not_found is tested
    // first to report FileNotFound rather than Unreadable.
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return fail(LoadErrorKind::FileNotFound, "file not found: " + path);
    if (ec) return fail(LoadErrorKind::Unreadable, "cannot examine " + path + ": " + ec.message());
    if (status.type() == std::filesystem::file_type::directory) return fail(LoadErrorKind::Unreadable, path + " is a folder");

    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(LoadErrorKind::Unreadable, "cannot open " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) return fail(LoadErrorKind::Unreadable, "cannot read " + path);
    // A compressed file cannot be much larger than its contents.
    const uint64_t cap = options.maxDecompressedBytes;
    // Allows slack over the cap for compression overhead; with the default 1 GiB cap the limit is
    // 1073741824 + 16777216 + 4096 = 1090523136 bytes.
    if (static_cast<uint64_t>(size) > cap + cap / 64 + 4096) return fail(LoadErrorKind::TooLarge, "file larger than the size limit");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and reaches loadMovie, which reports NotSwf.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail(LoadErrorKind::Unreadable, "cannot read " + path);
    return loadMovie(bytes, options);
}

}  // namespace swf
