// The method tables of every automation interface of the plug-in, for the objects that implement
// them (GetIDsOfNames) and for the event stubs, which probe a listener with the event's name
// (FindName of an event table). Constant data, initialised before any code runs.
#pragma once

#include "automation/MethodTable.h"

extern const CMethodTable kEventsContainerTable;
extern const CMethodTable kApplicationTable;
extern const CMethodTable kLoginManagerTable;
extern const CMethodTable kNetworkManagerTable;
extern const CMethodTable kMainWndManagerTable;
extern const CMethodTable kLoginInfoTable;
extern const CMethodTable kFileSyncInfoTable;
extern const CMethodTable kEventParamsInfoTable;
extern const CMethodTable kApplicationEventTable;
extern const CMethodTable kLoginManagerEventTable;
extern const CMethodTable kNetworkManagerEventTable;
extern const CMethodTable kMainWndManagerEventTable;
