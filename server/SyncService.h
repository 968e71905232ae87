// The sync server's answers (download.php and upload.php): whole packed backup files of one
// category of one account. The account is the live session named by the client's cookie text;
// every answer echoes the check number "vt" plus the offset shared with the plug-in, and carries
// "result=" lines (0 taken or sent, 2 taken over a copy the client had not seen, 3 unchanged, -2
// login no longer valid, -4 upload incomplete; with a "msg=" the client shows: 5012 a category
// the server does not keep, 5031 a request over plain HTTP, 5032 the account's backup space is
// full) with the packed content after an empty line.
// Each accepted upload becomes the newest of the category's kept versions (the last ten, with
// time, size and MD5) in one transaction, so a partial upload never becomes the current copy.
// Nothing of an upload is unpacked before its session and its sizes have been checked; the check
// unpacks into a small buffer, a few uploads at a time, whatever length the upload states.
// Thread-safe: the store is used under the given lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "AccountService.h"
#include "Database.h"
#include "ServerSettings.h"

namespace orb {

struct SyncRequest {
    std::string rawQuery;
    std::string qt;             // form field "t"
    std::string lastServerMd5;  // form field "last_server_md5"
    std::string localMd5;       // upload: form field "local_md5"
    bool hasData = false;       // upload: a file part "data" arrived
    std::string data;
    bool secure = false;  // whether it came over HTTPS
};

class SyncService {
public:
    static constexpr int kKeptVersions = 10;
    static constexpr uint32_t kLargestUnpacked = 0x1400000;
    // How many uploads are unpacked at once.
    static constexpr std::ptrdiff_t kUnpacksAtOnce = 4;

    enum Result {
        kTaken = 0,
        kTakenOver = 2,
        kUnchanged = 3,
        kLoginInvalid = -2,
        kIncomplete = -4,
        kCategoryRefused = 5012,
        kSecureConnectionNeeded = 5031,
        kStorageFull = 5032
    };

    // The session lifetime, the check number's offset, the kept categories, the quota and
    // whether plain HTTP may carry cookies come from settings.
    SyncService(Database& db, std::mutex& dbMutex, const ServerSettings& settings);

    Answer Download(const SyncRequest& request);
    Answer Upload(const SyncRequest& request);

    // The query's pieces that are not the request's own keys, joined with "&" as sent: the
    // category's parameter.
    static std::string ParamOf(const std::string& rawQuery);
    // Whether packed is a 4-byte length and a zlib stream that gives exactly that many bytes.
    static bool IsPacked(const std::string& packed);

private:
    // The refusal of a request this server does not serve at all (plain HTTP, a category it does
    // not keep); nullopt for any other.
    std::optional<Answer> Refusal(const SyncRequest& request, const SignedQuery& query,
                                  int category, const char* page) const;
    // The account of the request's session when it matches the query's zid.
    std::optional<int64_t> AccountOf(const SyncRequest& request, const SignedQuery& query);
    Answer Reply(const SignedQuery& query, int result, const std::string& message) const;
    // IsPacked, with at most kUnpacksAtOnce callers at a time.
    bool IsPackedInTurn(const std::string& packed);

    Database& m_db;
    std::mutex& m_dbMutex;
    int64_t m_sessionLifetimeSeconds;
    int m_vtOffset;
    std::vector<int> m_categories;
    int64_t m_quotaBytes;
    bool m_allowSecretsOverHttp;
    std::counting_semaphore<kUnpacksAtOnce> m_unpacking{kUnpacksAtOnce};
};

}  // namespace orb
