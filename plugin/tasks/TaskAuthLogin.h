// The cookie-check task: asks the password-check server whether its record's Q and T cookies
// still make a session, refuses an answer that does not echo the request's check number (sending
// once more over HTTPS after such an answer over HTTP), stores the cookies and head picture URL of
// an accepted answer, and hands the record back with notification 504. Runs once on a worker
// thread; its record leaves with the notification and is then the receiver's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/HttpRequestRunner.h"
#include "dispatch/Task.h"
#include "tasks/AccountAnswers.h"
#include "tasks/LoginTaskRecord.h"

class CTaskAuthLogin : public CTask {
public:
    static constexpr const char16_t* kLogName = u"LoginEnro_AuthLogin";

    // machineParams: the text BuildMachineParams gives, sent with the request.
    CTaskAuthLogin(std::unique_ptr<LoginTaskRecord> record, std::u16string machineParams);

    void Run(CWorkerThread* worker) override;

private:
    void AuthLogin();
    // One exchange; false when it delivered no body.
    bool Send(const std::u16string& url, const std::string& body);
    void CheckEcho(const std::string& body);
    void ReadAnswer();

    std::unique_ptr<LoginTaskRecord> m_record;
    std::u16string m_machineParams;
    int32_t m_checkNumber = 0;
    bool m_retry = false;
    bool m_rejected = false;
    CHttpRequestRunner m_exchange;
    AccountCookies m_cookies;
};
