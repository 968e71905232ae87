// Owning holders for libcurl's C resources: an easy handle, a header list and a parsed URL. Each
// frees its resource exactly once; none is shared between threads (libcurl handles are not).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlTextPtr = std::unique_ptr<char, CurlTextDeleter>;

// Initialises libcurl once for the process (thread-safe), then makes an easy handle; null when
// libcurl cannot give one.
CurlEasyPtr MakeCurlEasy();

// A request's header lines, kept alive while a transfer uses them.
class CCurlHeaderList {
public:
    // False when the line could not be added (the list then stays as it was).
    bool Append(const std::string& line);
    curl_slist* Get() const { return m_list.get(); }

private:
    std::unique_ptr<curl_slist, CurlListDeleter> m_list;
};
