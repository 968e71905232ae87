// The network-test task: fetches the browser web site's test file and posts notification 510
// with 1 when it arrived, else 0. Runs once on a worker thread.
#pragma once

#include "dispatch/Task.h"

class CTaskNetTest : public CTask {
public:
    void Run(CWorkerThread* worker) override;
};
