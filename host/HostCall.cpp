/*
 * Converts a HostCall to and from its tab-separated line. ToLine joins the four fields with tabs.
 * FromLine splits at every tab and accepts only exactly four fields, with a non-empty table and a
 * decimal offset and result.
 */
#include "HostCall.h"

#include <charconv>
#include <vector>

namespace nimbo::host {

namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

template <typename Int>
std::optional<Int> ParseInt(std::string_view text) {
    Int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string HostCall::ToLine() const {
    return table + '\t' + std::to_string(offset) + '\t' + arguments + '\t' + std::to_string(result);
}

std::optional<HostCall> HostCall::FromLine(std::string_view line) {
    // Only one trailing '\n' is removed. A '\r' before it stays, and the result field then fails
    // to parse.
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    std::vector<std::string_view> fields = SplitTabs(line);
    // A stray tab makes a fifth field, so such lines are refused. The table must be non-empty,
    // while empty arguments are allowed.
    if (fields.size() != 4 || fields[0].empty()) {
        return std::nullopt;
    }
    std::optional<int32_t> offset = ParseInt<int32_t>(fields[1]);
    std::optional<intptr_t> result = ParseInt<intptr_t>(fields[3]);
    if (!offset || !result) {
        return std::nullopt;
    }
    return HostCall{std::string(fields[0]), *offset, std::string(fields[2]), *result};
}

}  // namespace nimbo::host
