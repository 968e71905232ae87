/*
 * Keeps four backup rows in a fixed order and moves each through its switch and transfer states.
 * Refresh reads the password module and the notifier into the rows and picks the row whose result
 * ends a run. BackupAll sends one backup command per eligible row, and results and switch answers
 * come back through ExecuteCommand. A run in which favourites and options both fail while the
 * server gives no answer makes a network check pending, and later refreshes repeat the test until
 * one succeeds.
 */
#include "sync/SyncConfig.h"

#include <algorithm>
#include <vector>

#include "mainwnd/MainWndCommand.h"
#include "nimbo/Profile.h"
#include "sync/SyncCategories.h"

namespace {

// Commands sent.
constexpr int32_t kBackupFavorites = 1;
constexpr int32_t kBackupOptions = 3;
constexpr int32_t kBackupReminders = 10;
constexpr int32_t kBackupPasswords = 21;
constexpr int32_t kSwitchPasswords = 23;
constexpr int32_t kPasswordModuleReady = 25;
constexpr int32_t kPasswordCount = 27;
constexpr int32_t kFavoritesSummary = 28;

// Commands executed.
constexpr int32_t kFavoritesResult = 2;
constexpr int32_t kOptionsResult = 4;
constexpr int32_t kRemindersResult = 11;
constexpr int32_t kRemindersSwitchAnswer = 13;
constexpr int32_t kRemindersState = 15;
constexpr int32_t kPasswordsResult = 22;
constexpr int32_t kPasswordsSwitchAnswer = 24;
constexpr int32_t kPasswordsState = 26;

// Category numbers; the same values as in the shared category table and in the rows' number
// fields.
constexpr int32_t kFavorites = 2;
constexpr int32_t kOptions = 100;
constexpr int32_t kPasswords = 5;
constexpr int32_t kReminders = 4;

// Room in characters for one section's key-name list, and for a single value when options are
// counted.
constexpr size_t kKeyNameChars = 1023;
constexpr size_t kValueChars = 260;
constexpr int kReminderShownCounter = 1;
constexpr int kReminderValueZeroCounter = 3;

// Fields not set here keep the struct's defaults: idle, shown, zero local count, last result
// successful.
BackupCategory MakeRow(int32_t number, const char16_t* name, const char16_t* description,
                       int32_t state, bool offline) {
    BackupCategory row;
    row.number = number;
    row.state = state;
    row.offline = offline;
    row.name = name;
    row.description = description;
    return row;
}

// Splits at dots and keeps only the digits within a part, so "1.0.9.1058" gives {1, 0, 9, 1058},
// "1..2" gives {1, 0, 2} and an empty text gives {0}.
std::vector<long long> VersionParts(const std::u16string& text) {
    std::vector<long long> parts;
    long long part = 0;
    for (const char16_t c : text) {
        if (c == u'.') {
            parts.push_back(part);
            part = 0;
        } else if (c >= u'0' && c <= u'9') {
            part = part * 10 + (c - u'0');
        }
    }
    parts.push_back(part);
    return parts;
}

// The names of a list of zero-terminated names ending with one more zero.
std::vector<std::u16string> SplitNames(const std::u16string& list) {
    std::vector<std::u16string> names;
    size_t start = 0;
    // Example: u"a\0bc\0\0" gives {"a", "bc"}; the loop stops at the empty name that closes the
    // list, or at the end of the text.
    while (start < list.size() && list[start] != u'\0') {
        const size_t end = list.find(u'\0', start);
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::u16string ReadList(const char16_t* section, const std::u16string& file, size_t chars) {
    std::u16string list(chars + 2, u'\0');
    // With a null key the API writes the section's key names, or with a null section the section
    // names, as a zero-separated list. The returned length leaves out the list's closing zero, so
    // keeping length + 1 characters keeps that zero. Names a and bc give 5, leaving u"a\0bc\0\0".
    const DWORD length = GetPrivateProfileStringW(section, nullptr, u"", list.data(),
                                                  static_cast<DWORD>(list.size()), file.c_str());
    list.resize(std::min<size_t>(length + 1, list.size()));
    return list;
}

}  // namespace

// Row order must match the Row enum, because every access indexes m_rows by it. The two
// switch-type rows start offline until a refresh or a backup result changes that.
CSyncConfig::CSyncConfig(IEnvironment& environment, CDataCacheInfo& cache)
    : m_environment(environment),
      m_cache(cache),
      m_rows{MakeRow(kFavorites, u"我的收藏夹", u"收藏的网站", BackupCategory::kOnWithoutSwitch,
                     false),
             MakeRow(kOptions, u"浏览器选项", u"浏览器的设置选项", BackupCategory::kOnWithoutSwitch,
                     false),
             MakeRow(kPasswords, u"登录管家", u"我保存的用户名和密码",
                     BackupCategory::kOnWithSwitch, true),
             MakeRow(kReminders, u"消息提醒来源", u"微博、邮件等消息提醒账号",
                     BackupCategory::kOnWithSwitch, true)} {}

// Example: "1.0.9.1058" against "1.0.10" differs at the third part, and 9 < 10 gives -1. "1.2"
// against "1.2.0" also gives -1, by length alone.
int CSyncConfig::CompareVersions(const std::u16string& left, const std::u16string& right) {
    const std::vector<long long> a = VersionParts(left);
    const std::vector<long long> b = VersionParts(right);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CSyncConfig::RowOf(int32_t number) const {
    for (int row = 0; row < kRowCount; ++row) {
        if (m_rows[row].number == number) {
            return row;
        }
    }
    return -1;
}

BackupCategory CSyncConfig::Find(int32_t number) const {
    const int row = RowOf(number);
    if (row >= 0) {
        return m_rows[row];
    }
    BackupCategory missing;
    missing.state = BackupCategory::kOff;
    return missing;
}

// The menu pointer is null until SetMenu; updates are dropped until then.
void CSyncConfig::UpdateMenuRow(int row) {
    if (m_menu != nullptr) {
        m_menu->UpdateRow(row);
    }
}

// Listeners are registered once per object. While a network check is pending, each refresh starts
// another test. The row refreshes run before UpdateLastRow because it reads their offline and
// state fields.
void CSyncConfig::Refresh() {
    if (!m_listening) {
        m_environment.RegisterListeners();
        m_listening = true;
    }
    if (m_networkCheck == kNetworkCheckPending) {
        m_environment.StartNetworkTest();
    }
    RefreshPasswordRow();
    RefreshReminderRow();
    UpdateLastRow();
}

// Only sets offline, never clears it; a successful backup result does that. With no version the
// row is hidden. An older version also hides it, but the row can still be marked offline.
void CSyncConfig::RefreshPasswordRow() {
    BackupCategory& row = m_rows[kPasswordsRow];
    const std::u16string version = m_environment.PasswordModuleVersion();
    const bool present = !version.empty();
    const bool newEnough = present && CompareVersions(version, kPasswordModuleMinimum) >= 0;
    if (newEnough) {
        m_environment.SendCommand(kPasswordModuleReady, 0, 0, nullptr);
    }
    if (present && !m_environment.IsPasswordModuleLoaded()) {
        row.offline = true;
    }
    row.shown = newEnough;
    intptr_t count = 0;
    // The count is taken only when the route reports success, so otherwise the previous count
    // stays. The answer is narrowed to 32 bits.
    if (newEnough && m_environment.SendCommand(kPasswordCount, 0, 0, &count) != 0) {
        row.localCount = static_cast<int32_t>(count);
    }
}

// Unlike the password row, offline is recomputed on every call: a stopped notifier or a pending
// network check keeps the row offline.
void CSyncConfig::RefreshReminderRow() {
    BackupCategory& row = m_rows[kRemindersRow];
    const bool running = m_environment.IsNotifierRunning();
    if (running) {
        m_environment.SendGetSetting();
    }
    row.shown = m_environment.IsNotifierInstalled();
    row.offline = !running || m_networkCheck == kNetworkCheckPending;
    row.localCount = m_environment.GetNotifierAccountCount();
}

void CSyncConfig::UpdateLastRow() {
    // Checks from the highest row down. A switch-type row counts only when it is online and
    // switched on; otherwise options is chosen, or favourites when options is offline. Example:
    // reminders offline, and passwords online and on, gives row 2. The shown flag is not checked.
    const auto takesPart = [this](int row) {
        return !m_rows[row].offline && m_rows[row].state == BackupCategory::kOnWithSwitch;
    };
    if (takesPart(kRemindersRow)) {
        m_lastRow = kRemindersRow;
    } else if (takesPart(kPasswordsRow)) {
        m_lastRow = kPasswordsRow;
    } else {
        m_lastRow = m_rows[kOptionsRow].offline ? kFavoritesRow : kOptionsRow;
    }
}

void CSyncConfig::RefreshAndRemind() {
    Refresh();
    intptr_t answer = 0;
    // Returns right after the refresh when the route fails or gives no address. Otherwise the
    // favourites count is taken, and a zero third number ends the call there.
    if (m_environment.SendCommand(kFavoritesSummary, 0, 0, &answer) == 0 || answer == 0) {
        return;
    }
    // The answer is the address of at least four 32-bit numbers: the favourites count first, the
    // reminder flag third and the stored value fourth. The second number is not read.
    const auto* summary = reinterpret_cast<const int32_t*>(answer);
    m_rows[kFavoritesRow].localCount = summary[0];
    if (summary[2] == 0) {
        return;
    }
    m_reminderValue = summary[3];
    const std::u16string exported = m_environment.ExportedOptionsPath();
    // The options count is refreshed only when the export succeeds; otherwise the previous count
    // stays.
    if (m_environment.ExportOptions(exported)) {
        m_rows[kOptionsRow].localCount = CountExportedOptions();
    }
    if (m_menu != nullptr) {
        m_menu->ShowBackupReminder(m_rows[kFavoritesRow].localCount);
    }
    // Each reminder adds to the shown counter, and a zero value also adds to its own counter.
    m_environment.CountUsage(kReminderShownCounter);
    if (m_reminderValue == 0) {
        m_environment.CountUsage(kReminderValueZeroCounter);
    }
}

// The exported options are an INI file: every key with a value counts.
int CSyncConfig::CountExportedOptions() {
    const std::u16string file = m_environment.ExportedOptionsPath();
    int count = 0;
    // Section names are read through the null section. Then the key names of each section are
    // read, and each value goes into a fixed buffer. An empty value reads as 0 characters and is
    // not counted, so [a] with x=1 and y= counts 1.
    for (const std::u16string& section : SplitNames(ReadList(nullptr, file, 0x7FFF))) {
        for (const std::u16string& key :
             SplitNames(ReadList(section.c_str(), file, kKeyNameChars))) {
            char16_t value[kValueChars] = {};
            count += GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, kValueChars,
                                              file.c_str()) > 0
                         ? 1
                         : 0;
        }
    }
    return count;
}

void CSyncConfig::BackupAll() {
    for (int index = 0; index < kRowCount; ++index) {
        BackupCategory& row = m_rows[index];
        // Skips rows that are hidden, rows that are off or mid-switch (every state above
        // kOnWithSwitch), and rows already running.
        if (!row.shown || row.state > BackupCategory::kOnWithSwitch ||
            row.transferState == BackupCategory::kRunning) {
            continue;
        }
        // Offline rows still get their backup command but are not marked running.
        if (!row.offline) {
            row.transferState = BackupCategory::kRunning;
            UpdateMenuRow(index);
        }
        // Favourites and options are backed up whatever their switch state; passwords and
        // reminders only when switched on.
        const bool switchedOn = row.state == BackupCategory::kOnWithSwitch;
        if (row.number == kFavorites) {
            m_environment.SendCommand(kBackupFavorites, 0, 0, nullptr);
        } else if (row.number == kOptions) {
            m_environment.SendCommand(kBackupOptions, 0, 0, nullptr);
        } else if (row.number == kPasswords && switchedOn) {
            m_environment.SendCommand(kBackupPasswords, 0, 0, nullptr);
        } else if (row.number == kReminders && switchedOn) {
            m_environment.SendCommand(kBackupReminders, 0, 0, nullptr);
        }
    }
}

void CSyncConfig::SwitchCategory(int32_t number, bool on) {
    const int index = RowOf(number);
    // Only the reminder and password rows switch.
    if (index < 0 || (number != kReminders && number != kPasswords)) {
        return;
    }
    BackupCategory& row = m_rows[index];
    // A request is refused while a switch is pending or a backup runs, so each row has at most one
    // switch request outstanding.
    if (row.state == BackupCategory::kTurningOn || row.state == BackupCategory::kTurningOff ||
        row.transferState == BackupCategory::kRunning) {
        return;
    }
    // The row stays in a turning state until OnSwitchAnswer. Until then BackupAll and the last-row
    // choice both leave it out, and UpdateLastRow below recomputes that choice.
    row.state = on ? BackupCategory::kTurningOn : BackupCategory::kTurningOff;
    UpdateMenuRow(index);
    if (number == kReminders) {
        m_environment.SendSetSetting(on ? 1 : 0);
    } else {
        m_environment.SendCommand(kSwitchPasswords, on ? 1 : 0, 0, nullptr);
    }
    UpdateLastRow();
}

void CSyncConfig::ExecuteCommand(MainWndCommand& record) {
    // Results carry success in value1. Switch answers and state reports share one handler and
    // differ only in what the menu is told. Other commands are ignored.
    switch (record.command) {
        case kFavoritesResult:
            OnBackupResult(kFavoritesRow, record.value1);
            break;
        case kOptionsResult:
            OnBackupResult(kOptionsRow, record.value1);
            break;
        case kPasswordsResult:
            OnBackupResult(kPasswordsRow, record.value1);
            break;
        case kRemindersResult:
            OnBackupResult(kRemindersRow, record.value1);
            break;
        case kRemindersSwitchAnswer:
            OnSwitchAnswer(kRemindersRow, record.value1, record.value2, true);
            break;
        case kPasswordsSwitchAnswer:
            OnSwitchAnswer(kPasswordsRow, record.value1, record.value2, true);
            break;
        case kRemindersState:
            OnSwitchAnswer(kRemindersRow, record.value1, record.value2, false);
            break;
        case kPasswordsState:
            OnSwitchAnswer(kPasswordsRow, record.value1, record.value2, false);
            break;
        default:
            break;
    }
}

void CSyncConfig::OnBackupResult(int index, int32_t value) {
    BackupCategory& row = m_rows[index];
    const bool wasOffline = row.offline;
    row.transferState = BackupCategory::kIdle;
    // A zero value marks the row failed and offline; any other value marks it succeeded and
    // online.
    row.offline = value == 0;
    row.lastResult = value != 0;
    const bool last = IsLastRow(index);
    // The menu hears only about rows that were online before, which are the rows BackupAll marked
    // as running.
    if (!wasOffline && m_menu != nullptr) {
        m_menu->ShowBackupResult(index, value != 0, last);
    }
    // When the run's last result arrives, the cached server state shows no answer, and favourites
    // and options both last failed, a network check becomes pending. Refresh then starts tests and
    // keeps the reminder row offline.
    if (last && m_cache.GetServerState().noAnswer != 0 && !m_rows[kFavoritesRow].lastResult &&
        !m_rows[kOptionsRow].lastResult) {
        m_networkCheck = kNetworkCheckPending;
        if (m_menu != nullptr) {
            m_menu->Rebuild();
        }
    }
}

void CSyncConfig::OnSwitchAnswer(int index, int32_t value, int32_t value2, bool fromSwitch) {
    // value decides the new state; value2 is the success flag, shown only for answers to a switch
    // request.
    m_rows[index].state = value != 0 ? BackupCategory::kOnWithSwitch : BackupCategory::kOff;
    if (m_menu != nullptr) {
        if (fromSwitch) {
            m_menu->ShowSwitchResult(value2 != 0);
        } else {
            m_menu->Rebuild();
        }
    }
    UpdateLastRow();
}

void CSyncConfig::OnNetworkTestResult(int result) {
    // A zero result leaves the check pending, so the next Refresh tries again. Otherwise the check
    // ends, and the server's no-answer flag is cleared through a copy that is written back. The
    // menu is rebuilt only if the flag was set.
    if (result == 0) {
        return;
    }
    m_networkCheck = 0;
    CDataCacheInfo::ServerState state = m_cache.GetServerState();
    if (state.noAnswer != 0) {
        state.noAnswer = 0;
        m_cache.SetServerState(state);
        if (m_menu != nullptr) {
            m_menu->Rebuild();
        }
    }
}

std::u16string CSyncConfig::GetNoticeText() const {
    std::u16string text;
    // Adds one block per notice whose category number is in the shared table, in the notices'
    // iteration order: the display name in brackets on its own line, then the text, then a blank
    // line. Unknown numbers are skipped.
    for (const auto& [number, notice] : m_cache.GetServerState().notices) {
        if (const SyncCategoryEntry* entry = CSyncCategories::FindByNumber(number)) {
            text +=
                u"【" + std::u16string(entry->displayName) + u"】\r\n" + notice.text + u"\r\n\r\n";
        }
    }
    return text;
}
