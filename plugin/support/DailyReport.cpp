/*
 * Builds, gates and sends the statistics report. Address composes the query on the statistics
 * server, IsOptedOut reads the user's opt-out, and Send issues the request. SendStartupReports
 * asks each of the two statistics stores to send its own report.
 */
#include "support/DailyReport.h"

#include "common/HttpRequestRunner.h"
#include "common/HttpSettings.h"
#include "common/PluginPaths.h"
#include "nimbo/Format.h"
#include "nimbo/Profile.h"
#include "support/StatStore.h"

std::u16string CDailyReport::Address(const std::u16string& statisticsServer, const char16_t* name,
                                     const std::u16string& hostVersion,
                                     const std::u16string& ownVersion,
                                     const std::u16string& machineId,
                                     const std::u16string& countersText) {
    // None of the values is escaped; countersText follows the last "&" as it stands.
    const std::u16string address =
        statisticsServer + nimbo::FormatWide(u"/q.html?name=%s&sever=%s&appver=%s&mid=%s&%s", name,
                                             hostVersion.c_str(), ownVersion.c_str(),
                                             machineId.c_str(), countersText.c_str());
    // substr keeps shorter addresses whole and drops everything past 2,083 characters, which may
    // cut the counters text midway.
    return address.substr(0, kLongestAddress);
}

std::u16string CDailyReport::DefaultOptionsFile() {
    return CPluginPaths::DataFolder() + u"nimbo.ini";
}

bool CDailyReport::IsOptedOut(const std::u16string& optionsFile) {
    // A missing file, section or key yields the default 0, so the user counts as taking part.
    return GetPrivateProfileIntW(u"Option", u"NotJoinPrivate", 0, optionsFile.c_str()) != 0;
}

// One GET without an agent name or a header of ours; nothing looks at the answer, so a body limit
// of 0 ends the exchange at its first byte of body.
void CDailyReport::Send(const std::u16string& address) {
    CHttpRequestRunner::Request request;
    request.url = address;
    request.bodyLimit = 0;
    // The connection settings are read from the configuration at each send.
    request.settings = HttpSettings::FromConfiguration();
    CHttpRequestRunner().Run(request);
}

void CDailyReport::SendStartupReports(const std::u16string& hostVersion,
                                      const std::u16string& ownVersion,
                                      const std::u16string& machineId) {
    CStatStore::First().SendDailyReport(kFirstStoreName, hostVersion, ownVersion, machineId);
    CStatStore::Second().SendDailyReport(kSecondStoreName, hostVersion, ownVersion, machineId);
}
