// The picture of a picture code: its letters and digits drawn large, each turned and moved a
// little, the whole bent by waves and crossed by lines and specks, as a PNG that a person reads
// and a simple script does not. Pure function, any thread.
#pragma once

#include <string>

namespace orb {

class CaptchaImage {
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 44;

    // The PNG bytes showing code (ASCII letters and digits); empty on failure.
    static std::string Png(const std::string& code);
};

}  // namespace orb
