#pragma once
// State shared by the tag decoders while one movie is decoded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/format/TagReader.h"

namespace swf::format {

class DecodeContext {
public:
    // Decoded items (edges, glyph entries, display commands, frames...) one
    // movie may produce. Bounds memory for hostile files whose tiny records
    // expand into large structures; real movies stay far below it.
    static constexpr uint64_t kMaxDecodedItems = 8'000'000;
    static constexpr size_t kMaxDiagnostics = 500;

    explicit DecodeContext(Movie& movie) : movie_(movie) {}

    Movie& movie() { return movie_; }
    uint8_t version() const { return movie_.header.version; }

    // The tag being decoded, for diagnostics.
    void beginTag(const RawTag& t) {
        tagOffset_ = t.offset;
        tagCode_ = t.code;
    }

    // Records a non-fatal problem with the current tag.
    void warn(std::string message);

    // Takes `n` items from the budget; false (and a diagnostic) once it is spent.
    bool charge(uint64_t n);
    bool exhausted() const { return exhausted_; }

    // Adds a character under its id. A later definition of an id already in
    // use is stored under a spare id and bound to the original id from the
    // current frame of the main timeline on (see RebindCommand).
    template <class T>
    void define(std::shared_ptr<T> def) {
        const uint16_t id = def->id;
        defineCharacter(id, Character(std::shared_ptr<const T>(std::move(def))));
    }
    void defineCharacter(uint16_t id, Character c);

    // The dictionary key an id of the file refers to at this point of decoding.
    uint16_t resolve(uint16_t id) const {
        auto it = bindings_.find(id);
        return it == bindings_.end() ? id : it->second;
    }

    // The main timeline's frame under construction: rebinds go there.
    void setMainFrame(Frame* frame) { mainFrame_ = frame; }

    // DefineBits images seen before any JPEGTables tag; given the tables at the end.
    std::vector<std::shared_ptr<BitmapDefinition>> jpeg1WithoutTables;
    // Video streams defined so far, still taking VideoFrame tags; and their coded size.
    std::unordered_map<uint16_t, std::shared_ptr<VideoStreamDefinition>> videoStreams;
    uint64_t videoBytes = 0;

private:
    Movie& movie_;
    uint64_t tagOffset_ = 0;
    uint16_t tagCode_ = 0;
    uint64_t items_ = 0;
    bool exhausted_ = false;
    std::unordered_map<uint16_t, uint16_t> bindings_;
    Frame* mainFrame_ = nullptr;
    uint32_t nextSpare_ = 0xFFFF;  // spare ids are taken from the top down
};

}  // namespace swf::format
