/*
 * Implements IOrbAccount as stored values: getters hand out newly allocated BSTR copies, setters
 * keep copies of the given text with null read as empty, and the reference count deletes the
 * object when it returns to zero. QueryInterface offers no interface.
 */
#include "OrbAccount.h"

#include "nimbo/Strings.h"

namespace {

// A null pointer becomes an empty string.
std::u16string TextOf(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

}  // namespace

COrbAccount::COrbAccount(std::u16string userName, int32_t accountType)
    : m_userName(std::move(userName)), m_accountType(accountType) {}

HRESULT COrbAccount::QueryInterface(const char16_t*, void** object) {
    // Every interface name is refused, and the out pointer is cleared first.
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

int32_t COrbAccount::AddRef() {
    return ++m_references;
}

int32_t COrbAccount::Release() {
    // The count starts at 0, so the first AddRef gives 1 and the matching Release deletes the
    // object, which must live on the heap.
    const int32_t references = --m_references;
    if (references == 0) {
        Destroy(1);
    }
    return references;
}

void COrbAccount::Destroy(int32_t freeMemory) {
    // Only the value 1 deletes; any other value leaves the object alive.
    if (freeMemory == 1) {
        delete this;
    }
}

BSTR COrbAccount::GetUserName() {
    // Each call allocates a new BSTR that the caller frees.
    return SysAllocString(m_userName.c_str());
}

BSTR COrbAccount::GetNickName() {
    return SysAllocString(m_nickName.c_str());
}

int32_t COrbAccount::GetAccountType() {
    return m_accountType;
}

BSTR COrbAccount::GetUid() {
    return SysAllocString(m_uid.c_str());
}

BSTR COrbAccount::GetZid() {
    return SysAllocString(m_zid.c_str());
}

int32_t COrbAccount::GetSavePass() {
    return m_savePass;
}

BSTR COrbAccount::GetQ() {
    return SysAllocString(m_q.c_str());
}

BSTR COrbAccount::GetT() {
    return SysAllocString(m_t.c_str());
}

void COrbAccount::SetNickName(const char16_t* nickName) {
    m_nickName = TextOf(nickName);
}

void COrbAccount::SetUid(const char16_t* uid) {
    m_uid = TextOf(uid);
}

void COrbAccount::SetZid(const char16_t* zid) {
    m_zid = TextOf(zid);
}

void COrbAccount::SetSavePass(int32_t savePass) {
    m_savePass = savePass;
}

void COrbAccount::SetCookies(const char16_t* q, const char16_t* t) {
    m_q = TextOf(q);
    m_t = TextOf(t);
}

bool COrbAccount::Is(const std::u16string& userName, int32_t accountType) const {
    // "Alice" and "ALICE" of the same type match; the same name with another type does not.
    return accountType == m_accountType && nimbo::CompareNoCase(userName, m_userName) == 0;
}
