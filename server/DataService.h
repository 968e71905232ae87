// The data server's answers (api.php): the server time stamp and, for a live session, the
// account key. Every answer carries "API-RESULT" (1 done, 0 refused) and, when done,
// "API-VERIFY", the digest that lets the client check the body. The account key is handed out over
// HTTPS only, unless the settings allow plain HTTP. Thread-safe: the store is used under the given
// lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "AccountService.h"
#include "Database.h"
#include "ServerSettings.h"

namespace orb {

class DataService {
public:
    // How far a stamp may lie from the server's clock when a client sends it back.
    static constexpr std::time_t kStampWindowSeconds = 600;

    // Sessions older than the settings' lifetime get no account key.
    DataService(Database& db, std::mutex& dbMutex, const ServerSettings& settings);

    // Answers a form body ("a=...&m=...&...") that came over HTTPS when secure is set.
    Answer Api(const std::string& body, bool secure);

private:
    Answer Stamp();
    Answer AccountKey(const SignedQuery& form);
    // An answer that gives nothing; errno, when not 0, says why in the body.
    static Answer Refusal(int error = 0);
    static std::string NewKey();

    Database& m_db;
    std::mutex& m_dbMutex;
    int64_t m_sessionLifetimeSeconds;
    bool m_allowSecretsOverHttp;
};

}  // namespace orb
