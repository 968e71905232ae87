/*
 * Checks where the per-user data folder comes from under each mix of NIMBO_APPDATA, XDG_DATA_HOME
 * and HOME, and which folders are reported for the executable and a loaded module.
 */
#include "nimbo/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "nimbo/Bstr.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"

namespace {

namespace fs = std::filesystem;

// Saves the variables the folders depend on and restores them after each test.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Absent and empty are kept apart, so TearDown unsets a variable that was absent
            // rather than setting it empty.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            Set(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    static void Set(const char* name, const char* value) {
        // A null value unsets the variable; an empty string still sets it.
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    static constexpr const char* kNames[] = {"NIMBO_APPDATA", "XDG_DATA_HOME", "HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(PathsTest, AppDataFolderComesFromTheEnvironment) {
    struct Case {
        const char* nimbo;
        const char* xdg;
        const char* home;
        std::u16string expected;
    };
    // Traced: a non-empty NIMBO_APPDATA wins, less its trailing slash; an empty one falls to
    // XDG_DATA_HOME, trailing slashes dropped; a relative or empty XDG_DATA_HOME falls to HOME
    // plus "/.local/share", without a doubled slash after "/home/u/" or "/".
    const Case cases[] = {
        {"/data/nimbo/", "/xdg", "/home/u", u"/data/nimbo"},
        {"/data/数据", nullptr, "/home/u", u"/data/数据"},
        {"", "/xdg//", "/home/u", u"/xdg"},
        {nullptr, "/xdg", "/home/u", u"/xdg"},
        {nullptr, "relative/xdg", "/home/u", u"/home/u/.local/share"},
        {nullptr, "", "/home/u/", u"/home/u/.local/share"},
        {nullptr, nullptr, "/", u"/.local/share"},
    };
    for (const auto& c : cases) {
        Set("NIMBO_APPDATA", c.nimbo);
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(nimbo::GetAppDataFolder(), c.expected)
            << (c.nimbo ? c.nimbo : "-") << " " << (c.xdg ? c.xdg : "-") << " " << c.home;
    }
}

TEST_F(PathsTest, AppDataFolderFallsBackToTheUsersHome) {
    Set("NIMBO_APPDATA", nullptr);
    Set("XDG_DATA_HOME", nullptr);
    Set("HOME", nullptr);
    // With all three unset the folder is still absolute, so it comes from somewhere other than
    // these variables.
    const std::u16string folder = nimbo::GetAppDataFolder();
    EXPECT_TRUE(folder.starts_with(u"/")) << nimbo::WideToUtf8(folder);
    EXPECT_TRUE(folder.ends_with(u"/.local/share")) << nimbo::WideToUtf8(folder);
}

TEST_F(PathsTest, ExecutableAndModuleFolders) {
    const fs::path program = fs::canonical(NIMBO_TEST_PROGRAM);
    const fs::path library = fs::canonical(NIMBO_PLATFORM_LIBRARY);
    EXPECT_EQ(fs::path(nimbo::WideToUtf8(nimbo::GetExecutableFolder())), program.parent_path());
    // A null module stands for the executable.
    EXPECT_EQ(nimbo::GetModuleFolder(nullptr), nimbo::GetExecutableFolder());
    const HMODULE platform =
        nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&SysAllocString));
    EXPECT_EQ(fs::canonical(nimbo::WideToUtf8(nimbo::GetModuleFolder(platform))),
              library.parent_path());
    int local = 0;
    // An address inside no module gives an empty folder.
    EXPECT_EQ(nimbo::GetModuleFolder(&local), u"");
}

}  // namespace
