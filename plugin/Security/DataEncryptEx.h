// The plug-in's own string encryption: a text is scrambled with random fillers, filled with zero
// bytes to whole AES blocks, encrypted with AES-128-ECB under the first 16 bytes of a key text,
// and written as the tag "(75044394C3CC334d25A48AF9835C9A7A)" followed by Base64. A plain object
// without state that changes results; any thread may use its own or a shared one.
#pragma once

#include <string>
#include <string_view>

#include "common/Base64.h"

class CDataEncryptEx {
public:
    static constexpr std::string_view kTag = "(75044394C3CC334d25A48AF9835C9A7A)";

    explicit CDataEncryptEx(std::string_view base64Alphabet = CBase64::kStandardAlphabet);

    // Success with the tagged text; a text that already carries the tag comes back unchanged and
    // the empty text stays empty. Fails (empty output) when the key has fewer than 16 bytes.
    bool N_Encrypt(const std::string& text, const std::string& key, std::string& output) const;
    // Success with the plain text; a text without the tag comes back unchanged, with or without a
    // key. A tagged text fails (empty output) without a key, with a key of fewer than 16 bytes,
    // or when its body is not Base64. Under a wrong key the output is empty or meaningless, yet
    // the result is success: the format carries no check.
    bool N_Decrypt(const std::string& text, const std::string& key, std::string& output) const;
    // Base64 of the text filled with zero bytes to whole blocks and encrypted; no tag, no
    // scrambling. Empty on failure.
    std::string EncryptRaw(const std::string& text, const std::string& key) const;

    // 1 + 2n bytes: a layout byte (1 or 2), then the input bytes at the even (layout 1) or odd
    // (layout 2) offsets and fillers of 1 to 100 between them. The generator is seeded with the
    // current Unix time at each call, so calls within one second draw the same layout and fillers.
    static std::string Scramble(std::string_view text);
    // The input of Scramble; empty for a layout byte other than 1 or 2.
    static std::string Unscramble(std::string_view scrambled);

    // The string key of an account key and a context (ANSI): the lower-case hexadecimal MD5 of
    // the 32 bytes of the SHA-256 of the account key followed by the context. False with an empty
    // key when the account key is empty.
    static bool DeriveStringKey(const std::string& accountKey, const std::string& context,
                                std::string& stringKey);

private:
    bool Encrypt(const std::string& text, const std::string& key, std::string& output) const;
    bool Decrypt(const std::string& text, const std::string& key, std::string& output) const;

    CBase64 m_base64;
};
