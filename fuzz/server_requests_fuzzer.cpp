// orb-server's readers of a request: the signed query (and the form bodies read the same way),
// percent-decoding, the session cookies Q and T, the QT cookie text of the sync pages, the
// category parameter of a sync query, packed uploads, and the UTF-8 check of reports.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AccountService.h"
#include "FuzzInput.h"
#include "QtCookie.h"
#include "ServerText.h"
#include "SessionCookies.h"
#include "SignedQuery.h"
#include "SyncService.h"

namespace {

enum Reader : unsigned {
    kQuery,
    kSessionCookie,
    kQtText,
    kSyncQuery,
    kPackedUpload,
    kUtf8,
    kReaderCount
};

void ReadQuery(std::string_view raw) {
    const orb::SignedQuery query(raw);
    for (const char* key : {"sig", "m", "a", "u", "p", "zid", "vt", "qt", "t"}) {
        const std::string value = query.Value(key);
        fuzz::Check(query.Has(key) || value.empty());
    }
    query.SignatureValid("key");
    fuzz::Check(orb::SignedQuery::PercentDecode(raw).size() <= raw.size());
}

// A cookie that parses is made again from its fields in the form the server sends, for every
// user name the server gives out (account names are e-mail addresses); a longer one may make a
// cookie beyond the longest the server reads.
bool ServerCouldMake(const orb::SessionCookies::Fields& fields) {
    return fields.userName.size() <= orb::AccountService::kMaxEmailLength;
}

void ReadSessionCookie(std::string_view value) {
    if (const auto q = orb::SessionCookies::ParseQ(value); q && ServerCouldMake(*q)) {
        const auto again = orb::SessionCookies::ParseQ(orb::SessionCookies::MakeQ(*q));
        fuzz::Check(again && again->zid == q->zid && again->userName == q->userName &&
                    again->secret == q->secret);
    }
    if (const auto t = orb::SessionCookies::ParseT(value); t && ServerCouldMake(*t)) {
        const auto again = orb::SessionCookies::ParseT(orb::SessionCookies::MakeT(*t));
        fuzz::Check(again && again->zid == t->zid && again->userName == t->userName &&
                    again->secret == t->secret && again->webFlag == t->webFlag);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kReaderCount);
    const std::string text(input.bytes);
    switch (input.reader) {
        case kQuery:
            ReadQuery(input.bytes);
            break;
        case kSessionCookie:
            ReadSessionCookie(input.bytes);
            break;
        case kQtText:
            orb::QtCookieValue(text, "Q");
            orb::QtCookieValue(text, "T");
            break;
        case kSyncQuery:
            fuzz::Check(orb::SyncService::ParamOf(text).size() <= text.size());
            break;
        case kPackedUpload:
            orb::SyncService::IsPacked(text);
            break;
        case kUtf8: {
            const std::string valid = orb::ValidUtf8(input.bytes);
            fuzz::Check(valid.find('\0') != std::string::npos || orb::IsUtf8Text(valid));
            if (orb::IsUtf8Text(input.bytes)) {
                fuzz::Check(valid == text);
            }
            break;
        }
    }
    return 0;
}
