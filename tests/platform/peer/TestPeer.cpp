// A small program that the platform tests start as another process.
//   --exit CODE MS           sleeps MS milliseconds, then exits with CODE
//   --report FILE ARGS...    writes its folder, $NIMBO_PEER_VALUE and its arguments to FILE,
//                            each ending in a zero byte
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

int Exit(char** argv) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return std::atoi(argv[2]);
}

int Report(int argc, char** argv) {
    std::ofstream file(argv[2], std::ios::binary);
    char folder[4096] = {};
    if (::getcwd(folder, sizeof(folder)) == nullptr) {
        return 2;
    }
    const char* value = std::getenv("NIMBO_PEER_VALUE");
    file << folder << '\0' << (value != nullptr ? value : "(unset)") << '\0';
    for (int index = 0; index < argc; ++index) {
        file << argv[index] << '\0';
    }
    return file.good() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--exit") == 0) {
        return Exit(argv);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--report") == 0) {
        return Report(argc, argv);
    }
    return 64;
}
