/*
 * Runs a CHttpTransferEx on the shared transfer path with raw data kept, turns the Result into the
 * class's integer code and reports it once through the callback.
 */
#include "common/HttpTransferEx.h"

CHttpTransferEx::CHttpTransferEx(const char16_t* url, Callback callback, void* userData)
    : CHttpTransferBase(url, userData), m_callback(callback) {}

std::unique_ptr<CHttpTransferEx> CHttpTransferEx::Create(const char16_t* url, Callback callback,
                                                         void* userData) {
    if (url == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<CHttpTransferEx>(new CHttpTransferEx(url, callback, userData));
}

int CHttpTransferEx::HttpThreadProc(CHttpTransferEx* transfer) {
    return transfer != nullptr ? transfer->Run() : kNoObject;
}

int CHttpTransferEx::Run() {
    Result result = RunTransfer({u"CHttpTransferEx", true});
    // The sent body is stored before the callback so the callback can read it; the raw headers are
    // stored only after the callback returns.
    m_requestBody = std::move(result.requestBody);
    const int code = CodeOf(result);
    if (result.outcome != Outcome::Success) {
        if (m_callback != nullptr) {
            m_callback(code, nullptr, 0, GetUserData(), this);
        }
        return code;
    }
    if (m_callback != nullptr) {
        m_callback(code, result.body.c_str(), static_cast<int>(result.body.size()), GetUserData(),
                   this);
    }
    // Swapping with an empty string frees the body's memory once the callback is done with it.
    std::string().swap(result.body);
    m_requestHeaders = std::move(result.requestHeaders);
    m_responseHeaders = std::move(result.responseHeaders);
    // Success returns 0, not the 200 handed to the callback.
    return 0;
}

int CHttpTransferEx::CodeOf(const Result& result) {
    switch (result.outcome) {
        case Outcome::Success:
            return kSuccess;
        case Outcome::BadUrl:
            return kBadUrl;
        case Outcome::NoRoot:
            return kNoRoot;
        case Outcome::NoConnection:
            return kNoConnection;
        case Outcome::NoRequest:
            return kNoRequest;
        case Outcome::ReadFailed:
            return kReadFailed;
        // For an answer without a readable status line the status is 0, the same value as
        // kSendFailed.
        case Outcome::Status:
            return result.status;
        case Outcome::SendFailed:
            break;
    }
    return kSendFailed;
}
