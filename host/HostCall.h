// One call the plug-in made to the host: the table (or the host object) it went to, the entry's
// 32-bit byte offset, its arguments as text and its result. A call prints as one line of four
// tab-separated fields, "table<TAB>offset<TAB>arguments<TAB>result", and reads back from it;
// texts inside the arguments are quoted and escaped, so a line never holds a tab or a newline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbo::host {

struct HostCall {
    std::string table;
    int32_t offset = 0;
    std::string arguments;
    intptr_t result = 0;

    std::string ToLine() const;
    static std::optional<HostCall> FromLine(std::string_view line);

    bool operator==(const HostCall&) const = default;
};

}  // namespace nimbo::host
