/*
 * Decodes each block on its own and keeps only the successes, each paired with the address of its
 * source block, so the result is valid only while the caller's blocks stay alive; a failed block
 * adds one diagnostics line and the loop goes on.
 */
#include "swf/avm2/AbcBlocks.h"

namespace swf::avm2 {

std::vector<DecodedAbcBlock> decodeAbcBlocks(std::span<const AbcBlock> blocks, std::vector<std::string>& diagnostics,
                                             const AbcLimits& limits) {
    std::vector<DecodedAbcBlock> out;
    for (const AbcBlock& block : blocks) {
        AbcDecodeResult decoded = decodeAbc(block.bytes, limits);
        if (decoded.ok()) {
            out.push_back({&block, std::move(decoded.file)});
            continue;
        }
        const std::string name = block.name.empty() ? std::string() : " \"" + block.name + "\"";
        // frameIndex is shown one-based, so index 0 reads as frame 1.
        diagnostics.push_back("ActionScript 3 block" + name + " of frame " + std::to_string(block.frameIndex + 1) +
                              " skipped: " + decoded.error);
    }
    return out;
}

}  // namespace swf::avm2
