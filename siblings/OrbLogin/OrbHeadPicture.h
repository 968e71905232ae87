// The stand-in module's head-picture service (its second further interface): names the picture
// file a test set. Static, owned by COrbLoginModule.
#pragma once

#include <mutex>
#include <string>

#include "DovezIduve3/OrbLoginModule.h"

class COrbHeadPicture : public DovezIduve3::IOrbHeadPicture {
public:
    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override;
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void Destroy(int32_t) override {}

    void ReleaseHeadPicture() override;
    void Stop(intptr_t reserved1, intptr_t reserved2) override;
    HRESULT GetHeadPicturePath(char16_t* path, int32_t capacity) override;

    void SetPath(std::u16string path);

private:
    std::mutex m_mutex;
    std::u16string m_path;
};
