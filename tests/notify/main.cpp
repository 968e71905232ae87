// The test program is also the "host executable" of its own record-copy requests: started with
// "/tp:15 /v:<folder>" it appends the folder to the file named by NIMBO_TEST_RECORD_COPY_LOG,
// waits NIMBO_TEST_RECORD_COPY_SLEEP_MS if set, and exits; otherwise it runs the tests.
//
// Windows are found by title among every process of the user that shares the runtime folder, and
// the notification program's title is fixed: each test process gets a runtime folder of its own
// (inherited by the programs it starts), so tests running side by side never see each other's.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

int ActAsHost(std::string_view folder) {
    if (const char* log = std::getenv("NIMBO_TEST_RECORD_COPY_LOG")) {
        std::ofstream(log, std::ios::app) << folder << '\n';
    }
    if (const char* sleep = std::getenv("NIMBO_TEST_RECORD_COPY_SLEEP_MS")) {
        // A host left running must not keep the test runner waiting on its output.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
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
    std::string runtime = (std::filesystem::temp_directory_path() / "notify-tests-XXXXXX").string();
    if (::mkdtemp(runtime.data()) == nullptr) {
        return 1;
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(runtime, error);
    return result;
}
