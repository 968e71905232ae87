// The interface of libnimbo-test-listener.so: a listener of application events whose code lives in
// a library of its own, so that a test can register it with the module handle of that library,
// unload the library and watch the listener being skipped.
//
// Everything the listener keeps lives in a TestListenerBuffer that the test owns: the record of
// the events it received, its reference count, how it answers, and the listener object itself.
// So the record stays readable, and the object stays where the plug-in's listener map points,
// after the library is gone; only its method table goes with the library. The buffer must outlive
// every registration of its listener. The listener is used on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DovezIduve3/Automation.h"

struct TestListenerBuffer {
    static constexpr int kCapacity = 32;

    struct Entry {
        int32_t method;  // the event's method number (2000 to 2005)
        intptr_t value;  // the result or data of End and data events, else 0
        int32_t hasParams;
        DWORD threadId;
    };

    // Set by the test. Bit (number - 2000) set: GetIDsOfNames numbers that event method; the
    // factory sets every event's bit.
    uint32_t answeredMethods;
    // What a Begin event writes to its answer; non-zero stops the plug-in's delivery.
    int32_t beginAnswer;

    // Written by the listener: references held now, events received (may exceed kCapacity; only
    // the first kCapacity are kept).
    int32_t references;
    int32_t count;
    Entry entries[kCapacity];

    // The listener object.
    alignas(std::max_align_t) unsigned char object[64];
};

extern "C" {
// Builds the listener inside buffer (which it resets) and returns it, with no reference added.
using CreateTestListenerFn = DovezIduve3::IApplicationEvent* (*)(TestListenerBuffer* buffer);
}

inline constexpr const char* kCreateTestListener = "CreateTestListener";
inline constexpr uint32_t kTestListenerAllEvents = 0x3f;
