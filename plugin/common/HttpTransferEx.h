// A synchronous HTTP transfer: a GET, or a POST of a multipart/form-data body when form fields
// were added, whose whole answer is read into memory and handed to a completion callback with the
// HTTP status. It keeps the raw request headers, the raw answer headers and the body it sent.
// Runs on the thread that calls HttpThreadProc, which is blocked until the transfer ends; the
// callback runs on that thread exactly once, before HttpThreadProc returns.
#pragma once

#include <memory>
#include <string>

#include "common/HttpTransferBase.h"

class CHttpTransferEx : public CHttpTransferBase {
public:
    // Result codes: the HTTP status itself for an answer (200 when it was read completely), or:
    static constexpr int kNoObject = -1;
    static constexpr int kBadUrl = -2;
    static constexpr int kNoRoot = -3;
    static constexpr int kNoConnection = -4;
    static constexpr int kNoRequest = -5;
    static constexpr int kReadFailed = -6;
    // Sending failed, the transfer was stopped, the answer passed 5 MiB, or no status was read.
    static constexpr int kSendFailed = 0;
    static constexpr int kSuccess = 200;

    // data and length describe the whole body with kSuccess, else they are null and 0. The data
    // belong to the transfer and are freed when the callback returns.
    using Callback = void (*)(int code, const char* data, int length, void* userData,
                              CHttpTransferEx* transfer);

    // Null when url is null.
    static std::unique_ptr<CHttpTransferEx> Create(const char16_t* url, Callback callback,
                                                   void* userData);

    // Runs the exchange; 0 after a complete 200 answer, else the code handed to the callback.
    static int HttpThreadProc(CHttpTransferEx* transfer);

    // Raw request headers as sent and raw answer headers, at most 2,084 bytes each; filled after
    // a successful exchange, once its callback has returned.
    const std::string& GetRequestHeaders() const { return m_requestHeaders; }
    const std::string& GetResponseHeaders() const { return m_responseHeaders; }
    // The body that was sent; empty for a GET.
    const std::string& GetRequestBody() const { return m_requestBody; }

private:
    CHttpTransferEx(const char16_t* url, Callback callback, void* userData);

    int Run();
    static int CodeOf(const Result& result);

    Callback m_callback;
    std::string m_requestHeaders;
    std::string m_responseHeaders;
    std::string m_requestBody;
};
