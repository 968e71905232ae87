/*
 * Holds the six backup categories as a constant table, and finds an entry by number, notice key or
 * incremental name through one shared scan that returns the first match.
 */
#include "sync/SyncCategories.h"

#include <array>

namespace {

constexpr std::array<SyncCategoryEntry, CSyncCategories::kCount> kTable = {{
    {2, u"收藏夹", u"favorites", u"favorites"},
    {100, u"浏览器选项", u"options", u"options"},
    {5, u"登录管家", u"passwords", u"passwords"},
    {4, u"消息提醒来源", u"reminders", u"reminders"},
    {1, u"快速访问", u"speeddial", u"speeddial"},
    {3, u"历史记录", u"history", u"history"},
}};

template <typename Matches>
const SyncCategoryEntry* FindFirst(Matches matches) {
    // Scans in table order, so the earlier of two entries with the same key wins. The pointer
    // returned points into static storage.
    for (const SyncCategoryEntry& entry : kTable) {
        if (matches(entry)) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const SyncCategoryEntry> CSyncCategories::Table() {
    return kTable;
}

const SyncCategoryEntry* CSyncCategories::FindByNumber(int32_t number) {
    return FindFirst([number](const SyncCategoryEntry& entry) { return entry.number == number; });
}

const SyncCategoryEntry* CSyncCategories::FindByNoticeKey(std::u16string_view key) {
    // The stored pointer converts to a view, so this compares characters, not addresses.
    return FindFirst([key](const SyncCategoryEntry& entry) { return entry.noticeKey == key; });
}

const SyncCategoryEntry* CSyncCategories::FindByIncrementalName(std::u16string_view name) {
    return FindFirst(
        [name](const SyncCategoryEntry& entry) { return entry.incrementalName == name; });
}
