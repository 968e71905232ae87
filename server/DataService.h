// The data server's answers (api.php): the server time stamp and, for a live session, the
// account key. Every answer carries "API-RESULT" (1 done, 0 refused) and, when done,
// "API-VERIFY", the digest that lets the client check the body. Thread-safe: the store is used
// under the given lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "AccountService.h"
#include "Database.h"

namespace orb {

class DataService {
public:
    // How far a stamp may lie from the server's clock when a client sends it back.
    static constexpr std::time_t kStampWindowSeconds = 600;

    // Sessions older than sessionLifetimeSeconds get no account key.
    DataService(Database& db, std::mutex& dbMutex, int64_t sessionLifetimeSeconds);

    // Answers a form body ("a=...&m=...&...").
    Answer Api(const std::string& body);

private:
    Answer Stamp();
    Answer AccountKey(const SignedQuery& form);
    static Answer Refusal();
    static std::string NewKey();

    Database& m_db;
    std::mutex& m_dbMutex;
    int64_t m_sessionLifetimeSeconds;
};

}  // namespace orb
