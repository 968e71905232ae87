// The backup bookkeeping of an account: one section per category ("%d") in "orbaccount.ini" of
// the account's data folder, read and written key by key at once, nothing cached. Each key is one
// whole, atomic INI write, so worker threads and the user-interface thread may call it without a
// lock. Param is kept percent-encoded under "param".
#pragma once

#include <cstdint>
#include <string>

#include "storage/FileSyncRecord.h"

struct LoginInfoRecord;

class CFileSyncStore {
public:
    static constexpr const char16_t* kFileName = u"orbaccount.ini";
    static constexpr size_t kLongestText = 259;
    static constexpr size_t kLongestEncodedParam = 260;

    // folder ends with '/' (an account's data folder); the file is folder + "orbaccount.ini".
    explicit CFileSyncStore(std::u16string folder);

    // Every key of the category's section; missing keys read as empty text or 0.
    FileSyncRecord Load(int32_t category) const;
    // LastServerMd5, LocalMd5, LastSyncTime, LastUploadTime and param, in this order; false when
    // one write failed. UploadError is not written.
    bool Save(int32_t category, const FileSyncRecord& record) const;
    // LastServerMd5 when serverMd5 is given, then LastSyncTime = now.
    void MarkSynced(int32_t category, const std::u16string* serverMd5) const;
    void SetLocalMd5(int32_t category, const std::u16string& md5) const;
    // With success: LastServerMd5 when given, LastUploadTime and LastSyncTime = now; always
    // UploadError = success.
    void RecordUpload(int32_t category, bool success, const std::u16string* serverMd5) const;

    // 1 when dataFile exists, the MD5 of its packed form is not empty and equals LocalMd5.
    int ValidByLocalMd5(int32_t category, const std::u16string& dataFile) const;
    // Stores the MD5 of dataFile's packed form as LocalMd5 when the file exists and packs.
    void UpdateByLocalMd5(int32_t category, const std::u16string& dataFile) const;

    // The latest LastUploadTime of the favourites, options and passwords and the notification
    // program's own upload time for the account; 0 when none is known.
    static int64_t GetLatestBackupTime(const LoginInfoRecord& account);

    // "%" and two hexadecimal digits give that byte, "+" a blank; a "%" without two characters
    // after it ends the text.
    static std::string DecodeParam(std::string_view text);

    const std::u16string& FilePath() const { return m_file; }

private:
    std::u16string ReadText(const std::u16string& section, const char16_t* key) const;
    bool WriteText(const std::u16string& section, const char16_t* key,
                   const std::u16string& value) const;
    void WriteNow(const std::u16string& section, const char16_t* key) const;

    std::u16string m_file;
};
