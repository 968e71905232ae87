/*
 * The login listener is a kStatic object over the login manager event table.
 */
#include "SyncLoginListener.h"

#include "AutomationTables.h"

CSyncLoginListener::CSyncLoginListener()
    : CPVCObject(kLoginManagerEventTable, CPVCObjectCore::kStatic) {}
