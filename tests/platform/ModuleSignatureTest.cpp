// Modules load only with a detached signature that verifies under the publisher key.
#include "nimbo/ModuleSignature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"
#include "nimbo/CryptoContexts.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"
#include "nimbo/System.h"
#include "nimbo/WinError.h"

namespace {

namespace fs = std::filesystem;

using nimbo::Pkey;

// An Ed25519 key pair made for one test.
class Publisher {
public:
    // EVP_PKEY_Q_keygen makes a new random Ed25519 key, so two Publisher objects hold different
    // keys.
    Publisher() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

    // Returns the 32-byte raw public key as 64 lowercase hex digits, high nibble first: a byte
    // 0xA5 becomes "a5".
    std::string PublicKeyHex() const {
        unsigned char raw[32];
        size_t size = sizeof(raw);
        EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size);
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (size_t i = 0; i < size; ++i) {
            hex += kDigits[raw[i] >> 4];
            hex += kDigits[raw[i] & 15];
        }
        return hex;
    }

    // Ed25519 signs the whole message in one EVP_DigestSign call, so no digest is passed to the
    // init; the string is sized for the 64-byte signature.
    std::string Sign(const std::string& message) const {
        const nimbo::DigestContext context(EVP_MD_CTX_new());
        std::string signature(64, '\0');
        size_t size = signature.size();
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        return signature;
    }

private:
    Pkey m_key;
};

// A copy of the test module in a scratch folder, signed by the publisher.
class ModuleSignatureTest : public testing::Test {
protected:
    // The signature goes next to the copy as "<module>.sig" and covers exactly the bytes the copy
    // holds, so the unspoiled fixture verifies.
    void SetUp() override {
        // Fails early if no key was made, since every later check uses its hex form.
        ASSERT_FALSE(m_publisher.PublicKeyHex().empty());
        fs::copy_file(NIMBO_TEST_MODULE, m_module);
        m_bytes = nimbo::test::ReadFileBytes(m_module);
        ASSERT_FALSE(m_bytes.empty());
        nimbo::test::WriteFileBytes(SignatureFile(), m_publisher.Sign(m_bytes));
    }

    fs::path SignatureFile() const { return m_module.string() + ".sig"; }
    std::u16string ModulePath() const { return nimbo::Utf8ToWide(m_module.string()); }

    nimbo::test::TempDir m_folder;
    // m_folder is declared first, so it already exists when this initializer asks for its path.
    fs::path m_module = m_folder.Path() / "libsigned-module.so";
    std::string m_bytes;
    Publisher m_publisher;
};

TEST_F(ModuleSignatureTest, SignedModuleLoadsAndWorks) {
    EXPECT_EQ(nimbo::VerifyModuleSignature(ModulePath(), m_publisher.PublicKeyHex()), 0);
    const HMODULE module = nimbo::LoadSignedLibraryW(ModulePath(), m_publisher.PublicKeyHex());
    ASSERT_NE(module, nullptr);
    const auto answer =
        reinterpret_cast<int (*)()>(GetProcAddress(module, "NimboTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(FreeLibrary(module));
}

enum class Spoil {
    RemoveSignature,
    SignByAnotherPublisher,
    ChangeModuleByte,
    TruncateSignature,
    CheckWithAnotherKey,
    CheckWithoutKey,
    CheckWithMalformedKey,
};

struct RefusalCase {
    const char* name;
    Spoil spoil;
    LONG expected;
};

class ModuleSignatureRefusalTest : public ModuleSignatureTest,
                                   public testing::WithParamInterface<RefusalCase> {
protected:
    // Spoils the signed module, its signature or the key; returns the key to check with.
    std::string Apply(Spoil spoil) const {
        // Only one of key, module file and signature file changes; the rest stay as SetUp left
        // them.
        std::string key = m_publisher.PublicKeyHex();
        std::string module = m_bytes;
        switch (spoil) {
            case Spoil::RemoveSignature:
                fs::remove(SignatureFile());
                break;
            case Spoil::SignByAnotherPublisher:
                nimbo::test::WriteFileBytes(SignatureFile(), Publisher().Sign(m_bytes));
                break;
            case Spoil::ChangeModuleByte:
                // Flips the lowest bit of the middle byte, byte 500 of a 1000-byte module, while
                // the signature still covers the old bytes.
                module[module.size() / 2] ^= 0x01;
                nimbo::test::WriteFileBytes(m_module, module);
                break;
            case Spoil::TruncateSignature:
                nimbo::test::WriteFileBytes(SignatureFile(),
                                            m_publisher.Sign(m_bytes).substr(0, 63));
                break;
            case Spoil::CheckWithAnotherKey:
                key = Publisher().PublicKeyHex();
                break;
            case Spoil::CheckWithoutKey:
                key.clear();
                break;
            case Spoil::CheckWithMalformedKey:
                // 'g' is not a hex digit, so the key no longer parses although it still has 64
                // characters.
                key[0] = 'g';
                break;
        }
        return key;
    }
};

TEST_P(ModuleSignatureRefusalTest, ModuleIsRefusedWithTheReason) {
    const std::string key = Apply(GetParam().spoil);
    EXPECT_EQ(nimbo::VerifyModuleSignature(ModulePath(), key), GetParam().expected);
    // Cleared first, so the check below shows that LoadSignedLibraryW set the error itself.
    SetLastError(0);
    EXPECT_EQ(nimbo::LoadSignedLibraryW(ModulePath(), key), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(GetParam().expected));
    // The refused file must not be mapped at all, not merely go unreturned.
    EXPECT_EQ(GetModuleHandleW(ModulePath().c_str()), nullptr) << "a refused module is not loaded";
}

// A missing signature gives TRUST_E_NOSIGNATURE, a signature that does not match the bytes under
// the given key gives TRUST_E_BAD_DIGEST, and an empty or unparsable key gives
// TRUST_E_SUBJECT_NOT_TRUSTED. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ModuleSignatureRefusalTest,
    testing::Values(
        RefusalCase{"Unsigned", Spoil::RemoveSignature, TRUST_E_NOSIGNATURE},
        RefusalCase{"SignedByAnotherPublisher", Spoil::SignByAnotherPublisher, TRUST_E_BAD_DIGEST},
        RefusalCase{"ModuleChangedAfterSigning", Spoil::ChangeModuleByte, TRUST_E_BAD_DIGEST},
        RefusalCase{"TruncatedSignature", Spoil::TruncateSignature, TRUST_E_BAD_DIGEST},
        RefusalCase{"OtherPublisherKey", Spoil::CheckWithAnotherKey, TRUST_E_BAD_DIGEST},
        RefusalCase{"NoPublisherKey", Spoil::CheckWithoutKey, TRUST_E_SUBJECT_NOT_TRUSTED},
        RefusalCase{"MalformedPublisherKey", Spoil::CheckWithMalformedKey,
                    TRUST_E_SUBJECT_NOT_TRUSTED}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(ModuleSignatureMissingFileTest, MissingModuleIsRefused) {
    nimbo::test::TempDir folder;
    const std::u16string path = nimbo::Utf8ToWide((folder.Path() / "absent.so").string());
    // 64 'a' characters are well-formed hex, so only the missing file can cause the refusal; any
    // nonzero error is accepted.
    EXPECT_EQ(nimbo::LoadSignedLibraryW(path, std::string(64, 'a')), nullptr);
    EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
