/*
 * Runs the login GET through a request runner with fixed headers and a limit on the answer size,
 * then hands the outcome to the callback. The header names registered with AddResponseHeader are
 * captured anew on each run, and the raw headers and the failure reason describe the last run.
 */
#include "tasks/LoginTransfer.h"

#include "common/HttpRequestRunner.h"

// Settings come from the configuration at construction; SetSettings replaces them for later runs.
CLoginTransfer::CLoginTransfer() : m_settings(HttpSettings::FromConfiguration()) {}

void CLoginTransfer::SetCallback(Callback callback, void* userData) {
    m_callback = callback;
    m_userData = userData;
}

void CLoginTransfer::AddResponseHeader(const std::string& name) {
    if (!name.empty()) {
        // emplace leaves an existing entry alone, so registering a name twice keeps a single list.
        m_captured.emplace(name, std::vector<std::string>());
    }
}

int CLoginTransfer::Run() {
    CHttpRequestRunner::Request request;
    request.url = m_url;
    request.headers.assign(std::begin(kRequestHeaders), std::end(kRequestHeaders));
    // Bodies are limited to kLargestAnswer (5 MiB).
    request.bodyLimit = kLargestAnswer;
    request.keepRequestHeaders = true;
    request.proxyProbe = true;
    request.settings = m_settings;
    CHttpRequestRunner runner;
    // Emptied before the run, so a failed run leaves no values from an earlier one.
    for (auto& [name, values] : m_captured) {
        values.clear();
    }
    runner.Run(request);
    // Taken before the delivery check, so it is set on success as well as on failure.
    m_failure = runner.FailureReason();
    if (!runner.Delivered()) {
        const int status = FailureStatus(runner);
        if (m_callback != nullptr) {
            m_callback(status, nullptr, 0, m_userData);
        }
        return status;
    }
    // Only registered names are read; all other answer headers are dropped.
    for (auto& [name, values] : m_captured) {
        values = runner.HeaderValues(name);
    }
    const std::string& body = runner.Body();
    if (m_callback != nullptr) {
        m_callback(200, body.c_str(), static_cast<int>(body.size()), m_userData);
    }
    // Stored after the callback returns, so a callback that reads them still sees those of the
    // previous successful run.
    m_rawRequestHeaders = runner.RawRequestHeaders().substr(0, kLongestRawHeaders);
    m_rawResponseHeaders = runner.RawResponseHeaders().substr(0, kLongestRawHeaders);
    return 200;
}

// The status of an answer that was not 200, 0 for one without a readable status, else a failure
// code; a 200 whose body did not arrive whole is no answer.
int CLoginTransfer::FailureStatus(const CHttpRequestRunner& runner) {
    using Outcome = CHttpRequestRunner::Outcome;
    switch (runner.GetOutcome()) {
        case Outcome::Status:
        case Outcome::Unreadable:
            return runner.Status();
        case Outcome::BadUrl:
        case Outcome::NotHttp:
            return kBadUrl;
        case Outcome::NoHandle:
        case Outcome::NoConnection:
        case Outcome::NoRequest:
            return kNoHandle;
        default:
            return kNoAnswer;
    }
}

std::string CLoginTransfer::GetResponseHeader(const std::string& name, size_t index) const {
    const auto found = m_captured.find(name);
    // An unregistered name, an index past the last value and a failed run all give an empty
    // string.
    if (found == m_captured.end() || index >= found->second.size()) {
        return {};
    }
    return found->second[index];
}

size_t CLoginTransfer::GetResponseHeaderCount(const std::string& name) const {
    const auto found = m_captured.find(name);
    return found == m_captured.end() ? 0 : found->second.size();
}
