#include "CaptchaImage.h"

#include <openssl/rand.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace orb {

namespace {

constexpr int kScale = 6;
constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
constexpr int kMargin = 8;

// 3x5 digit glyphs, one row per entry, the high bit of three on the left.
constexpr uint8_t kGlyphs[10][kGlyphHeight] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void AppendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    AppendBigEndian(out,
                    static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string CaptchaImage::Png(const std::string& digits) {
    const int cell = (kGlyphWidth + 1) * kScale;
    const int width = 2 * kMargin + static_cast<int>(digits.size()) * cell;
    const int height = 2 * kMargin + kGlyphHeight * kScale;
    std::vector<unsigned char> noise(static_cast<size_t>(width * height));
    if (RAND_bytes(noise.data(), static_cast<int>(noise.size())) != 1)
        return {};
    // Each row starts with filter type 0.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            unsigned char grey = static_cast<unsigned char>(200 + noise[y * width + x] % 56);
            const int index = (x - kMargin) / cell;
            const int gx = ((x - kMargin) % cell) / kScale;
            const int gy = (y - kMargin) / kScale;
            if (x >= kMargin && y >= kMargin && index < static_cast<int>(digits.size()) &&
                gx < kGlyphWidth && gy < kGlyphHeight) {
                const int digit = digits[static_cast<size_t>(index)] - '0';
                if (digit >= 0 && digit <= 9 && (kGlyphs[digit][gy] >> (kGlyphWidth - 1 - gx)) & 1)
                    grey = static_cast<unsigned char>(noise[y * width + x] % 80);
            }
            raw += static_cast<char>(grey);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    AppendBigEndian(header, static_cast<uint32_t>(width));
    AppendBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace orb
