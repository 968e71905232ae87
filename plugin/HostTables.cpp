/*
 * Fills the host's four function tables and wraps each used entry as a typed call. Every wrapper
 * looks up its slot by byte offset, calls it when the host filled it and answers 0 otherwise, so a
 * host that lacks an entry turns that call into a no-op.
 */
#include "HostTables.h"

using namespace DovezIduve3;

namespace {

template <size_t N>
void Request(INimboHost* host, std::array<TableSlot, N>& table, int32_t size, int32_t type) {
    // Each request starts from a zeroed table with its byte size in the first slot; slots the host
    // leaves alone stay 0, which the wrappers read as missing.
    table.fill(0);
    table[0] = size;
    host->GetTable(table.data(), type);
}

}  // namespace

void CHostTables::Fetch(INimboHost* host) {
    if (host == nullptr) {
        return;
    }
    Request(host, m_app, kHostAppTableSize, kHostAppTable);
    Request(host, m_frame, kHostFrameTableSize, kHostFrameTable);
    Request(host, m_menu, kHostMenuTableSize, kHostMenuTable);
    // The menu context is read right after the menu table and before the reserved one; a missing
    // context entry leaves it at 0.
    if (auto context = Entry<HostMenu::ContextFn>(m_menu, HostMenu::kContext)) {
        m_menuContext = context();
    }
    Request(host, m_reserved, kHostReservedTableSize, kHostReservedTable);
}

int32_t CHostTables::Refresh() const {
    auto fn = Entry<HostApp::RefreshFn>(m_app, HostApp::kRefresh);
    return fn != nullptr ? fn() : 0;
}

int32_t CHostTables::SyncValues(const char16_t* profile, const char16_t* path) const {
    auto fn = Entry<HostApp::SyncValuesFn>(m_app, HostApp::kSyncValues);
    return fn != nullptr ? fn(profile, path) : 0;
}

intptr_t CHostTables::CurrentFrame() const {
    auto fn = Entry<HostApp::CurrentFrameFn>(m_app, HostApp::kCurrentFrame);
    return fn != nullptr ? fn() : 0;
}

int32_t CHostTables::OpenUrl(intptr_t frame, const char16_t* url, int32_t mode) const {
    auto fn = Entry<HostFrame::OpenUrlFn>(m_frame, HostFrame::kOpenUrl);
    // The host's open call takes two further arguments, both fixed at 1, around the mode.
    return fn != nullptr ? fn(frame, url, 1, mode, 1) : 0;
}

intptr_t CHostTables::FrameWindow(intptr_t frame) const {
    auto fn = Entry<HostFrame::FrameWindowFn>(m_frame, HostFrame::kFrameWindow);
    // The frame window is asked with 0 and an empty string as fixed extra arguments.
    return fn != nullptr ? fn(frame, 0, u"") : 0;
}

int32_t CHostTables::AccountButtonRect(intptr_t frame, int32_t rect[4]) const {
    auto fn = Entry<HostFrame::AccountButtonRectFn>(m_frame, HostFrame::kAccountButtonRect);
    return fn != nullptr ? fn(frame, rect) : 0;
}

int32_t CHostTables::SetAccountPicture(intptr_t image) const {
    auto fn = Entry<HostFrame::SetAccountPictureFn>(m_frame, HostFrame::kSetAccountPicture);
    return fn != nullptr ? fn(image) : 0;
}

int32_t CHostTables::DisplayMode() const {
    auto fn = Entry<HostFrame::DisplayModeFn>(m_frame, HostFrame::kDisplayMode);
    return fn != nullptr ? fn() : 0;
}

int32_t CHostTables::SetAccountName(const char16_t* text) const {
    auto fn = Entry<HostFrame::SetAccountNameFn>(m_frame, HostFrame::kSetAccountName);
    return fn != nullptr ? fn(text) : 0;
}

int32_t CHostTables::SetAccountState(int32_t loggedIn, int32_t automatic) const {
    auto fn = Entry<HostFrame::SetAccountStateFn>(m_frame, HostFrame::kSetAccountState);
    return fn != nullptr ? fn(loggedIn, automatic) : 0;
}
