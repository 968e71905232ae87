// A font as the toolkit asks for one: family, pixel size and style. Value; any thread.
#pragma once

#include <string>

namespace X {

struct Font {
    static constexpr const char* kDefaultFamily = "WenQuanYi Micro Hei";
    static constexpr int kDefaultSize = 12;

    std::string family = kDefaultFamily;
    int size = kDefaultSize;
    bool bold = false;
    bool underline = false;

    bool operator==(const Font&) const = default;

    static Font Body() { return {}; }
    static Font Small() { return {kDefaultFamily, 11}; }
    static Font Title() { return {kDefaultFamily, 16, true}; }
};

}  // namespace X
