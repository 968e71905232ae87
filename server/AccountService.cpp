/*
 * Serves the account server's endpoints. Intf dispatches signed intf.php queries to the login,
 * head-picture, picture-code and registration handlers, while CheckPwc and Logout act on the Q and
 * T session cookies in a request body. Each handler builds an Answer from a status, a content
 * type, a body and headers, and Intf and CheckPwc echo the query's vt number on it. Login and
 * Register follow one order: check the input, pass a per-address throttle, count the attempt under
 * the store lock, release the lock for the slow hash, then lock again and open a session that sets
 * both cookies.
 */
#include "AccountService.h"

#include <json/json.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <utility>

#include "CaptchaImage.h"
#include "DefaultHeadImage.h"
#include "PasswordHash.h"
#include "ServerLog.h"
#include "ServerText.h"

namespace orb {

namespace {

// Random bytes behind each session secret and picture-code token.
constexpr size_t kTokenBytes = 24;
// Unknown user names whose wrong passwords are remembered before the old ones are swept out.

// Error texts of the account server's numbers.
const char* ErrorText(int error) {
    // Maps an error number to its message by linear search; any number not listed, such as
    // kInvalidRequest or kCookieRefused, falls through to the generic text.
    static constexpr std::pair<int, const char*> kTexts[] = {
        {AccountService::kEmailEmpty, "邮箱不能为空"},
        {AccountService::kPasswordEmpty, "密码不能为空"},
        {AccountService::kEmailTaken, "邮箱已存在"},
        {AccountService::kEmailMalformed, "邮箱格式错误"},
        {AccountService::kAccountEmpty, "帐号不能为空"},
        {AccountService::kAccountUnknown, "帐号不存在"},
        {AccountService::kWrongPassword, "帐号或密码错误"},
        {AccountService::kCaptchaNeeded, "需要显示验证码"},
        {AccountService::kCaptchaWrong, "验证码错误"},
        {AccountService::kSessionInvalid, "用户验证失败，需重新登录"},
        {AccountService::kCaptchaFailed, "获取验证码失败"},
        {AccountService::kTooManyRequests, "请求过于频繁，请稍后再试"},
        {AccountService::kSecureConnectionNeeded, "请使用安全连接(HTTPS)"},
    };
    for (const auto& [number, text] : kTexts) {
        if (number == error) {
            return text;
        }
    }
    return "无效的请求";
}

// Folds letters byte by byte so that failures of "Bob" and "bob" count against one name.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// The settings' counts become the throttles' capacities: logins per address per minute,
// registrations per address per hour.
AccountService::AccountService(Database& db, std::mutex& dbMutex, const ServerSettings& settings)
    : m_db(db),
      m_dbMutex(dbMutex),
      m_applicationKey(settings.applicationKey),
      m_sessionLifetimeSeconds(settings.sessionLifetimeSeconds),
      m_allowSecretsOverHttp(settings.allowSecretsOverHttp),
      m_loginThrottle(static_cast<size_t>(settings.loginsPerMinute), std::chrono::minutes(1)),
      m_registrationThrottle(static_cast<size_t>(settings.registrationsPerHour),
                             std::chrono::hours(1)) {
    // A random digest nobody knows, hashed like a stored password.
    PasswordHasher::Hash(RandomToken(), m_dummyPassword);
}

bool AccountService::SecretAllowed(const Peer& peer) const {
    // Plain HTTP passes only when the settings allow it.
    return peer.secure || m_allowSecretsOverHttp;
}

Answer AccountService::Failure(int error, const std::string& message) {
    Json::Value root;
    root["errno"] = error;
    // An empty message takes the standard text of the number. The answer keeps status 200 and the
    // JSON content type, so failures travel in errno.
    root["errmsg"] = message.empty() ? ErrorText(error) : message;
    Answer answer;
    answer.body = WriteJson(root);
    return answer;
}

std::string AccountService::RandomToken() {
    return RandomHex(kTokenBytes);
}

Answer AccountService::Intf(const std::string& rawQuery, const Peer& peer) {
    const SignedQuery query(rawQuery);
    const std::string method = query.Value("method");
    // Only login and registration carry a password, so only they are refused over plain HTTP;
    // picture-code and head-picture requests are not.
    const bool carriesPassword = method == "UserIntf.login" || method == "UserIntf.registerByEmail";
    Answer answer;
    // The signature is checked first, so a badly signed request gets kInvalidRequest whatever its
    // method.
    if (!query.SignatureValid(m_applicationKey)) {
        LogLine("intf.php: refused a request with a wrong signature");
        answer = Failure(kInvalidRequest, "");
    } else if (carriesPassword && !SecretAllowed(peer)) {
        LogLine("intf.php: refused a password sent over plain HTTP by " + peer.address);
        answer = Failure(kSecureConnectionNeeded, "");
    } else if (method == "UserIntf.login") {
        answer = Login(query, peer);
    } else if (method == "UserIntf.getHeadShotByZid") {
        answer = HeadShot(query);
    } else if (method == "UserIntf.getCaptcha") {
        answer = Captcha();
    } else if (method == "UserIntf.registerByEmail") {
        answer = Register(query, peer);
    } else {
        answer = Failure(kInvalidRequest, "");
    }
    // Every outcome, failures included, gets the vt echo.
    EchoCheckNumber(query, answer);
    return answer;
}

// The client trusts an answer only when it echoes the request's check number; only a decimal
// number is echoed, so no input reaches the headers unchecked.
void AccountService::EchoCheckNumber(const SignedQuery& query, Answer& answer) {
    const std::string vt = query.Value("vt");
    // The digits start at index 1 after a leading minus and at 0 otherwise. "-42" passes (size 3 >
    // 1, the rest digits); "-" alone fails (size 1 is not > 1); "12a" fails. The 11-character
    // limit counts the minus.
    const size_t digits = !vt.empty() && vt[0] == '-' ? 1 : 0;
    if (vt.size() > digits && vt.size() <= 11 &&
        vt.find_first_not_of("0123456789", digits) == std::string::npos) {
        answer.headers.emplace("vt", vt);
    }
}

Answer AccountService::TextAnswer(int error) {
    Answer answer;
    // Still status 200: callers read errno from the plain-text body.
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = "errno=" + std::to_string(error);
    return answer;
}

Answer AccountService::CheckPwc(const std::string& rawQuery, const std::string& body,
                                const Peer& peer) {
    const SignedQuery query(rawQuery);
    const SignedQuery cookies(body);
    int error = 0;
    std::optional<int64_t> zid;
    // Here the HTTPS rule comes before the signature, the reverse of Intf's order, so a badly
    // signed plain-HTTP request answers kSecureConnectionNeeded.
    if (!SecretAllowed(peer)) {
        LogLine("checkpwc.php: refused cookies sent over plain HTTP by " + peer.address);
        error = kSecureConnectionNeeded;
    } else if (!query.SignatureValid(m_applicationKey)) {
        LogLine("checkpwc.php: refused a request with a wrong signature");
        error = kInvalidRequest;
    } else {
        // The lock covers only the store lookup; the answer is built after it is released.
        std::lock_guard<std::mutex> lock(m_dbMutex);
        zid = SessionCookies::FindAccount(m_db, cookies.Value("Q"), cookies.Value("T"),
                                          m_sessionLifetimeSeconds);
        if (!zid) {
            error = kCookieRefused;
        }
    }
    Answer answer = TextAnswer(error);
    if (error == 0) {
        // error stays 0 only when the lookup returned an account, so zid holds a value here.
        answer.body += "&head_url=" + HeadPictureUrl(*zid);
        // The cookies go back as the client sent them, its web flag included.
        SetSessionCookies(*SessionCookies::ParseQ(cookies.Value("Q")),
                          *SessionCookies::ParseT(cookies.Value("T")), peer.secure, answer);
    }
    EchoCheckNumber(query, answer);
    return answer;
}

Answer AccountService::Logout(const std::string& body, const Peer& peer) {
    // Logout takes only the body. There is no query, so no signature is checked and no vt is
    // echoed.
    if (!SecretAllowed(peer)) {
        LogLine("logout.php: refused cookies sent over plain HTTP by " + peer.address);
        return TextAnswer(kSecureConnectionNeeded);
    }
    const SignedQuery cookies(body);
    std::optional<int64_t> zid;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        zid = SessionCookies::EndSession(m_db, cookies.Value("Q"), cookies.Value("T"),
                                         m_sessionLifetimeSeconds);
    }
    if (!zid) {
        return TextAnswer(kCookieRefused);
    }
    LogLine("logout.php: ended a session of account " + std::to_string(*zid));
    return TextAnswer(0);
}

// Over HTTPS the cookies are marked Secure, so that a client never sends them in the clear.
void AccountService::SetSessionCookies(const SessionCookies::Fields& q,
                                       const SessionCookies::Fields& t, bool secure,
                                       Answer& answer) {
    const std::string secureFlag = secure ? "; Secure" : "";
    // The multimap keeps both Set-Cookie headers, where a map would collapse them into one. Q
    // stays readable to scripts, while T is HttpOnly.
    answer.headers.emplace("Set-Cookie", "Q=" + SessionCookies::MakeQ(q) + "; path=/" + secureFlag);
    answer.headers.emplace("Set-Cookie",
                           "T=" + SessionCookies::MakeT(t) + "; path=/; HttpOnly" + secureFlag);
}

Answer AccountService::Login(const SignedQuery& query, const Peer& peer) {
    const std::string userName = query.Value("username");
    const std::string digest = query.Value("password");
    if (userName.empty()) {
        return Failure(kAccountEmpty, "");
    }
    if (digest.empty()) {
        return Failure(kPasswordEmpty, "");
    }
    // The throttle comes before the lock and the lookup, so an address over its limit never
    // touches the store.
    if (!m_loginThrottle.Admit(peer.address)) {
        LogLine("intf.php: refused a login over the limit of " + peer.address);
        return Failure(kTooManyRequests, "");
    }
    const auto now = static_cast<int64_t>(std::time(nullptr));
    std::unique_lock<std::mutex> lock(m_dbMutex);
    const std::optional<Account> account = m_db.FindAccount(userName);
    // CountAttempt may demand a picture code, and it records this attempt as a failure before the
    // password is known.
    if (const int error = CountAttempt(query, userName, account, now)) {
        return Failure(error, "");
    }
    // The slow hash runs without the lock, so logins do not queue behind each other. An unknown
    // user's password is checked against a hash of no password, so that it takes as long.
    lock.unlock();
    // Verify runs before has_value is tested, so an unknown name pays for the hash as a known one
    // does.
    const bool passwordRight =
        PasswordHasher::Verify(digest, account ? account->password : m_dummyPassword) &&
        account.has_value();
    lock.lock();
    if (!passwordRight) {
        LogLine("intf.php: wrong user name or password");
        return Failure(kWrongPassword, "");
    }
    // Only a right password clears the count that CountAttempt raised.
    m_db.ClearFailures(account->zid);
    return OpenSession(*account, peer);
}

int AccountService::CountAttempt(const SignedQuery& query, const std::string& userName,
                                 const std::optional<Account>& account, int64_t now) {
    const int64_t forgotten = now - kFailureMemorySeconds;
    // A known account's count starts over once its last failure is older than 900 seconds. With
    // now = 10000, forgotten is 9100, so a failure at 9000 is forgotten and one at 9200 still
    // counts. Unknown names ask the store under the lowercased name.
    const int failures = account ? (account->lastFailure >= forgotten ? account->failures : 0)
                                 : m_db.NameFailures(Lower(userName), now, kFailureMemorySeconds);
    // Once three failures are remembered, each further attempt must carry a correct picture code.
    if (failures >= kFailuresBeforeCaptcha) {
        if (const int error = CheckCaptcha(query)) {
            return error;
        }
    }
    // Counted as failed until the password proves right, so attempts in parallel all see it. A
    // name without an account is counted in the store as well: the write is what a known name's
    // attempt costs most, so both take as long.
    const bool counted = account
                             ? m_db.CountFailure(account->zid, now, kFailureMemorySeconds)
                             : m_db.CountNameFailure(Lower(userName), now, kFailureMemorySeconds);
    // When the store cannot record the attempt the login is refused, so no attempt goes uncounted.
    if (!counted) {
        LogLine("intf.php: cannot count a login attempt: " + m_db.Error());
        return kInvalidRequest;
    }
    return 0;
}

// Answers with the account and the cookies of a new session; the caller holds the store's lock.
Answer AccountService::OpenSession(const Account& account, const Peer& peer) {
    // Each cookie gets its own random secret; both are stored below as one session of the account.
    SessionCookies::Fields q{account.zid, account.userName, RandomToken(), ""};
    SessionCookies::Fields t{account.zid, account.userName, RandomToken(), "0"};
    // Expired sessions are swept each time one opens.
    m_db.DropExpiredSessions(m_sessionLifetimeSeconds);
    // An empty secret is taken as failed generation. It and a failed insert answer status 500 with
    // plain text rather than a JSON errno.
    if (q.secret.empty() || t.secret.empty() || !m_db.AddSession(q.secret, t.secret, account.zid)) {
        LogLine("intf.php: cannot open a session: " + m_db.Error());
        Answer answer;
        answer.status = 500;
        answer.contentType = "text/plain";
        answer.body = "cannot open a session\n";
        return answer;
    }
    Json::Value root;
    root["errno"] = 0;
    Json::Value& user = root["user"];
    user["zid"] = static_cast<Json::Int64>(account.zid);
    user["username"] = account.userName;
    user["loginemail"] = account.email;
    user["head_pic"] = HeadPictureUrl(account.zid);
    Answer answer;
    answer.body = WriteJson(root);
    SetSessionCookies(q, t, peer.secure, answer);
    LogLine("intf.php: account " + std::to_string(account.zid) + " logged in");
    return answer;
}

std::string AccountService::HeadPictureUrl(int64_t zid) const {
    return m_pictureBase + "/head/" + std::to_string(zid) + ".png";
}

std::string AccountService::HeadPicture(int64_t zid) {
    // Every number shows its default picture until pictures can be uploaded, so that a picture
    // tells nothing of whether the account exists.
    return DefaultHeadImage::Png(zid);
}

Answer AccountService::HeadShot(const SignedQuery& query) {
    const std::string zidText = query.Value("zid");
    // At most 18 decimal digits, so the value fits int64 (whose largest value has 19 digits) and
    // stoll cannot throw.
    if (zidText.empty() || zidText.size() > 18 ||
        zidText.find_first_not_of("0123456789") != std::string::npos) {
        return Failure(kAccountUnknown, "");
    }
    // Any number has a picture, so the answer does not tell whether the account exists.
    const int64_t zid = std::stoll(zidText);
    Json::Value root;
    root["errno"] = 0;
    root["head_shot"] = HeadPictureUrl(zid);
    Answer answer;
    answer.body = WriteJson(root);
    return answer;
}

int AccountService::CheckCaptcha(const SignedQuery& query) {
    const std::string sc = query.Value("sc");
    // Without a token the client has not fetched a picture yet, so the answer asks for one rather
    // than calling the code wrong.
    if (sc.empty()) {
        return kCaptchaNeeded;
    }
    // An absent code answers kCaptchaWrong whatever was typed.
    const std::optional<std::string> code = m_db.TakeCaptcha(sc, kCaptchaMaxAgeSeconds);
    // People type the letters in either case.
    std::string typed = query.Value("uc");
    // The alphabet has only capitals, so uppercasing lets lowercase typing match.
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return code && *code == typed ? 0 : kCaptchaWrong;
}

Answer AccountService::Captcha() {
    const std::string sc = RandomToken();
    std::string code;
    // Bytes beyond the last whole round of the alphabet are dropped, so every character is as
    // likely as any other.
    constexpr size_t kAlphabetSize = sizeof kCaptchaAlphabet - 1;
    // With 26 characters, kUsable = 256 - 256 % 26 = 256 - 22 = 234. Bytes 0 to 233 cover each
    // character exactly 9 times, and bytes 234 to 255 are drawn again.
    constexpr unsigned kUsable = 256 - 256 % kAlphabetSize;
    // An empty token skips the loop and fails below.
    while (!sc.empty() && code.size() < kCaptchaDigits) {
        unsigned char byte = 0;
        // RAND_bytes returns 1 on success; any other value fails the request.
        if (RAND_bytes(&byte, 1) != 1) {
            return Failure(kCaptchaFailed, "");
        }
        if (byte < kUsable) {
            code += kCaptchaAlphabet[byte % kAlphabetSize];
        }
    }
    if (sc.empty()) {
        return Failure(kCaptchaFailed, "");
    }
    // The image is drawn outside the lock; only storing the code needs the store.
    const std::string png = CaptchaImage::Png(code);
    bool stored = false;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        // An empty PNG also counts as failure, so a code is never stored without its picture.
        stored = !png.empty() && m_db.AddCaptcha(sc, code);
    }
    if (!stored) {
        return Failure(kCaptchaFailed, "");
    }
    Answer answer;
    answer.contentType = "image/png";
    answer.body = png;
    // The token goes back in the sc header, and the client returns it as sc with the typed code as
    // uc.
    answer.headers.emplace("sc", sc);
    return answer;
}

bool AccountService::RegistrationNeedsCaptcha(const SignedQuery& query, const std::string& client) {
    // A request that already carries a token or a typed code is always checked, so sending a wrong
    // code cannot skip the check.
    if (!query.Value("sc").empty() || !query.Value("uc").empty()) {
        return true;
    }
    const auto found = m_registrations.find(client);
    if (found == m_registrations.end()) {
        return false;
    }
    std::deque<int64_t>& times = found->second;
    const int64_t oldest = static_cast<int64_t>(std::time(nullptr)) - kRegistrationWindowSeconds;
    // Times older than the 3600-second window are dropped from the front. An address left with
    // none is erased, so the map keeps only recent clients.
    while (!times.empty() && times.front() < oldest) {
        times.pop_front();
    }
    if (times.empty()) {
        m_registrations.erase(found);
        return false;
    }
    // With three registrations in the last hour, the fourth must carry a picture code.
    return times.size() >= kRegistrationsBeforeCaptcha;
}

Answer AccountService::Register(const SignedQuery& query, const Peer& peer) {
    const std::string email = query.Value("loginemail");
    const std::string digest = query.Value("password");
    if (email.empty()) {
        return Failure(kEmailEmpty, "");
    }
    if (digest.empty()) {
        return Failure(kPasswordEmpty, "");
    }
    if (!IsEmailAddress(email)) {
        return Failure(kEmailMalformed, "");
    }
    // The throttle comes before the lock, as in Login.
    if (!m_registrationThrottle.Admit(peer.address)) {
        LogLine("intf.php: refused a registration over the limit of " + peer.address);
        return Failure(kTooManyRequests, "");
    }
    const std::string& client = peer.address;
    std::unique_lock<std::mutex> lock(m_dbMutex);
    // The picture code is checked before the slow hash, so a refused request costs little.
    if (RegistrationNeedsCaptcha(query, client)) {
        if (const int error = CheckCaptcha(query)) {
            return Failure(error, "");
        }
    }
    // The registration counts before the hash, so parallel ones see each other; a registration
    // that fails gives its place back, unless it found the address taken: trying addresses one
    // after another must meet the picture code as registering does.
    const auto now = static_cast<int64_t>(std::time(nullptr));
    // Recorded under the lock, before the hash.
    m_registrations[client].push_back(now);
    const auto giveBack = [&](int error) {
        std::deque<int64_t>& times = m_registrations[client];
        const auto mine = std::find(times.rbegin(), times.rend(), now);
        if (mine != times.rend()) {
            // The search starts at the newest end to find this request's time, and
            // std::next(mine).base() is the forward iterator to that same element. A parallel
            // request in the same second has an equal time, so either may be removed; the count
            // comes out the same.
            times.erase(std::next(mine).base());
        }
        return Failure(error, "");
    };
    // The hash runs without the lock so other requests can proceed.
    lock.unlock();
    PasswordHash hash;
    const bool hashed = PasswordHasher::Hash(digest, hash);
    lock.lock();
    if (!hashed) {
        return giveBack(kInvalidRequest);
    }
    switch (m_db.AddAccount(email, hash)) {
        case Database::Result::Ok:
            break;
        case Database::Result::Exists:
            return Failure(kEmailTaken, "");
        case Database::Result::Failed:
            LogLine("intf.php: cannot add an account: " + m_db.Error());
            return giveBack(kInvalidRequest);
    }
    // The new account is read back by the email it was added under, to get the zid the store gave
    // it for the session.
    const std::optional<Account> account = m_db.FindAccount(email);
    if (!account) {
        return Failure(kInvalidRequest, "");
    }
    LogLine("intf.php: registered account " + std::to_string(account->zid));
    return OpenSession(*account, peer);
}

bool AccountService::IsEmailAddress(const std::string& text) {
    const size_t at = text.find('@');
    if (text.size() > kMaxEmailLength || at == 0 || at == std::string::npos ||
        text.find('@', at + 1) != std::string::npos) {
        return false;
    }
    const size_t dot = text.find('.', at + 1);
    if (dot == std::string::npos || dot == at + 1 || dot + 1 == text.size() || text.back() == '.') {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Only printable ASCII other than space, &, ", < and >; control bytes and every byte of a
        // multibyte character are rejected.
        return byte > 0x20 && byte < 0x7f && c != '&' && c != '"' && c != '<' && c != '>';
    });
}

}  // namespace orb
