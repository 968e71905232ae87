#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CaptchaImage.h"
#include "DefaultHeadImage.h"

namespace {

// Width and height from a PNG's header chunk; zero when the bytes are not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<uint8_t>(png[at + i]);
        }
        return value;
    };
    return {word(16), word(20)};
}

TEST(PictureTest, PictureCodesAreFreshPicturesOfTheirSize) {
    const std::string first = orb::CaptchaImage::Png("K7M2");
    const std::string second = orb::CaptchaImage::Png("K7M2");
    EXPECT_EQ(PngSize(first), std::make_pair(uint32_t{orb::CaptchaImage::kWidth},
                                             uint32_t{orb::CaptchaImage::kHeight}));
    // The same code never gives the same picture twice.
    EXPECT_NE(first, second);
}

TEST(PictureTest, DefaultHeadPicturesTakeTheirColourFromTheAccount) {
    const std::string one = orb::DefaultHeadImage::Png(1);
    EXPECT_EQ(PngSize(one), std::make_pair(uint32_t{orb::DefaultHeadImage::kSize},
                                           uint32_t{orb::DefaultHeadImage::kSize}));
    EXPECT_EQ(orb::DefaultHeadImage::Png(1), one);
    EXPECT_NE(orb::DefaultHeadImage::Png(2), one);
}

}  // namespace
