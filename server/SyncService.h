// The sync server's answers (download.php and upload.php): whole packed backup files of one
// category of one account. The account is the live session named by the client's cookie text;
// every answer echoes the check number "vt" plus the offset shared with the plug-in, and carries
// "result=" lines (0 taken or sent, 2 taken over a copy the client had not seen, 3 unchanged, -2
// login no longer valid, -4 upload incomplete) with the packed content after an empty line.
// Each accepted upload becomes the newest of the category's kept versions (the last ten, with
// time, size and MD5) in one transaction, so a partial upload never becomes the current copy.
// Thread-safe: the store is used under the given lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "AccountService.h"
#include "Database.h"

namespace orb {

struct SyncRequest {
    std::string rawQuery;
    std::string qt;             // form field "t"
    std::string lastServerMd5;  // form field "last_server_md5"
    std::string localMd5;       // upload: form field "local_md5"
    bool hasData = false;       // upload: a file part "data" arrived
    std::string data;
};

class SyncService {
public:
    static constexpr int kKeptVersions = 10;
    static constexpr uint32_t kLargestUnpacked = 0x1400000;

    enum Result {
        kTaken = 0,
        kTakenOver = 2,
        kUnchanged = 3,
        kLoginInvalid = -2,
        kIncomplete = -4
    };

    SyncService(Database& db, std::mutex& dbMutex, int64_t sessionLifetimeSeconds, int vtOffset);

    Answer Download(const SyncRequest& request);
    Answer Upload(const SyncRequest& request);

    // The query's pieces that are not the request's own keys, joined with "&" as sent: the
    // category's parameter.
    static std::string ParamOf(const std::string& rawQuery);
    // Whether packed is a 4-byte length and a zlib stream that gives exactly that many bytes.
    static bool IsPacked(const std::string& packed);

private:
    // The account of the request's session when it matches the query's zid.
    std::optional<int64_t> AccountOf(const SyncRequest& request, const SignedQuery& query);
    Answer Reply(const SignedQuery& query, int result, const std::string& message) const;

    Database& m_db;
    std::mutex& m_dbMutex;
    int64_t m_sessionLifetimeSeconds;
    int m_vtOffset;
};

}  // namespace orb
