/*
 * The list keeps raw IPVCUnknown pointers and holds one reference on each. Add takes a reference,
 * Remove and Clear give it back, and GetItem adds one more for the caller to release. LoginInfoAt
 * lets host code read an item as ILoginInfo without keeping an extra reference.
 */
#include "HostLoginInfoList.h"

namespace nimbo::host {

using namespace DovezIduve3;

HostLoginInfoList::~HostLoginInfoList() {
    Clear();
}

HRESULT HostLoginInfoList::Add(IPVCUnknown* item) {
    if (item == nullptr) {
        return E_FAIL;
    }
    // The reference is taken before the pointer is stored, so it matches the Release that Remove
    // or Clear does later.
    item->AddRef();
    m_items.push_back(item);
    return S_OK;
}

HRESULT HostLoginInfoList::GetCount(int32_t* count) {
    if (count == nullptr) {
        return E_FAIL;
    }
    *count = static_cast<int32_t>(m_items.size());
    return S_OK;
}

HRESULT HostLoginInfoList::Remove(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
        return E_FAIL;
    }
    // The item is released while it is still in the vector, and only then erased; later items
    // shift down one index.
    m_items[static_cast<size_t>(index)]->Release();
    m_items.erase(m_items.begin() + index);
    return S_OK;
}

HRESULT HostLoginInfoList::Clear() {
    while (!m_items.empty()) {
        // The list empties from the back, so each pop_back is cheap.
        m_items.back()->Release();
        m_items.pop_back();
    }
    return S_OK;
}

HRESULT HostLoginInfoList::GetItem(int32_t index, IPVCUnknown** item, int32_t* flags) {
    if (item == nullptr || index < 0 || static_cast<size_t>(index) >= m_items.size()) {
        return E_FAIL;
    }
    *item = m_items[static_cast<size_t>(index)];
    (*item)->AddRef();
    // flags is never anything but 0.
    if (flags != nullptr) {
        *flags = 0;
    }
    return S_OK;
}

ILoginInfo* HostLoginInfoList::LoginInfoAt(size_t index) const {
    if (index >= m_items.size()) {
        return nullptr;
    }
    void* info = nullptr;
    if (m_items[index]->QueryInterface(InterfaceName::kILoginInfo, &info) != S_OK) {
        return nullptr;
    }
    // QueryInterface added a reference, and it is given back at once. The pointer therefore stays
    // valid only while the item stays in the list.
    static_cast<ILoginInfo*>(info)->Release();
    return static_cast<ILoginInfo*>(info);
}

}  // namespace nimbo::host
