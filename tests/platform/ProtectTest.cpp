// Per-user data protection: sealing, the key file, and blobs that must not unseal.
#include "nimbo/Protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

namespace {

namespace fs = std::filesystem;
using nimbo::test::ScopedEnvironment;

struct LocalFreeDeleter {
    // Buffers that CryptProtectData and CryptUnprotectData return are freed with LocalFree.
    void operator()(void* memory) const { LocalFree(memory); }
};

// The blob points into the string's own bytes without copying them, so the string must outlive
// every use of the blob.
DATA_BLOB BlobOf(std::string& bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

std::string TakeBytes(DATA_BLOB& blob) {
    // The unique_ptr is declared first, so the returned string is copied out before the buffer is
    // freed.
    const std::unique_ptr<BYTE, LocalFreeDeleter> owned(blob.pbData);
    return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
}

// The protection of one user whose app-data folder is a fresh temporary folder.
class ProtectTest : public testing::Test {
protected:
    // m_home is declared before m_appData and so is built first. That order is needed because this
    // initializer reads m_home's path. NIMBO_APPDATA points at the temporary folder for the
    // fixture's lifetime.
    ProtectTest() : m_appData("NIMBO_APPDATA", m_home.Str().c_str()) {}

    // The sealed bytes, or nullopt with the error.
    std::optional<std::string> Protect(std::string plain, const char16_t* description = nullptr,
                                       std::string* entropy = nullptr) {
        // The plain text is taken by value so BlobOf can point into a mutable copy.
        DATA_BLOB in = BlobOf(plain);
        DATA_BLOB extra = entropy != nullptr ? BlobOf(*entropy) : DATA_BLOB{};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, description, entropy != nullptr ? &extra : nullptr, nullptr,
                              nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            // The error is saved right after the failed call, so tests can read it after later
            // calls.
            m_error = GetLastError();
            return std::nullopt;
        }
        return TakeBytes(out);
    }

    std::optional<std::string> Unprotect(std::string sealed, std::string* entropy = nullptr,
                                         std::u16string* description = nullptr) {
        DATA_BLOB in = BlobOf(sealed);
        DATA_BLOB extra = entropy != nullptr ? BlobOf(*entropy) : DATA_BLOB{};
        DATA_BLOB out{};
        LPWSTR text = nullptr;
        // The description out-parameter is requested only when the caller asks for it. The text is
        // copied into the caller's string and then freed with LocalFree.
        if (!CryptUnprotectData(&in, description != nullptr ? &text : nullptr,
                                entropy != nullptr ? &extra : nullptr, nullptr, nullptr,
                                CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            m_error = GetLastError();
            return std::nullopt;
        }
        if (description != nullptr) {
            *description = text;
            LocalFree(text);
        }
        return TakeBytes(out);
    }

    fs::path KeyFile() const { return m_home.Path() / ".protect" / "key"; }

    nimbo::test::TempDir m_home;
    ScopedEnvironment m_appData;
    DWORD m_error = ERROR_SUCCESS;
};

TEST_F(ProtectTest, SealedDataHidesThePlainTextAndComesBackExactly) {
    // The length 36 is given explicitly so the string keeps its embedded NUL and tail.
    const std::string plain("Q=u%3Dsecret-cookie\r\nT=s%3Dmore\0tail", 36);
    const auto sealed = Protect(plain);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->find("secret-cookie"), std::string::npos);
    EXPECT_EQ(Unprotect(*sealed), plain);
    // Sealing the same plain text twice must give different blobs.
    EXPECT_NE(Protect(plain), sealed) << "every seal draws a fresh nonce";
    // An empty blob is not a valid seal.
    EXPECT_EQ(Unprotect(""), std::nullopt);
}

TEST_F(ProtectTest, EmptyDataRoundTrips) {
    const auto sealed = Protect("");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(Unprotect(*sealed), "");
}

TEST_F(ProtectTest, KeyFileIsPrivateToTheUser) {
    ASSERT_TRUE(Protect("x").has_value());
    struct stat status {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &status), 0);
    // The key file must be 0600 and 32 bytes long, and its folder 0700.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 32);
    ASSERT_EQ(::stat(KeyFile().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(ProtectTest, DescriptionTravelsWithTheBlob) {
    const auto sealed = Protect("data", u"cookie Q");
    ASSERT_TRUE(sealed.has_value());
    std::u16string description;
    EXPECT_EQ(Unprotect(*sealed, nullptr, &description), "data");
    EXPECT_EQ(description, u"cookie Q");
}

TEST_F(ProtectTest, EntropyMustMatch) {
    std::string entropy = "salt";
    std::string other = "pepper";
    const auto sealed = Protect("data", nullptr, &entropy);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(Unprotect(*sealed, &entropy), "data");
    EXPECT_EQ(Unprotect(*sealed, &other), std::nullopt);
    // Leaving out the entropy fails just as a wrong entropy does; m_error holds the last call's
    // error.
    EXPECT_EQ(Unprotect(*sealed), std::nullopt);
    EXPECT_EQ(m_error, ERROR_INVALID_DATA);
}

TEST_F(ProtectTest, AnyChangedByteIsRefused) {
    const auto sealed = Protect("cookie value", u"d");
    ASSERT_TRUE(sealed.has_value());
    for (size_t i = 0; i < sealed->size(); ++i) {
        std::string changed = *sealed;
        // Flips the low bit of each byte in turn; every position must be refused, and below, a
        // blob one byte short as well.
        changed[i] ^= 0x01;
        EXPECT_EQ(Unprotect(changed), std::nullopt) << "byte " << i;
        EXPECT_EQ(m_error, ERROR_INVALID_DATA) << "byte " << i;
    }
    EXPECT_EQ(Unprotect(sealed->substr(0, sealed->size() - 1)), std::nullopt);
}

TEST_F(ProtectTest, BlobsNotMadeHereAreRefused) {
    // Plain text, all zero bytes, and a block with a short prefix and filler must all fail with
    // ERROR_INVALID_DATA.
    for (const std::string& foreign :
         {std::string("Q=plain cookie text that is long enough"), std::string(64, '\0'),
          std::string("NPD1\xff\xff\xff\x7f") + std::string(40, 'x')}) {
        EXPECT_EQ(Unprotect(foreign), std::nullopt);
        EXPECT_EQ(m_error, ERROR_INVALID_DATA);
    }
}

TEST_F(ProtectTest, AnotherUsersKeyCannotUnseal) {
    const auto sealed = Protect("data");
    ASSERT_TRUE(sealed.has_value());
    nimbo::test::TempDir otherHome;
    // Pointing NIMBO_APPDATA at another fresh folder until scope exit stands for a second user
    // with its own key.
    ScopedEnvironment otherUser("NIMBO_APPDATA", otherHome.Str().c_str());
    EXPECT_EQ(Unprotect(*sealed), std::nullopt);
    EXPECT_EQ(m_error, ERROR_INVALID_DATA);
}

TEST_F(ProtectTest, UnusableKeyPlaceFailsWithAccessDenied) {
    // A regular file occupies the place of the key folder.
    nimbo::test::WriteFileBytes(m_home.Path() / ".protect", "not a folder");
    EXPECT_EQ(Protect("data"), std::nullopt);
    EXPECT_EQ(m_error, ERROR_ACCESS_DENIED);
}

TEST_F(ProtectTest, DamagedKeyFileIsNotReplaced) {
    ASSERT_TRUE(Protect("data").has_value());
    // A five-byte key file must make sealing fail with ERROR_ACCESS_DENIED and stay untouched
    // rather than be regenerated.
    nimbo::test::WriteFileBytes(KeyFile(), "short");
    EXPECT_EQ(Protect("data"), std::nullopt);
    EXPECT_EQ(m_error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(nimbo::test::ReadFileBytes(KeyFile()), "short");
}

TEST_F(ProtectTest, MachineWideProtectionAndNullBlobsAreRefused) {
    std::string plain = "data";
    DATA_BLOB in = BlobOf(plain);
    DATA_BLOB out{};
    // These call the API directly so GetLastError is read right after the machine-wide request.
    // The null input and null output calls below must fail as well.
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                  CRYPTPROTECT_LOCAL_MACHINE, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_FALSE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
}

TEST_F(ProtectTest, ConcurrentFirstUsesAgreeOnOneKey) {
    nimbo::test::Watchdog watchdog(std::chrono::seconds(20), "concurrent first protection");
    constexpr int kThreads = 8;
    std::vector<std::optional<std::string>> sealed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Eight threads seal at once before any key file exists. Each writes only its own slot,
        // sealed[i], and the vector is sized beforehand so it never reallocates.
        threads.emplace_back([&, i] {
            std::string plain = "value " + std::to_string(i);
            DATA_BLOB in = BlobOf(plain);
            DATA_BLOB out{};
            if (CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
                sealed[i] = TakeBytes(out);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(sealed[i].has_value()) << i;
        // Each blob must unseal with the one key left afterwards, which shows all threads sealed
        // with the same key.
        EXPECT_EQ(Unprotect(*sealed[i]), "value " + std::to_string(i));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(KeyFile().parent_path()), {}), 1)
        << "no temporary key file is left behind";
}

}  // namespace
