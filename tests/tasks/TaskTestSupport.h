// Shared pieces of the account tasks' tests: a configuration file in a fresh data folder, and a
// task runner that runs tasks on a real worker and keeps what they post to its message window.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BackgroundManager.h"
#include "ConfigFileManager.h"
#include "DataCacheInfo.h"
#include "TempDir.h"
#include "dispatch/MsgWnd.h"
#include "dispatch/TaskInfo.h"
#include "dispatch/WorkerThread.h"
#include "nimbo/Message.h"
#include "tasks/LoginTaskRecord.h"

namespace tasks_test {

// A data folder of its own with the given nimbo-config.ini, loaded as the process's settings.
class ConfiguredFolder {
public:
    ConfiguredFolder() { ::setenv("NIMBO_APPDATA", m_folder.Str().c_str(), 1); }
    const nimbo::test::TempDir& Folder() const { return m_folder; }
    std::string ConfigPath() const { return (m_folder.Path() / "nimbo-config.ini").string(); }

    void Configure(const std::string& text) {
        std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc) << text;
        Reload();
    }
    // Adds lines to the end of the file (a later key of a section is not read: use new keys).
    void Reload() {
        const std::string path = ConfigPath();
        ConfigFileManager::Instance().Load(std::u16string(path.begin(), path.end()));
    }

private:
    nimbo::test::TempDir m_folder;
};

// One message a task posted: a notification (type, data) or a finished event (event, result).
struct Posted {
    bool isEvent = false;
    int number = 0;  // notification type or event id
    intptr_t value = 0;
    std::u16string target;
    int32_t request = 0;
    std::u16string tag;  // events: the Tag of their parameters
};

// Owns the message window and the worker; deletes what the tasks posted (each record once).
class TaskRunner : private CMsgWnd::IHandler {
public:
    TaskRunner() : m_window(this) {
        EXPECT_TRUE(m_window.Create(CMsgWnd::MakeUniqueClassName()));
        m_worker = std::make_unique<CWorkerThread>(m_window.GetHwnd());
        EXPECT_TRUE(m_worker->Start());
    }
    ~TaskRunner() {
        m_worker->Stop(INFINITE);
        for (LoginTaskRecord* record : m_records) {
            delete record;
        }
        for (const Posted& posted : m_posted) {
            Free(posted);
        }
        m_window.Destroy();
    }

    // Queues the task and serves the window until a post of the notification type arrives.
    void RunUntilNotified(std::unique_ptr<CTask> task, int type) {
        const size_t before = m_posted.size();
        m_worker->Enqueue(std::move(task));
        PumpUntil([&] { return FindFrom(before, false, type) != nullptr; });
    }
    // Queues the task and serves the window until the task has been deleted by the worker.
    void RunToEnd(std::unique_ptr<CTask> task) {
        m_worker->Enqueue(std::move(task));
        bool ended = false;
        m_worker->Enqueue(std::make_unique<EndMarker>(m_window.GetHwnd(), &ended));
        PumpUntil([&] { return ended; });
    }

    const std::vector<Posted>& AllPosted() const { return m_posted; }
    // The numbers of the posts, in order, events marked "e".
    std::vector<std::string> Sequence() const {
        std::vector<std::string> sequence;
        for (const Posted& posted : m_posted) {
            sequence.push_back((posted.isEvent ? "e" : "n") + std::to_string(posted.number));
        }
        return sequence;
    }
    const Posted* Find(bool isEvent, int number) const { return FindFrom(0, isEvent, number); }
    LoginTaskRecord* Record(int type) const {
        const Posted* posted = Find(false, type);
        return posted != nullptr ? reinterpret_cast<LoginTaskRecord*>(posted->value) : nullptr;
    }

private:
    static constexpr UINT kEndMessage = WM_USER + 77;

    // Tells the test thread that every task before it has ended and been deleted.
    class EndMarker : public CTask {
    public:
        EndMarker(HWND window, bool* ended) : m_window(window), m_ended(ended) {}
        void Run(CWorkerThread*) override {
            PostMessageW(m_window, kEndMessage, 0, reinterpret_cast<LPARAM>(m_ended));
        }

    private:
        HWND m_window;
        bool* m_ended;
    };

    int OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kEndMessage) {
            *reinterpret_cast<bool*>(lParam) = true;
            return 1;
        }
        Posted posted;
        if (message == WM_TASK_NOTIFY) {
            posted.number = static_cast<int>(wParam);
            posted.value = lParam;
        } else if (message == WM_TASK_DONE) {
            const std::unique_ptr<TASKINFO> info(reinterpret_cast<TASKINFO*>(wParam));
            posted.isEvent = true;
            posted.number = info->event;
            posted.target = info->targetClass;
            posted.request = info->request;
            posted.value = lParam;
            posted.tag = info->params ? info->params->tag : std::u16string();
        } else {
            return 0;
        }
        if (IsRecordType(posted) && posted.value != 0) {
            m_records.insert(reinterpret_cast<LoginTaskRecord*>(posted.value));
        }
        m_posted.push_back(posted);
        return 1;
    }

    static bool IsRecordType(const Posted& posted) {
        using M = CBackgroundManager;
        return !posted.isEvent &&
               (posted.number == M::kNotifyCaptcha || posted.number == M::kNotifyCookieCheck ||
                posted.number == M::kNotifyEnrol || posted.number == M::kNotifyLoginResult);
    }

    static void Free(const Posted& posted) {
        if (posted.isEvent || posted.value == 0) {
            return;
        }
        if (posted.number == CBackgroundManager::kNotifyAccountKey) {
            delete reinterpret_cast<std::string*>(posted.value);
        } else if (posted.number == CBackgroundManager::kNotifyHeadPictureUrl) {
            delete reinterpret_cast<std::u16string*>(posted.value);
        } else if (posted.number == CBackgroundManager::kNotifyServerState) {
            delete reinterpret_cast<CDataCacheInfo::ServerState*>(posted.value);
        }
    }

    const Posted* FindFrom(size_t first, bool isEvent, int number) const {
        for (size_t i = first; i < m_posted.size(); ++i) {
            if (m_posted[i].isEvent == isEvent && m_posted[i].number == number) {
                return &m_posted[i];
            }
        }
        return nullptr;
    }

    static void PumpUntil(const std::function<bool()>& done) {
        MSG msg{};
        while (!done() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    CMsgWnd m_window;
    std::unique_ptr<CWorkerThread> m_worker;
    std::vector<Posted> m_posted;
    std::set<LoginTaskRecord*> m_records;
};

inline std::unique_ptr<LoginTaskRecord> MakeRecord(const std::u16string& user,
                                                   const std::u16string& password, int mode = 0) {
    auto record = std::make_unique<LoginTaskRecord>();
    record->loginInfo.userName = user;
    record->password = CSecretText(password);
    record->mode = mode;
    return record;
}

}  // namespace tasks_test
