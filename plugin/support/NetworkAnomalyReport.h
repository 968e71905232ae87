// The network-anomaly report: when a server's answer fails its check number, the user is asked
// whether a diagnostic text may be sent, and on Yes it goes encrypted to the report server.
// Runs on the thread of the task that found the mismatch (a worker) and blocks it while asking.
#pragma once

#include <functional>
#include <string>

#include "nimbo/WinTypes.h"
#include "storage/LoginInfoRecord.h"

// The window the question is asked over, found when it is asked. The application sets it to the
// host's current frame window while it runs; unset, the question has no owner.
void SetNetworkAnomalyOwner(std::function<HWND()> owner);

// Asks the user and sends the report; a report that cannot be sent is dropped without a word.
void ReportNetworkAnomaly(const LoginInfoRecord& info, const std::u16string& logName,
                          const std::string& diagnosticText);
