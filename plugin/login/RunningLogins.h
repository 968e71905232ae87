// The cookie logins on their way to the server, each with the mark a cancel leaves on it: a
// cancelled login is not undone, its result is dropped when it arrives. Lives on the
// user-interface thread, inside the login manager.
#pragma once

#include <map>

class LoginTaskRecord;

class CRunningLogins {
public:
    void Add(const LoginTaskRecord* record) { m_cancelled[record] = false; }
    void Remove(const LoginTaskRecord* record) { m_cancelled.erase(record); }
    void CancelAll() {
        for (auto& [record, cancelled] : m_cancelled) {
            cancelled = true;
        }
    }
    // True when record was cancelled; it is forgotten then.
    bool TakeIfCancelled(const LoginTaskRecord* record) {
        const auto found = m_cancelled.find(record);
        if (found == m_cancelled.end() || !found->second) {
            return false;
        }
        m_cancelled.erase(found);
        return true;
    }
    // Forgets record, whose result arrived; true when it had been cancelled.
    bool Finish(const LoginTaskRecord* record) {
        const bool cancelled = TakeIfCancelled(record);
        m_cancelled.erase(record);
        return cancelled;
    }

private:
    std::map<const LoginTaskRecord*, bool> m_cancelled;
};
