// The account server's answers (intf.php). Each request's signature is checked with the
// application key; the check number "vt" is echoed on every answer; a login that succeeds opens a
// session whose Q and T cookies are set, and which expires after the configured lifetime.
// Thread-safe: the store is used under the given lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Database.h"
#include "SessionCookies.h"
#include "SignedQuery.h"

namespace orb {

struct Answer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::multimap<std::string, std::string> headers;
};

class AccountService {
public:
    // The account server's error numbers.
    enum Error {
        // checkpwc.php: the cookies name no live session; the client then asks for the password.
        kCookieRefused = 1,
        kEmailEmpty = 5001,
        kPasswordEmpty = 5002,
        kEmailTaken = 5003,
        kEmailMalformed = 5004,
        kAccountEmpty = 5006,
        kAccountUnknown = 5007,
        kWrongPassword = 5009,
        kCaptchaNeeded = 5010,
        kCaptchaWrong = 5011,
        kInvalidRequest = 5012,
        kSessionInvalid = 5016,
        kCaptchaFailed = 5024,
    };

    // Sessions are refused once they are older than sessionLifetimeSeconds.
    AccountService(Database& db, std::mutex& dbMutex, std::string applicationKey,
                   int64_t sessionLifetimeSeconds);

    static constexpr size_t kMaxEmailLength = 254;
    // Wrong passwords after which a login of the account must carry a picture code.
    static constexpr int kFailuresBeforeCaptcha = 3;
    static constexpr int64_t kCaptchaMaxAgeSeconds = 600;
    static constexpr size_t kCaptchaDigits = 4;
    // Registrations from one client address after which the next must carry a picture code.
    static constexpr size_t kRegistrationsBeforeCaptcha = 3;
    static constexpr int64_t kRegistrationWindowSeconds = 3600;

    // A plain address: one "@" with text before it and a dotted domain after it, printable ASCII.
    static bool IsEmailAddress(const std::string& text);

    // The "http://host:port" under which this server serves head pictures; set before serving.
    void SetPictureBase(const std::string& base) { m_pictureBase = base; }
    // The address of an account's head picture.
    std::string HeadPictureUrl(int64_t zid) const;
    // The PNG of account zid's head picture; empty when there is no such account.
    std::string HeadPicture(int64_t zid);

    // Answers intf.php for the raw query text (everything after "?") from a client address.
    Answer Intf(const std::string& rawQuery, const std::string& client);
    // Answers checkpwc.php: the body "Q=...&T=..." names a session; the answer is the text
    // "errno=N" (1 for cookies of no live session), with "&head_url=" after it on success, and
    // the session's cookies again.
    Answer CheckPwc(const std::string& rawQuery, const std::string& body);

private:
    Answer Login(const SignedQuery& query);
    Answer Register(const SignedQuery& query, const std::string& client);
    // Whether a registration from client must carry a picture code; the caller holds the lock.
    bool RegistrationNeedsCaptcha(const SignedQuery& query, const std::string& client);
    Answer Captcha();
    Answer HeadShot(const SignedQuery& query);
    // 0 when the query carries the right code of a token issued here; the caller holds the lock.
    int CheckCaptcha(const SignedQuery& query);
    Answer OpenSession(const Account& account);
    static void SetSessionCookies(const SessionCookies::Fields& q, const SessionCookies::Fields& t,
                                  Answer& answer);
    static Answer Failure(int error, const std::string& message);
    static void EchoCheckNumber(const SignedQuery& query, Answer& answer);
    static std::string RandomToken();

    Database& m_db;
    std::mutex& m_dbMutex;
    std::string m_applicationKey;
    int64_t m_sessionLifetimeSeconds;
    std::string m_pictureBase;
    // The times of the recent registrations of each client address, under the store's lock.
    std::map<std::string, std::deque<int64_t>> m_registrations;
};

}  // namespace orb
