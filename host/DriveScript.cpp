/*
 * Turns a drive script's text into steps. Parse cuts it at newlines, trims each line, skips blank
 * lines and '#' lines, and hands the rest to ParseLine. ParseLine splits off the command word with
 * SplitWord and fills one DriveStep. KeyByName and IsLoginEvent hold the fixed lists of key names
 * and login-manager events that key and wait steps are checked against. The first line that is not
 * a step ends the reading: the steps read so far are dropped, and only the numbered reason is
 * returned.
 */
#include "DriveScript.h"

#include <charconv>

#include "nimbo/Display.h"

namespace nimbo::host {

namespace {

// A carriage return counts as a blank, so lines from a file with CRLF endings lose their trailing
// '\r' in Trim.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // find_last_not_of cannot be npos here, because first already found a non-blank. For "  ab "
    // first is 2 and last is 3, giving length 2 and "ab".
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The first word of text and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    const size_t end = text.find_first_of(kBlanks);
    if (end == std::string_view::npos) {
        return {text, {}};
    }
    const std::string_view rest = text.substr(end);
    // The rest starts at its first non-blank but keeps its inner blanks. For "type  user  my name"
    // the word is "type" and the rest is "user  my name", so the typed text may contain spaces.
    const size_t next = rest.find_first_not_of(kBlanks);
    return {text.substr(0, end),
            next == std::string_view::npos ? std::string_view() : rest.substr(next)};
}

std::optional<uint32_t> Seconds(std::string_view text) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refused: an empty text, a sign, trailing characters such as "5s", zero, anything over 3600,
    // and values that overflow uint32_t.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 3600) {
        return std::nullopt;
    }
    return value;
}

// The step of one line, or the reason it is none.
std::string ParseLine(std::string_view line, DriveStep& step) {
    const auto [command, rest] = SplitWord(line);
    if (command == "show") {
        // Only the first word after show is the page. The whole remainder, blanks included,
        // becomes the account, which may be empty.
        const auto [page, account] = SplitWord(rest);
        if (page != "login" && page != "enrol") {
            return "show needs login or enrol";
        }
        step.kind = DriveStep::Kind::Show;
        step.target = page;
        step.text = account;
        return {};
    }
    if (command == "type") {
        // An empty text is accepted, so "type user" gives a step that types nothing.
        const auto [control, text] = SplitWord(rest);
        if (control.empty()) {
            return "type needs a control and the text";
        }
        step.kind = DriveStep::Kind::Type;
        step.target = control;
        step.text = text;
        return {};
    }
    if (command == "key") {
        // The whole rest is the key name, so "key Tab Tab" is refused as an unknown name rather
        // than pressing twice.
        const std::optional<uint32_t> key = DriveScript::KeyByName(rest);
        if (!key) {
            return "key needs Tab, Enter, Backspace, Escape, Up or Down, not '" +
                   std::string(rest) + "'";
        }
        step.kind = DriveStep::Kind::Key;
        step.target = rest;
        step.key = *key;
        return {};
    }
    if (command == "click") {
        // The line is already trimmed and the rest has no leading blanks, so any blank left inside
        // means more than one word.
        if (rest.empty() || rest.find_first_of(kBlanks) != std::string_view::npos) {
            return "click needs one control";
        }
        step.kind = DriveStep::Kind::Click;
        step.target = rest;
        return {};
    }
    if (command == "wait") {
        const auto [event, seconds] = SplitWord(rest);
        if (!DriveScript::IsLoginEvent(event)) {
            return "wait needs an event of the login manager (such as OnLogin_End), not '" +
                   std::string(event) + "'";
        }
        step.kind = DriveStep::Kind::Wait;
        step.target = event;
        // The default is set first and replaced only when a seconds word follows. "wait
        // OnLogin_End 45" gives 45, "wait OnLogin_End" gives 30, and "wait OnLogin_End 45 x" fails
        // because "45 x" is not a number.
        step.seconds = DriveScript::kDefaultWaitSeconds;
        if (!seconds.empty()) {
            const std::optional<uint32_t> value = Seconds(seconds);
            if (!value) {
                return "wait takes whole seconds from 1 to 3600, not '" + std::string(seconds) +
                       "'";
            }
            step.seconds = *value;
        }
        return {};
    }
    if (command == "shot") {
        if (rest.empty()) {
            return "shot needs a file";
        }
        step.kind = DriveStep::Kind::Shot;
        // The file name is the whole rest, so it may contain blanks.
        step.target = rest;
        return {};
    }
    return "unknown step '" + std::string(command) + "' (show, type, key, click, wait or shot)";
}

}  // namespace

std::optional<uint32_t> DriveScript::KeyByName(std::string_view name) {
    // Names compare exactly, with case, so "tab" is refused.
    constexpr std::pair<std::string_view, uint32_t> kKeys[] = {
        {"Tab", VK_TAB},       {"Enter", VK_RETURN}, {"Backspace", VK_BACK},
        {"Escape", VK_ESCAPE}, {"Up", VK_UP},        {"Down", VK_DOWN},
    };
    for (const auto& [keyName, key] : kKeys) {
        if (name == keyName) {
            return key;
        }
    }
    return std::nullopt;
}

bool DriveScript::IsLoginEvent(std::string_view name) {
    constexpr std::string_view kEvents[] = {
        "OnLogin_End",           "OnLogout_Begin",      "OnLogout_End",
        "OnEnrol_End",           "OnDownloadKey_Begin", "OnDownloadKey_End",
        "OnDownloadKey_Process", "OnUpdateKey",         "OnCancelLogining",
    };
    for (const std::string_view event : kEvents) {
        if (name == event) {
            return true;
        }
    }
    return false;
}

DriveScript::Result DriveScript::Parse(std::string_view script) {
    Result result;
    size_t number = 0;
    while (!script.empty()) {
        const size_t end = script.find('\n');
        const std::string_view line = Trim(script.substr(0, end));
        // On a last line with no newline, end is npos: substr(0, npos) takes the whole remainder
        // and the loop then stops. A script ending in '\n' leaves nothing behind, so no empty
        // extra line is counted.
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        // Every line is counted, skipped ones included, so step and error numbers match the lines
        // of the file.
        ++number;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        DriveStep step;
        step.line = number;
        const std::string reason = ParseLine(line, step);
        if (!reason.empty()) {
            result.error = "line " + std::to_string(number) + ": " + reason;
            // A failed parse returns no steps at all, only the error, never a partial script.
            result.steps.clear();
            return result;
        }
        result.steps.push_back(std::move(step));
    }
    return result;
}

}  // namespace nimbo::host
