// libcurl handles for the tests and benchmarks that speak HTTP to a server themselves, each owned
// by a holder, and the write callback that appends what arrives to a std::string. Any thread; a
// handle is used by one thread at a time.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>

namespace nimbo::test {

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct MimeCleanup {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using MimeHandle = std::unique_ptr<curl_mime, MimeCleanup>;

// A CURLOPT_WRITEFUNCTION (or HEADERFUNCTION) whose data is a std::string.
inline size_t AppendToString(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

}  // namespace nimbo::test
