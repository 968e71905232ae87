/*
 * Logs in or registers one account. Run builds the URL for the record's mode, presets a
 * no-usable-answer code and runs the exchange, retrying it once over HTTP after a failed HTTPS
 * attempt. OnAnswer, reached through HttpProcessCallback, reads the JSON answer and the cookies
 * into the record. CheckEcho then compares the echoed check number (logins only), and Report posts
 * the record and hands over its ownership.
 */
#include "tasks/TaskLogin.h"

#include "common/JsonRoot.h"
#include "nimbo/Strings.h"
#include "support/DailyLog.h"
#include "support/DiagLog.h"
#include "support/NetworkAnomalyReport.h"
#include "tasks/AccountAnswers.h"
#include "tasks/AccountRequests.h"

CTaskLogin::CTaskLogin(std::unique_ptr<LoginTaskRecord> record) : m_record(std::move(record)) {}

void CTaskLogin::Run(CWorkerThread*) {
    if (m_record == nullptr) {
        return;
    }
    LoginTaskRecord& record = *m_record;
    // When the configuration forbids plain HTTP, the request is always sent as secure.
    if (!AccountHttpAllowed()) {
        record.secure = 1;
    }
    const LoginResultInfo& info = record.loginInfo;
    std::u16string url;
    // Registration sends no check number, so only logins get one to compare later.
    if (record.mode == LoginTaskRecord::kModeRegister) {
        url = BuildEnrolUrl(info.userName, record.password.View(), record.secure,
                            record.captchaToken, record.typedCode);
    } else {
        m_checkNumber = MakeVerifyToken();
        url = BuildLoginUrl(info.userName, record.password.View(), record.secure,
                            record.captchaToken, record.typedCode, m_checkNumber);
    }
    // Stays in place whenever the answer is missing, is not JSON, or is refused by
    // ReadLoginAnswer.
    record.loginInfo.errorCode = kAccountNoUsableAnswer;
    m_transfer.AddResponseHeader("sc");
    m_transfer.AddResponseHeader("vt");
    m_transfer.AddResponseHeader("Set-Cookie");
    m_transfer.SetCallback(&CTaskLogin::HttpProcessCallback, this);
    m_transfer.SetUrl(url);
    m_transfer.Run();
    // At most one retry: the flag is cleared first, and the second exchange's outcome replaces the
    // first one's in m_answered and m_answer.
    if (m_retry) {
        m_retry = false;
        record.secure = 0;
        m_transfer.SetUrl(SwitchAccountScheme(url, false));
        m_transfer.Run();
    }
    // m_answered reflects the last exchange only, so a failed final exchange skips the echo check.
    if (record.mode != LoginTaskRecord::kModeRegister && m_answered) {
        CheckEcho();
    }
    Report();
}

void CTaskLogin::HttpProcessCallback(int status, const char* body, int length, void* task) {
    static_cast<CTaskLogin*>(task)->OnAnswer(status, body, length);
}

void CTaskLogin::OnAnswer(int status, const char* body, int length) {
    LoginTaskRecord& record = *m_record;
    // Cleared on each call, so the diagnostic text never mixes the bodies of two exchanges.
    m_answer.clear();
    m_answered = status == 200;
    if (status != 200) {
        record.loginInfo.errorCode = kAccountExchangeFailed;
        // The windows show their own text for this code; hosts and the log read the reason.
        record.loginInfo.errorMessage = nimbo::Utf8ToWide(m_transfer.GetFailureReason());
        DIAG_LOG(2, u"CTaskLogin::HttpProcessCallback失败，%s！",
                 record.loginInfo.errorMessage.c_str());
        // Over plain HTTP only where the configuration allows it: the request carries the
        // password digest.
        m_retry = record.secure != 0 && AccountHttpAllowed();
        CDailyLog::Instance().Write(u"CTaskLogin::HttpProcessCallback: http ret %d.", status);
        return;
    }
    m_answer.assign(body != nullptr ? body : "", body != nullptr ? static_cast<size_t>(length) : 0);
    Json::Value root;
    if (!AnalysisJsonRoot(m_answer, root)) {
        return;
    }
    if (ReadLoginAnswer(root, record) != 0) {
        return;
    }
    record.loginInfo.successMark = 1;
    // The cookies are gathered across every Set-Cookie header and stored even when incomplete; in
    // that case successMark stays 1 but the error code returns to no usable answer.
    AccountCookies cookies;
    const size_t count = m_transfer.GetResponseHeaderCount("Set-Cookie");
    for (size_t i = 0; i < count; ++i) {
        cookies.TakeFrom(m_transfer.GetResponseHeader("Set-Cookie", i));
    }
    record.loginInfo.q = nimbo::AnsiToWide(cookies.q);
    record.loginInfo.t = nimbo::AnsiToWide(cookies.t);
    record.loginInfo.qt = cookies.QT();
    if (!cookies.Complete()) {
        record.loginInfo.errorCode = kAccountNoUsableAnswer;
    }
}

// An answer that does not echo the request's check number came from someone else.
void CTaskLogin::CheckEcho() {
    // A header value that does not equal the stored number marks the answer as foreign.
    const int32_t echoed = PlainDecimal(m_transfer.GetResponseHeader("vt", 0));
    if (echoed == m_checkNumber) {
        return;
    }
    LoginTaskRecord& record = *m_record;
    record.loginInfo.errorCode = kAccountForeignAnswer;
    record.loginInfo.successMark = 2;
    // The anomaly report carries the raw request headers, a separator, the raw response headers,
    // and the body of the last answer.
    const std::string text = m_transfer.GetRawRequestHeaders() + kDiagnosticSeparator +
                             m_transfer.GetRawResponseHeaders() + m_answer;
    ReportNetworkAnomaly(record.loginInfo, kLogName, text);
}

void CTaskLogin::Report() {
    // A login passes its unique_ptr to the notification.
    if (m_record->mode != LoginTaskRecord::kModeRegister) {
        PostNotification(kNotifyLoginResult, m_record);
        return;
    }
    const bool loggedIn = m_record->loginInfo.errorCode == 0;
    // The record is complete before it is posted: from then on the other thread reads it.
    if (loggedIn) {
        m_record->loginInfo.accountType = 1;
        m_record->loginInfo.loginType = 3;
    }
    // A registration posts the same raw pointer to both notifications. It is released only when at
    // least one post succeeded; when both fail, m_record still owns it and deletes it together
    // with the task.
    const intptr_t data = reinterpret_cast<intptr_t>(m_record.get());
    const bool enrolPosted = PostNotification(kNotifyEnrol, data) != FALSE;
    // The 505 handler keeps a record without error for the 509 that follows.
    const bool resultPosted = loggedIn && PostNotification(kNotifyLoginResult, data) != FALSE;
    if (enrolPosted || resultPosted) {
        m_record.release();
    }
}
