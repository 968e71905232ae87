#include "tasks/TaskNetTest.h"

#include "BackgroundManager.h"
#include "tasks/NetworkTest.h"

void CTaskNetTest::Run(CWorkerThread*) {
    PostNotification(CBackgroundManager::kNotifySyncRefresh,
                     RunNetworkTest(NetworkTestUrl()) ? 1 : 0);
}
