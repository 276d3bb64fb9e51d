#pragma once
// Takes a movie's DoABC blocks into the machine: each is decoded on its own,
// and one that cannot be gets one diagnostics line naming it and why, while
// the others (and the movie's pictures and sounds) go on.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/core/AbcBlock.h"

namespace swf::avm2 {

struct DecodedAbcBlock {
    const AbcBlock* block = nullptr;
    std::shared_ptr<const AbcFile> file;
};

std::vector<DecodedAbcBlock> decodeAbcBlocks(std::span<const AbcBlock> blocks, std::vector<std::string>& diagnostics,
                                             const AbcLimits& limits = {});

}  // namespace swf::avm2
