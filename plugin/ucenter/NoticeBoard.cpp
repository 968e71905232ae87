/*
 * Builds the signed notice-server address, runs one request synchronously and reads the JSON reply
 * into a server-state record. Request creates the record already flagged as no answer, and hands a
 * pointer to it as user data to the transfer. HttpGetNoticeCallback parses into that record and
 * turns any thrown exception into a plain no-answer result. BuildUrl signs with MakeSign, and both
 * use the same time value.
 */
#include "ucenter/NoticeBoard.h"

#include <exception>

#include "ConfigFileManager.h"
#include "common/Digest.h"
#include "common/HttpTransferEx.h"
#include "common/JsonRoot.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "support/DiagLog.h"
#include "support/UnixTime.h"
#include "sync/SyncCategories.h"

namespace {

// The application code the requests carry; the server knows this plug-in by "from" alone.
constexpr const char* kAppCode = "";

}  // namespace

// The pieces are joined with no separators, and the time is written in decimal: a time of 42
// contributes "42". The whole string is then passed to CDigest::Md5Hex.
std::string CNoticeBoard::MakeSign(long long time, const std::string& signingKey) {
    return CDigest::Md5Hex(std::string("nimbo") + kAppCode + std::to_string(time) + signingKey);
}

// The time is read once and used for both the sign and the time parameter, so the server can
// rebuild the same string and check it.
std::u16string CNoticeBoard::BuildUrl(long long time) {
    const std::string sign = MakeSign(
        time, ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::NoticeSigningKey));
    return ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::NoticeServer) +
           nimbo::Utf8ToWide("/index.php?from=nimbo&appcode=" + std::string(kAppCode) +
                             "&time=" + std::to_string(time) + "&sign=" + sign);
}

// The flag starts set, so every early return reports no answer. It is cleared only once the code,
// the pointer and a length in 1..kLargestAnswer have all passed; a length of 1000 fails here.
CDataCacheInfo::ServerState CNoticeBoard::AnalysisNoticeServerReturn(int code, const char* data,
                                                                     int length) {
    CDataCacheInfo::ServerState state;
    state.noAnswer = 1;
    if (code != CHttpTransferEx::kSuccess || data == nullptr || length < 1 ||
        length > kLargestAnswer) {
        return state;
    }
    state.noAnswer = 0;
    Json::Value root;
    // A parse failure returns with the flag already cleared and no notices, so the server did
    // answer but gave nothing usable.
    if (!AnalysisJsonRoot(std::string_view(data, static_cast<size_t>(length)), root)) {
        return state;
    }
    for (const std::string& name : root.getMemberNames()) {
        const Json::Value& value = root[name];
        // Only string members are used; numbers, objects and arrays are skipped.
        if (!value.isString()) {
            continue;
        }
        // Names that match no category's notice key are ignored. A match stores the text under
        // that category's number, paired with 0.
        if (const SyncCategoryEntry* entry =
                CSyncCategories::FindByNoticeKey(nimbo::Utf8ToWide(name))) {
            state.notices[entry->number] = {nimbo::Utf8ToWide(value.asString()), 0};
        }
    }
    return state;
}

void CNoticeBoard::HttpGetNoticeCallback(int code, const char* data, int length, void* userData,
                                         CHttpTransferEx*) {
    // userData is the record that Request passed to Create, and it must outlive the transfer.
    auto& state = *static_cast<CDataCacheInfo::ServerState*>(userData);
    // The reader's library reports some malformed input by throwing; that answer is no answer.
    try {
        state = AnalysisNoticeServerReturn(code, data, length);
    } catch (const std::exception&) {
        DIAG_LOG(2, u"CTransferMgr::HttpGetNoticeCallback AnalysisNoticeServerReturn ERR:%d",
                 static_cast<int>(GetLastError()));
        // Any partial result is dropped, and the record is rebuilt with only the no-answer flag
        // set.
        state = CDataCacheInfo::ServerState();
        state.noAnswer = 1;
    }
}

std::unique_ptr<CDataCacheInfo::ServerState> CNoticeBoard::Request() {
    auto state = std::make_unique<CDataCacheInfo::ServerState>();
    // The flag is preset so the result still reads as no answer if Create fails or the callback
    // never runs.
    state->noAnswer = 1;
    std::unique_ptr<CHttpTransferEx> transfer = CHttpTransferEx::Create(
        BuildUrl(CUnixTime::Now()).c_str(), &HttpGetNoticeCallback, state.get());
    if (transfer) {
        // The transfer runs on the calling thread, and the callback fills state before this
        // returns.
        CHttpTransferEx::HttpThreadProc(transfer.get());
    }
    return state;
}
