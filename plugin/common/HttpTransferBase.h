// What CHttpTransferEx and CHttpExpTransferEx share: the URL, the parts of a multipart form, the
// response headers to capture, the stop flag, the network settings, and the run of one transfer
// (a GET, or a POST of the multipart body) on the request runner, whose outcome it reads into a
// row of the result table that each class turns into its own code. A transfer is filled and run
// on one thread, which is blocked until it ends; only the stop flag may be set from another
// thread. Each run opens and closes its own connection.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "common/HttpRequestRunner.h"
#include "common/HttpSettings.h"

class CHttpTransferBase {
public:
    enum FieldKind : int { kTextField = 0, kFileField = 1 };

    static constexpr size_t kLongestFieldName = 127;
    static constexpr size_t kLargestAnswer = CHttpRequestRunner::kLargestAnswer;
    static constexpr size_t kLongestHeaderValue = 2084;
    static constexpr size_t kLongestRawHeaders = 2084;

    struct FormField {
        std::string name;  // ANSI code page
        std::string data;
        int kind = kTextField;
    };

    CHttpTransferBase(const CHttpTransferBase&) = delete;
    CHttpTransferBase& operator=(const CHttpTransferBase&) = delete;

    // A text part: name and value in the thread's ANSI code page, the value without terminator.
    void AddFormField(const char16_t* name, const char16_t* value);
    // A file part holding a copy of length bytes.
    void AddFormFile(const char16_t* name, const void* bytes, int length);
    // A response header to capture from a 200 answer; an empty or known name is ignored.
    void AddResponseHeader(const char16_t* name);
    // Copies the captured value of a registered header into out, cut to capacity - 1 characters
    // and terminated; false for a name that was not registered. A header the server did not send
    // reads as empty.
    bool GetResponseHeader(const char16_t* name, char16_t* out, int capacity) const;

    // Makes the transfer abandon its exchange at the next check; safe from any thread.
    void SetStopFlag() { m_stop.store(1); }
    bool IsStopped() const { return m_stop.load() != 0; }

    const std::u16string& GetUrl() const { return m_url; }
    void* GetUserData() const { return m_userData; }
    const std::vector<FormField>& GetFormFields() const { return m_fields; }
    // Every transfer starts with the plug-in's configured settings; tests shorten them.
    void SetSettings(const HttpSettings& settings) { m_settings = settings; }
    const HttpSettings& GetSettings() const { return m_settings; }

protected:
    enum class Outcome {
        Success,
        BadUrl,
        NoRoot,
        NoConnection,
        NoRequest,
        // Sending failed, the stop flag was set, or the answer passed the size limit.
        SendFailed,
        // A status other than 200, or 0 when none could be read.
        Status,
        ReadFailed,
    };

    struct Result {
        Outcome outcome = Outcome::SendFailed;
        int status = 0;
        std::string body;
        std::string requestHeaders;
        std::string responseHeaders;
        std::string requestBody;
    };

    // How a class's run differs: its name in the daily log, and whether it keeps the raw request
    // and answer.
    struct Style {
        const char16_t* className;
        bool keepRaw;
    };

    CHttpTransferBase(const char16_t* url, void* userData);
    ~CHttpTransferBase() = default;

    Result RunTransfer(const Style& style);

private:
    // The header lines and the body of one attempt, under a boundary made afresh.
    void Compose(std::vector<std::string>& headers, std::string& body) const;
    std::string BuildBody(const std::string& token) const;
    void ReadOutcome(CHttpRequestRunner& runner, const Style& style, Result& result);
    void CaptureHeaders(const CHttpRequestRunner& runner);

    std::u16string m_url;
    void* m_userData;
    std::vector<FormField> m_fields;
    std::map<std::u16string, std::u16string> m_wantedHeaders;
    std::atomic<int> m_stop{0};
    HttpSettings m_settings;
};
