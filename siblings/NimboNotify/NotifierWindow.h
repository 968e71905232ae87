// The stand-in notification program's window: a top-level window under the program's title that
// answers the account plug-in's "MessageCenter" requests through shared-memory blocks, answers its
// query message, confirms every block it reads and keeps a journal of what it received, one line
// per message, for tests to read:
//   block <kind> <id> <payload as UTF-8>   a block was read (and confirmed)
//   sent <id>                              an answer block was sent
//   query <sender handle>                  the query message arrived (and was answered)
//   backup <result>                        the query backed the reminder accounts up
//   confirmed                              the plug-in confirmed one of the program's blocks
// Lives on the program's main thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "nimbo/WinTypes.h"

class CReminderSync;

struct NotifierSettings {
    std::u16string title;
    std::string journalPath;      // empty: no journal
    bool uploadDatabase = false;  // the setting the Get request reads and the Set request changes
    WPARAM queryAnswer = 1;
    // With the account's session: the query backs the reminder accounts up and answers 0 when the
    // server took them, 1 when it held them already, 2 when the backup failed. Without it the
    // query is answered with queryAnswer.
    CReminderSync* backup = nullptr;
};

class CNotifierWindow {
public:
    explicit CNotifierWindow(NotifierSettings settings);
    ~CNotifierWindow();
    CNotifierWindow(const CNotifierWindow&) = delete;
    CNotifierWindow& operator=(const CNotifierWindow&) = delete;

    bool Create();
    HWND Handle() const { return m_window; }

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ReceiveBlock(WPARAM kind, LPARAM id);
    WPARAM AnswerQuery();
    // The answer to one request text, or empty when it asks for nothing known.
    std::u16string AnswerTo(const std::string& request);
    void SendBlock(HWND target, const std::u16string& xml);
    void CloseBlock(HANDLE block);
    void Journal(const std::string& line);

    NotifierSettings m_settings;
    HWND m_window = nullptr;
    std::set<HANDLE> m_sentBlocks;
    std::ofstream m_journal;
};
