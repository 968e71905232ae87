// One backup category as the sync configuration keeps it: its number, whether a backup runs, its
// switch state, whether it can be backed up now, whether the account menu shows it, its texts,
// the number of local items and whether its last backup succeeded. A plain value.
#pragma once

#include <cstdint>
#include <string>

struct BackupCategory {
    enum TransferState : int32_t { kIdle = 1, kRunning = 2 };
    enum State : int32_t {
        kOnWithoutSwitch = 0,
        kOnWithSwitch = 1,
        kOff = 2,
        kTurningOn = 3,
        kTurningOff = 4,
    };

    int32_t number = 0;
    int32_t transferState = kIdle;
    int32_t state = kOff;
    bool offline = false;
    bool shown = true;
    std::u16string name;
    std::u16string description;
    int32_t localCount = 0;
    int32_t spare = 0;
    bool lastResult = true;

    bool operator==(const BackupCategory&) const = default;
};
