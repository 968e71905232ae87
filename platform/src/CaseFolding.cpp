#include "CaseFolding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace nimbo::detail {

namespace {

// A run of upper-case letters whose lower case lies `delta` away. An alternating run maps only
// the units of the same parity as `first` (upper and lower case interleave: U+0100 Ā, U+0101 ā).
struct CaseRun {
    char16_t first;
    char16_t last;
    int32_t delta;
    bool alternating;
};

// Sorted by `first`, non-overlapping. Only pairs that map both ways are listed (not İ or ẞ,
// whose lower case has another upper case), so folding either way compares alike.
// clang-format off
constexpr std::array<CaseRun, 37> kCaseRuns{{
    {0x0041, 0x005A, 32, false},    // A-Z
    {0x00C0, 0x00D6, 32, false},    // À-Ö
    {0x00D8, 0x00DE, 32, false},    // Ø-Þ
    {0x0100, 0x012F, 1, true},      // Ā-į
    {0x0132, 0x0137, 1, true},      // Ĳ-ķ
    {0x0139, 0x0148, 1, true},      // Ĺ-ň
    {0x014A, 0x0177, 1, true},      // Ŋ-ŷ
    {0x0178, 0x0178, -121, false},  // Ÿ -> ÿ
    {0x0179, 0x017E, 1, true},      // Ź-ž
    {0x01CD, 0x01DC, 1, true},      // Ǎ-ǜ
    {0x01DE, 0x01EF, 1, true},      // Ǟ-ǯ
    {0x01F8, 0x021F, 1, true},      // Ǹ-ȟ
    {0x0222, 0x0233, 1, true},      // Ȣ-ȳ
    {0x0386, 0x0386, 38, false},    // Ά
    {0x0388, 0x038A, 37, false},    // Έ-Ί
    {0x038C, 0x038C, 64, false},    // Ό
    {0x038E, 0x038F, 63, false},    // Ύ-Ώ
    {0x0391, 0x03A1, 32, false},    // Α-Ρ
    {0x03A3, 0x03AB, 32, false},    // Σ-Ϋ
    {0x03D8, 0x03EF, 1, true},      // Ϙ-ϯ
    {0x0400, 0x040F, 80, false},    // Ѐ-Џ
    {0x0410, 0x042F, 32, false},    // А-Я
    {0x0460, 0x0481, 1, true},      // Ѡ-ҁ
    {0x048A, 0x04BF, 1, true},      // Ҋ-ҿ
    {0x04C0, 0x04C0, 15, false},    // Ӏ
    {0x04C1, 0x04CE, 1, true},      // Ӂ-ӎ
    {0x04D0, 0x052F, 1, true},      // Ӑ-ԯ
    {0x0531, 0x0556, 48, false},    // Armenian Ա-Ֆ
    {0x1E00, 0x1E95, 1, true},      // Ḁ-ẕ
    {0x1EA0, 0x1EFF, 1, true},      // Ạ-ỿ
    {0x2160, 0x216F, 16, false},    // Roman numerals Ⅰ-Ⅿ
    {0x24B6, 0x24CF, 26, false},    // circled Ⓐ-Ⓩ
    {0x2C00, 0x2C2F, 48, false},    // Glagolitic
    {0xA640, 0xA66D, 1, true},      // Cyrillic Extended-B
    {0xA680, 0xA69B, 1, true},      // Cyrillic Extended-B
    {0xA722, 0xA72F, 1, true},      // Latin Extended-D
    {0xFF21, 0xFF3A, 32, false},    // full-width Ａ-Ｚ
}};
// clang-format on

constexpr bool AreSortedAndApart(const std::array<CaseRun, kCaseRuns.size()>& runs) {
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].first > runs[i].last || (i > 0 && runs[i - 1].last >= runs[i].first)) {
            return false;
        }
    }
    return true;
}
static_assert(AreSortedAndApart(kCaseRuns), "the lookup needs sorted, disjoint runs");

}  // namespace

char16_t ToLowerUnit(char16_t unit) {
    if (unit < 0x80) {
        return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    }
    const auto run = std::upper_bound(
        kCaseRuns.begin(), kCaseRuns.end(), unit,
        [](char16_t value, const CaseRun& candidate) { return value < candidate.first; });
    if (run == kCaseRuns.begin()) {
        return unit;
    }
    const CaseRun& found = *(run - 1);
    if (unit > found.last || (found.alternating && ((unit - found.first) & 1) != 0)) {
        return unit;
    }
    return static_cast<char16_t>(unit + found.delta);
}

}  // namespace nimbo::detail
