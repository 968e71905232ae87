// The picture of a picture code: its digits drawn large on a noisy grey background, as a PNG
// file (8-bit grey, zlib-compressed). Pure function, any thread.
#pragma once

#include <string>

namespace orb {

class CaptchaImage {
public:
    // The PNG bytes showing digits (characters '0' to '9'); empty on failure.
    static std::string Png(const std::string& digits);
};

}  // namespace orb
