/*
 * Fetches the account key from the data server's api.php over HTTPS in two verified requests:
 * first a stamp, then the key for the cookie text signed with that stamp. An answer is accepted
 * only when its API-RESULT header is "1" and its API-VERIFY header equals the MD5 hex of text the
 * caller supplies. CAccountKeyDownloader chains the two fetches and decodes the key text into
 * m_key, which is cleared at the start of each attempt.
 */
#include "tasks/AccountKeyDownloader.h"

#include <json/json.h>

#include "ConfigFileManager.h"
#include "common/Base64.h"
#include "common/Digest.h"
#include "common/HttpOpenUrl.h"
#include "common/JsonRoot.h"
#include "common/UrlEncode.h"
#include "nimbo/Strings.h"

namespace {

// The answer is the data server's when it says "1" and its verification digest matches.
bool Verified(const OpenUrlRequest& request, const std::string& verifiedText) {
    const auto result = request.responseHeaders.find(u"API-RESULT");
    const auto verify = request.responseHeaders.find(u"API-VERIFY");
    // Both headers must be present, and the digest is compared as exact text against the ANSI form
    // of the header value.
    return result != request.responseHeaders.end() && result->second == u"1" &&
           verify != request.responseHeaders.end() &&
           nimbo::WideToAnsi(verify->second) == CDigest::Md5Hex(verifiedText);
}

// The named member as text; false when the body is not a JSON object or lacks it.
bool ReadMember(const std::string& body, const char* name, std::string& value) {
    Json::Value root;
    if (!AnalysisJsonRoot(body, root) || !root.isMember(name)) {
        return false;
    }
    const Json::Value& member = root[name];
    if (member.isString()) {
        value = member.asString();
    } else if (member.isIntegral()) {
        value = IntegralText(member);
    } else {
        return false;
    }
    return true;
}

OpenUrlRequest DataRequest(const std::u16string& url) {
    OpenUrlRequest request;
    request.url = url;
    request.https = true;
    return request;
}

}  // namespace

std::u16string DataServerUrl() {
    return ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::DataServer) +
           u"/api.php";
}

bool FetchServerStamp(const std::u16string& dataServerUrl, std::string& stamp) {
    OpenUrlRequest request = DataRequest(dataServerUrl);
    request.params = {{u"a", u"common"}, {u"m", u"stamp"}};
    // The stamp answer is verified over its body alone.
    return OpenUrl(request) && Verified(request, request.responseBody) &&
           ReadMember(request.responseBody, "stamp", stamp);
}

bool FetchAccountKey(const std::u16string& dataServerUrl, const std::string& stamp,
                     const std::u16string& qt, std::string& keyText) {
    // An empty stamp is refused before its last character is dropped below.
    if (stamp.empty()) {
        return false;
    }
    const std::string cookies = UrlDecode(nimbo::WideToAnsi(qt));
    // Example: the stamp "12345" gives "1234". The sign is then the MD5 of "12345" + cookies +
    // "1234", and the answer must verify over "12345" + body + "1234".
    const std::string shorter = stamp.substr(0, stamp.size() - 1);
    OpenUrlRequest request = DataRequest(dataServerUrl);
    request.params = {{u"a", u"thirdkey"},
                      {u"m", u"get"},
                      {u"stamp", nimbo::AnsiToWide(stamp)},
                      {u"sign", nimbo::AnsiToWide(CDigest::Md5Hex(stamp + cookies + shorter))},
                      {u"qt", nimbo::AnsiToWide(cookies)}};
    return OpenUrl(request) && Verified(request, stamp + request.responseBody + shorter) &&
           ReadMember(request.responseBody, "key", keyText);
}

bool CAccountKeyDownloader::Download(const std::u16string& dataServerUrl,
                                     const std::u16string& qt) {
    m_key.clear();
    std::string stamp;
    std::string keyText;
    return FetchServerStamp(dataServerUrl, stamp) &&
           FetchAccountKey(dataServerUrl, stamp, qt, keyText) && Decode(keyText);
}

bool CAccountKeyDownloader::Decode(const std::string& keyText) {
    m_key.clear();
    // Base64 text comes in groups of four characters, so any other length, or none, is refused
    // before decoding. The alphabet is taken from the configuration.
    if (keyText.empty() || keyText.size() % 4 != 0) {
        return false;
    }
    const CBase64 base64(
        ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::Base64Alphabet));
    return base64.Decode(keyText, m_key);
}
