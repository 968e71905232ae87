// A hidden message-only window that hands the messages it receives to its owner. The window
// lives on the thread that created it; Send from another thread blocks until that thread ran
// the owner's handler, Post never waits.
#pragma once

#include <string>

#include "nimbo/WinTypes.h"

class CMsgWnd {
public:
    // Implemented by the window's owner; non-zero means the message was handled.
    class IHandler {
    public:
        virtual int OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    protected:
        ~IHandler() = default;
    };

    explicit CMsgWnd(IHandler* owner) : m_owner(owner) {}
    ~CMsgWnd();
    CMsgWnd(const CMsgWnd&) = delete;
    CMsgWnd& operator=(const CMsgWnd&) = delete;

    // Creates the window under a unique class name; an empty name keeps the current class name.
    bool Create(const std::u16string& className);
    void Destroy();
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;
    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND GetHwnd() const { return m_window; }
    const std::u16string& GetClassName() const { return m_className; }

    // "__MsgWnd__" + a process-wide counter + "_" + the tick count.
    static std::u16string MakeUniqueClassName();

private:
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    IHandler* m_owner;
    HWND m_window = nullptr;
    std::u16string m_className = u"__MsgWnd__";
};
