/*
 * Builds the promotion's rich text by splicing a category name or a count into fixed templates,
 * each with one style and one line, and maps category types to icons. Name and Icon know the same
 * four types: 2, 4, 5 and 100.
 */
#include "ui/windows/PromotionTexts.h"

#include "ui/toolkit/PictureIds.h"

namespace X {

namespace {

std::u16string NameTemplate(const char16_t* name) {
    return std::u16string(
               u"<richtext>\n"
               u"\t<style>\n"
               u"\t\t<a font=\"宋体,微软雅黑\" fontsize=\"16,21\" underline=\"0\" "
               u"color=\"4281545523\"/>\n"
               u"\t</style>\n"
               u"\t<text>\n"
               u"\t\t<line><a>") +
           name + u"</a></line>\n\t</text>\n</richtext>";
}

std::u16string BadgeTemplate(const std::u16string& text) {
    return u"<richtext>\n"
           u"\t<style>\n"
           u"\t\t<a font=\"Tahoma,Tahoma\" fontsize=\"13,13\" bold=\"1\" underline=\"0\" "
           u"color=\"4294967295\"/>\n"
           u"\t</style>\n"
           u"\t<text>\n"
           u"\t\t<line><a margin=\"4,0,4,0\">" +
           text + u"</a></line>\n\t</text>\n</richtext>";
}

}  // namespace

const char16_t* const CPromotionTexts::kHeadline =
    u"<richtext>\n"
    u"\t<style>\n"
    u"\t\t<a font=\"宋体,微软雅黑\" fontsize=\"16,21\" underline=\"0\" color=\"4283986317\"/>\n"
    u"\t</style>\n"
    u"\t<text>\n"
    u"\t\t<line><a>现在轻松注册帐号，以下数据将自动备份</a></line>\n"
    u"\t\t<line><a margin=\"0,8,0,0\">到云端，永不丢失：</a></line>\n"
    u"\t</text>\n"
    u"</richtext>";

std::u16string CPromotionTexts::Name(int type) {
    switch (type) {
        case 2:
            return NameTemplate(u"收藏夹");
        case 4:
            return NameTemplate(u"消息提醒来源");
        case 5:
            return NameTemplate(u"登录管家");
        case 100:
            return NameTemplate(u"设置选项");
        // Any other type gives an empty string, not an empty template.
        default:
            return {};
    }
}

std::u16string CPromotionTexts::Badge(int count) {
    // From 1000 upward the badge shows "..." instead of digits, so a non-negative count never
    // shows more than three digits.
    if (count >= kManyItems) {
        return BadgeTemplate(u"...");
    }
    std::u16string digits;
    // to_string gives ASCII digits, with a leading '-' for a negative count, widened one unit at a
    // time: 42 becomes u"42".
    for (const char c : std::to_string(count)) {
        digits.push_back(static_cast<char16_t>(c));
    }
    return BadgeTemplate(digits);
}

int CPromotionTexts::Icon(int type) {
    switch (type) {
        case 2:
            return Pictures::kIconFavorites;
        case 4:
            return Pictures::kIconReminders;
        case 5:
            return Pictures::kIconPasswords;
        case 100:
            return Pictures::kIconOptions;
        default:
            // 0 means no icon, for the same types Name leaves empty.
            return 0;
    }
}

}  // namespace X
