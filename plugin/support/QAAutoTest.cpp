/*
 * An empty hook: Init always reports success, and Exit does nothing.
 */
#include "support/QAAutoTest.h"

bool CQAAutoTest::Init() {
    return true;
}

void CQAAutoTest::Exit() {}
