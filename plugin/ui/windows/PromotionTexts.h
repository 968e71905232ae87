// The stored rich-text templates of the registration page's backup promotion: the two-line
// headline, the four category names and the count badge, with the icon of each category type.
// Constants and pure functions; any thread.
#pragma once

#include <string>

namespace X {

class CPromotionTexts {
public:
    static constexpr int kManyItems = 1000;
    // The templates give their font sizes as cell heights (the text's height with its leading),
    // as the system sized its fonts; this turns them into our font's pixel sizes.
    static constexpr double kCellHeightToPixels = 0.76;
    static const char16_t* const kHeadline;

    // The name template of a category type; empty for a type without a name.
    static std::u16string Name(int type);
    // The badge with the count, or "..." for kManyItems and more.
    static std::u16string Badge(int count);
    // The icon picture of a category type; 0 for a type without one.
    static int Icon(int type);
};

}  // namespace X
