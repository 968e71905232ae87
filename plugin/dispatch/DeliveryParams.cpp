/*
 * Wraps a task's parameters in an IEventParamsInfo for one delivery, and writes them back when the
 * holder is destroyed.
 */
#include "dispatch/DeliveryParams.h"

#include "automation/EventParamsInfo.h"

CDeliveryParams::CDeliveryParams(EventParams* source, bool noneWithoutSource) {
    if (source == nullptr && noneWithoutSource) {
        return;
    }
    m_object = new CEventParamsInfo(source);
    void* object = nullptr;
    m_object->QueryInterface(DovezIduve3::InterfaceName::kIEventParamsInfo, &object);
    m_interface = static_cast<DovezIduve3::IEventParamsInfo*>(object);
}

CDeliveryParams::~CDeliveryParams() {
    if (m_object == nullptr) {
        return;
    }
    // WriteBack comes first, while this holder's reference still keeps the object alive.
    m_object->WriteBack();
    m_interface->Release();
}
