#include "swf/core/ReservedNames.h"

#include <algorithm>

namespace swf {

namespace {
constexpr uint64_t kBuiltinPackageRootHash = 0x17cbb4a98618cd49ull;
}  // namespace

bool isBuiltinPackageRoot(std::string_view utf8Name) { return fnv1a64(utf8Name) == kBuiltinPackageRootHash; }

bool PackageRootNames::accepts(std::string_view utf8Name) const {
    return isBuiltinPackageRoot(utf8Name) || std::find(extra_.begin(), extra_.end(), utf8Name) != extra_.end();
}

}  // namespace swf
