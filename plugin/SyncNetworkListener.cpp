/*
 * The network listener is a kStatic object over the network manager event table.
 */
#include "SyncNetworkListener.h"

#include "AutomationTables.h"

CSyncNetworkListener::CSyncNetworkListener()
    : CPVCObject(kNetworkManagerEventTable, CPVCObjectCore::kStatic) {}
