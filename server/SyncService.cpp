/*
 * Serves the download.php and upload.php backup requests. Each parses the signed query, refuses
 * plain HTTP or an unkept category in Refusal, finds the account from the Q and T cookies under
 * the database mutex, and answers through Reply as result= and msg= lines. Download returns the
 * latest kept version of the category with its MD5. Upload checks size, MD5 and packed form before
 * storing a new version with the parameters ParamOf leaves. The mutex is held only for database
 * work, so unpacking, limited by m_unpacking, runs without it.
 */
#include "SyncService.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include "PasswordHash.h"
#include "QtCookie.h"
#include "ServerLog.h"
#include "SessionCookies.h"
#include "SignedQuery.h"

namespace orb {

namespace {

// The parameters the server reads itself; ParamOf leaves them out of what it stores with a
// version.
constexpr std::array<std::string_view, 12> kOwnKeys = {
    "filetype",           "filesize", "module_version", "zid", "mid", "guid", "main_version",
    "usercenter_version", "pid",      "ppid",           "tid", "vt"};

constexpr const char* kLoginInvalidText = "登录已失效，请重新登录";
constexpr const char* kIncompleteText = "上传的数据不完整，请重新备份";
constexpr const char* kCategoryRefusedText = "无效的请求";
constexpr const char* kSecureConnectionText = "请使用安全连接(HTTPS)";
constexpr const char* kStorageFullText = "备份空间已满，请联系管理员";

// The buffer an upload's check unpacks into, piece by piece.
constexpr size_t kUnpackChunkBytes = 64 * 1024;

struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

bool IsDecimal(const std::string& text, size_t longest) {
    // A leading - is allowed and counts toward longest, so with 4 the range is -999 to 9999.
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > sign && text.size() <= longest &&
           text.find_first_not_of("0123456789", sign) == std::string::npos;
}

// A category number as the query gives it; -1 when it is not one.
int CategoryOf(const SignedQuery& query) {
    const std::string text = query.Value("filetype");
    // Four digits without a sign give categories 0 to 9999; anything else, an empty value
    // included, becomes -1.
    return IsDecimal(text, 4) && text[0] != '-' ? std::stoi(text) : -1;
}

}  // namespace

SyncService::SyncService(Database& db, std::mutex& dbMutex, const ServerSettings& settings)
    : m_db(db),
      m_dbMutex(dbMutex),
      m_sessionLifetimeSeconds(settings.sessionLifetimeSeconds),
      m_vtOffset(settings.syncVtOffset),
      m_categories(settings.syncCategories),
      m_quotaBytes(settings.syncQuotaBytes),
      m_allowSecretsOverHttp(settings.allowSecretsOverHttp) {}

std::string SyncService::ParamOf(const std::string& rawQuery) {
    std::string param;
    size_t start = 0;
    while (start <= rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string::npos) {
            end = rawQuery.size();
        }
        const std::string piece = rawQuery.substr(start, end - start);
        // A piece without = is all name; pieces with empty names are dropped, and so are empty
        // pieces.
        const std::string name = piece.substr(0, piece.find('='));
        bool own = name.empty();
        for (const std::string_view key : kOwnKeys) {
            own = own || name == key;
        }
        if (!own) {
            // Kept pieces stay as they came on the wire; for zid=5&x=1&sig=ab the result is
            // x=1&sig=ab, since sig is not among the own keys.
            param += (param.empty() ? "" : "&") + piece;
        }
        start = end + 1;
    }
    return param;
}

// Unpacks piece by piece, only counting: a stated length of 20 MiB costs no more memory than one
// of 20 bytes.
bool SyncService::IsPacked(const std::string& packed) {
    // Four bytes of length must come first, and the rest must fit zlib's uInt count.
    if (packed.size() < 4 || packed.size() - 4 > std::numeric_limits<uInt>::max()) {
        return false;
    }
    uint32_t length = 0;
    // The stated length is little-endian: bytes 10 27 00 00 state 10000.
    for (size_t i = 0; i < 4; ++i) {
        length |= static_cast<uint32_t>(static_cast<unsigned char>(packed[i])) << (8 * i);
    }
    if (length > kLargestUnpacked) {
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    const std::unique_ptr<z_stream, InflateEnd> ender(&stream);
    std::vector<Bytef> chunk(kUnpackChunkBytes);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + 4));
    stream.avail_in = static_cast<uInt>(packed.size() - 4);
    uint64_t produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        // A stream cut short ends in an error here rather than in Z_STREAM_END, so it is refused.
        if (result != Z_OK && result != Z_STREAM_END) {
            return false;
        }
        produced += chunk.size() - stream.avail_out;
        // Stopping as soon as output passes the stated length bounds the work spent on a stream
        // that unpacks to far more.
        if (produced > length) {
            return false;
        }
    }
    return produced == length;
}

bool SyncService::IsPackedInTurn(const std::string& packed) {
    // Unpacks only while holding m_unpacking, so no more unpacks run at once than it admits.
    m_unpacking.acquire();
    const bool packedWell = IsPacked(packed);
    m_unpacking.release();
    return packedWell;
}

std::optional<Answer> SyncService::Refusal(const SyncRequest& request, const SignedQuery& query,
                                           int category, const char* page) const {
    // The plain-HTTP check comes before the category check, so such a request is refused for its
    // connection whatever its category.
    if (!request.secure && !m_allowSecretsOverHttp) {
        LogLine(std::string(page) + ": refused cookies sent over plain HTTP");
        return Reply(query, kSecureConnectionNeeded, kSecureConnectionText);
    }
    if (std::find(m_categories.begin(), m_categories.end(), category) == m_categories.end()) {
        LogLine(std::string(page) + ": refused category " + std::to_string(category) +
                ", which this server does not keep");
        return Reply(query, kCategoryRefused, kCategoryRefusedText);
    }
    return std::nullopt;
}

std::optional<int64_t> SyncService::AccountOf(const SyncRequest& request,
                                              const SignedQuery& query) {
    const std::optional<int64_t> zid =
        SessionCookies::FindAccount(m_db, QtCookieValue(request.qt, "Q"),
                                    QtCookieValue(request.qt, "T"), m_sessionLifetimeSeconds);
    // The query's zid must be the account's number in plain decimal, so 007 for account 7 is
    // refused.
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
        // A vt of up to 11 characters, sign included, comes back raised by the offset: 100 with an
        // offset of 7 gives 107.
        answer.headers.emplace("vt", std::to_string(std::stoll(vt) + m_vtOffset));
    }
    return answer;
}

Answer SyncService::Download(const SyncRequest& request) {
    const SignedQuery query(request.rawQuery);
    const int category = CategoryOf(query);
    if (std::optional<Answer> refused = Refusal(request, query, category, "download.php")) {
        return *refused;
    }
    std::optional<SyncVersion> latest;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        const std::optional<int64_t> zid = AccountOf(request, query);
        if (!zid) {
            return Reply(query, kLoginInvalid, kLoginInvalidText);
        }
        latest = m_db.LatestSyncVersion(*zid, category, true);
    }
    const std::string content = latest ? latest->data : std::string();
    // Unchanged only tells the client its copy matches; the content is sent in either case, and an
    // account without a version gets an empty body with the MD5 of empty text.
    const bool unchanged = latest && request.lastServerMd5 == latest->md5;
    Answer answer = Reply(query, unchanged ? kUnchanged : kTaken, "");
    answer.contentType = "application/octet-stream";
    answer.body += "server_md5=" + PasswordHasher::Md5Hex(content) + "\r\n\r\n" + content;
    return answer;
}

// The cheap checks come first, the session and the sizes; only an upload that passes them all is
// unpacked.
Answer SyncService::Upload(const SyncRequest& request) {
    const SignedQuery query(request.rawQuery);
    const int category = CategoryOf(query);
    if (std::optional<Answer> refused = Refusal(request, query, category, "upload.php")) {
        return *refused;
    }
    std::optional<int64_t> zid;
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        // The lock is released after the account check, so hashing and unpacking do not hold up
        // other requests.
        zid = AccountOf(request, query);
    }
    if (!zid) {
        return Reply(query, kLoginInvalid, kLoginInvalidText);
    }
    const std::string md5 = PasswordHasher::Md5Hex(request.data);
    // filesize must equal the body's length in plain decimal and localMd5 the body's MD5; the
    // costly unpack runs last.
    if (!request.hasData || query.Value("filesize") != std::to_string(request.data.size()) ||
        request.localMd5 != md5 || !IsPackedInTurn(request.data)) {
        LogLine("upload.php: refused an incomplete upload of category " + std::to_string(category));
        return Reply(query, kIncomplete, kIncompleteText);
    }
    std::lock_guard<std::mutex> lock(m_dbMutex);
    const std::optional<SyncVersion> latest = m_db.LatestSyncVersion(*zid, category, false);
    // An upload equal to the latest kept version is answered as unchanged and not stored again.
    if (latest && latest->md5 == md5) {
        return Reply(query, kUnchanged, "");
    }
    SyncVersion version;
    version.received = static_cast<int64_t>(std::time(nullptr));
    version.size = static_cast<int64_t>(request.data.size());
    version.md5 = md5;
    version.param = ParamOf(request.rawQuery);
    version.data = request.data;
    // AddSyncVersion gets the number of versions to keep and the quota; Full and Failed are told
    // apart, so only a store failure answers with status 500.
    switch (m_db.AddSyncVersion(*zid, category, version, kKeptVersions, m_quotaBytes)) {
        case Database::KeepResult::Kept:
            break;
        case Database::KeepResult::Full:
            LogLine("upload.php: account " + std::to_string(*zid) + " is at its quota of " +
                    std::to_string(m_quotaBytes) + " bytes");
            return Reply(query, kStorageFull, kStorageFullText);
        case Database::KeepResult::Failed: {
            LogLine("upload.php: " + m_db.Error());
            Answer failed;
            failed.status = 500;
            failed.contentType = "text/plain";
            failed.body = "cannot keep the upload\n";
            return failed;
        }
    }
    // The answer is taken over when a version was kept before and the client's last seen MD5 is
    // not that version's.
    const bool takenOver = latest && request.lastServerMd5 != latest->md5;
    return Reply(query, takenOver ? kTakenOver : kTaken, "");
}

}  // namespace orb
