/*
 * Binds the listener to the network manager's event table, statically.
 */
#include "sync/SyncNetworkListener.h"

#include "automation/AutomationTables.h"

CSyncNetworkListener::CSyncNetworkListener()
    : CPVCObject(kNetworkManagerEventTable, CPVCObjectCore::kStatic) {}
