// The event parameters object: IEventParamsInfo over one EventParams record. A counted heap
// object (created with new, count 0, destroyed by Release), called directly by one thread at a
// time. get_NextKey steps the process-wide CEventParamsKeyWalk.
//
// For an event delivery the object is made over the task's record (a copy of it) and WriteBack
// copies what listeners changed into that record. The delivery calls WriteBack before it
// releases its own reference, rather than leaving it to the destructor: a listener that keeps the
// object longer must not make it write into a record its task has deleted meanwhile.
#pragma once

#include <cstdint>

#include "DovezIduve3/Automation.h"
#include "automation/EventParams.h"
#include "automation/PVCObject.h"

class CEventParamsInfo : public CPVCObject<DovezIduve3::IEventParamsInfo> {
public:
    CEventParamsInfo();
    // A copy of *source (which may be null: empty parameters), written back by WriteBack.
    explicit CEventParamsInfo(EventParams* source);

    EventParams& Params() { return m_params; }
    const EventParams& Params() const { return m_params; }

    // Copies the current contents into the record given at construction, the pairs replacing
    // its pairs, and forgets that record; does nothing when there is none.
    void WriteBack();

    // The contents of any IEventParamsInfo (the host's own included); walks its pairs with
    // get_NextKey.
    static EventParams ReadFrom(DovezIduve3::IEventParamsInfo& info);

    BSTR get_ID() override;
    void put_ID(const char16_t* value) override;
    intptr_t get_Context() override;
    void put_Context(intptr_t value) override;
    BSTR get_Tag() override;
    void put_Tag(const char16_t* value) override;
    int32_t get_Asyn() override;
    void put_Asyn(int32_t value) override;
    int32_t get_KeyValue(const char16_t* key, BSTR* value) override;
    void put_KeyValue(const char16_t* key, const char16_t* value) override;
    int32_t get_NextKey(int32_t* position, BSTR* key, BSTR* value) override;
    void clear_KeyValue() override;

protected:
    ~CEventParamsInfo() override;

private:
    const uint64_t m_serial;  // names this object to the shared key walk
    EventParams m_params;
    EventParams* m_source = nullptr;
};
