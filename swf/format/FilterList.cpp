#include "swf/format/FilterList.h"

namespace swf::format {
namespace {

enum FilterId : uint8_t {
    DropShadow = 0, Blur = 1, Glow = 2, Bevel = 3, GradientGlow = 4, Convolution = 5, ColorMatrix = 6,
    GradientBevel = 7,
};

}  // namespace

bool skipFilterList(ByteReader& r) {
    const unsigned count = r.u8();
    for (unsigned i = 0; i < count && !r.error(); ++i) {
        switch (r.u8()) {
            case DropShadow: r.skip(4 + 4 + 4 + 4 + 4 + 2 + 1); break;  // colour, blur x/y, angle, distance, strength, flags
            case Blur: r.skip(4 + 4 + 1); break;
            case Glow: r.skip(4 + 4 + 4 + 2 + 1); break;
            case Bevel: r.skip(4 + 4 + 4 + 4 + 4 + 4 + 2 + 1); break;
            case GradientGlow:
            case GradientBevel: {
                const size_t colors = r.u8();
                r.skip(colors * 5 + 4 + 4 + 4 + 4 + 2 + 1);  // RGBA + ratio per colour, then the common fields
                break;
            }
            case Convolution: {
                const size_t columns = r.u8(), rows = r.u8();
                r.skip(4 + 4 + columns * rows * 4 + 4 + 1);  // divisor, bias, matrix, default colour, flags
                break;
            }
            case ColorMatrix: r.skip(20 * 4); break;
            default: return false;
        }
    }
    return !r.error();
}

}  // namespace swf::format
