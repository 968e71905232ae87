// The picture-code flow of a login or a registration the account server answered with 5010 or
// 5011: a picture is fetched, shown to the user, and the login or registration is sent again with
// the code the user typed, or it ends where the user closed the window. The flow holds a record
// only while it hands it on (to a task, to the window, back to its owner). Lives on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

class CDataCacheInfo;
class CTask;
class LoginTaskRecord;

class CPictureCodeFlow {
public:
    // What the flow needs of the login manager.
    class IOwner {
    public:
        // Queues task on the account worker; false (task deleted) when there is none.
        virtual bool StartTask(std::unique_ptr<CTask> task) = 0;
        // The picture-code window for record's picture over requester: 1 with the typed code in
        // record.typedCode; 2 when the user asked for another picture (the window then keeps
        // the record); 0 closed.
        virtual int AskPictureCode(intptr_t requester, LoginTaskRecord& record) = 0;
        // The login or registration of record ends with record's error, without being sent
        // again.
        virtual void EndWithoutResend(const LoginTaskRecord& record) = 0;

    protected:
        ~IOwner() = default;
    };

    CPictureCodeFlow(IOwner& owner, CDataCacheInfo& cache);

    // Whether the server's error code asks for a picture code.
    static bool IsNeededFor(int errorCode);
    // Fetches a picture for record (a first one, or another the window asked for).
    void Start(std::unique_ptr<LoginTaskRecord> record);
    // The picture-code task's result: the window is shown when a picture came for a window.
    void OnPicture(std::unique_ptr<LoginTaskRecord> record);

private:
    // Sends the record's login or registration again after a picture code was typed.
    void Resend(std::unique_ptr<LoginTaskRecord> record);

    IOwner& m_owner;
    CDataCacheInfo& m_cache;
};
