/*
 * Keeps a UTF-16 secret in one heap buffer and overwrites it with OPENSSL_cleanse before it is
 * freed, emptied or replaced. Moves hand the buffer over and leave the source empty, so only one
 * holder wipes it.
 */
#include "common/SecretText.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

CSecretText::CSecretText(std::u16string_view text)
    : m_text(std::make_unique<char16_t[]>(text.size() + 1)), m_length(text.size()) {
    std::copy(text.begin(), text.end(), m_text.get());
}

CSecretText::CSecretText(CSecretText&& other) noexcept
    : m_text(std::move(other.m_text)), m_length(std::exchange(other.m_length, 0)) {}

CSecretText& CSecretText::operator=(CSecretText&& other) noexcept {
    if (this != &other) {
        // The buffer held before the move is wiped before it is replaced.
        Wipe();
        m_text = std::move(other.m_text);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

CSecretText CSecretText::Take(std::u16string& text) {
    CSecretText taken(text);
    WipeString(text);
    return taken;
}

// The cleanse cannot be optimised away as a dead store.
void CSecretText::WipeString(std::u16string& text) {
    OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

void CSecretText::WipeString(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void CSecretText::Wipe() {
    if (m_text != nullptr) {
        OPENSSL_cleanse(m_text.get(), m_length * sizeof(char16_t));
    }
    m_text.reset();
    m_length = 0;
}
