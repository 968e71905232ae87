// The host's four function tables. Each entry records its call in the CallRecorder and answers
// from the process-wide HostAnswers; entries the plug-in does not call are left out, so their
// slots stay 0. Fill writes only the slots that fit in the size the caller put in slot 0. The
// entries may be called from any thread; the plug-in calls them on its user-interface thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "DovezIduve3/HostInterface.h"

namespace nimbo::host {

// What the host answers to the plug-in's questions about its frame and menu.
struct HostAnswers {
    intptr_t currentFrame = 1;
    intptr_t frameWindow = 0;
    int32_t accountButton[4] = {1180, 36, 1212, 60};  // left, top, right, bottom in the frame
    int32_t displayMode = 0;
    intptr_t menuContext = 7001;
};

class HostTables {
public:
    static HostTables& Instance();

    // Fills the table of the given type up to the size in its slot 0; false for a type the host
    // does not know, a null table or a size below one slot, and then nothing is written.
    static bool Fill(int32_t type, DovezIduve3::TableSlot* table);
    // "HostAppTable" and its siblings; "unknown table" for another type.
    static const char* TableName(int32_t type);
    // The size the host gives a table type, 0 for an unknown type.
    static int32_t TableSize(int32_t type);

    HostAnswers Answers() const;
    void SetAnswers(const HostAnswers& answers);
    void SetFrameWindow(intptr_t window);

private:
    HostTables() = default;

    mutable std::mutex m_mutex;
    HostAnswers m_answers;
};

}  // namespace nimbo::host
