#include "support/DailyReport.h"

#include <memory>

#include "common/HttpTransferEx.h"
#include "common/PluginPaths.h"
#include "nimbo/Format.h"
#include "nimbo/Profile.h"
#include "support/StatStore.h"

std::u16string CDailyReport::Address(const std::u16string& statisticsServer, const char16_t* name,
                                     const std::u16string& hostVersion,
                                     const std::u16string& ownVersion,
                                     const std::u16string& machineId,
                                     const std::u16string& countersText) {
    const std::u16string address =
        statisticsServer + nimbo::FormatWide(u"/q.html?name=%s&sever=%s&appver=%s&mid=%s&%s", name,
                                             hostVersion.c_str(), ownVersion.c_str(),
                                             machineId.c_str(), countersText.c_str());
    return address.substr(0, kLongestAddress);
}

std::u16string CDailyReport::DefaultOptionsFile() {
    return CPluginPaths::DataFolder() + u"nimbo.ini";
}

bool CDailyReport::IsOptedOut(const std::u16string& optionsFile) {
    return GetPrivateProfileIntW(u"Option", u"NotJoinPrivate", 0, optionsFile.c_str()) != 0;
}

void CDailyReport::Send(const std::u16string& address) {
    const std::unique_ptr<CHttpTransferEx> transfer =
        CHttpTransferEx::Create(address.c_str(), nullptr, nullptr);
    if (transfer) {
        CHttpTransferEx::HttpThreadProc(transfer.get());
    }
}

void CDailyReport::SendStartupReports(const std::u16string& hostVersion,
                                      const std::u16string& ownVersion,
                                      const std::u16string& machineId) {
    CStatStore::First().SendDailyReport(kFirstStoreName, hostVersion, ownVersion, machineId);
    CStatStore::Second().SendDailyReport(kSecondStoreName, hostVersion, ownVersion, machineId);
}
