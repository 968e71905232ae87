// INI files as the private-profile functions read them (login.ini, orbaccount.ini, the
// configuration, the notification program's files): whatever a file holds, what is read from it
// is read again the same after the file is written back, and a value that is set reads back as
// the profile rules read it (blanks at its ends and one pair of quotes around it dropped), before
// and after writing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "ProfileDocument.h"
#include "nimbo/Strings.h"

namespace {

enum Reader : unsigned { kReadBack, kSetValue, kReaderCount };

using nimbo::ProfileDocument;

// Every section, its keys and their values, as a reader sees them.
std::vector<std::u16string> Contents(const ProfileDocument& document) {
    std::vector<std::u16string> contents;
    for (const std::u16string& section : document.SectionNames()) {
        contents.push_back(u"[" + section + u"]");
        for (const std::u16string& key : document.KeyNames(section)) {
            contents.push_back(key + u"=" + document.Value(section, key).value_or(u"<none>"));
        }
    }
    return contents;
}

// A value as the profile rules read it back.
std::u16string AsRead(std::u16string_view value) {
    while (!value.empty() && (value.front() == u' ' || value.front() == u'\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == u' ' || value.back() == u'\t')) {
        value.remove_suffix(1);
    }
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::u16string(value);
}

// "section \x01 key \x01 value \x01 file"
std::vector<std::string_view> Fields(std::string_view bytes) {
    std::vector<std::string_view> fields;
    for (int i = 0; i < 3; ++i) {
        const size_t end = bytes.find('\x01');
        if (end == std::string_view::npos) {
            return {};
        }
        fields.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    fields.push_back(bytes);
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input = fuzz::Split(data, size, kReaderCount);
    switch (input.reader) {
        case kReadBack: {
            const ProfileDocument document = ProfileDocument::Parse(std::string(input.bytes));
            const ProfileDocument again = ProfileDocument::Parse(document.Serialize());
            fuzz::Check(Contents(again) == Contents(document));
            break;
        }
        case kSetValue: {
            const std::vector<std::string_view> fields = Fields(input.bytes);
            if (fields.empty()) {
                break;
            }
            const std::u16string section = nimbo::Utf8ToWide(fields[0]);
            const std::u16string key = nimbo::Utf8ToWide(fields[1]);
            const std::u16string value = nimbo::Utf8ToWide(fields[2]);
            ProfileDocument document = ProfileDocument::Parse(std::string(fields[3]));
            if (document.SetValue(section, key, value)) {
                fuzz::Check(document.Value(section, key) == AsRead(value));
                const ProfileDocument again = ProfileDocument::Parse(document.Serialize());
                fuzz::Check(again.Value(section, key) == AsRead(value));
                fuzz::Check(Contents(again) == Contents(document));
            }
            break;
        }
    }
    return 0;
}
