/*
 * Binds the listener to the login manager's event table, statically.
 */
#include "sync/SyncLoginListener.h"

#include "automation/AutomationTables.h"

CSyncLoginListener::CSyncLoginListener()
    : CPVCObject(kLoginManagerEventTable, CPVCObjectCore::kStatic) {}
