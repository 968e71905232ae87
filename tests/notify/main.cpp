// The test program is also the "host executable" of its own record-copy requests: started with
// "/tp:15 /v:<folder>" it appends the folder to the file named by NIMBO_TEST_RECORD_COPY_LOG,
// waits NIMBO_TEST_RECORD_COPY_SLEEP_MS if set, and exits; otherwise it runs the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

namespace {

int ActAsHost(std::string_view folder) {
    if (const char* log = std::getenv("NIMBO_TEST_RECORD_COPY_LOG")) {
        std::ofstream(log, std::ios::app) << folder << '\n';
    }
    if (const char* sleep = std::getenv("NIMBO_TEST_RECORD_COPY_SLEEP_MS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "/tp:15" &&
        std::string_view(argv[2]).starts_with("/v:")) {
        return ActAsHost(std::string_view(argv[2]).substr(3));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
