// A statistics store: usage counters "s0" to "s59" in section [SUM] of its INI file, and the daily
// report decision with its time in [MAIN] lastday. The counts live only in the file; the object
// holds its file name, the address of the pending report and the thread that sends it.
//
// The process has two stores (First and Second), created on first use and never destroyed, so
// that any thread may count while the process ends. A report runs on a thread of its own that works
// on copies of the store's file and address; the process waits for running reports when it ends,
// and a store destroyed earlier (a test's) waits for its own. Counters may be set from any thread;
// the report decision runs on the user-interface thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>

class CStatStore {
public:
    // Sends one report address; the answer is not looked at.
    using ReportSender = std::function<void(const std::u16string& address)>;

    static constexpr int kReportedCounters = 60;
    static constexpr size_t kLongestFileName = 259;
    static constexpr long long kSecondsPerDay = 86400;

    static CStatStore& First();
    static CStatStore& Second();

    CStatStore();
    ~CStatStore();
    CStatStore(const CStatStore&) = delete;
    CStatStore& operator=(const CStatStore&) = delete;

    // Sets the store's file (cut to 259 characters) and creates its folder.
    void SetFile(const std::u16string& path);
    std::u16string GetFile() const;

    // value -1 adds 1 to counter "s" + number (a missing counter is 0); any other value is
    // written as it is. Returns whether the INI write succeeded.
    bool SetCounter(int number, int value);

    // "c=" and the counters 0 to 59 in decimal joined by "_" (60 values, missing ones 0).
    std::u16string CountersText() const;

    // The once-a-day decision: the first call ever only records the time; the first call of a
    // later day (in whole days since 1970, UTC) records the time and starts the report thread,
    // which sends the counters unless the user opted out and then clears them.
    void SendDailyReport(const char16_t* name, const std::u16string& hostVersion,
                         const std::u16string& ownVersion, const std::u16string& machineId);

    // The address of the last report decided on; empty before.
    std::u16string GetReportAddress() const;
    // Waits until the store's report thread, if any, has finished.
    void WaitForReport();

    // What sends the report (by default the HTTP request of CDailyReport::Send), and the INI file
    // that holds the opt-out (by default the data folder's "nimbo.ini"); for tests.
    void SetReportSender(ReportSender sender);
    void SetOptionsFile(const std::u16string& path);

private:
    struct ReportJob {
        std::u16string address;
        std::u16string file;
        std::u16string optionsFile;
        ReportSender sender;
    };

    static void RunReport(const ReportJob& job);
    long long ReadLastDay() const;
    void WriteLastDay(long long seconds) const;

    mutable std::mutex m_mutex;  // the fields below
    std::u16string m_file;
    std::u16string m_reportAddress;
    std::u16string m_optionsFile;
    ReportSender m_sender;

    // One counter update at a time, so that concurrent increments are not lost.
    std::mutex m_counterMutex;
};
