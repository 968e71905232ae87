// The fixed table of backup categories through which the plug-in translates category numbers,
// the notice server's keys and the incremental sync module's names. Initialised data; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct SyncCategoryEntry {
    int32_t number;
    const char16_t* displayName;
    const char16_t* noticeKey;
    const char16_t* incrementalName;
};

class CSyncCategories {
public:
    static constexpr size_t kCount = 6;

    static std::span<const SyncCategoryEntry> Table();
    // The first entry that matches (names compared exactly); null when none does.
    static const SyncCategoryEntry* FindByNumber(int32_t number);
    static const SyncCategoryEntry* FindByNoticeKey(std::u16string_view key);
    static const SyncCategoryEntry* FindByIncrementalName(std::u16string_view name);
};
