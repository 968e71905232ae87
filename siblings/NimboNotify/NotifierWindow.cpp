#include "NotifierWindow.h"

#include <tinyxml2.h>

#include <cstring>
#include <string_view>

#include "DovezIduve3/NotifyMessages.h"
#include "nimbo/Format.h"
#include "nimbo/Handle.h"
#include "nimbo/Message.h"
#include "nimbo/SharedMemory.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"

using namespace DovezIduve3;

namespace {

constexpr const char16_t* kClassName = u"NimboNotifyWindow";

std::u16string BlockName(uint32_t id) {
    return nimbo::FormatWide(kNotifyBlockNameFormat, static_cast<int32_t>(id));
}

class MappedView {
public:
    MappedView(HANDLE mapping, DWORD access, size_t bytes)
        : m_view(MapViewOfFile(mapping, access, 0, 0, bytes)) {}
    ~MappedView() {
        if (m_view != nullptr) {
            UnmapViewOfFile(m_view);
        }
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    unsigned char* Bytes() const { return static_cast<unsigned char*>(m_view); }

private:
    void* m_view;
};

const char* ActionName(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* action =
        root != nullptr ? root->FirstChildElement("Action") : nullptr;
    return action != nullptr ? action->Attribute("Name") : nullptr;
}

}  // namespace

CNotifierWindow::CNotifierWindow(NotifierSettings settings) : m_settings(std::move(settings)) {
    if (!m_settings.journalPath.empty()) {
        m_journal.open(m_settings.journalPath, std::ios::app);
    }
}

CNotifierWindow::~CNotifierWindow() {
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
    m_window = CreateWindowExW(0, kClassName, m_settings.title.c_str(), 0, 0, 0, 0, 0, nullptr,
                               nullptr, nullptr, this);
    return m_window != nullptr;
}

LRESULT CNotifierWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CNotifierWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_DESTROY) {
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
            PostMessageW(reinterpret_cast<HWND>(lParam), kNotifyQueryAnswer, m_settings.queryAnswer,
                         0);
            return 1;
        default:
            return 0;
    }
}

void CNotifierWindow::ReceiveBlock(WPARAM kind, LPARAM id) {
    const HANDLE block =
        OpenFileMappingW(FILE_MAP_READ, FALSE, BlockName(static_cast<uint32_t>(id)).c_str());
    if (block == nullptr) {
        return;
    }
    NotifyBlockHeader header{};
    std::string text;
    {
        const MappedView head(block, FILE_MAP_READ, sizeof(header));
        if (head.Bytes() != nullptr) {
            std::memcpy(&header, head.Bytes(), sizeof(header));
        }
    }
    if (header.payloadSize >= 0) {
        const size_t size = static_cast<size_t>(header.payloadSize);
        const MappedView whole(block, FILE_MAP_READ, sizeof(header) + size);
        if (whole.Bytes() != nullptr) {
            std::u16string payload(size / sizeof(char16_t), u'\0');
            std::memcpy(payload.data(), whole.Bytes() + sizeof(header),
                        payload.size() * sizeof(char16_t));
            text = nimbo::WideToUtf8(payload);
        }
    }
    CloseHandle(block);
    if (header.sender == nullptr) {
        return;
    }
    PostMessageW(header.sender, kNotifyBlockRead, reinterpret_cast<WPARAM>(header.block), 0);
    Journal("block " + std::to_string(kind) + " " + std::to_string(static_cast<int32_t>(id)) + " " +
            text);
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
        const tinyxml2::XMLElement* data = document.RootElement()->FirstChildElement("Data");
        const char* upload = data != nullptr ? data->Attribute("UploadDatabase") : nullptr;
        if (upload == nullptr) {
            return {};
        }
        m_settings.uploadDatabase = std::string_view(upload) == "true";
        return u"<?xml version=\"1.0\"?><MessageCenter><Action "
               u"Name=\"Common_SetSettingResult\" Result=\"True\"/></MessageCenter>";
    }
    return {};
}

void CNotifierWindow::SendBlock(HWND target, const std::u16string& xml) {
    const size_t size = xml.size() * sizeof(char16_t);
    const auto total = static_cast<DWORD>(sizeof(NotifyBlockHeader) + size);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    uint32_t id = now.dwLowDateTime;
    HANDLE block = nullptr;
    while (block == nullptr) {
        block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, total,
                                   BlockName(id).c_str());
        if (block == nullptr) {
            return;
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(block);
            block = nullptr;
            ++id;
        }
    }
    {
        const MappedView view(block, FILE_MAP_WRITE, total);
        if (view.Bytes() == nullptr) {
            CloseHandle(block);
            return;
        }
        const NotifyBlockHeader header{m_window, block, static_cast<int32_t>(size)};
        std::memcpy(view.Bytes(), &header, sizeof(header));
        std::memcpy(view.Bytes() + sizeof(header), xml.data(), size);
    }
    m_sentBlocks.insert(block);
    Journal("sent " + std::to_string(static_cast<int32_t>(id)));
    if (!PostMessageW(target, kNotifyBlockReady, kNotifyPayloadXml, static_cast<int32_t>(id))) {
        CloseBlock(block);
    }
}

void CNotifierWindow::CloseBlock(HANDLE block) {
    if (m_sentBlocks.erase(block) != 0) {
        CloseHandle(block);
        Journal("confirmed");
    }
}

void CNotifierWindow::Journal(const std::string& line) {
    if (m_journal.is_open()) {
        m_journal << line << std::endl;
    }
}
