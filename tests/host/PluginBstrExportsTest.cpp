#include <gtest/gtest.h>

#include <string>

#include "nimbo/Bstr.h"
#include "nimbo/Module.h"
#include "nimbo/Strings.h"

// A host that looks the string allocator up in the plug-in itself gets the plug-in's own exports,
// and their strings are the platform's: either side may free what the other allocated.
TEST(PluginBstrExportsTest, ThePluginExportsTheStringAllocator) {
    const std::u16string path = nimbo::Utf8ToWide(NIMBO_BIN_DIR "/libDovezIduve3.so");
    HMODULE plugin = LoadLibraryW(path.c_str());
    ASSERT_NE(plugin, nullptr);

    using AllocFn = BSTR (*)(const char16_t*);
    using AllocLenFn = BSTR (*)(const char16_t*, UINT);
    using LenFn = UINT (*)(BSTR);
    using FreeFn = void (*)(BSTR);
    auto alloc = reinterpret_cast<AllocFn>(GetProcAddress(plugin, "SysAllocString"));
    auto allocLen = reinterpret_cast<AllocLenFn>(GetProcAddress(plugin, "SysAllocStringLen"));
    auto length = reinterpret_cast<LenFn>(GetProcAddress(plugin, "SysStringLen"));
    auto release = reinterpret_cast<FreeFn>(GetProcAddress(plugin, "SysFreeString"));
    ASSERT_TRUE(alloc && allocLen && length && release);

    BSTR text = alloc(u"帐号 account");
    EXPECT_EQ(length(text), 10u);
    EXPECT_EQ(SysStringLen(text), 10u);
    EXPECT_EQ(std::u16string(text), u"帐号 account");
    SysFreeString(text);

    BSTR zeroed = allocLen(nullptr, 3);
    EXPECT_EQ(SysStringByteLen(zeroed), 6u);
    EXPECT_EQ(zeroed[0], 0);
    release(zeroed);
    release(SysAllocString(u"from the platform"));

    FreeLibrary(plugin);
}
