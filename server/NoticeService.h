// The notice server's answer (index.php): the notices an operator has set for the backup
// categories, as one JSON object from a category's notice key to its text, to a request signed
// with the notice signing key. The plug-in reads answers of at most kLargestAnswer bytes, so a
// notice that would make the answer longer is refused when it is set. Thread-safe: the store is
// used under the given lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "AccountService.h"
#include "Database.h"
#include "ServerSettings.h"

namespace orb {

class NoticeService {
public:
    static constexpr size_t kLargestAnswer = 999;

    // The signing key comes from settings.
    NoticeService(Database& db, std::mutex& dbMutex, const ServerSettings& settings);

    // Answers the raw query "from=nimbo&appcode=A&time=T&sign=S": 200 with the notices when S is
    // the MD5 of "nimbo" A T and the key, 403 when it is not, 400 for a query of another form.
    Answer Index(const std::string& rawQuery);

    // Whether key is the notice key of a backup category the plug-in knows.
    static bool IsCategory(std::string_view key);
    // The answer's body for these notices.
    static std::string AnswerBody(const std::map<std::string, std::string>& notices);
    // The signature of a request.
    static std::string Sign(const std::string& appCode, const std::string& time,
                            const std::string& key);

private:
    Database& m_db;
    std::mutex& m_dbMutex;
    std::string m_signingKey;
};

}  // namespace orb
