/*
 * Puts CHttpTransferBase's transfer behind a small-code callback interface. Create makes the
 * object, HttpThreadProc runs it on the calling thread, and Run reduces the base's Result to one
 * code with CodeOf, then hands that code and, on success only, the body to the callback.
 */
#include "common/HttpExpTransferEx.h"

CHttpExpTransferEx::CHttpExpTransferEx(const char16_t* url, Callback callback, void* userData)
    : CHttpTransferBase(url, userData), m_callback(callback) {}

std::unique_ptr<CHttpExpTransferEx> CHttpExpTransferEx::Create(const char16_t* url,
                                                               Callback callback, void* userData) {
    if (url == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<CHttpExpTransferEx>(new CHttpExpTransferEx(url, callback, userData));
}

int CHttpExpTransferEx::HttpThreadProc(CHttpExpTransferEx* transfer) {
    // A null transfer gets kNoObject and no callback.
    return transfer != nullptr ? transfer->Run() : kNoObject;
}

int CHttpExpTransferEx::Run() {
    Result result = RunTransfer({u"CHttpExpTransferEx", false});
    int code = CodeOf(result);
    const bool success = result.outcome == Outcome::Success;
    if (m_callback != nullptr) {
        // The body belongs to the local result, so the pointer is valid only while the callback
        // runs.
        m_callback(&code, success ? result.body.c_str() : nullptr,
                   success ? static_cast<int>(result.body.size()) : 0, GetUserData(), this);
    }
    return code;
}

int CHttpExpTransferEx::CodeOf(const Result& result) {
    // NoRoot, NoConnection and NoRequest all become kNoConnection; SendFailed, and any value not
    // listed here, falls through to kSendFailed.
    switch (result.outcome) {
        case Outcome::Success:
            return kSuccess;
        case Outcome::BadUrl:
            return kBadUrl;
        case Outcome::NoRoot:
        case Outcome::NoConnection:
        case Outcome::NoRequest:
            return kNoConnection;
        case Outcome::ReadFailed:
            return kReadFailed;
        case Outcome::Status:
            return kBadStatus;
        case Outcome::SendFailed:
            break;
    }
    return kSendFailed;
}
