// A request query as the account server checks it: the raw query split at "&", each piece
// percent-decoded (a "+" stays a "+", as clients send it unescaped), the "sig" piece set aside.
// The signature is the MD5 of the sorted pieces joined without separator, followed by the
// application key. Plain value type, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orb {

class SignedQuery {
public:
    explicit SignedQuery(std::string_view rawQuery);

    // The decoded value of the first piece named key; empty when absent.
    std::string Value(std::string_view key) const;
    bool Has(std::string_view key) const;
    // The signature over the pieces under applicationKey, in lower-case hexadecimal.
    std::string Signature(const std::string& applicationKey) const;
    // True when the query carries a "sig" that matches Signature(applicationKey).
    bool SignatureValid(const std::string& applicationKey) const;

    static std::string PercentDecode(std::string_view text);

private:
    const std::string* Find(std::string_view key) const;

    std::vector<std::string> m_pieces;
    std::string m_sig;
    bool m_hasSig = false;
};

}  // namespace orb
