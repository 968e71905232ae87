/*
 * These are the event-parameter properties over plain fields. Each text getter returns a fresh
 * BSTR for the caller to free, and null inputs are stored as empty text. The pairs live in a
 * std::map, so get_NextKey's positions walk them in key order.
 */
#include "HostEventParams.h"

#include <iterator>

namespace nimbo::host {

using namespace DovezIduve3;

namespace {

BSTR Copy(const std::u16string& text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // namespace

BSTR HostEventParams::get_ID() {
    return Copy(m_id);
}

BSTR HostEventParams::get_Tag() {
    return Copy(m_tag);
}

int32_t HostEventParams::get_KeyValue(const char16_t* key, BSTR* value) {
    const auto found = m_pairs.find(Text(key));
    // A missing key or a null output leaves *value untouched and answers 0.
    if (found == m_pairs.end() || value == nullptr) {
        return 0;
    }
    *value = Copy(found->second);
    return 1;
}

void HostEventParams::put_KeyValue(const char16_t* key, const char16_t* value) {
    m_pairs[Text(key)] = Text(value);
}

int32_t HostEventParams::get_NextKey(int32_t* position, BSTR* key, BSTR* value) {
    // A null, negative or past-the-end position answers 0, and a non-null one is reset to 0 so the
    // next walk starts over.
    if (position == nullptr || *position < 0 || static_cast<size_t>(*position) >= m_pairs.size()) {
        if (position != nullptr) {
            *position = 0;
        }
        return 0;
    }
    // std::next on a map steps one pair at a time, so a full walk of n pairs takes about n squared
    // steps.
    const auto pair = std::next(m_pairs.begin(), *position);
    if (key != nullptr) {
        *key = Copy(pair->first);
    }
    if (value != nullptr) {
        *value = Copy(pair->second);
    }
    ++*position;
    return 1;
}

}  // namespace nimbo::host
