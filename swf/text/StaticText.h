#pragma once
// Static text (DefineText/DefineText2): glyphs of embedded fonts placed by the
// text records, laid out once as a picture of filled outlines.

#include <memory>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/GlyphPaths.h"
#include "swf/render/TextPicture.h"

namespace swf {

// The text's glyphs in the colours of their records; the picture maps to the
// item's space through the text's own matrix.
std::shared_ptr<const TextPicture> layOutStaticText(const TextDefinition& text, const Movie* movie,
                                                    GlyphPathCache& glyphs);

}  // namespace swf
