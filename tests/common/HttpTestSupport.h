// Shared pieces of the HTTP engine's tests: what a transfer's callback received, the daily log
// lines a test caused, and settings short enough for tests that wait on time-outs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LoopbackServer.h"
#include "TempDir.h"
#include "common/HttpExpTransferEx.h"
#include "common/HttpSettings.h"
#include "common/HttpTransferEx.h"
#include "support/DailyLog.h"
#include "support/DiagLog.h"

namespace nimbo::test {

// Every call a transfer's callback received.
struct CallbackRecord {
    int calls = 0;
    int code = -1000;
    bool dataNull = true;
    std::string data;
    std::u16string header;  // the value of the header named in headerName, read inside the callback
    std::u16string headerName;
    bool headerKnown = false;
};

inline void RecordCall(CallbackRecord* record, int code, const char* data, int length,
                       CHttpTransferBase* transfer) {
    ++record->calls;
    record->code = code;
    record->dataNull = data == nullptr;
    record->data = data != nullptr ? std::string(data, static_cast<size_t>(length)) : "";
    if (!record->headerName.empty()) {
        char16_t value[64] = u"untouched";
        record->headerKnown = transfer->GetResponseHeader(record->headerName.c_str(), value, 64);
        record->header = value;
    }
}

inline void RecordTransfer(int code, const char* data, int length, void* user,
                           CHttpTransferEx* transfer) {
    RecordCall(static_cast<CallbackRecord*>(user), code, data, length, transfer);
}

inline void RecordExpTransfer(int* code, const char* data, int length, void* user,
                              CHttpExpTransferEx* transfer) {
    RecordCall(static_cast<CallbackRecord*>(user), *code, data, length, transfer);
}

// A handler that answers every request with answer.
inline LoopbackServer::Handler Answering(std::string answer) {
    return [answer = std::move(answer)](LoopbackConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request)) {
            connection.Send(answer);
        }
    };
}

// Settings for tests: the server's probe address, and time-outs that end a stall in a second.
inline HttpSettings TestSettings(const std::string& probeUrl = "http://127.0.0.1:9/proxyerr.php") {
    HttpSettings settings;
    settings.connectTimeoutMs = 5000;
    settings.sendTimeoutMs = 1000;
    settings.receiveTimeoutMs = 1000;
    settings.openUrlTimeoutMs = 1000;
    settings.probeUrl = std::u16string(probeUrl.begin(), probeUrl.end());
    return settings;
}

// The diagnostic log, written into an application-data folder of its own.
class DiagLogFolder {
public:
    void Enable(int level) {
        ::setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        CDiagLog::Init(level);
    }
    std::string Lines() const { return ReadFileBytes(std::filesystem::path(CDiagLog::GetPath())); }

private:
    TempDir m_appData;
};

// The daily log lines written since construction, in plain text. Opens the log in a folder of
// its own when nothing opened it yet in this process.
class DailyLogWatch {
public:
    DailyLogWatch() {
        static TempDir* const folder = new TempDir();  // the log outlives every test
        CDailyLog::Instance().Open(folder->Path().u16string(), false);
        m_file = std::filesystem::path(CDailyLog::Instance().GetFilePath());
        m_start = ReadFileBytes(m_file).size();
    }

    std::string NewLines() const {
        std::string lines = ReadFileBytes(m_file);
        lines.erase(0, std::min(m_start, lines.size()));
        if (lines.ends_with("\xF2\xF5")) {
            CDailyLog::Scramble(lines);  // opened scrambled by an earlier test
        }
        return lines;
    }

private:
    std::filesystem::path m_file;
    size_t m_start = 0;
};

}  // namespace nimbo::test
