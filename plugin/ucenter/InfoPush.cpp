/*
 * Init always reports success and Exit does nothing, so no state is held.
 */
#include "ucenter/InfoPush.h"

bool CInfoPush::Init() {
    return true;
}

void CInfoPush::Exit() {}
