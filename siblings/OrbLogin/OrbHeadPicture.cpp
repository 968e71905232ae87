/*
 * Serves one head picture path through the module's interface and records each interface call with
 * the login module's single instance. SetPath and GetHeadPicturePath share a mutex around the
 * stored path.
 */
#include "OrbHeadPicture.h"

#include <algorithm>

#include "OrbLoginModule.h"

HRESULT COrbHeadPicture::QueryInterface(const char16_t*, void** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

void COrbHeadPicture::ReleaseHeadPicture() {
    COrbLoginModule::Instance().Record(u"HeadPicture.Release");
}

void COrbHeadPicture::Stop(intptr_t, intptr_t) {
    COrbLoginModule::Instance().Record(u"HeadPicture.Stop");
}

HRESULT COrbHeadPicture::GetHeadPicturePath(char16_t* path, int32_t capacity) {
    COrbLoginModule::Instance().Record(u"HeadPicture.GetHeadPicturePath");
    // A null buffer or a capacity below 1 fails before anything is copied.
    if (path == nullptr || capacity < 1) {
        return E_FAIL;
    }
    std::lock_guard lock(m_mutex);
    // The copy is cut to capacity - 1 characters plus a terminator: a 10-character path with
    // capacity 5 yields 4. An empty path still writes an empty string but returns E_FAIL.
    const size_t length = std::min(m_path.size(), static_cast<size_t>(capacity) - 1);
    std::copy_n(m_path.begin(), length, path);
    path[length] = u'\0';
    return m_path.empty() ? E_FAIL : S_OK;
}

void COrbHeadPicture::SetPath(std::u16string path) {
    std::lock_guard lock(m_mutex);
    m_path = std::move(path);
}
