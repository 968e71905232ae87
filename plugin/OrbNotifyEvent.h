// The notification event window: the plug-in's side of the conversation with the desktop
// notification program. It sends the program "MessageCenter" requests through shared-memory
// blocks, turns the program's answers into main-window commands (13 and 15 for the setting, 11
// for the query), listens to the main-window manager for commands 10 and 12, and asks the host
// executable once per account to copy its records into the account's data folder.
//
// Lives on the user-interface thread: its window, its listener and its messages belong there. The
// only other threads are the record-copy threads it starts, which own their data and are joined
// by Exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DovezIduve3/Automation.h"
#include "automation/PVCObject.h"
#include "dispatch/MsgWnd.h"
#include "storage/LoginResultInfo.h"

class CDataCacheInfo;
class CLoginInfoStore;
class CMainWndManager;

class COrbNotifyEvent final : private CMsgWnd::IHandler {
public:
    COrbNotifyEvent(CMainWndManager& mainWnd, CDataCacheInfo& cache, CLoginInfoStore& store);
    ~COrbNotifyEvent();
    COrbNotifyEvent(const COrbNotifyEvent&) = delete;
    COrbNotifyEvent& operator=(const COrbNotifyEvent&) = delete;

    // Creates the window and registers the listener (in either case); 0 when the window could
    // not be created.
    int Init();
    // Removes the listener, waits for the record-copy threads and destroys the window.
    void Exit();

    // Remembers upload (handed back with command 13) and sends the Set request to the program of
    // the record's account.
    void SendSetSetting(int upload, const LoginResultInfo& record);
    void SendGetSetting(const LoginResultInfo& record);
    // The program's window for the cached account exists.
    bool IsNotifierRunning() const;
    // The program is in its folder under the application-data folder.
    static bool IsNotifierInstalled();
    // The number of accounts the program keeps; 0 when it keeps none or cannot tell.
    static int GetNotifierAccountCount();

    // Asks the host executable, once per account data folder, to copy its records there. Returns
    // at once; the work runs on a thread of its own.
    void RequestRecordCopy(const LoginInfoRecord& record);

    // The listener's OnCommand: commands 10 and 12 post the query to the program (0); any other
    // command is E_FAIL.
    HRESULT OnCommand(int32_t command, int32_t value);

    // Reads one XML payload (size in bytes) and raises command 13 or 15 for an answer it knows;
    // always 1.
    int HandleXmlPayload(const char16_t* payload, size_t size);

    // The main-window command an XML answer of the program asks for.
    struct XmlAnswer {
        enum class Kind { SetResult, GetResult };
        Kind kind;
        bool value;  // SetResult: the setting was taken; GetResult: uploading is switched on
    };
    // Reads one XML payload (size in bytes, UTF-16); nothing for a payload that is not an answer
    // this window knows. Pure; any thread.
    static std::optional<XmlAnswer> ReadXmlAnswer(const char16_t* payload, size_t size);

    // The exact request texts, with the sender's window handle.
    static std::u16string GetSettingRequest(HWND sender);
    static std::u16string SetSettingRequest(HWND sender, bool upload);
    // The last component of a folder ending with '/' ("a/b/" gives "b"); empty when there is none.
    static std::u16string LastFolderComponent(const std::u16string& folder);
    // The program's window title for an account (bare unless logged in with a zid).
    static std::u16string NotifierWindowTitle(const LoginResultInfo& account);

    HWND GetHwnd() const { return m_msgWnd.GetHwnd(); }
    DovezIduve3::IMainWndManagerEvent* GetListener() { return &m_listener; }
    // Waits for the record-copy threads started so far.
    void JoinRecordCopies();

private:
    // The listener of the main-window manager: a static automation object of this window.
    class CListener : public CPVCObject<DovezIduve3::IMainWndManagerEvent> {
    public:
        explicit CListener(COrbNotifyEvent* owner);
        HRESULT OnCommand(int32_t command, int32_t value1, int32_t value2,
                          DovezIduve3::IEventParamsInfo* params) override;
        HRESULT OnCommandEx(int32_t command, int32_t value1, int32_t value2,
                            DovezIduve3::IEventParamsInfo* params, int32_t* answer) override;

    private:
        COrbNotifyEvent* m_owner;
    };

    int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND FindNotifier(const LoginResultInfo& account) const;
    void SendXml(const LoginResultInfo& account, const std::u16string& xml);
    // Writes a shared-memory block and posts its notice to target; the block stays open until the
    // receiver confirms it.
    void SendBlock(HWND target, WPARAM kind, const void* payload, size_t size);
    // Reads the block a notice names, hands its payload to the window and confirms it.
    LRESULT ReceiveBlock(WPARAM kind, LPARAM id);
    void CloseSentBlock(HANDLE block);
    void CloseSentBlocks();
    void OnQueryAnswer(WPARAM answer);
    void Command(int32_t command, int32_t value1, int32_t value2);
    // Starts the host executable with "/tp:15 /v:<component>", waits for it, marks the folder.
    static void CopyRecords(std::u16string folder);

    CMainWndManager& m_mainWnd;
    const CDataCacheInfo& m_cache;
    const CLoginInfoStore& m_store;
    CMsgWnd m_msgWnd;
    CListener m_listener;
    bool m_listening = false;
    int32_t m_pendingValue = 0;
    int32_t m_lastUpload = 0;
    // Blocks sent and not yet confirmed; a confirmation closes only a handle listed here.
    std::set<HANDLE> m_sentBlocks;
    // The payload being handed to the window while a block is read; a payload message with any
    // other pointer did not come from ReceiveBlock and is ignored.
    const void* m_receivedPayload = nullptr;

    std::mutex m_copyMutex;
    std::vector<std::thread> m_copies;
};
