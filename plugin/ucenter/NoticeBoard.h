// The notice-board request: asks the notice server for the short notices it holds about the
// backup categories and reads its answer into a server-state record (the no-answer flag and one
// notice text per category; no marks, no titles). A sync task runs it on its own worker thread;
// the exchange is synchronous and the class keeps no state between requests.
#pragma once

#include <memory>
#include <string>

#include "DataCacheInfo.h"

class CHttpTransferEx;

class CNoticeBoard {
public:
    // Answers of this many bytes or fewer are read; longer ones count as no answer.
    static constexpr int kLargestAnswer = 999;

    // The lower-case hex MD5 over "nimbo", the (empty) application code, time and the signing
    // key.
    static std::string MakeSign(long long time, const std::string& signingKey);
    // The notice server's "index.php" address for a request made at time (seconds since 1970).
    static std::u16string BuildUrl(long long time);

    // The notice result of an exchange that ended with the engine's code and body: the no-answer
    // flag unless code is 200 with 1 to kLargestAnswer bytes; then each string member whose name
    // is a category's notice key becomes that category's notice. A body that is not a JSON object
    // gives no notices, the flag cleared.
    static CDataCacheInfo::ServerState AnalysisNoticeServerReturn(int code, const char* data,
                                                                  int length);

    // Runs the request now, on the calling thread; never null.
    static std::unique_ptr<CDataCacheInfo::ServerState> Request();

private:
    static void HttpGetNoticeCallback(int code, const char* data, int length, void* userData,
                                      CHttpTransferEx* transfer);
};
