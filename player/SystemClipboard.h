#pragma once
// The engine's clipboard seam over the desktop's clipboard.

#include "swf/text/TextEditor.h"

namespace player {

class SystemClipboard final : public swf::Clipboard {
public:
    std::u16string text() const override;
    void setText(const std::u16string& text) override;
};

}  // namespace player
