/*
 * Tests the platform's module functions against the built files: reading a version stamped into a
 * library, loading and reference counting, finding modules by name or by an address inside them,
 * and copying a module's file name. Version reading is also run on broken or altered copies of the
 * platform library, written into a temporary folder made for each test. The paths and versions
 * checked against come from NIMBO_* build definitions.
 */
#include "nimbo/Module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Watchdog.h"
#include "nimbo/Bstr.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;

// The module holding SysAllocString is the platform library.
HMODULE PlatformModule() {
    return nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&SysAllocString));
}

std::u16string FileNameOf(HMODULE module) {
    char16_t buffer[4096] = {};
    // The returned length excludes the terminator, so the string takes exactly that many
    // characters.
    const DWORD length = GetModuleFileNameW(module, buffer, 4096);
    return std::u16string(buffer, length);
}

bool SameFile(const std::u16string& left, const fs::path& right) {
    std::error_code error;
    // The error_code overload returns false for a missing path instead of throwing.
    return fs::equivalent(nimbo::WideToUtf8(left), right, error);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder for files the test writes.
class ModuleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in this writable string, which then names the
        // created folder.
        std::string pattern = fs::temp_directory_path() / "nimbo-module-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Overwrites any earlier file of that name and returns its path in UTF-16 for the calls under
    // test.
    std::u16string Write(const std::string& name, const std::string& bytes) const {
        const fs::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return nimbo::Utf8ToWide(path.string());
    }

    fs::path m_folder;
};

TEST(FileVersion, ReadsThePlatformLibrarysStampedVersion) {
    const std::u16string path = FileNameOf(PlatformModule());
    ASSERT_TRUE(SameFile(path, NIMBO_PLATFORM_LIBRARY)) << nimbo::WideToUtf8(path);
    EXPECT_EQ(nimbo::GetFileVersionText(path), nimbo::Utf8ToWide(NIMBO_PLATFORM_VERSION));

    WORD parts[4] = {};
    ASSERT_TRUE(nimbo::GetFileVersion(path, parts));
    const std::u16string joined =
        nimbo::Utf8ToWide(std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                          std::to_string(parts[2]) + "." + std::to_string(parts[3]));
    EXPECT_EQ(joined, nimbo::Utf8ToWide(NIMBO_PLATFORM_VERSION));
    EXPECT_EQ(nimbo::GetFileVersionText(nimbo::Utf8ToWide(NIMBO_TEST_MODULE)),
              nimbo::Utf8ToWide(NIMBO_TEST_MODULE_VERSION));
}

TEST_F(ModuleFiles, FilesWithoutAVersionGiveNone) {
    const std::string library = ReadBytes(NIMBO_PLATFORM_LIBRARY);
    ASSERT_GT(library.size(), 64u);
    std::string badHeader = library.substr(0, 64);
    badHeader[0x28] = '\xF0';  // e_shoff far beyond the end
    // With the top byte at 0x7F the offset lies far past the 576-byte file made below.
    badHeader[0x2F] = '\x7F';
    std::string hugeCount = library.substr(0, 64);
    hugeCount[0x3C] = '\xFF';  // e_shnum
    // 0xFFFF is 65535 section headers, which cannot fit in the 576-byte file.
    hugeCount[0x3D] = '\xFF';
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"garbage", std::string(4096, '\x5A')},
        {"ELF magic only",
         "\x7F"
         "ELF"},
        {"header only", library.substr(0, 64)},
        {"section table beyond the end", badHeader + std::string(512, '\0')},
        {"section count beyond the end", hugeCount + std::string(512, '\0')},
        {"first half", library.substr(0, library.size() / 2)},
        {"text file", "1.0.0.1\n"},
    };
    for (const auto& [name, bytes] : files) {
        const std::u16string path = Write("file", bytes);
        // Prefilled with 7 to show that a failed read leaves the output untouched.
        WORD parts[4] = {7, 7, 7, 7};
        EXPECT_FALSE(nimbo::GetFileVersion(path, parts)) << name;
        EXPECT_EQ(parts[0], 7) << name;
        EXPECT_EQ(nimbo::GetFileVersionText(path), u"") << name;
    }
    EXPECT_EQ(nimbo::GetFileVersionText(u"/no/such/file.so"), u"");
    EXPECT_EQ(nimbo::GetFileVersionText(nimbo::Utf8ToWide(m_folder.string())), u"");
    const fs::path fifo = m_folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading can block until a writer appears, so the watchdog bounds the
    // test.
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "version of a FIFO");
    EXPECT_EQ(nimbo::GetFileVersionText(nimbo::Utf8ToWide(fifo.string())), u"");
}

TEST_F(ModuleFiles, VersionIsTheSectionText) {
    // Copies of the library with the stamped text changed in place.
    const std::string library = ReadBytes(NIMBO_PLATFORM_LIBRARY);
    // Includes the NUL so only the whole stamped text matches, not a longer text that starts with
    // it.
    const std::string stamped = NIMBO_PLATFORM_VERSION + "\0"s;
    ASSERT_NE(library.find(stamped), std::string::npos);
    auto withVersion = [&](std::string text) {
        std::string copy = library;
        for (size_t at = copy.find(stamped); at != std::string::npos; at = copy.find(stamped, at)) {
            // Replacing text.size() characters with text of the version's length keeps the copy's
            // size, so every offset in the library stays valid.
            copy.replace(at, text.size(), text);
        }
        return copy;
    };
    std::string nines = NIMBO_PLATFORM_VERSION;
    std::string notNumbers = NIMBO_PLATFORM_VERSION;
    std::string threeParts = NIMBO_PLATFORM_VERSION;
    for (char& c : nines) {
        c = c == '.' ? '.' : '9';
    }
    notNumbers.back() = 'x';
    threeParts[threeParts.rfind('.')] = '\0';
    EXPECT_EQ(nimbo::GetFileVersionText(Write("nines.so", withVersion(nines))),
              nimbo::Utf8ToWide(nines));
    EXPECT_EQ(nimbo::GetFileVersionText(Write("letters.so", withVersion(notNumbers))), u"");
    EXPECT_EQ(nimbo::GetFileVersionText(Write("short.so", withVersion(threeParts))), u"");
}

TEST(Modules, LoadLibraryGivesTheModulesLoadAddress) {
    const std::u16string path = nimbo::Utf8ToWide(NIMBO_TEST_MODULE);
    const HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);

    const FARPROC answer = GetProcAddress(module, "NimboTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(answer)(), 42);
    // The export's address maps back to the handle LoadLibraryW returned.
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(answer)), module);
    EXPECT_TRUE(SameFile(FileNameOf(module), NIMBO_TEST_MODULE));
    EXPECT_EQ(GetModuleHandleW(fs::path(NIMBO_TEST_MODULE).filename().u16string().c_str()), module);

    // The platform's exports are reachable through the module's dependencies, but not its own.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "SysAllocString"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);

    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, CountsReferencesLikeWin32) {
    const std::u16string path = nimbo::Utf8ToWide(NIMBO_TEST_MODULE);
    const HMODULE first = LoadLibraryW(path.c_str());
    ASSERT_NE(first, nullptr);
    // A bare name is looked for in the executable's folder, where the build puts the module.
    const std::u16string bare = fs::path(NIMBO_TEST_MODULE).filename().u16string();
    // The second load returns the same handle and adds a reference, so two FreeLibrary calls are
    // needed.
    EXPECT_EQ(LoadLibraryW(bare.c_str()), first);
    const void* code =
        reinterpret_cast<const void*>(GetProcAddress(first, "NimboTestModuleAnswer"));

    EXPECT_TRUE(FreeLibrary(first));
    // code is only compared as an address, never called, once the module may be unloaded.
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(code), first) << "unloaded while still referenced";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(code), nullptr) << "still loaded";

    SetLastError(0);
    // A third FreeLibrary, on a module already unloaded, fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleFiles, LoadLibraryFailsForMissingAndInvalidFiles) {
    // An absolute missing path, a bare missing name and a file that is not a library all fail the
    // same way.
    for (const std::u16string& path :
         {u"/no/such/library.so"s, u"no-such-library.so"s, Write("junk.so", "not a library")}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr) << nimbo::WideToUtf8(path);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
}

TEST(Modules, FindsModulesItDidNotLoad) {
    const HMODULE platform = PlatformModule();
    ASSERT_NE(platform, nullptr);
    // Module names are matched without regard to case.
    EXPECT_EQ(GetModuleHandleW(u"LIBNIMBO-PLATFORM.SO"), platform);
    EXPECT_EQ(GetProcAddress(platform, "SysAllocString"),
              reinterpret_cast<FARPROC>(&SysAllocString));

    // A null name gives the executable, the module holding this test's own code.
    EXPECT_EQ(GetModuleHandleW(nullptr),
              nimbo::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&PlatformModule)));
    EXPECT_TRUE(SameFile(FileNameOf(nullptr), NIMBO_TEST_PROGRAM));
    EXPECT_EQ(FileNameOf(nullptr), FileNameOf(GetModuleHandleW(nullptr)));

    int local = 0;
    const std::vector<char> heap(16);
    // Stack and heap addresses belong to no module, and a pointer that is no module handle is
    // refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(&local), nullptr);
    EXPECT_EQ(nimbo::GetModuleHandleFromAddress(heap.data()), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(&local, "SysAllocString"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetModuleHandleW(u"no-such-module.so"), nullptr);
}

TEST(Modules, GetModuleFileNameFollowsWin32BufferRules) {
    const std::u16string path = FileNameOf(PlatformModule());
    const DWORD length = static_cast<DWORD>(path.size());
    ASSERT_GT(length, 1u);
    struct Case {
        const char* name;
        DWORD size;
        DWORD result;
        DWORD error;
        std::u16string text;
    };
    // Traced for a path of length L: size L+1 copies all L characters and the terminator,
    // returning L with no error; size L copies L-1 characters plus terminator, returns L and sets
    // ERROR_INSUFFICIENT_BUFFER; size 1 holds only the terminator and returns 1.
    const Case cases[] = {
        {"room for the terminator", length + 1, length, 0, path},
        {"one short: cut and terminated", length, length, ERROR_INSUFFICIENT_BUFFER,
         path.substr(0, length - 1)},
        {"one unit", 1, 1, ERROR_INSUFFICIENT_BUFFER, u""},
    };
    for (const auto& c : cases) {
        // One extra '#' past c.size detects any write beyond the size the call was given.
        std::vector<char16_t> buffer(c.size + 1, u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(PlatformModule(), buffer.data(), c.size), c.result) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.name;
        EXPECT_EQ(buffer.back(), u'#') << c.name << ": wrote past the buffer";
    }
    int local = 0;
    char16_t buffer[8];
    EXPECT_EQ(GetModuleFileNameW(&local, buffer, 8), 0u);
}

}  // namespace
