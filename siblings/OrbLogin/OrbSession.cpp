/*
 * Logs its calls and does nothing else: each of its three calls appends a "Session."-prefixed name
 * to the module's call list, and QueryInterface answers no name.
 */
#include "OrbSession.h"

#include "OrbLoginModule.h"

HRESULT COrbSession::QueryInterface(const char16_t*, void** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

void COrbSession::Uninitialize() {
    COrbLoginModule::Instance().Record(u"Session.Uninitialize");
}

void COrbSession::ReleaseSession() {
    COrbLoginModule::Instance().Record(u"Session.Release");
}

void COrbSession::Stop(intptr_t, intptr_t) {
    COrbLoginModule::Instance().Record(u"Session.Stop");
}
