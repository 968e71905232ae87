// The report server's answer (hc.php): a network-anomaly report arrives as Base64 of AES-128-ECB
// under the first 16 bytes of the report key, zero-filled; the server decrypts it and keeps the
// text (well-formed UTF-8, zero bytes included; anything else is refused). Reports come without a
// login, so their size and their number per client are limited. Thread-safe: the store is used
// under the given lock.
#pragma once

#include <mutex>
#include <string>

#include "AccountService.h"
#include "ClientThrottle.h"
#include "Database.h"
#include "ServerSettings.h"

namespace orb {

class ReportService {
public:
    // The key and the limits come from settings.
    ReportService(Database& db, std::mutex& dbMutex, const ServerSettings& settings);

    // Answers the report body sent from client's address.
    Answer Report(const std::string& body, const std::string& client);
    // The largest body a report may have.
    size_t MaxBytes() const { return m_maxBytes; }
    // The report text of body, or empty when it does not decrypt.
    std::string Decrypt(const std::string& body) const;

private:
    Database& m_db;
    std::mutex& m_dbMutex;
    std::string m_reportKey;
    size_t m_maxBytes;
    ClientThrottle m_throttle;
};

}  // namespace orb
