// A drive script: the lines of scripted input that nimbo-host drive carries out, read into steps.
// One step a line: show login|enrol [ACCOUNT], type CONTROL TEXT, key NAME, click CONTROL,
// wait EVENT [SECONDS], shot FILE; empty lines and lines starting with "#" are skipped. A line
// that is not a step stops the reading with its number and the reason. Pure: no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo::host {

struct DriveStep {
    enum class Kind { Show, Type, Key, Click, Wait, Shot };

    size_t line = 0;
    Kind kind = Kind::Show;
    // show: "login" or "enrol"; type and click: the control; key: the key's name; wait: the
    // event; shot: the file.
    std::string target;
    // type: the text typed (the rest of the line after the control); show: the account for
    // the account box (the rest of the line after the page, may be empty).
    std::string text;
    // key: the virtual key.
    uint32_t key = 0;
    // wait: how long.
    uint32_t seconds = 0;
};

class DriveScript {
public:
    static constexpr uint32_t kDefaultWaitSeconds = 30;

    struct Result {
        std::vector<DriveStep> steps;
        // "line N: reason" of the first line that is not a step; empty when every line is one.
        std::string error;
    };

    static Result Parse(std::string_view script);
    // The virtual key of Tab, Enter, Backspace, Escape, Up or Down.
    static std::optional<uint32_t> KeyByName(std::string_view name);
    // Whether the login manager raises an event of that name.
    static bool IsLoginEvent(std::string_view name);
};

}  // namespace nimbo::host
