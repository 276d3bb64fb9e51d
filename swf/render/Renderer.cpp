/*
 * Forwards rendering and cache clearing to the compound back end made at construction; levels 4
 * and above give High, 2 and 3 Medium, anything lower Low.
 */
#include "swf/render/Renderer.h"

namespace swf {

Quality qualityFromLevel(int level) {
    if (level >= 4) return Quality::High;
    if (level >= 2) return Quality::Medium;
    return Quality::Low;
}

Renderer::Renderer() : backend_(makeCompoundBackend()) {}

Renderer::~Renderer() = default;

void Renderer::render(const DrawList& list, const RenderContext& context, QImage& target) {
    changed_.clear();
    backend_->render(list, context, target, changed_);
}

void Renderer::clearCache() { backend_->clearCache(); }

}  // namespace swf
