/*
 * Forwards the host's file-sync calls to a CFileSyncStore built afresh on each call from the
 * cached account's data folder. Records are converted between the host's IFileSyncInfo and the
 * store's own form through CFileSyncInfo.
 */
#include "login/AccountFileSync.h"

#include "DataCacheInfo.h"
#include "automation/FileSyncInfo.h"
#include "storage/FileSyncStore.h"

int32_t CAccountFileSync::Load(int32_t fileType, DovezIduve3::IFileSyncInfo* info) const {
    // Load and Save answer 0 for a null record or while no account is logged in. The MD5 calls
    // below check only the path.
    if (info == nullptr || !m_cache.IsLoginedEx()) {
        return 0;
    }
    CFileSyncInfo::WriteTo(CurrentStore().Load(fileType), *info);
    return 1;
}

int32_t CAccountFileSync::Save(int32_t fileType, DovezIduve3::IFileSyncInfo* info) const {
    if (info == nullptr || !m_cache.IsLoginedEx()) {
        return 0;
    }
    return CurrentStore().Save(fileType, CFileSyncInfo::ReadFrom(*info)) ? 1 : 0;
}

int32_t CAccountFileSync::ValidByLocalMd5(int32_t fileType, const char16_t* filePath) const {
    return filePath != nullptr ? CurrentStore().ValidByLocalMd5(fileType, filePath) : 0;
}

int32_t CAccountFileSync::UpdateByLocalMd5(int32_t fileType, const char16_t* filePath) const {
    if (filePath != nullptr) {
        CurrentStore().UpdateByLocalMd5(fileType, filePath);
    }
    // Always answers 0, whether or not the store changed anything.
    return 0;
}

CFileSyncStore CAccountFileSync::CurrentStore() const {
    return CFileSyncStore(m_cache.GetAppUserDataPath());
}
