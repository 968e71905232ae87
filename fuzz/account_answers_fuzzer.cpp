// The account server's answers as the login tasks read them: the JSON of a login, registration or
// head-shot answer, the cookie-check text and the values of "Set-Cookie" headers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "common/JsonRoot.h"
#include "tasks/AccountAnswers.h"

namespace {

enum Reader : unsigned { kLoginJson, kCookieCheck, kSetCookie, kHeadShot, kReaderCount };

// One "Set-Cookie" value a line, as the transfer captures them.
void ReadSetCookies(std::string_view values) {
    AccountCookies cookies;
    while (!values.empty()) {
        const size_t end = values.find('\n');
        cookies.TakeFrom(values.substr(0, end));
        values = end == std::string_view::npos ? std::string_view() : values.substr(end + 1);
    }
    if (cookies.Complete()) {
        fuzz::Check(!cookies.QT().empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kReaderCount);
    switch (input.reader) {
        case kLoginJson: {
            Json::Value root;
            if (AnalysisJsonRoot(input.bytes, root)) {
                LoginTaskRecord record;
                ReadLoginAnswer(root, record);
                ReadErrno(root);
            }
            break;
        }
        case kCookieCheck: {
            const CookieCheckAnswer answer = ReadCookieCheckAnswer(input.bytes);
            fuzz::Check(answer.headUrl.size() <= input.bytes.size());
            break;
        }
        case kSetCookie:
            ReadSetCookies(input.bytes);
            break;
        case kHeadShot:
            ReadHeadShotAnswer(input.bytes);
            break;
    }
    return 0;
}
