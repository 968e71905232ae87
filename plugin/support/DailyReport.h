// The daily statistics report: its address on the statistics server, the user's opt-out, and the
// request that carries it. Stateless; any thread.
#pragma once

#include <string>

class CDailyReport {
public:
    // The names under which the first and the second statistics store report.
    static constexpr const char16_t* kFirstStoreName = u"doveziduve3";
    static constexpr const char16_t* kSecondStoreName = u"doveziduve3b";
    static constexpr size_t kLongestAddress = 2083;

    // statisticsServer + "/q.html?name=%s&sever=%s&appver=%s&mid=%s&%s" with the values in this
    // order, cut to 2,083 characters.
    static std::u16string Address(const std::u16string& statisticsServer, const char16_t* name,
                                  const std::u16string& hostVersion,
                                  const std::u16string& ownVersion, const std::u16string& machineId,
                                  const std::u16string& countersText);

    // The data folder's "nimbo.ini", which holds the opt-out.
    static std::u16string DefaultOptionsFile();
    // [Option] NotJoinPrivate of optionsFile is set to anything but 0.
    static bool IsOptedOut(const std::u16string& optionsFile);

    // One GET of the address; the answer is neither read nor looked at.
    static void Send(const std::u16string& address);

    // The two start-up reports, once the host's version is known: the first store under
    // "doveziduve3", then the second under "doveziduve3b", each with the versions and the machine
    // id.
    static void SendStartupReports(const std::u16string& hostVersion,
                                   const std::u16string& ownVersion,
                                   const std::u16string& machineId);
};
