// The login tests' entry point. A successful login asks the host executable (this program) to copy
// its records with "/tp:15"; run that way it has nothing to copy and ends at once.
#include <gtest/gtest.h>

#include <string_view>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "/tp:15") {
            return 0;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
