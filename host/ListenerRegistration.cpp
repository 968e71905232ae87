/*
 * Registers a listener with the plug-in's application and removes it again. Add goes through the
 * exported entry, the interface query and AddListener, and maps the first step that fails to an
 * Outcome. It keeps the application and listener only when AddListener returns 0. Remove uses that
 * kept pair once and then clears it. Describe turns an Outcome into text.
 */
#include "ListenerRegistration.h"

namespace nimbo::host {

using namespace DovezIduve3;

ListenerRegistration::Outcome ListenerRegistration::Add(const PluginExports& exports,
                                                        IPVCUnknown* listener, HMODULE module) {
    if (exports.getApplication == nullptr) {
        return Outcome::kNoEntry;
    }
    void* object = nullptr;
    exports.getApplication(&object);
    if (object == nullptr) {
        return Outcome::kNoApplication;
    }
    void* answered = nullptr;
    auto* unknown = static_cast<IPVCUnknown*>(object);
    if (unknown->QueryInterface(InterfaceName::kIApplication, &answered) != S_OK ||
        answered == nullptr) {
        return Outcome::kNoInterface;
    }
    auto* application = static_cast<IApplication*>(answered);
    const int32_t status = application->AddListener(listener, module);
    // The reference from QueryInterface is released whether or not AddListener succeeded, so no
    // failure path leaks it; the pointer is still kept below.
    application->Release();
    if (status != 0) {
        return Outcome::kNotExecuted;
    }
    m_application = application;
    m_listener = listener;
    return Outcome::kAdded;
}

std::optional<int32_t> ListenerRegistration::Remove() {
    if (m_application == nullptr) {
        return std::nullopt;
    }
    const int32_t status = m_application->RemoveListener(m_listener);
    // Both fields are cleared before returning, so a second Remove returns empty instead of
    // removing again.
    m_application = nullptr;
    m_listener = nullptr;
    return status;
}

const char* ListenerRegistration::Describe(Outcome outcome) {
    switch (outcome) {
        case Outcome::kAdded:
            return "added";
        case Outcome::kNoEntry:
            return "not added: the plug-in does not export PluginGetApplication";
        case Outcome::kNoApplication:
            return "not added: PluginGetApplication gave no application";
        case Outcome::kNoInterface:
            return "not added: the application does not answer DAZUDIZIDO3VUR.IApplication";
        case Outcome::kNotExecuted:
            return "not added: AddListener was not executed";
    }
    // Reached only for a value outside the listed enumerators.
    return "not added";
}

}  // namespace nimbo::host
