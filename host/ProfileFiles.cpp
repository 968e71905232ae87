/*
 * Keeps the profile's favourites, options and saved-password files, creating each missing file
 * with fixed sample text, and counts their entries by reading each file whole. Prepare writes a
 * sealed password only through the Encrypt callback it is given; with no callback, or when any
 * sealing fails, passwords.txt gets the note line alone. The category helpers map each Category to
 * its file, its name and its backup number, and Reminders has no file.
 */
#include "ProfileFiles.h"

#include <fstream>
#include <sstream>

#include "RecordCopyCommand.h"
#include "nimbo/WholeFile.h"

namespace nimbo::host {

namespace {

namespace fs = std::filesystem;

// Written only when favorites.txt does not exist, so a user's edits are kept; CountFavorites
// counts three entries in this text.
constexpr const char* kFavoritesSample =
    "# nimbo favourites: TITLE<TAB>URL\n"
    "Orb home\thttps://www.orb.example/\n"
    "Weather\thttps://weather.example/today\n"
    "收藏的新闻\thttps://news.example/\n";

constexpr const char* kOptionsSample =
    "; nimbo options\n"
    "[General]\n"
    "HomePage=https://www.orb.example/\n"
    "RestoreTabs=1\n"
    "[Privacy]\n"
    "ClearHistoryOnExit=0\n"
    "DoNotTrack=1\n"
    "[Downloads]\n"
    "AskWhereToSave=1\n"
    "Folder=\n";

constexpr const char* kPasswordsNote =
    "# nimbo saved passwords: SITE<TAB>USER<TAB>PASSWORD encrypted under the account key\n";

struct SamplePassword {
    const char* site;
    const char* user;
    const char* password;
};

constexpr SamplePassword kSamplePasswords[] = {
    {"https://mail.example/", "reader", "mail secret 1"},
    {"https://shop.example/", "reader@example.test", "shop secret 2"},
};

// A missing or unreadable file reads as an empty string, so every count for it is 0.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The profile's files name sites and user names: their user's alone.
bool WriteNew(const fs::path& file, const std::string& text) {
    return nimbo::WholeFile(file.string()).Replace(text, nimbo::WholeFile::Access::Private);
}

// Entry lines: not empty and not a note.
int CountEntries(const fs::path& file, char note) {
    std::istringstream lines(ReadText(file));
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += !line.empty() && line[0] != note ? 1 : 0;
    }
    return count;
}

// All or nothing: if any sample fails to seal, only the note is returned and the lines already
// built are dropped, so the file never holds part of the set.
std::string PasswordSamples(const ProfileFiles::Encrypt& encrypt) {
    std::string text = kPasswordsNote;
    if (!encrypt) {
        return text;
    }
    for (const SamplePassword& sample : kSamplePasswords) {
        const std::string sealed = encrypt(sample.password);
        if (sealed.empty()) {
            return kPasswordsNote;
        }
        text += std::string(sample.site) + "\t" + sample.user + "\t" + sealed + "\n";
    }
    return text;
}

}  // namespace

ProfileFiles::ProfileFiles(const HostOptions& options)
    : m_folder(RecordCopyCommand::ProfileFolder(options)) {}

ProfileFiles::ProfileFiles(fs::path folder) : m_folder(std::move(folder)) {}

bool ProfileFiles::Prepare(const Encrypt& encrypt) {
    std::error_code error;
    // create_directories returns true only when it made the folder, so owner-only permissions go
    // on a new folder and an existing folder keeps its mode.
    if (fs::create_directories(m_folder, error)) {
        fs::permissions(m_folder, fs::perms::owner_all, error);
    }
    const std::pair<Category, std::string> samples[] = {
        {Category::Favorites, kFavoritesSample},
        {Category::Options, kOptionsSample},
    };
    // A folder failure makes the result false, but each file is still attempted.
    bool ready = !error;
    for (const auto& [category, text] : samples) {
        if (!fs::exists(FileOf(category))) {
            // WriteNew comes before && so it runs even after an earlier failure.
            ready = WriteNew(FileOf(category), text) && ready;
        }
    }
    const fs::path passwords = FileOf(Category::Passwords);
    // A file of notes alone gets its samples once an account key can seal them.
    if (!fs::exists(passwords) || (encrypt && CountPasswords() == 0)) {
        ready = WriteNew(passwords, PasswordSamples(encrypt)) && ready;
    }
    return ready;
}

fs::path ProfileFiles::FileOf(Category category) const {
    // Reminders has no file here and gives an empty path.
    switch (category) {
        case Category::Favorites:
            return m_folder / "favorites.txt";
        case Category::Options:
            return m_folder / "options.ini";
        case Category::Passwords:
            return m_folder / "passwords.txt";
        case Category::Reminders:
            break;
    }
    return {};
}

int ProfileFiles::CountFavorites() const {
    return CountEntries(FileOf(Category::Favorites), '#');
}

int ProfileFiles::CountPasswords() const {
    return CountEntries(FileOf(Category::Passwords), '#');
}

// Keys with a value, as the plug-in counts them in the exported options.
int ProfileFiles::CountOptions() const {
    std::istringstream lines(ReadText(FileOf(Category::Options)));
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        // A key needs a character after "=": in the sample, "HomePage=..." counts and "Folder="
        // does not, and section and ";" lines never count, which gives 5.
        count += !line.empty() && line[0] != ';' && line[0] != '[' && equals != std::string::npos &&
                         equals + 1 < line.size()
                     ? 1
                     : 0;
    }
    return count;
}

// Exact, case-sensitive match against NameOf, so "Passwords" or an empty name gives nullopt.
std::optional<ProfileFiles::Category> ProfileFiles::ParseCategory(const std::string& name) {
    for (Category category :
         {Category::Favorites, Category::Options, Category::Passwords, Category::Reminders}) {
        if (name == NameOf(category)) {
            return category;
        }
    }
    return std::nullopt;
}

const char* ProfileFiles::NameOf(Category category) {
    switch (category) {
        case Category::Favorites:
            return "favorites";
        case Category::Options:
            return "options";
        case Category::Passwords:
            return "passwords";
        case Category::Reminders:
            break;
    }
    // Reminders, and any value outside the enum, falls through the switch to this name.
    return "reminders";
}

int32_t ProfileFiles::NumberOf(Category category) {
    switch (category) {
        case Category::Favorites:
            return 2;
        case Category::Options:
            return 100;
        case Category::Passwords:
            return 5;
        case Category::Reminders:
            break;
    }
    // Reminders, and any value outside the enum, falls through to 4.
    return 4;
}

}  // namespace nimbo::host
