// The plug-in's components the windows work with, handed by the application to the UI command
// window and by it to the login window's flow; each outlives the windows. UI thread.
#pragma once

class CDataCacheInfo;
class CHostTables;
class CLoginInfoStore;
class CLoginManager;

namespace X {

struct PluginServices {
    CLoginManager& login;
    CLoginInfoStore& store;
    CDataCacheInfo& cache;
    const CHostTables& hostTables;
};

}  // namespace X
