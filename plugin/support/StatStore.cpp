/*
 * Keeps usage counters in a store's INI file and decides, once a day, whether to send them.
 * Counter calls read and write the file directly. SendDailyReport compares [MAIN] lastday with now
 * and hands a copied ReportJob to ReportThreads. ReportThreads runs RunReport on one thread per
 * store and joins any thread still running when static objects are destroyed.
 */
#include "support/StatStore.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "ConfigFileManager.h"
#include "nimbo/Format.h"
#include "nimbo/Profile.h"
#include "nimbo/Strings.h"
#include "support/DailyReport.h"
#include "support/UnixTime.h"

namespace {

constexpr const char16_t* kCounterSection = u"SUM";
constexpr const char16_t* kMainSection = u"MAIN";
constexpr const char16_t* kLastDayKey = u"lastday";

std::u16string CounterKey(int number) {
    return nimbo::FormatWide(u"s%d", number);
}

// The running report threads, one slot per store, all joined when the process ends. Built when
// the first report starts, after the configuration that a report's request reads, so it is
// destroyed, and waits for its threads, before the configuration goes.
class ReportThreads {
public:
    static ReportThreads& Instance() {
        static ReportThreads threads;
        return threads;
    }

    ~ReportThreads() {
        std::map<const void*, std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            // Threads are moved out under the lock and joined after it, so the mutex is not held
            // while reports finish.
            threads.swap(m_threads);
        }
        for (auto& [slot, thread] : threads) {
            thread.join();
        }
    }

    // Runs work on a new thread of the slot once the slot's earlier thread has finished.
    template <typename Work>
    void Start(const void* slot, Work work) {
        // The slot's earlier thread is joined first, so a store's reports run one after another;
        // each slot is a store's address.
        Wait(slot);
        std::thread thread(std::move(work));
        std::lock_guard lock(m_mutex);
        m_threads.emplace(slot, std::move(thread));
    }

    void Wait(const void* slot) {
        std::thread thread;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_threads.find(slot);
            if (found == m_threads.end()) {
                return;
            }
            thread = std::move(found->second);
            m_threads.erase(found);
        }
        thread.join();
    }

private:
    ReportThreads() = default;

    std::mutex m_mutex;
    std::map<const void*, std::thread> m_threads;
};

}  // namespace

CStatStore& CStatStore::First() {
    // Allocated and never deleted, so these stores outlive every static object and stay usable by
    // any thread during exit.
    static CStatStore* const store = new CStatStore();
    return *store;
}

CStatStore& CStatStore::Second() {
    static CStatStore* const store = new CStatStore();
    return *store;
}

CStatStore::CStatStore() : m_sender(&CDailyReport::Send) {}

CStatStore::~CStatStore() {
    WaitForReport();
}

void CStatStore::SetFile(const std::u16string& path) {
    const std::u16string file = path.substr(0, kLongestFileName);
    std::error_code error;
    // A folder that cannot be created is ignored through the error code, and the name is stored
    // regardless.
    std::filesystem::create_directories(
        std::filesystem::path(nimbo::WideToUtf8(file)).parent_path(), error);
    std::lock_guard lock(m_mutex);
    m_file = file;
}

std::u16string CStatStore::GetFile() const {
    std::lock_guard lock(m_mutex);
    return m_file;
}

bool CStatStore::SetCounter(int number, int value) {
    const std::u16string file = GetFile();
    const std::u16string key = CounterKey(number);
    // The read, the increment and the write all happen under one lock: two concurrent -1 calls on
    // a counter at 4 leave 6, not 5.
    std::lock_guard lock(m_counterMutex);
    if (value == -1) {
        value =
            static_cast<int>(GetPrivateProfileIntW(kCounterSection, key.c_str(), 0, file.c_str())) +
            1;
    }
    return WritePrivateProfileStringW(kCounterSection, key.c_str(),
                                      nimbo::FormatWide(u"%d", value).c_str(),
                                      file.c_str()) != FALSE;
}

std::u16string CStatStore::CountersText() const {
    const std::u16string file = GetFile();
    std::u16string text = u"c=";
    // For example, s0=3 and s2=1 with nothing else give "c=3_0_1_0_…_0", with 60 values in all.
    for (int number = 0; number < kReportedCounters; ++number) {
        if (number > 0) {
            text += u'_';
        }
        const int value = static_cast<int>(
            GetPrivateProfileIntW(kCounterSection, CounterKey(number).c_str(), 0, file.c_str()));
        text += nimbo::FormatWide(u"%d", value);
    }
    return text;
}

void CStatStore::SendDailyReport(const char16_t* name, const std::u16string& hostVersion,
                                 const std::u16string& ownVersion,
                                 const std::u16string& machineId) {
    const long long lastDay = ReadLastDay();
    const long long now = CUnixTime::Now();
    // A last day of 0 only records now, so the first report can come no earlier than the next day.
    if (lastDay == 0) {
        WriteLastDay(now);
        return;
    }
    // Days are whole multiples of 86400 seconds: with lastday 100000 (day 1), a now of 172800 (day
    // 2) reports and 172799 (day 1) does not; a clock set back never reports.
    if (now / kSecondsPerDay <= lastDay / kSecondsPerDay) {
        return;
    }
    const std::u16string address = CDailyReport::Address(
        ConfigFileManager::Instance().ServerAddress(ConfigFileManager::Server::StatisticsServer),
        name, hostVersion, ownVersion, machineId, CountersText());
    ReportJob job;
    {
        std::lock_guard lock(m_mutex);
        m_reportAddress = address;
        // The copy is taken under the lock, so a later SetFile or SetReportSender call does not
        // reach a report already decided.
        job = ReportJob{address, m_file,
                        m_optionsFile.empty() ? CDailyReport::DefaultOptionsFile() : m_optionsFile,
                        m_sender};
    }
    // The time is recorded before the thread starts, so another call on the same day returns at
    // the day check.
    WriteLastDay(now);
    ReportThreads::Instance().Start(this, [job = std::move(job)] { RunReport(job); });
}

std::u16string CStatStore::GetReportAddress() const {
    std::lock_guard lock(m_mutex);
    return m_reportAddress;
}

void CStatStore::WaitForReport() {
    ReportThreads::Instance().Wait(this);
}

void CStatStore::SetReportSender(ReportSender sender) {
    std::lock_guard lock(m_mutex);
    m_sender = std::move(sender);
}

void CStatStore::SetOptionsFile(const std::u16string& path) {
    std::lock_guard lock(m_mutex);
    m_optionsFile = path;
}

void CStatStore::RunReport(const ReportJob& job) {
    if (!CDailyReport::IsOptedOut(job.optionsFile) && job.sender) {
        job.sender(job.address);
    }
    // Reported or not, the period's counts start again from 0.
    WritePrivateProfileStringW(kCounterSection, nullptr, nullptr, job.file.c_str());
}

long long CStatStore::ReadLastDay() const {
    const std::u16string file = GetFile();
    char16_t text[32] = {};
    GetPrivateProfileStringW(kMainSection, kLastDayKey, u"0", text, 32, file.c_str());
    return CUnixTime::Parse(text);
}

void CStatStore::WriteLastDay(long long seconds) const {
    const std::u16string file = GetFile();
    WritePrivateProfileStringW(kMainSection, kLastDayKey,
                               nimbo::FormatWide(u"%lld", seconds).c_str(), file.c_str());
}
