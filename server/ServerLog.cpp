#include "ServerLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace orb {

void LogLine(std::string_view text) {
    static std::mutex mutex;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string line = std::string(stamp) + " orb-server: " + std::string(text) + "\n";
    std::lock_guard<std::mutex> lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace orb
