// The data behind IEventParamsInfo: the parameters a caller passes with an operation, which its
// events carry and into which listeners may write. A plain value owned by its task record; it
// belongs to whichever thread holds it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct EventParams {
    std::u16string id;
    intptr_t context = 0;  // pointer-sized: an answer to a main-window query may point to data
    std::u16string tag;
    int32_t asyn = 0;
    std::map<std::u16string, std::u16string> keyValue;  // keys compared as exact wide strings

    bool operator==(const EventParams&) const = default;
};
