#include "tasks/LoginTransfer.h"

#include "tasks/AccountExchange.h"

CLoginTransfer::CLoginTransfer() : m_settings(HttpSettings::FromConfiguration()) {}

void CLoginTransfer::SetCallback(Callback callback, void* userData) {
    m_callback = callback;
    m_userData = userData;
}

void CLoginTransfer::AddResponseHeader(const std::string& name) {
    if (!name.empty()) {
        m_captured.emplace(name, std::vector<std::string>());
    }
}

int CLoginTransfer::Run() {
    CAccountExchange::Request request;
    request.url = m_url;
    request.headers.assign(std::begin(kRequestHeaders), std::end(kRequestHeaders));
    request.bodyLimit = kLargestAnswer;
    request.settings = m_settings;
    CAccountExchange exchange;
    for (auto& [name, values] : m_captured) {
        values.clear();
    }
    const bool done = exchange.Run(request);
    m_failure = exchange.FailureReason();
    if (!done) {
        const int status =
            exchange.Status() == 200 ? CAccountExchange::kNoAnswer : exchange.Status();
        if (m_callback != nullptr) {
            m_callback(status, nullptr, 0, m_userData);
        }
        return status;
    }
    for (auto& [name, values] : m_captured) {
        values = exchange.HeaderValues(name);
    }
    const std::string& body = exchange.Body();
    if (m_callback != nullptr) {
        m_callback(200, body.c_str(), static_cast<int>(body.size()), m_userData);
    }
    m_rawRequestHeaders = exchange.RawRequestHeaders().substr(0, kLongestRawHeaders);
    m_rawResponseHeaders = exchange.RawResponseHeaders().substr(0, kLongestRawHeaders);
    return 200;
}

std::string CLoginTransfer::GetResponseHeader(const std::string& name, size_t index) const {
    const auto found = m_captured.find(name);
    if (found == m_captured.end() || index >= found->second.size()) {
        return {};
    }
    return found->second[index];
}

size_t CLoginTransfer::GetResponseHeaderCount(const std::string& name) const {
    const auto found = m_captured.find(name);
    return found == m_captured.end() ? 0 : found->second.size();
}
