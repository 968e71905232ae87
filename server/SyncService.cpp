#include "SyncService.h"

#include <zlib.h>

#include <array>
#include <ctime>

#include "PasswordHash.h"
#include "QtCookie.h"
#include "ServerLog.h"
#include "SessionCookies.h"
#include "SignedQuery.h"

namespace orb {

namespace {

constexpr std::array<std::string_view, 12> kOwnKeys = {
    "filetype",           "filesize", "module_version", "zid", "mid", "guid", "main_version",
    "usercenter_version", "pid",      "ppid",           "tid", "vt"};

constexpr const char* kLoginInvalidText = "登录已失效，请重新登录";
constexpr const char* kIncompleteText = "上传的数据不完整，请重新备份";

bool IsDecimal(const std::string& text, size_t longest) {
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > sign && text.size() <= longest &&
           text.find_first_not_of("0123456789", sign) == std::string::npos;
}

// A category number as the query gives it; -1 when it is not one.
int CategoryOf(const SignedQuery& query) {
    const std::string text = query.Value("filetype");
    return IsDecimal(text, 4) && text[0] != '-' ? std::stoi(text) : -1;
}

}  // namespace

SyncService::SyncService(Database& db, std::mutex& dbMutex, int64_t sessionLifetimeSeconds,
                         int vtOffset)
    : m_db(db),
      m_dbMutex(dbMutex),
      m_sessionLifetimeSeconds(sessionLifetimeSeconds),
      m_vtOffset(vtOffset) {}

std::string SyncService::ParamOf(const std::string& rawQuery) {
    std::string param;
    size_t start = 0;
    while (start <= rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string::npos) {
            end = rawQuery.size();
        }
        const std::string piece = rawQuery.substr(start, end - start);
        const std::string name = piece.substr(0, piece.find('='));
        bool own = name.empty();
        for (const std::string_view key : kOwnKeys) {
            own = own || name == key;
        }
        if (!own) {
            param += (param.empty() ? "" : "&") + piece;
        }
        start = end + 1;
    }
    return param;
}

bool SyncService::IsPacked(const std::string& packed) {
    if (packed.size() < 4) {
        return false;
    }
    uint32_t length = 0;
    for (size_t i = 0; i < 4; ++i) {
        length |= static_cast<uint32_t>(static_cast<unsigned char>(packed[i])) << (8 * i);
    }
    if (length > kLargestUnpacked) {
        return false;
    }
    std::string data(length, '\0');
    Bytef empty = 0;
    uLongf written = length;
    const int result = uncompress(length == 0 ? &empty : reinterpret_cast<Bytef*>(data.data()),
                                  &written, reinterpret_cast<const Bytef*>(packed.data() + 4),
                                  static_cast<uLong>(packed.size() - 4));
    return result == Z_OK && written == length;
}

std::optional<int64_t> SyncService::AccountOf(const SyncRequest& request,
                                              const SignedQuery& query) {
    const std::optional<int64_t> zid =
        SessionCookies::FindAccount(m_db, QtCookieValue(request.qt, "Q"),
                                    QtCookieValue(request.qt, "T"), m_sessionLifetimeSeconds);
    if (!zid || query.Value("zid") != std::to_string(*zid)) {
        return std::nullopt;
    }
    return zid;
}

// Only a decimal check number is answered, so no input reaches the headers unchecked.
Answer SyncService::Reply(const SignedQuery& query, int result, const std::string& message) const {
    Answer answer;
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = "result=" + std::to_string(result) + "\r\n";
    if (!message.empty()) {
        answer.body += "msg=" + message + "\r\n";
    }
    const std::string vt = query.Value("vt");
    if (IsDecimal(vt, 11)) {
        answer.headers.emplace("vt", std::to_string(std::stoll(vt) + m_vtOffset));
    }
    return answer;
}

Answer SyncService::Download(const SyncRequest& request) {
    const SignedQuery query(request.rawQuery);
    const int category = CategoryOf(query);
    std::optional<SyncVersion> latest;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        const std::optional<int64_t> zid = AccountOf(request, query);
        if (!zid || category < 0) {
            return Reply(query, kLoginInvalid, kLoginInvalidText);
        }
        latest = m_db.LatestSyncVersion(*zid, category, true);
    }
    const std::string content = latest ? latest->data : std::string();
    const bool unchanged = latest && request.lastServerMd5 == latest->md5;
    Answer answer = Reply(query, unchanged ? kUnchanged : kTaken, "");
    answer.contentType = "application/octet-stream";
    answer.body += "server_md5=" + PasswordHasher::Md5Hex(content) + "\r\n\r\n" + content;
    return answer;
}

Answer SyncService::Upload(const SyncRequest& request) {
    const SignedQuery query(request.rawQuery);
    const int category = CategoryOf(query);
    const std::string md5 = PasswordHasher::Md5Hex(request.data);
    const bool complete = request.hasData &&
                          query.Value("filesize") == std::to_string(request.data.size()) &&
                          request.localMd5 == md5 && IsPacked(request.data);
    std::lock_guard<std::mutex> lock(m_dbMutex);
    const std::optional<int64_t> zid = AccountOf(request, query);
    if (!zid || category < 0) {
        return Reply(query, kLoginInvalid, kLoginInvalidText);
    }
    if (!complete) {
        LogLine("upload.php: refused an incomplete upload of category " + std::to_string(category));
        return Reply(query, kIncomplete, kIncompleteText);
    }
    const std::optional<SyncVersion> latest = m_db.LatestSyncVersion(*zid, category, false);
    if (latest && latest->md5 == md5) {
        return Reply(query, kUnchanged, "");
    }
    SyncVersion version;
    version.received = static_cast<int64_t>(std::time(nullptr));
    version.size = static_cast<int64_t>(request.data.size());
    version.md5 = md5;
    version.param = ParamOf(request.rawQuery);
    version.data = request.data;
    if (!m_db.AddSyncVersion(*zid, category, version, kKeptVersions)) {
        LogLine("upload.php: " + m_db.Error());
        Answer failed;
        failed.status = 500;
        failed.contentType = "text/plain";
        failed.body = "cannot keep the upload\n";
        return failed;
    }
    const bool takenOver = latest && request.lastServerMd5 != latest->md5;
    return Reply(query, takenOver ? kTakenOver : kTaken, "");
}

}  // namespace orb
