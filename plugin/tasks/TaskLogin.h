// The login and registration task: sends the signed request for its record's account, reads the
// answer into the record (error code, account, cookies), refuses an answer that does not echo the
// request's check number, and hands the record back with notification 509 (login) or 505 and, for
// a registration that logged in, 509. Runs once on a worker thread; its record leaves with the
// notification and is then the receiver's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatch/Task.h"
#include "tasks/LoginTaskRecord.h"
#include "tasks/LoginTransfer.h"

class CTaskLogin : public CTask {
public:
    static constexpr const char16_t* kLogName = u"LoginEnro_ManuLogin";

    explicit CTaskLogin(std::unique_ptr<LoginTaskRecord> record);

    void Run(CWorkerThread* worker) override;

private:
    static void HttpProcessCallback(int status, const char* body, int length, void* task);
    void OnAnswer(int status, const char* body, int length);
    void CheckEcho();
    void Report();

    std::unique_ptr<LoginTaskRecord> m_record;
    CLoginTransfer m_transfer;
    int32_t m_checkNumber = 0;
    bool m_retry = false;
    bool m_answered = false;
    std::string m_answer;
};
