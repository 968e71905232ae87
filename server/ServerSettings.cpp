/*
 * Reads and writes the server's INI-style settings file. Parse walks the lines, keeps track of the
 * current [section] and hands each NAME=VALUE to Apply. Apply matches the name case-insensitively
 * against the kTextKeys and kNumberKeys tables and a few special names, checks the value's form or
 * range, and stores it through a member pointer. Text writes the values from the same tables.
 * LoadFile first creates the file from default settings when it is missing, then parses it into a
 * fresh object that reaches the caller only on success.
 */
#include "ServerSettings.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "nimbo/WholeFile.h"

namespace orb {

namespace {

constexpr const char* kKeys = "Keys";
constexpr const char* kSessions = "Sessions";
constexpr const char* kLimits = "Limits";
constexpr const char* kBackup = "Backup";
constexpr const char* kNetwork = "Network";

// Printable ASCII from 0x20 to 0x7e, space included.
bool IsKeyCharacter(char c) {
    return c >= ' ' && c < 0x7f;
}

bool IsLowerHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Exactly Length characters, each 0-9 or a-f; upper-case digits are refused.
template <size_t Length>
bool IsLowerHexKey(std::string_view text) {
    return text.size() == Length && std::all_of(text.begin(), text.end(), IsLowerHexDigit);
}

template <size_t Length>
bool IsAsciiKey(std::string_view text) {
    return text.size() == Length && std::all_of(text.begin(), text.end(), IsKeyCharacter);
}

// Any non-empty printable ASCII, of no fixed length.
bool IsAsciiPrefix(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsKeyCharacter);
}

// One row of the [Keys] table: the setting's name, a pointer to its string member, the check of
// its form and the wording of that form for error messages.
struct TextKey {
    const char* name;
    std::string ServerSettings::*member;
    bool (*valid)(std::string_view);
    const char* form;
};

const TextKey kTextKeys[] = {
    {"ApplicationKey", &ServerSettings::applicationKey, IsLowerHexKey<10>,
     "10 lower-case hexadecimal digits"},
    {"ReportKey", &ServerSettings::reportKey, IsAsciiKey<32>, "32 ASCII characters"},
    {"UserCenterSalt", &ServerSettings::userCenterSalt, IsAsciiKey<17>, "17 ASCII characters"},
    {"NoticeSigningKey", &ServerSettings::noticeSigningKey, IsLowerHexKey<32>,
     "32 lower-case hexadecimal digits"},
    {"PushDigestPrefix", &ServerSettings::pushDigestPrefix, IsAsciiPrefix, "ASCII text"},
};

// Inclusive bounds for one integer setting. The rows of one section stand together in kNumberKeys,
// because Text writes a section header each time the section changes.
struct NumberKey {
    const char* section;
    const char* name;
    int64_t ServerSettings::*member;
    int64_t least;
    int64_t most;
};

const NumberKey kNumberKeys[] = {
    {kSessions, "LifetimeSeconds", &ServerSettings::sessionLifetimeSeconds, 1,
     ServerSettings::kLongestLifetimeSeconds},
    {kLimits, "LoginsPerMinute", &ServerSettings::loginsPerMinute, 0, 1000000},
    {kLimits, "RegistrationsPerHour", &ServerSettings::registrationsPerHour, 0, 1000000},
    {kLimits, "ReportsPerMinute", &ServerSettings::reportsPerMinute, 0, 1000000},
    {kLimits, "ReportMaxBytes", &ServerSettings::reportMaxBytes, 16, 16 * 1024 * 1024},
    {kBackup, "QuotaBytes", &ServerSettings::syncQuotaBytes, 1, int64_t{1} << 40},
    {kNetwork, "RequestHeadSeconds", &ServerSettings::requestHeadSeconds, 1, 3600},
    {kNetwork, "RequestBodyBytesPerSecond", &ServerSettings::requestBodyBytesPerSecond, 1,
     1024 * 1024 * 1024},
    {kNetwork, "ConnectionsPerAddress", &ServerSettings::connectionsPerAddress, 0, 100000},
    {kNetwork, "ConnectionThreads", &ServerSettings::connectionThreads, 0, 100000},
};

constexpr const char* kAllowSecretsOverHttp = "AllowSecretsOverHttp";
// The four-iterator std::equal also requires equal lengths; case is folded byte by byte with
// tolower.
bool EqualsNoCase(std::string_view left, std::string_view right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// Strips spaces, tabs and the CR of CR LF line ends; text that is all blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Removes a pair of double quotes only when both ends have one, so a lone quote character stays as
// it is.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

template <typename Integer>
bool ParseInteger(std::string_view text, Integer& value) {
    // The whole text must form one number within Integer's range: "12x", an empty text and an
    // overflowing number fail, and from_chars also refuses a leading '+' or blank.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

constexpr const char* kCategories = "Categories";
constexpr int kLargestCategory = 9999;

// A list of category numbers separated by commas, blanks allowed around each; false when any
// piece is not a number from 0 to kLargestCategory.
bool ParseCategories(std::string_view text, std::vector<int>& categories) {
    std::vector<int> parsed;
    size_t start = 0;
    // Using <= lets the piece after the last comma be checked: for "3," the loop runs again with
    // an empty piece and fails, and an empty text fails the same way.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view piece = text.substr(start, end - start);
        const size_t first = piece.find_first_not_of(" \t");
        const size_t last = piece.find_last_not_of(" \t");
        int number = -1;
        if (first == std::string_view::npos ||
            !ParseInteger(piece.substr(first, last - first + 1), number) || number < 0 ||
            number > kLargestCategory) {
            return false;
        }
        parsed.push_back(number);
        start = end + 1;
    }
    // The list is replaced only once every piece has parsed, so a bad value leaves the earlier
    // list. Example: " 3, 17 ,42" gives {3, 17, 42}.
    categories = parsed;
    return true;
}

std::string CategoriesText(const std::vector<int>& categories) {
    std::string text;
    for (const int category : categories) {
        // Example: {3, 17} gives "3,17".
        text += (text.empty() ? "" : ",") + std::to_string(category);
    }
    return text;
}

// Quotes a value whose blanks at either end would otherwise be lost.
std::string Quoted(const std::string& value) {
    // Only a space at either end counts. Example: " key" is written as "\" key\"", which Parse
    // gets back after Trim and Unquote.
    const bool blankAtEnd = !value.empty() && (value.front() == ' ' || value.back() == ' ');
    return blankAtEnd ? "\"" + value + "\"" : value;
}

// Applies one setting; false with the reason in error when the value has not the setting's form.
// Names the server does not know are passed over, so newer files still load.
bool Apply(std::string_view section, std::string_view key, std::string_view value,
           ServerSettings& settings, std::string& error) {
    // Built before any matching, so that every error names the section, the key and the raw value.
    const std::string where = "[" + std::string(section) + "] " + std::string(key) + ": \"" +
                              std::string(value) + "\" is not ";
    // The [Keys] branch always returns, so none of its names reach the number table; an unknown
    // name in it is accepted and ignored.
    if (EqualsNoCase(section, kKeys)) {
        for (const TextKey& text : kTextKeys) {
            if (!EqualsNoCase(key, text.name)) {
                continue;
            }
            if (!text.valid(value)) {
                error = where + text.form;
                return false;
            }
            settings.*text.member = std::string(value);
            return true;
        }
        // ParseInteger writes into settings directly, so a failure such as "12x" can leave a
        // partial number there, which LoadFile throws away together with the whole object.
        if (EqualsNoCase(key, "SyncVtOffset") && !ParseInteger(value, settings.syncVtOffset)) {
            error = where + "a whole number";
            return false;
        }
        return true;
    }
    // Both the section and the name must match a row. The bounds are inclusive: ReportMaxBytes
    // takes 16 and 16777216 but not 15.
    for (const NumberKey& number : kNumberKeys) {
        if (!EqualsNoCase(section, number.section) || !EqualsNoCase(key, number.name)) {
            continue;
        }
        int64_t parsed = 0;
        if (!ParseInteger(value, parsed) || parsed < number.least || parsed > number.most) {
            error = where + "a number from " + std::to_string(number.least) + " to " +
                    std::to_string(number.most);
            return false;
        }
        settings.*number.member = parsed;
        return true;
    }
    if (EqualsNoCase(section, kNetwork) && EqualsNoCase(key, kAllowSecretsOverHttp)) {
        // Only "0" or "1" are taken; "true" and "yes" are refused.
        if (value != "0" && value != "1") {
            error = where + "0 or 1";
            return false;
        }
        settings.allowSecretsOverHttp = value == "1";
    }
    if (EqualsNoCase(section, kBackup) && EqualsNoCase(key, kCategories) &&
        !ParseCategories(value, settings.syncCategories)) {
        error = where + "category numbers from 0 to " + std::to_string(kLargestCategory) +
                " separated by commas";
        return false;
    }
    // Any other section or name is accepted and changes nothing.
    return true;
}

// Writes text to a file that does not exist yet; true when the file exists afterwards (a file
// made meanwhile by another start is left alone).
bool MakeFileOnce(const std::string& path, const std::string& text) {
    return nimbo::WholeFile(path).CreateNew(text) != nimbo::WholeFile::CreateResult::Failed;
}

}  // namespace

bool ServerSettings::Parse(const std::string& text, ServerSettings& settings, std::string& error) {
    std::istringstream in(text);
    std::string line;
    std::string section;
    // number counts every line, blank and comment lines included, so that errors cite the file's
    // own line numbers.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
            continue;
        }
        if (trimmed.front() == '[') {
            // The name between the brackets is trimmed, so "[ Limits ]" selects Limits. Names
            // before any header apply under an empty section, which matches no table row.
            if (trimmed.back() != ']') {
                error = "line " + std::to_string(number) + ": a section name lacks its ']'";
                return false;
            }
            section = std::string(Trim(trimmed.substr(1, trimmed.size() - 2)));
            continue;
        }
        // Only the first '=' splits the line, so a value may itself contain '='.
        const size_t equals = trimmed.find('=');
        if (equals == std::string_view::npos) {
            error = "line " + std::to_string(number) + ": expected NAME=VALUE";
            return false;
        }
        // The value is unquoted after trimming, so quotes keep blanks inside the value.
        if (!Apply(section, Trim(trimmed.substr(0, equals)),
                   Unquote(Trim(trimmed.substr(equals + 1))), settings, error)) {
            return false;
        }
    }
    return true;
}

// Writes [Keys] with the text keys and SyncVtOffset first, then one header per run of equal
// sections in kNumberKeys, with Categories right after the [Backup] header. AllowSecretsOverHttp
// comes last, so it falls under [Network], the last section in the table, which is where Apply
// looks for it.
std::string ServerSettings::Text() const {
    std::string text =
        "; orb-server's settings. The keys must match the plug-in's nimbo-config.ini"
        " (--client-config writes them there).\n";
    text += std::string("[") + kKeys + "]\n";
    for (const TextKey& key : kTextKeys) {
        text += std::string(key.name) + "=" + Quoted(this->*key.member) + "\n";
    }
    text += "SyncVtOffset=" + std::to_string(syncVtOffset) + "\n";
    const char* section = "";
    for (const NumberKey& number : kNumberKeys) {
        // Compares the texts rather than the pointers; section starts as "", so the first row
        // always writes its header.
        if (std::string_view(section) != number.section) {
            section = number.section;
            text += std::string("[") + section + "]\n";
            if (section == std::string_view(kBackup)) {
                text += std::string(kCategories) + "=" + CategoriesText(syncCategories) + "\n";
            }
        }
        text += std::string(number.name) + "=" + std::to_string(this->*number.member) + "\n";
    }
    text += std::string(kAllowSecretsOverHttp) + "=" + (allowSecretsOverHttp ? "1" : "0") + "\n";
    return text;
}

bool ServerSettings::Load(const std::string& folder, ServerSettings& settings, std::string& error) {
    // The settings file has the fixed name kFileName inside folder.
    return LoadFile(folder + "/" + kFileName, settings, error);
}

bool ServerSettings::LoadFile(const std::string& path, ServerSettings& settings,
                              std::string& error) {
    // Writing the defaults first leaves a complete file to edit after the first start; an existing
    // file is left as it is.
    if (!MakeFileOnce(path, ServerSettings().Text())) {
        error = "cannot write " + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open has failbit set without eof, so it is reported as a read error.
    if (!in.good() && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    // Parsing into a fresh default object leaves the caller's settings untouched on failure, and
    // any name the file lacks keeps its default.
    ServerSettings read;
    if (!Parse(text, read, error)) {
        error = path + ": " + error;
        return false;
    }
    settings = read;
    return true;
}

}  // namespace orb
