/*
 * Splits a request query into decoded pieces, sets the first sig piece apart and recomputes the
 * client's signature over the rest. Value and Has go through Find, which matches a piece by its
 * name followed by =. Signature splits the decoded pieces again at &, sorts them byte by byte,
 * joins them and hashes them with the application key appended.
 */
#include "SignedQuery.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "PasswordHash.h"
#include "nimbo/HexDigits.h"

namespace orb {

std::string SignedQuery::PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Clients pad a byte below 0x10 with a blank ("% A"), so a blank counts as a zero digit.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = text[i + 1] == ' ' ? 0 : nimbo::HexDigitValue(text[i + 1]);
            const int low = nimbo::HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

SignedQuery::SignedQuery(std::string_view rawQuery) {
    size_t start = 0;
    while (start <= rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string_view::npos) {
            end = rawQuery.size();
        }
        const std::string_view piece = rawQuery.substr(start, end - start);
        // Only the first sig piece is set apart; any later one stays among the signed pieces.
        if (piece.rfind("sig=", 0) == 0 && !m_hasSig) {
            m_sig = PercentDecode(piece.substr(4));
            m_hasSig = true;
        } else {
            m_pieces.push_back(PercentDecode(piece));
        }
        start = end + 1;
    }
}

const std::string* SignedQuery::Find(std::string_view key) const {
    for (const std::string& piece : m_pieces) {
        // A bare name without = does not match, while name= matches with an empty value.
        if (piece.size() > key.size() && piece.compare(0, key.size(), key) == 0 &&
            piece[key.size()] == '=') {
            return &piece;
        }
    }
    return nullptr;
}

bool SignedQuery::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::string SignedQuery::Value(std::string_view key) const {
    const std::string* piece = Find(key);
    return piece ? piece->substr(key.size() + 1) : std::string();
}

// Clients sign the query before escaping its values, split at every "&": a value that held one
// (escaped as %26 on the wire) is signed as two pieces.
std::string SignedQuery::Signature(const std::string& applicationKey) const {
    std::vector<std::string> sorted;
    for (const std::string& piece : m_pieces) {
        size_t start = 0;
        for (size_t end = piece.find('&'); end != std::string::npos; end = piece.find('&', start)) {
            sorted.push_back(piece.substr(start, end - start));
            start = end + 1;
        }
        sorted.push_back(piece.substr(start));
    }
    // The order is the byte order of whole pieces, so a=2 sorts before ab=1.
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& piece : sorted) {
        text += piece;
    }
    return PasswordHasher::Md5Hex(text + applicationKey);
}

bool SignedQuery::SignatureValid(const std::string& applicationKey) const {
    const std::string expected = Signature(applicationKey);
    // The length check lets CRYPTO_memcmp compare in time that does not depend on where the bytes
    // differ; a query without sig never passes.
    return m_hasSig && m_sig.size() == expected.size() &&
           CRYPTO_memcmp(m_sig.data(), expected.data(), expected.size()) == 0;
}

}  // namespace orb
