// A synchronous HTTP transfer like CHttpTransferEx, with small result codes handed to the
// callback by address and without keeping the raw request and answer. Runs on the thread that
// calls HttpThreadProc, which is blocked until the transfer ends; the callback runs on that
// thread exactly once, before HttpThreadProc returns.
#pragma once

#include <memory>

#include "common/HttpTransferBase.h"

class CHttpExpTransferEx : public CHttpTransferBase {
public:
    static constexpr int kSuccess = 0;
    // Sending failed, the transfer was stopped, or the answer passed 5 MiB.
    static constexpr int kSendFailed = 1;
    static constexpr int kNoObject = 2;
    static constexpr int kBadUrl = 3;
    // The handle, the connection or the request could not be set up.
    static constexpr int kNoConnection = 4;
    static constexpr int kReadFailed = 5;
    // A status other than 200, or none that could be read.
    static constexpr int kBadStatus = 6;

    // *code holds one of the codes above; data and length describe the whole body on success,
    // else they are null and 0. The data belong to the transfer and are freed when the callback
    // returns.
    using Callback = void (*)(int* code, const char* data, int length, void* userData,
                              CHttpExpTransferEx* transfer);

    // Null when url is null.
    static std::unique_ptr<CHttpExpTransferEx> Create(const char16_t* url, Callback callback,
                                                      void* userData);

    // Runs the exchange and returns the code handed to the callback.
    static int HttpThreadProc(CHttpExpTransferEx* transfer);

private:
    CHttpExpTransferEx(const char16_t* url, Callback callback, void* userData);

    int Run();
    static int CodeOf(const Result& result);

    Callback m_callback;
};
