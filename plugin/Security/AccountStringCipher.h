// The string encryption the login manager offers its hosts: texts encrypted with CDataEncryptEx
// under the string key that the login data cache derives from the account key and a context.
// Holds only a reference to the cache and the Base64 alphabet, so any thread may call it.
#pragma once

#include <string>

#include "Security/DataEncryptEx.h"
#include "nimbo/Bstr.h"

class CDataCacheInfo;

class CAccountStringCipher {
public:
    CAccountStringCipher(const CDataCacheInfo& cache,
                         std::string_view base64Alphabet = CBase64::kStandardAlphabet);
    // The cipher of the login manager's interface and the exports: the configured Base64
    // alphabet.
    static CAccountStringCipher Configured(const CDataCacheInfo& cache);

    // 1 with *encrypted set to a new BSTR of the tagged text; 0 without an account key (nothing
    // written) or when the encryption fails.
    int EncryptString(const char16_t* context, const char16_t* plain, BSTR* encrypted) const;
    // The result of N_Decrypt under the context's string key (an empty key without an account
    // key); *plain is always set to a new BSTR of the output.
    int DecryptString(const char16_t* context, const char16_t* encrypted, BSTR* plain) const;

private:
    const CDataCacheInfo& m_cache;
    CDataEncryptEx m_cipher;
};
