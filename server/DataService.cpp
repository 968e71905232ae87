/*
 * Answers the plug-in's api.php form calls. Api routes on the a and m fields to a timestamp
 * answer, an account-key answer or a refusal. A key request needs a fresh stamp and an MD5 sign
 * over the stamp, qt and the stamp minus its last character. The account is found from qt's Q and
 * T values while the shared database lock is held.
 */
#include "DataService.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <cstdlib>

#include "PasswordHash.h"
#include "QtCookie.h"
#include "ServerLog.h"
#include "ServerText.h"
#include "SessionCookies.h"

namespace orb {

namespace {

constexpr size_t kKeyBytes = 16;

std::string Base64(const std::string& bytes) {
    // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes, plus a closing zero
    // byte. For example, 16 bytes need 4*6+1 = 25, and the returned length of 24 drops the zero.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

bool StampIsFresh(const std::string& stamp) {
    // Allowing at most 12 digits keeps strtoll far from overflow. The stamp may differ from the
    // server clock by up to kStampWindowSeconds in either direction.
    if (stamp.empty() || stamp.size() > 12 ||
        stamp.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const std::time_t value = static_cast<std::time_t>(std::strtoll(stamp.c_str(), nullptr, 10));
    return std::llabs(static_cast<long long>(std::time(nullptr) - value)) <=
           DataService::kStampWindowSeconds;
}

}  // namespace

DataService::DataService(Database& db, std::mutex& dbMutex, const ServerSettings& settings)
    : m_db(db),
      m_dbMutex(dbMutex),
      m_sessionLifetimeSeconds(settings.sessionLifetimeSeconds),
      m_allowSecretsOverHttp(settings.allowSecretsOverHttp) {}

Answer DataService::Refusal(int error) {
    Answer answer;
    answer.body = "{}";
    // Error 0 gives an empty JSON object; any other code adds errno and errmsg.
    if (error != 0) {
        Json::Value root;
        root["errno"] = error;
        root["errmsg"] = "the account key is given over HTTPS only";
        answer.body = WriteJson(root);
    }
    answer.headers.emplace("API-RESULT", "0");
    return answer;
}

std::string DataService::NewKey() {
    // Printable, without zero bytes: clients keep the key as text up to its first zero byte.
    return RandomHex(kKeyBytes);
}

Answer DataService::Api(const std::string& body, bool secure) {
    const SignedQuery form(body);
    const std::string a = form.Value("a");
    const std::string m = form.Value("m");
    if (a == "common" && m == "stamp") {
        return Stamp();
    }
    // The stamp request is answered over either scheme, but a key request over plain HTTP is
    // refused unless the settings allow secrets over HTTP.
    if (a == "thirdkey" && m == "get" && !secure && !m_allowSecretsOverHttp) {
        LogLine("api.php: refused an account key request over plain HTTP");
        return Refusal(AccountService::kSecureConnectionNeeded);
    }
    if (a == "thirdkey" && m == "get") {
        return AccountKey(form);
    }
    return Refusal();
}

Answer DataService::Stamp() {
    Json::Value root;
    root["stamp"] = std::to_string(std::time(nullptr));
    Answer answer;
    answer.body = WriteJson(root);
    answer.headers.emplace("API-RESULT", "1");
    answer.headers.emplace("API-VERIFY", PasswordHasher::Md5Hex(answer.body));
    return answer;
}

Answer DataService::AccountKey(const SignedQuery& form) {
    const std::string stamp = form.Value("stamp");
    const std::string qt = form.Value("qt");
    if (!StampIsFresh(stamp)) {
        return Refusal();
    }
    // Example: stamp "12345" gives "1234", so the sign must equal the MD5 of "12345" + qt +
    // "1234".
    const std::string shorter = stamp.substr(0, stamp.size() - 1);
    if (form.Value("sign") != PasswordHasher::Md5Hex(stamp + qt + shorter)) {
        LogLine("api.php: refused an account key request with a wrong sign");
        return Refusal();
    }
    std::optional<std::string> key;
    {
        // The account lookup and the key call happen under one hold of the database lock.
        std::lock_guard<std::mutex> lock(m_dbMutex);
        const std::optional<int64_t> zid = SessionCookies::FindAccount(
            m_db, QtCookieValue(qt, "Q"), QtCookieValue(qt, "T"), m_sessionLifetimeSeconds);
        const std::string newKey = NewKey();
        if (zid && !newKey.empty()) {
            key = m_db.AccountKey(*zid, newKey);
        }
    }
    if (!key) {
        return Refusal();
    }
    Json::Value root;
    root["key"] = Base64(*key);
    Answer answer;
    answer.body = WriteJson(root);
    answer.headers.emplace("API-RESULT", "1");
    // Wrapping the body in the stamp and the shortened stamp ties this answer to the request's
    // stamp, whereas Stamp signs its body alone.
    answer.headers.emplace("API-VERIFY", PasswordHasher::Md5Hex(stamp + answer.body + shorter));
    return answer;
}

}  // namespace orb
