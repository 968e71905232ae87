// The parameters object of one event delivery: a new IEventParamsInfo filled from the task's
// parameters, held through QueryInterface for the length of the delivery. When the delivery ends
// it writes what the listener left in it back into the task's parameters, then drops its
// reference; a listener that kept its own reference holds an object no longer tied to the task.
// Used on the user-interface thread.
#pragma once

#include "DovezIduve3/Automation.h"
#include "automation/EventParams.h"

class CEventParamsInfo;

class CDeliveryParams {
public:
    // source may be null: the listener then gets empty parameters (or no parameters object at
    // all, with noneWithoutSource) and nothing is written back.
    explicit CDeliveryParams(EventParams* source, bool noneWithoutSource = false);
    ~CDeliveryParams();
    CDeliveryParams(const CDeliveryParams&) = delete;
    CDeliveryParams& operator=(const CDeliveryParams&) = delete;

    // The object to hand to the listener; null only without parameters when none was asked for.
    DovezIduve3::IEventParamsInfo* Get() const { return m_interface; }

private:
    CEventParamsInfo* m_object = nullptr;
    DovezIduve3::IEventParamsInfo* m_interface = nullptr;
};
