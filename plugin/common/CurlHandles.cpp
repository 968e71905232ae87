#include "common/CurlHandles.h"

#include <mutex>

CurlEasyPtr MakeCurlEasy() {
    // curl_easy_init would initialise the library itself, but not safely on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasyPtr(curl_easy_init());
}

bool CCurlHeaderList::Append(const std::string& line) {
    curl_slist* appended = curl_slist_append(m_list.get(), line.c_str());
    if (appended == nullptr) {
        return false;
    }
    m_list.release();
    m_list.reset(appended);
    return true;
}
