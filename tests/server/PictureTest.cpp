#include <cairo.h>
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AccountService.h"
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

// The grey levels (0 black to 255 white) of a PNG, row by row; empty when it does not decode.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> grey;

    uint8_t At(int x, int y) const { return grey[static_cast<size_t>(y * width + x)]; }
};

GreyPicture Decode(const std::string& png) {
    struct Reading {
        const std::string* bytes;
        size_t at;
    } reading{&png, 0};
    const auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* from = static_cast<Reading*>(closure);
        if (from->at + length > from->bytes->size()) {
            return CAIRO_STATUS_READ_ERROR;
        }
        std::copy_n(from->bytes->data() + from->at, length, data);
        from->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png_stream(read, &reading), cairo_surface_destroy);
    GreyPicture picture;
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return picture;
    }
    cairo_surface_flush(surface.get());
    picture.width = cairo_image_surface_get_width(surface.get());
    picture.height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel = row[x];
            const unsigned sum = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
            picture.grey.push_back(static_cast<uint8_t>(sum / 3));
        }
    }
    return picture;
}

// What a simple reader makes of one character: its ink, cut to its bounds and scaled to a small
// square of ink shares.
constexpr int kSide = 16;
using Glyph = std::array<float, kSide * kSide>;

// The reader: dark pixels are ink, and ink that is not the inside of a stroke (lines and specks
// a pixel or two wide) is dropped; the columns from the first to the last inked one are cut into
// as many equal parts as the code has characters, and each part is matched against the glyphs it
// was shown in training (the nearest by squared distance gives the character).
class NearestMatchReader {
public:
    static constexpr int kInk = 140;
    static constexpr int kCutReach = 6;

    void Learn(const GreyPicture& picture, const std::string& code) {
        const std::vector<Glyph> glyphs = Cut(picture, code.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            m_known.emplace_back(glyphs[i], code[i]);
        }
    }

    std::string Read(const GreyPicture& picture, size_t length) const {
        std::string read;
        for (const Glyph& glyph : Cut(picture, length)) {
            float best = 0;
            char found = '?';
            for (const auto& [known, character] : m_known) {
                float distance = 0;
                for (size_t i = 0; i < glyph.size(); ++i) {
                    distance += (glyph[i] - known[i]) * (glyph[i] - known[i]);
                }
                if (found == '?' || distance < best) {
                    best = distance;
                    found = character;
                }
            }
            read += found;
        }
        return read;
    }

private:
    // Ink whose four neighbours are ink as well: the inside of a stroke.
    static std::vector<uint8_t> Strokes(const GreyPicture& picture) {
        std::vector<uint8_t> strokes(picture.grey.size(), 0);
        const auto inked = [&](int x, int y) { return picture.At(x, y) < kInk; };
        for (int y = 2; y + 2 < picture.height; ++y) {
            for (int x = 2; x + 2 < picture.width; ++x) {
                strokes[static_cast<size_t>(y * picture.width + x)] =
                    inked(x, y) && inked(x - 1, y) && inked(x + 1, y) && inked(x, y - 1) &&
                            inked(x, y + 1)
                        ? 1
                        : 0;
            }
        }
        return strokes;
    }

    static std::vector<Glyph> Cut(const GreyPicture& picture, size_t parts) {
        const std::vector<uint8_t> strokes = Strokes(picture);
        const auto at = [&](int x, int y) {
            return strokes[static_cast<size_t>(y * picture.width + x)] != 0;
        };
        std::vector<int> columnInk(static_cast<size_t>(picture.width), 0);
        for (int x = 0; x < picture.width; ++x) {
            for (int y = 0; y < picture.height; ++y) {
                columnInk[static_cast<size_t>(x)] += at(x, y) ? 1 : 0;
            }
        }
        int first = 0;
        int last = picture.width - 1;
        while (first < last && columnInk[static_cast<size_t>(first)] == 0) {
            ++first;
        }
        while (last > first && columnInk[static_cast<size_t>(last)] == 0) {
            --last;
        }
        // Each cut between two characters goes through the emptiest column near its place in an
        // even split.
        const double part = static_cast<double>(last - first + 1) / static_cast<double>(parts);
        std::vector<int> cuts = {first};
        for (size_t i = 1; i < parts; ++i) {
            const int even = first + static_cast<int>(part * static_cast<double>(i));
            int cut = even;
            for (int x = std::max(first, even - kCutReach); x <= std::min(last, even + kCutReach);
                 ++x) {
                if (columnInk[static_cast<size_t>(x)] < columnInk[static_cast<size_t>(cut)]) {
                    cut = x;
                }
            }
            cuts.push_back(cut);
        }
        cuts.push_back(last + 1);
        std::vector<Glyph> glyphs;
        for (size_t i = 0; i < parts; ++i) {
            int left = cuts[i];
            int right = cuts[i + 1];
            int top = picture.height;
            int bottom = -1;
            int inkLeft = right;
            int inkRight = left - 1;
            for (int y = 0; y < picture.height; ++y) {
                for (int x = left; x < right; ++x) {
                    if (at(x, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
                }
            }
            Glyph glyph{};
            if (bottom >= top) {
                left = inkLeft;
                right = inkRight + 1;
                // Each cell of the square holds the share of inked pixels it covers.
                for (int y = top; y <= bottom; ++y) {
                    for (int x = left; x < right; ++x) {
                        const int gx = (x - left) * kSide / (right - left);
                        const int gy = (y - top) * kSide / (bottom - top + 1);
                        glyph[static_cast<size_t>(gy * kSide + gx)] += at(x, y) ? 1.0f : 0.0f;
                    }
                }
                const float area = static_cast<float>((right - left) * (bottom - top + 1)) /
                                   static_cast<float>(kSide * kSide);
                for (float& share : glyph) {
                    share /= area;
                }
            }
            glyphs.push_back(glyph);
        }
        return glyphs;
    }

    std::vector<std::pair<Glyph, char>> m_known;
};

std::string RandomCode() {
    const std::string alphabet = orb::AccountService::kCaptchaAlphabet;
    std::string code;
    while (code.size() < orb::AccountService::kCaptchaDigits) {
        unsigned char byte = 0;
        RAND_bytes(&byte, 1);
        code += alphabet[byte % alphabet.size()];
    }
    return code;
}

// A reader trained on many of the server's own pictures, whose codes it is told, must still read
// only few fresh ones right; the pictures drawn in fixed cells with light noise let such a reader
// through one time in five.
TEST(PictureTest, ANearestMatchReaderTrainedOnThePicturesFailsOnMostFreshOnes) {
    constexpr int kTraining = 1500;
    constexpr int kFresh = 60;
    NearestMatchReader reader;
    for (int i = 0; i < kTraining; ++i) {
        const std::string code = RandomCode();
        const GreyPicture picture = Decode(orb::CaptchaImage::Png(code));
        ASSERT_FALSE(picture.grey.empty());
        reader.Learn(picture, code);
    }
    int accepted = 0;
    int charactersRight = 0;
    for (int i = 0; i < kFresh; ++i) {
        const std::string code = RandomCode();
        const std::string read = reader.Read(Decode(orb::CaptchaImage::Png(code)), code.size());
        accepted += read == code ? 1 : 0;
        for (size_t c = 0; c < code.size(); ++c) {
            charactersRight += read[c] == code[c] ? 1 : 0;
        }
    }
    RecordProperty("accepted", accepted);
    RecordProperty("charactersRight", charactersRight);
    std::printf("reader: %d of %d codes read right, %d of %d characters\n", accepted, kFresh,
                charactersRight, kFresh * 4);
    EXPECT_LE(accepted, kFresh / 20);
}

}  // namespace
