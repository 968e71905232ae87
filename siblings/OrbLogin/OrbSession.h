// The stand-in module's session service (its first further interface): it only records its calls.
// Static, owned by COrbLoginModule.
#pragma once

#include "DovezIduve3/OrbLoginModule.h"

class COrbSession : public DovezIduve3::IOrbSession {
public:
    HRESULT QueryInterface(const char16_t* interfaceName, void** object) override;
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void Destroy(int32_t) override {}

    void Uninitialize() override;
    void ReleaseSession() override;
    void Stop(intptr_t reserved1, intptr_t reserved2) override;
};
