#pragma once
// State shared by the tag decoders while one movie is decoded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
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

    // Adds a character under its id; a second definition of the same id is ignored.
    template <class T>
    void define(std::shared_ptr<T> def) {
        const uint16_t id = def->id;
        defineCharacter(id, Character(std::shared_ptr<const T>(std::move(def))));
    }
    void defineCharacter(uint16_t id, Character c);

    // DefineBits images seen before any JPEGTables tag; given the tables at the end.
    std::vector<std::shared_ptr<BitmapDefinition>> jpeg1WithoutTables;

private:
    Movie& movie_;
    uint64_t tagOffset_ = 0;
    uint16_t tagCode_ = 0;
    uint64_t items_ = 0;
    bool exhausted_ = false;
};

}  // namespace swf::format
