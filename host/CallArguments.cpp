/*
 * Appends name=value pairs to one string. Each setter writes its value through the reference Next
 * returns and hands the object back so calls chain. Quote supplies the escaped text form.
 */
#include "CallArguments.h"

#include <cstdio>

#include "nimbo/Strings.h"

namespace nimbo::host {

std::string& CallArguments::Next(std::string_view name) {
    // A blank goes only between pairs: Int("a", 1) followed by Presence("p", nullptr) gives a=1
    // p=null.
    if (!m_text.empty()) {
        m_text += ' ';
    }
    m_text += name;
    m_text += '=';
    return m_text;
}

CallArguments& CallArguments::Int(std::string_view name, intptr_t value) {
    Next(name) += std::to_string(value);
    return *this;
}

CallArguments& CallArguments::Text(std::string_view name, const char16_t* text) {
    std::string& out = Next(name);
    out += text ? Quote(WideToUtf8(text)) : "null";
    return *this;
}

CallArguments& CallArguments::Ints(std::string_view name, const int32_t* values, size_t count) {
    std::string& out = Next(name);
    // A null array prints null and its count is never read; a count of 0 with a non-null array
    // gives [].
    if (!values) {
        out += "null";
        return *this;
    }
    out += '[';
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += std::to_string(values[i]);
    }
    out += ']';
    return *this;
}

CallArguments& CallArguments::Presence(std::string_view name, const void* pointer) {
    Next(name) += pointer ? "set" : "null";
    return *this;
}

std::string CallArguments::Quote(std::string_view utf8) {
    std::string quoted = "\"";
    for (char c : utf8) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            default:
                // Other control bytes become \xHH, so byte 1 gives \x01, whose four characters
                // plus the terminator fit in escape. Bytes of 0x80 and up pass unchanged, so UTF-8
                // sequences stay whole.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
                    quoted += escape;
                } else {
                    quoted += c;
                }
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace nimbo::host
