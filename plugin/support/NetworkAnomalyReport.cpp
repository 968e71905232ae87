/*
 * Builds and sends a network-anomaly report, but only after the user answers Yes. The head line
 * carries the machine id, log name, own version and the account's fields. ReportText joins it to
 * the diagnostic text and recodes the whole as UTF-8, EncryptedBody encrypts it with two
 * configured keys, and PostReport sends it. The owner callback is the only shared state, guarded
 * by g_ownerMutex.
 */
#include "support/NetworkAnomalyReport.h"

#include <mutex>
#include <utility>

#include "ConfigFileManager.h"
#include "Security/DataEncryptEx.h"
#include "common/HttpOpenUrl.h"
#include "common/HttpSettings.h"
#include "common/PluginPaths.h"
#include "common/UrlEncode.h"
#include "nimbo/MessageBox.h"
#include "nimbo/Strings.h"
#include "support/MachineIdentity.h"

namespace {

constexpr const char16_t* kQuestionCaption = u"提示";
constexpr const char16_t* kQuestionText =
    u"网络传输异常，我们已经创建了一条日志信息，您可以发送给我们，\r\n"
    u"帮助我们改善服务质量。这些信息是机密的，不会透漏给第三方。\r\n"
    u"是否发送这些信息?";
constexpr size_t kLongestEncodedCookie = 2083;
constexpr int kReportTimeoutMs = 20000;
constexpr char16_t kByteOrderMark = u'\xFEFF';

std::mutex g_ownerMutex;
std::function<HWND()> g_owner;

HWND OwnerWindow() {
    std::function<HWND()> owner;
    {
        std::lock_guard lock(g_ownerMutex);
        // The callback is copied under the lock and called after the lock is released, so
        // SetNetworkAnomalyOwner never waits on a running callback.
        owner = g_owner;
    }
    return owner ? owner() : nullptr;
}

bool UserAgrees() {
    // Blocks the calling worker until the user answers; any result other than IDYES counts as a
    // refusal.
    return MessageBoxW(OwnerWindow(), kQuestionText, kQuestionCaption,
                       MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

std::string ReportAddress() {
    return nimbo::WideToUtf8(ConfigFileManager::Instance().ServerAddress(
               ConfigFileManager::Server::ReportServer)) +
           "/hc.php?";
}

// The address ends with "?" already, so two question marks stand before "m=".
std::string HeadLine(const std::string& address, const LoginInfoRecord& info,
                     const std::u16string& logName) {
    using nimbo::WideToUtf8;
    // Only qt is URL-encoded, capped by kLongestEncodedCookie; the other fields are inserted as
    // UTF-8 without encoding.
    return address + "?m=" + WideToUtf8(GetMachineId()) + "&mn=" + WideToUtf8(logName) +
           "&v=" + WideToUtf8(CPluginPaths::OwnVersion()) +
           "&qt=" + UrlEncode(nimbo::WideToAnsi(info.qt), kLongestEncodedCookie) +
           "&zid=" + WideToUtf8(info.orbZid) + "&n=" + WideToUtf8(info.userName);
}

// The report is ANSI text; the server reads UTF-8.
std::string ReportText(const std::string& headLine, const std::string& diagnosticText) {
    std::u16string wide = nimbo::AnsiToWide(headLine + "\r\n" + diagnosticText);
    // A byte-order mark at the front of the converted text is dropped before the UTF-8 conversion.
    if (!wide.empty() && wide.front() == kByteOrderMark) {
        wide.erase(0, 1);
    }
    return nimbo::WideToUtf8(wide);
}

std::string EncryptedBody(const std::string& text) {
    const ConfigFileManager& config = ConfigFileManager::Instance();
    const CDataEncryptEx cipher(config.Key(ConfigFileManager::SharedKey::Base64Alphabet));
    // The cipher is built from the shared Base64Alphabet key and encrypts with the ReportKey.
    return cipher.EncryptRaw(text, config.Key(ConfigFileManager::SharedKey::ReportKey));
}

// Posts the body as the form of an OpenUrl exchange; the answer does not matter and a failure
// drops the report.
void PostReport(const std::string& address, const std::string& body) {
    OpenUrlRequest request;
    request.url = nimbo::Utf8ToWide(address);
    request.preformatted.push_back(nimbo::Utf8ToWide(body));
    HttpSettings settings = HttpSettings::FromConfiguration();
    // The configured HTTP settings are kept, except the OpenUrl timeout, which becomes 20 seconds.
    settings.openUrlTimeoutMs = kReportTimeoutMs;
    OpenUrl(request, settings);
}

}  // namespace

void SetNetworkAnomalyOwner(std::function<HWND()> owner) {
    std::lock_guard lock(g_ownerMutex);
    g_owner = std::move(owner);
}

void ReportNetworkAnomaly(const LoginInfoRecord& info, const std::u16string& logName,
                          const std::string& diagnosticText) {
    // The question comes first, so a refusal builds and sends nothing.
    if (!UserAgrees()) {
        return;
    }
    const std::string address = ReportAddress();
    const std::string text = ReportText(HeadLine(address, info, logName), diagnosticText);
    PostReport(address, EncryptedBody(text));
}
