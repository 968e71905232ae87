#include "ReportService.h"

#include <openssl/evp.h>

#include <memory>

#include "ServerLog.h"
#include "ServerText.h"
#include "nimbo/CryptoContexts.h"

namespace orb {

namespace {

constexpr size_t kAesKeyBytes = 16;

// Standard Base64 with "=" filling; empty when the text is not Base64.
std::string DecodeBase64(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (text.empty() || text.size() % 4 != 0) {
        return {};
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    // EVP_DecodeBlock counts the bytes that "=" stands for; at most two of them end a text.
    size_t fill = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) {
        ++fill;
    }
    if (length < 0 || fill > 2 || static_cast<size_t>(length) < fill) {
        return {};
    }
    out.resize(static_cast<size_t>(length) - fill);
    return out;
}

}  // namespace

ReportService::ReportService(Database& db, std::mutex& dbMutex, const ServerSettings& settings)
    : m_db(db),
      m_dbMutex(dbMutex),
      m_reportKey(settings.reportKey),
      m_maxBytes(static_cast<size_t>(settings.reportMaxBytes)),
      m_throttle(static_cast<size_t>(settings.reportsPerMinute), std::chrono::minutes(1)) {}

std::string ReportService::Decrypt(const std::string& body) const {
    const std::string cipher = DecodeBase64(body);
    if (cipher.empty() || cipher.size() % 16 != 0 || m_reportKey.size() < kAesKeyBytes) {
        return {};
    }
    nimbo::CipherContext context(EVP_CIPHER_CTX_new());
    std::string plain(cipher.size() + 16, '\0');
    int length = 0;
    int last = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(m_reportKey.data()),
                           nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                            &last) != 1) {
        return {};
    }
    plain.resize(static_cast<size_t>(length + last));
    // The sender fills the text with zero bytes to a whole block.
    const size_t end = plain.find_last_not_of('\0');
    plain.resize(end == std::string::npos ? 0 : end + 1);
    // The cipher has no check of its own: a report under another key shows as bytes that are
    // not such text. Zero bytes are the sender's own: a reported upload starts with a packed
    // length that holds some.
    return IsUtf8(plain) ? plain : std::string();
}

Answer ReportService::Report(const std::string& body, const std::string& client) {
    Answer answer;
    answer.contentType = "text/plain";
    if (!m_throttle.Admit(client)) {
        LogLine("hc.php: refused a report over the limit of " + client);
        answer.status = 429;
        answer.body = "too many reports\n";
        return answer;
    }
    if (body.size() > m_maxBytes) {
        LogLine("hc.php: refused a report of " + std::to_string(body.size()) + " bytes");
        answer.status = 413;
        answer.body = "report too large\n";
        return answer;
    }
    const std::string text = Decrypt(body);
    if (text.empty()) {
        LogLine("hc.php: refused a report that does not decrypt");
        answer.status = 400;
        answer.body = "bad report\n";
        return answer;
    }
    std::lock_guard<std::mutex> lock(m_dbMutex);
    if (!m_db.AddReport(text)) {
        LogLine("hc.php: " + m_db.Error());
        answer.status = 500;
        answer.body = "cannot keep the report\n";
        return answer;
    }
    LogLine("hc.php: kept a report of " + std::to_string(text.size()) + " bytes");
    answer.body = "ok\n";
    return answer;
}

}  // namespace orb
