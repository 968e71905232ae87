/*
 * Runs a hidden top-level window whose Proc recovers the object from GWLP_USERDATA and hands
 * messages from WM_APP up to OnMessage. A ready block is read, confirmed to its sender at once and
 * journalled; if it carries XML, a Common_GetSetting or Common_SetSetting request gets its answer
 * back as a new block. Blocks this window sends stay open in m_sentBlocks until the receiver
 * confirms them or the window object is destroyed. The query message is answered by posting to the
 * handle it carries, either with a fixed value or with the outcome of a reminder backup.
 */
#include "NotifierWindow.h"

#include <tinyxml2.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "DovezIduve3/NotifyBlocks.h"
#include "DovezIduve3/NotifyMessages.h"
#include "ReminderSync.h"
#include "nimbo/Format.h"
#include "nimbo/Handle.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"

using namespace DovezIduve3;

namespace {

constexpr const char16_t* kClassName = u"NimboNotifyWindow";

// Null when the document has no root, the root has no Action child, or the Action has no Name.
const char* ActionName(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* action =
        root != nullptr ? root->FirstChildElement("Action") : nullptr;
    return action != nullptr ? action->Attribute("Name") : nullptr;
}

}  // namespace

CNotifierWindow::CNotifierWindow(NotifierSettings settings) : m_settings(std::move(settings)) {
    if (!m_settings.journalPath.empty()) {
        // Opened for appending so several runs add to one journal; if opening fails, Journal
        // writes nothing.
        m_journal.open(m_settings.journalPath, std::ios::app);
    }
}

CNotifierWindow::~CNotifierWindow() {
    // Blocks the plug-in never confirmed are closed here.
    for (HANDLE block : m_sentBlocks) {
        CloseHandle(block);
    }
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

bool CNotifierWindow::Create() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &CNotifierWindow::Proc;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    // The object travels as the creation parameter so Proc can store it at WM_NCCREATE; style 0
    // without WS_VISIBLE and no parent give a hidden top-level window.
    m_window = CreateWindowExW(0, kClassName, m_settings.title.c_str(), 0, 0, 0, 0, 0, nullptr,
                               nullptr, nullptr, this);
    return m_window != nullptr;
}

LRESULT CNotifierWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Before WM_NCCREATE the user data is still zero, so earlier messages find self null and get
    // default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CNotifierWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_DESTROY) {
        // Clearing m_window keeps the destructor from destroying the window a second time;
        // PostQuitMessage ends the message loop.
        self->m_window = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    if (self != nullptr && message >= WM_APP) {
        return self->OnMessage(message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CNotifierWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kNotifyBlockReady:
            ReceiveBlock(wParam, lParam);
            return 1;
        case kNotifyBlockRead:
            CloseBlock(reinterpret_cast<HANDLE>(wParam));
            return 1;
        case kNotifyQuery:
            Journal("query " + std::to_string(lParam));
            // lParam carries the asker's window handle; the answer is posted back to it as wParam.
            PostMessageW(reinterpret_cast<HWND>(lParam), kNotifyQueryAnswer, AnswerQuery(), 0);
            return 1;
        default:
            return 0;
    }
}

WPARAM CNotifierWindow::AnswerQuery() {
    if (m_settings.backup == nullptr) {
        return m_settings.queryAnswer;
    }
    // A failed backup answers 2, kUnchanged answers 1 and any other success answers 0.
    const int result = m_settings.backup->Backup();
    Journal("backup " + std::to_string(result));
    if (!CReminderSync::Succeeded(result)) {
        return 2;
    }
    return result == CReminderSync::kUnchanged ? 1 : 0;
}

void CNotifierWindow::ReceiveBlock(WPARAM kind, LPARAM id) {
    NotifyBlockHeader header{};
    std::vector<unsigned char> payload;
    // A block that cannot be read, or has no sender, is dropped without confirmation or journal
    // line.
    if (!NotifyBlocks::Read(static_cast<uint32_t>(id), &header, &payload) ||
        header.sender == nullptr) {
        return;
    }
    // Confirmation is posted before the payload is handled, so the sender can free its block
    // whatever the answer.
    PostMessageW(header.sender, kNotifyBlockRead, reinterpret_cast<WPARAM>(header.block), 0);
    // Whole UTF-16 units only: a 7-byte payload gives 3 characters and its last byte is dropped.
    std::u16string xml(payload.size() / sizeof(char16_t), u'\0');
    std::memcpy(xml.data(), payload.data(), xml.size() * sizeof(char16_t));
    const std::string text = nimbo::WideToUtf8(xml);
    // The id is journalled as a signed 32-bit number, the form SendBlock also posts and logs.
    Journal("block " + std::to_string(kind) + " " + std::to_string(static_cast<int32_t>(id)) + " " +
            text);
    // Blocks of other kinds are only journalled.
    if (kind != kNotifyPayloadXml) {
        return;
    }
    const std::u16string answer = AnswerTo(text);
    if (!answer.empty()) {
        SendBlock(header.sender, answer);
    }
}

std::u16string CNotifierWindow::AnswerTo(const std::string& request) {
    tinyxml2::XMLDocument document;
    if (document.Parse(request.data(), request.size()) != tinyxml2::XML_SUCCESS) {
        return {};
    }
    const char* action = ActionName(document);
    if (action == nullptr) {
        return {};
    }
    if (std::string_view(action) == "Common_GetSetting") {
        return nimbo::FormatWide(
            u"<?xml version=\"1.0\"?><MessageCenter><Action Name=\"Common_GetSettingResult\"/>"
            u"<Data UploadDatabase=\"%s\"/></MessageCenter>",
            m_settings.uploadDatabase ? u"True" : u"False");
    }
    if (std::string_view(action) == "Common_SetSetting") {
        // RootElement is not null here, since ActionName found an Action under it.
        const tinyxml2::XMLElement* data = document.RootElement()->FirstChildElement("Data");
        const char* upload = data != nullptr ? data->Attribute("UploadDatabase") : nullptr;
        if (upload == nullptr) {
            return {};
        }
        // Only the exact text "true" turns the setting on; "True" or "1" turns it off.
        m_settings.uploadDatabase = std::string_view(upload) == "true";
        return u"<?xml version=\"1.0\"?><MessageCenter><Action "
               u"Name=\"Common_SetSettingResult\" Result=\"True\"/></MessageCenter>";
    }
    return {};
}

void CNotifierWindow::SendBlock(HWND target, const std::u16string& xml) {
    uint32_t id = 0;
    const HANDLE block =
        NotifyBlocks::Write(m_window, xml.data(), xml.size() * sizeof(char16_t), &id);
    if (block == nullptr) {
        return;
    }
    // Kept until a kNotifyBlockRead message names this handle; if posting fails, no confirmation
    // will come, so the block is closed at once.
    m_sentBlocks.insert(block);
    Journal("sent " + std::to_string(static_cast<int32_t>(id)));
    if (!PostMessageW(target, kNotifyBlockReady, kNotifyPayloadXml, static_cast<int32_t>(id))) {
        CloseBlock(block);
    }
}

void CNotifierWindow::CloseBlock(HANDLE block) {
    // Only handles this window sent and still holds are closed, so an unknown or repeated
    // confirmation is ignored and no handle is closed twice.
    if (m_sentBlocks.erase(block) != 0) {
        CloseHandle(block);
        Journal("confirmed");
    }
}

void CNotifierWindow::Journal(const std::string& line) {
    if (m_journal.is_open()) {
        // std::endl flushes each line, so a test reading the journal sees it immediately.
        m_journal << line << std::endl;
    }
}
