// The account server's answers (intf.php, checkpwc.php, logout.php). Each request's signature is
// checked with the application key; the check number "vt" is echoed on every answer; a login that
// succeeds opens a session whose Q and T cookies are set, and which expires after the configured
// lifetime or at a logout. Every login attempt is counted before its slow hash runs, so parallel
// attempts cannot pass the picture-code limit; an unknown user answers as a wrong password does,
// after as long a hash, and its attempts are counted in the store as an account's are, at the
// same cost. Thread-safe: the store is used under the given lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ClientThrottle.h"
#include "Database.h"
#include "ServerSettings.h"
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
        // This server's own: a client over its limit of logins or registrations.
        kTooManyRequests = 5030,
        // This server's own: a secret sent over plain HTTP while the settings forbid it.
        kSecureConnectionNeeded = 5031,
    };

    // Where a request came from: the client's address and whether it came over HTTPS.
    struct Peer {
        std::string address;
        bool secure = false;
    };

    // The keys, the session lifetime, the limits per client and whether secrets may travel over
    // plain HTTP come from settings.
    AccountService(Database& db, std::mutex& dbMutex, const ServerSettings& settings);

    static constexpr size_t kMaxEmailLength = 254;
    // Wrong passwords after which a login of the account must carry a picture code.
    static constexpr int kFailuresBeforeCaptcha = 3;
    // A count of wrong passwords whose latest is older than this starts over.
    static constexpr int64_t kFailureMemorySeconds = 900;
    static constexpr int64_t kCaptchaMaxAgeSeconds = 600;
    // The characters of a picture code: digits and capitals that cannot be taken for each other,
    // drawn in several faces (so neither B, G, S, V nor Z, which pass for 8, 6, 5, U and 2).
    static constexpr size_t kCaptchaDigits = 4;
    static constexpr char kCaptchaAlphabet[] = "23456789ACDEFHJKMNPQRTUWXY";
    // Registrations from one client address after which the next must carry a picture code.
    static constexpr size_t kRegistrationsBeforeCaptcha = 3;
    static constexpr int64_t kRegistrationWindowSeconds = 3600;

    // A plain address: one "@" with text before it and a dotted domain after it, printable ASCII.
    static bool IsEmailAddress(const std::string& text);

    // The "http://host:port" under which this server serves head pictures; set before serving.
    void SetPictureBase(const std::string& base) { m_pictureBase = base; }
    // The address of an account's head picture.
    std::string HeadPictureUrl(int64_t zid) const;
    // The PNG of head picture zid. Every number has one, whether or not an account has it, so
    // the pictures do not tell which accounts exist.
    static std::string HeadPicture(int64_t zid);

    // Answers intf.php for the raw query text (everything after "?").
    Answer Intf(const std::string& rawQuery, const Peer& peer);
    // Answers checkpwc.php: the body "Q=...&T=..." names a session; the answer is the text
    // "errno=N" (1 for cookies of no live session), with "&head_url=" after it on success, and
    // the session's cookies again.
    Answer CheckPwc(const std::string& rawQuery, const std::string& body, const Peer& peer);
    // Answers logout.php: the body is the cookie check's; "errno=0" when it ended the session,
    // "errno=1" when the cookies name no live session.
    Answer Logout(const std::string& body, const Peer& peer);

private:
    Answer Login(const SignedQuery& query, const Peer& peer);
    // Counts an attempt of userName before its password is checked, after demanding a picture
    // code when the count has reached the limit; 0, or the error to answer. The caller holds the
    // lock.
    int CountAttempt(const SignedQuery& query, const std::string& userName,
                     const std::optional<Account>& account, int64_t now);
    Answer Register(const SignedQuery& query, const Peer& peer);
    // Whether a registration from client must carry a picture code; the caller holds the lock.
    bool RegistrationNeedsCaptcha(const SignedQuery& query, const std::string& client);
    // Whether a secret may be taken over this connection.
    bool SecretAllowed(const Peer& peer) const;
    Answer Captcha();
    Answer HeadShot(const SignedQuery& query);
    // 0 when the query carries the right code of a token issued here; the caller holds the lock.
    int CheckCaptcha(const SignedQuery& query);
    Answer OpenSession(const Account& account, const Peer& peer);
    static void SetSessionCookies(const SessionCookies::Fields& q, const SessionCookies::Fields& t,
                                  bool secure, Answer& answer);
    // The text answer "errno=N" of the cookie check and the logout.
    static Answer TextAnswer(int error);
    static Answer Failure(int error, const std::string& message);
    static void EchoCheckNumber(const SignedQuery& query, Answer& answer);
    static std::string RandomToken();

    Database& m_db;
    std::mutex& m_dbMutex;
    std::string m_applicationKey;
    int64_t m_sessionLifetimeSeconds;
    bool m_allowSecretsOverHttp;
    std::string m_pictureBase;
    // A hash of no password, checked for unknown users so that they take as long as known ones.
    PasswordHash m_dummyPassword;
    ClientThrottle m_loginThrottle;
    ClientThrottle m_registrationThrottle;
    // The times of the recent registrations of each client address (counted before their slow
    // hash, dropped again when they fail), under the store's lock.
    std::map<std::string, std::deque<int64_t>> m_registrations;
};

}  // namespace orb
