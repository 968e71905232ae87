/*
 * Wraps CDataEncryptEx for host texts: inputs go to UTF-8, outputs come back as a new BSTR, and
 * each call first fetches the context's string key from the login data cache. Encryption stops
 * without a key; decryption goes on, so untagged text still comes back unchanged.
 */
#include "Security/AccountStringCipher.h"

#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace {

// A null pointer reads as empty text, so a null context or text is never dereferenced.
std::u16string TextOf(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Skipped for a null out pointer; otherwise the caller frees the new BSTR.
void HandOut(const std::string& utf8, BSTR* out) {
    if (out != nullptr) {
        *out = SysAllocString(nimbo::Utf8ToWide(utf8).c_str());
    }
}

}  // namespace

CAccountStringCipher::CAccountStringCipher(const CDataCacheInfo& cache,
                                           std::string_view base64Alphabet)
    : m_cache(cache), m_cipher(base64Alphabet) {}

// Reads the alphabet from the shared configuration on every call.
CAccountStringCipher CAccountStringCipher::Configured(const CDataCacheInfo& cache) {
    return CAccountStringCipher(
        cache, ConfigFileManager::Instance().Key(ConfigFileManager::SharedKey::Base64Alphabet));
}

int CAccountStringCipher::EncryptString(const char16_t* context, const char16_t* plain,
                                        BSTR* encrypted) const {
    DIAG_LOG(4, u"CLoginManager::EncryptString() 开始！\n");
    std::string stringKey;
    int result = 0;
    // The cache is asked with the context in the ANSI code page.
    if (!m_cache.GetStringKey(nimbo::WideToAnsi(TextOf(context)), stringKey)) {
        DIAG_LOG(4, u"CLoginManager::EncryptString() 失败，没有获得Master Key！\n");
    } else {
        std::string output;
        result = m_cipher.N_Encrypt(nimbo::WideToUtf8(TextOf(plain)), stringKey, output) ? 1 : 0;
        HandOut(output, encrypted);
    }
    DIAG_LOG(4, u"CLoginManager::EncryptString() 结束！\n");
    return result;
}

int CAccountStringCipher::DecryptString(const char16_t* context, const char16_t* encrypted,
                                        BSTR* plain) const {
    DIAG_LOG(4, u"CLoginManager::DecryptString() 开始！\n");
    std::string stringKey;
    if (!m_cache.GetStringKey(nimbo::WideToAnsi(TextOf(context)), stringKey)) {
        DIAG_LOG(4, u"CLoginManager::DecryptString() 失败，没有获得Master Key！\n");
    }
    std::string output;
    const int result =
        m_cipher.N_Decrypt(nimbo::WideToUtf8(TextOf(encrypted)), stringKey, output) ? 1 : 0;
    HandOut(output, plain);
    DIAG_LOG(4, u"CLoginManager::DecryptString() 结束！\n");
    return result;
}
