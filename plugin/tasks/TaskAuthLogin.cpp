/*
 * Checks a stored login's session with the account server. It posts the qt cookie form to the
 * password-check address, checks that the answer echoes the check number in its vt header, and
 * fills the record's login information from the answer and from the cookies that were set. Once
 * the check is done, the record goes on with kNotifyCookieCheck whatever the outcome, and its
 * errorCode tells how the check went.
 */
#include "tasks/TaskAuthLogin.h"

#include "common/HttpOpenUrl.h"
#include "nimbo/Strings.h"
#include "support/DailyLog.h"
#include "support/DiagLog.h"
#include "support/NetworkAnomalyReport.h"
#include "tasks/AccountRequests.h"

CTaskAuthLogin::CTaskAuthLogin(std::unique_ptr<LoginTaskRecord> record,
                               std::u16string machineParams)
    : m_record(std::move(record)), m_machineParams(std::move(machineParams)) {}

void CTaskAuthLogin::Run(CWorkerThread*) {
    // Without a record there is nothing to post, so the task ends without a notification.
    if (m_record == nullptr) {
        return;
    }
    AuthLogin();
    PostNotification(kNotifyCookieCheck, m_record);
}

void CTaskAuthLogin::AuthLogin() {
    LoginTaskRecord& record = *m_record;
    // The cookies are the session: over plain HTTP only where the configuration allows it.
    if (!AccountHttpAllowed()) {
        record.secure = 1;
    }
    // A fresh check number for each run; CheckEcho compares the vt header against it.
    m_checkNumber = MakeVerifyToken();
    std::u16string url = BuildCheckPwcUrl(record.secure, m_checkNumber, m_machineParams);
    // Cleared so that a head picture address from an earlier answer never outlives this one.
    record.headPictureUrl.clear();
    const std::string body = BuildCookieForm(record.loginInfo.qt);

    bool delivered = Send(url, body);
    // m_retry is set only by a failed echo over plain HTTP; the single retry goes over HTTPS with
    // secure at 1, so it cannot set m_retry again.
    if (m_retry) {
        m_retry = false;
        record.secure = 1;
        url = SwitchAccountScheme(url, true);
        delivered = Send(url, body);
    }
    // After a retry, delivered and m_rejected reflect the second exchange only.
    if (!delivered) {
        record.loginInfo.errorCode = kAccountExchangeFailed;
        // The windows show their own text for this code; hosts and the log read the reason.
        record.loginInfo.errorMessage = nimbo::Utf8ToWide(m_exchange.FailureReason());
        DIAG_LOG(2, u"CTaskAuthLogin::AuthLogin失败，%s！", record.loginInfo.errorMessage.c_str());
        CDailyLog::Instance().Write(u"CTaskAuthLogin::AuthLogin dwErrorCode=%d",
                                    kAccountExchangeFailed);
    } else if (m_rejected) {
        record.loginInfo.errorCode = kAccountForeignAnswer;
    } else {
        ReadAnswer();
    }
}

bool CTaskAuthLogin::Send(const std::u16string& url, const std::string& body) {
    m_rejected = false;
    // Starts from the stored account cookies; each Set-Cookie value of the answer is added on top.
    m_cookies = AccountCookies();
    CHttpRequestRunner::Request request;
    request.url = url;
    request.forceHttps = m_record->secure != 0;
    request.post = true;
    request.body = body;
    request.headers = {"Content-Type: application/x-www-form-urlencoded", "Accept:"};
    request.agent = kOpenUrlAgent;
    request.keepRequestHeaders = true;
    request.settings = HttpSettings::FromConfiguration();
    // The open-URL timeout is used alike for the connect, send and receive phases.
    const int timeout = request.settings.openUrlTimeoutMs;
    request.settings.connectTimeoutMs = timeout;
    request.settings.sendTimeoutMs = timeout;
    request.settings.receiveTimeoutMs = timeout;
    m_exchange.Run(request);
    if (!m_exchange.Delivered()) {
        return false;
    }
    for (const std::string& value : m_exchange.HeaderValues("Set-Cookie")) {
        m_cookies.TakeFrom(value);
    }
    CheckEcho(body);
    return true;
}

void CTaskAuthLogin::CheckEcho(const std::string& body) {
    // Any answer whose vt does not read as the check number is treated as not coming from the
    // account server.
    const int32_t echoed = PlainDecimal(m_exchange.HeaderValue("vt"));
    if (echoed == m_checkNumber) {
        return;
    }
    m_rejected = true;
    LoginTaskRecord& record = *m_record;
    // The report holds the raw request headers, the body, a separator, then the raw answer headers
    // and the answer body.
    const std::string text = m_exchange.RawRequestHeaders() + "\r\n" + body + kDiagnosticSeparator +
                             m_exchange.RawResponseHeaders() + m_exchange.Body();
    ReportNetworkAnomaly(record.loginInfo, kLogName, text);
    record.loginInfo.errorCode = kAccountExchangeFailed;
    // Only an exchange over plain HTTP earns a retry.
    m_retry = record.secure == 0;
}

void CTaskAuthLogin::ReadAnswer() {
    LoginTaskRecord& record = *m_record;
    const CookieCheckAnswer answer = ReadCookieCheckAnswer(m_exchange.Body());
    record.loginInfo.errorCode = answer.error;
    // A non-zero error from the answer ends the read, and no cookies are taken.
    if (answer.error != 0) {
        return;
    }
    // q, t and qt change only when the cookie set is complete, so a partial set keeps the old
    // login values.
    if (m_cookies.Complete()) {
        record.loginInfo.q = nimbo::AnsiToWide(m_cookies.q);
        record.loginInfo.t = nimbo::AnsiToWide(m_cookies.t);
        record.loginInfo.qt = m_cookies.QT();
    }
    // An answer without a head picture address leaves the field empty, as it was cleared before
    // the exchange.
    if (!answer.headUrl.empty()) {
        record.headPictureUrl = nimbo::AnsiToWide(answer.headUrl);
    }
}
