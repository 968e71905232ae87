/*
 * Runs the network test and posts its outcome as 1 or 0.
 */
#include "tasks/TaskNetTest.h"

#include "tasks/NetworkTest.h"

void CTaskNetTest::Run(CWorkerThread*) {
    PostNotification(kNotifySyncRefresh, RunNetworkTest(NetworkTestUrl()) ? 1 : 0);
}
