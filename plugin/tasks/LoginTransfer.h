// The login task's transfer: a GET of the account server's URL with the login request headers,
// over HTTPS when the URL says so (certificates checked), that captures every value of the answer
// headers it was asked for and keeps the raw request and answer headers. Filled and run on one
// thread, which is blocked while it runs; the callback runs on that thread once per run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/HttpSettings.h"

class CHttpRequestRunner;

class CLoginTransfer {
public:
    // status 200 with the whole body, else the HTTP status or a negative failure code with a null
    // body. The body belongs to the transfer.
    using Callback = void (*)(int status, const char* body, int length, void* userData);

    // Failure codes: no URL that can be sent, no request that could be set up, or no whole answer.
    static constexpr int kBadUrl = -2;
    static constexpr int kNoHandle = -3;
    static constexpr int kNoAnswer = -4;

    static constexpr size_t kLongestRawHeaders = 4096;
    static constexpr size_t kLargestAnswer = 0x500000;
    static constexpr const char* kRequestHeaders[] = {
        "Accept: */*", "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
        "Connection:close"};

    CLoginTransfer();

    void SetUrl(const std::u16string& url) { m_url = url; }
    const std::u16string& GetUrl() const { return m_url; }
    void SetCallback(Callback callback, void* userData);
    // An answer header whose values the next runs capture.
    void AddResponseHeader(const std::string& name);
    void SetSettings(const HttpSettings& settings) { m_settings = settings; }

    // Runs the exchange and calls the callback; returns the status it was given.
    int Run();

    // The index-th captured value of a registered header (0 first); empty when there is none.
    std::string GetResponseHeader(const std::string& name, size_t index) const;
    size_t GetResponseHeaderCount(const std::string& name) const;
    // Of the last run that answered 200, at most kLongestRawHeaders bytes each.
    const std::string& GetRawRequestHeaders() const { return m_rawRequestHeaders; }
    const std::string& GetRawResponseHeaders() const { return m_rawResponseHeaders; }
    // Why the last run failed, in plain words; empty after a success.
    const std::string& GetFailureReason() const { return m_failure; }

private:
    static int FailureStatus(const CHttpRequestRunner& runner);

    std::u16string m_url;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
    HttpSettings m_settings;
    std::map<std::string, std::vector<std::string>> m_captured;
    std::string m_rawRequestHeaders;
    std::string m_rawResponseHeaders;
    std::string m_failure;
};
