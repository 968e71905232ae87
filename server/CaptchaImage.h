// The picture of a picture code: its letters and digits drawn large, each in a face, size, slant
// and turn of its own, overlapping their neighbours on a sloping line with no fixed places;
// crossed by strokes as thick as theirs, cut by thin lines of the ground's colour, speckled and
// bent by waves, as a PNG that a person reads and a simple script does not. Pure function, any
// thread.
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
