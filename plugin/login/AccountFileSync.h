// The login manager's file-sync methods: the backup bookkeeping of the current account, read and
// written through the host's file-sync records. Without an account (logged out or logging in)
// nothing is read or kept. Holds only a reference to the login data cache; it is called on the
// user-interface thread.
#pragma once

#include <cstdint>

#include "DovezIduve3/Automation.h"

class CDataCacheInfo;
class CFileSyncStore;

class CAccountFileSync {
public:
    explicit CAccountFileSync(const CDataCacheInfo& cache) : m_cache(cache) {}

    int32_t Load(int32_t fileType, DovezIduve3::IFileSyncInfo* info) const;
    int32_t Save(int32_t fileType, DovezIduve3::IFileSyncInfo* info) const;
    int32_t ValidByLocalMd5(int32_t fileType, const char16_t* filePath) const;
    int32_t UpdateByLocalMd5(int32_t fileType, const char16_t* filePath) const;

private:
    // The bookkeeping of the current account's data folder.
    CFileSyncStore CurrentStore() const;

    const CDataCacheInfo& m_cache;
};
