// The toolkit's palette as 32-bit ARGB values (alpha in the top byte). Constants; any thread.
#pragma once

#include <cstdint>

namespace X::Colors {

inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kWindow = 0xFFFFFFFF;
inline constexpr uint32_t kPanel = 0xFFF7F8FA;
inline constexpr uint32_t kHairline = 0xFFE3E6EA;
inline constexpr uint32_t kText = 0xFF333333;
inline constexpr uint32_t kSecondaryText = 0xFF888888;
inline constexpr uint32_t kPlaceholder = 0xFF808080;
inline constexpr uint32_t kCueText = 0xFFA0A6AD;
inline constexpr uint32_t kEditFrame = 0xFFD0D5DB;
inline constexpr uint32_t kAccent = 0xFF2D7FF9;
inline constexpr uint32_t kAccentHover = 0xFF1F6FE5;
inline constexpr uint32_t kAccentPressed = 0xFF195CC0;
inline constexpr uint32_t kAccentDisabled = 0xFFA9C7F5;
inline constexpr uint32_t kSelection = 0x552D7FF9;
inline constexpr uint32_t kError = 0xFFE5484D;
inline constexpr uint32_t kIcon = 0xFF5F6670;
inline constexpr uint32_t kGreen = 0xFF76C354;
inline constexpr uint32_t kOrange = 0xFFFF7E00;

// An opaque RGB value (0x00RRGGBB, as Windows writes colours) made ARGB.
constexpr uint32_t FromRgb(uint32_t rgb) {
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

}  // namespace X::Colors
