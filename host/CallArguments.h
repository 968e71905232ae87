// Builds the argument text of a recorded host call: "name=value" pairs separated by one blank.
// Integers print in decimal, texts in double quotes as UTF-8 with \" \\ \t \n \r and \xHH
// escapes, int arrays as "[a,b,c]", and a null pointer as "null". Lives on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nimbo::host {

class CallArguments {
public:
    CallArguments& Int(std::string_view name, intptr_t value);
    CallArguments& Text(std::string_view name, const char16_t* text);
    CallArguments& Ints(std::string_view name, const int32_t* values, size_t count);
    CallArguments& Presence(std::string_view name, const void* pointer);

    const std::string& Str() const { return m_text; }

    // The quoted form of a UTF-8 text, as Text writes it.
    static std::string Quote(std::string_view utf8);

private:
    std::string& Next(std::string_view name);

    std::string m_text;
};

}  // namespace nimbo::host
