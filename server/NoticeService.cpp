/*
 * Answers signed notice requests. Index parses the raw query and checks its form, then its
 * signature against Sign. It then reads the notices from the shared store under the database lock
 * and serialises them with AnswerBody. A failure at any step becomes a plain-text answer from
 * Refused, so the client gets a status and a one-line reason.
 */
#include "NoticeService.h"

#include <algorithm>

#include "PasswordHash.h"
#include "ServerLog.h"
#include "ServerText.h"
#include "SignedQuery.h"

namespace orb {

namespace {

// The notice keys of the plug-in's backup categories.
constexpr std::string_view kCategories[] = {"favorites", "options",   "passwords",
                                            "reminders", "speeddial", "history"};

// Accepts digits only, between 1 and 19 of them: "0042" passes, while "", "-5" and "12a" do not.
bool IsDecimal(std::string_view text) {
    return !text.empty() && text.size() <= 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each refusal is one plain-text line ending in a newline, e.g. status 403 with the body "bad
// signature\n".
Answer Refused(int status, const std::string& why) {
    Answer answer;
    answer.status = status;
    answer.contentType = "text/plain";
    answer.body = why + "\n";
    return answer;
}

}  // namespace

NoticeService::NoticeService(Database& db, std::mutex& dbMutex, const ServerSettings& settings)
    : m_db(db), m_dbMutex(dbMutex), m_signingKey(settings.noticeSigningKey) {}

bool NoticeService::IsCategory(std::string_view key) {
    return std::find(std::begin(kCategories), std::end(kCategories), key) != std::end(kCategories);
}

std::string NoticeService::AnswerBody(const std::map<std::string, std::string>& notices) {
    Json::Value root(Json::objectValue);
    for (const auto& [category, text] : notices) {
        root[category] = text;
    }
    return WriteJson(root);
}

// The parts are joined without separators: appcode "A1" and time "42" sign the text "nimboA142"
// followed by the key, as lowercase hex MD5.
std::string NoticeService::Sign(const std::string& appCode, const std::string& time,
                                const std::string& key) {
    return PasswordHasher::Md5Hex("nimbo" + appCode + time + key);
}

Answer NoticeService::Index(const std::string& rawQuery) {
    const SignedQuery query(rawQuery);
    const std::string time = query.Value("time");
    // The form is checked before the signature, so a malformed query gets 400 with no hashing and
    // no log line.
    if (query.Value("from") != "nimbo" || !IsDecimal(time) || !query.Has("sign")) {
        return Refused(400, "bad request");
    }
    if (query.Value("sign") != Sign(query.Value("appcode"), time, m_signingKey)) {
        LogLine("index.php: refused a request with a wrong signature");
        return Refused(403, "bad signature");
    }
    std::optional<std::map<std::string, std::string>> notices;
    {
        // The lock covers the read and the reading of the error text, so another thread cannot
        // change the store's error in between. An empty optional means the read failed.
        std::lock_guard<std::mutex> lock(m_dbMutex);
        notices = m_db.Notices();
        if (!notices) {
            LogLine("index.php: " + m_db.Error());
        }
    }
    if (!notices) {
        return Refused(500, "cannot read the notices");
    }
    Answer answer;
    answer.body = AnswerBody(*notices);
    return answer;
}

}  // namespace orb
