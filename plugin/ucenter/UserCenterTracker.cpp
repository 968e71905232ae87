/*
 * Start and Stop are both empty, so the tracker holds no state.
 */
#include "ucenter/UserCenterTracker.h"

void CUserCenterTracker::Start() {}

void CUserCenterTracker::Stop() {}
