// The report server's answer (hc.php): a network-anomaly report arrives as Base64 of AES-128-ECB
// under the first 16 bytes of the report key, zero-filled; the server decrypts it and keeps the
// text (UTF-8; anything else is refused). Thread-safe: the store is used under the given lock.
#pragma once

#include <mutex>
#include <string>

#include "AccountService.h"
#include "Database.h"

namespace orb {

class ReportService {
public:
    ReportService(Database& db, std::mutex& dbMutex, std::string reportKey);

    Answer Report(const std::string& body);
    // The report text of body, or empty when it does not decrypt.
    std::string Decrypt(const std::string& body) const;

private:
    Database& m_db;
    std::mutex& m_dbMutex;
    std::string m_reportKey;
};

}  // namespace orb
