/*
 * These are the functions the host puts into the plug-in's tables. Fill writes each known function
 * into its slot of a table the plug-in passes in. Every function records its arguments and result
 * through CallRecorder and then answers. The values returned come from a HostAnswers copy held by
 * the HostTables singleton under its mutex, so the answers can be changed between calls from any
 * thread.
 */
#include "HostTables.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "CallArguments.h"
#include "CallRecorder.h"
#include "DovezIduve3/ImageHandle.h"
#include "ProfileFiles.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

using namespace DovezIduve3;

constexpr const char* kAppTable = "HostAppTable";
constexpr const char* kFrameTable = "HostFrameTable";
constexpr const char* kMenuTable = "HostMenuTable";
constexpr const char* kReservedTable = "HostReservedTable";

// The result is cast to intptr_t only for the record and returned unchanged, so each call produces
// exactly one HostCall.
template <typename Result>
Result Answer(const char* table, int32_t offset, const CallArguments& arguments, Result result) {
    CallRecorder::Instance().Record(
        HostCall{table, offset, arguments.Str(), static_cast<intptr_t>(result)});
    return result;
}

// The copy is taken under the lock, so each function reads one consistent set of answers even
// while SetAnswers runs elsewhere.
HostAnswers Current() {
    return HostTables::Instance().Answers();
}

// HostAppTable

bool WriteProfileOptions(const char16_t* profile, const char16_t* path) {
    // Only the profile named "default" is written. A null argument or any other name writes
    // nothing, and AppSyncValues answers 0.
    if (profile == nullptr || path == nullptr || std::u16string_view(profile) != u"default") {
        return false;
    }
    // ProfileFiles built from default HostOptions locates the options file to copy.
    const ProfileFiles files{HostOptions{}};
    std::error_code error;
    // overwrite_existing lets a later sync replace the earlier copy. A missing source or a folder
    // that cannot be written sets error, and the function answers false.
    std::filesystem::copy_file(files.FileOf(ProfileFiles::Category::Options), WideToUtf8(path),
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

int32_t AppRefresh() {
    // Refresh only records the call and answers 1.
    return Answer(kAppTable, HostApp::kRefresh, CallArguments(), 1);
}

intptr_t AppCurrentFrame() {
    return Answer(kAppTable, HostApp::kCurrentFrame, CallArguments(), Current().currentFrame);
}

// The options of the profile "default" (the only one) are written to path as the INI file the
// options module keeps.
int32_t AppSyncValues(const char16_t* profile, const char16_t* path) {
    return Answer(kAppTable, HostApp::kSyncValues,
                  CallArguments().Text("profile", profile).Text("path", path),
                  WriteProfileOptions(profile, path) ? 1 : 0);
}

// HostFrameTable

int32_t FrameOpenUrl(intptr_t frame, const char16_t* url, int32_t one, int32_t mode, int32_t one2) {
    // The URL is recorded, not opened, and the call answers 1.
    return Answer(kFrameTable, HostFrame::kOpenUrl,
                  CallArguments()
                      .Int("frame", frame)
                      .Text("url", url)
                      .Int("a", one)
                      .Int("mode", mode)
                      .Int("b", one2),
                  1);
}

intptr_t FrameWindow(intptr_t frame, int32_t zero, const char16_t* empty) {
    // The frame argument is only recorded. The answer is the handle HostSession stored, or 0 when
    // no session holds one.
    return Answer(kFrameTable, HostFrame::kFrameWindow,
                  CallArguments().Int("frame", frame).Int("a", zero).Text("b", empty),
                  Current().frameWindow);
}

int32_t FrameAccountButtonRect(intptr_t frame, int32_t* rect) {
    CallArguments arguments;
    arguments.Int("frame", frame);
    // A null rect is recorded as absent and answered with 0, with nothing written.
    if (!rect) {
        return Answer(kFrameTable, HostFrame::kAccountButtonRect, arguments.Presence("rect", rect),
                      0);
    }
    HostAnswers answers = Current();
    // The account button rectangle is copied into the caller's array first, so the record of rect
    // shows what was answered.
    std::copy(std::begin(answers.accountButton), std::end(answers.accountButton), rect);
    return Answer(kFrameTable, HostFrame::kAccountButtonRect, arguments.Ints("rect", rect, 4), 1);
}

// The picture is recorded by its size: its address means nothing outside the call.
int32_t FrameSetAccountPicture(intptr_t image) {
    // The integer is taken as the address of an ImageHandleData in this process.
    const auto* picture = reinterpret_cast<const DovezIduve3::ImageHandleData*>(image);
    if (picture == nullptr) {
        // A null image is recorded as absent but still answered with 1.
        return Answer(kFrameTable, HostFrame::kSetAccountPicture,
                      CallArguments().Presence("image", picture), 1);
    }
    return Answer(kFrameTable, HostFrame::kSetAccountPicture,
                  CallArguments().Int("width", picture->width).Int("height", picture->height), 1);
}

int32_t FrameDisplayMode() {
    return Answer(kFrameTable, HostFrame::kDisplayMode, CallArguments(), Current().displayMode);
}

int32_t FrameSetAccountButtonImage(int32_t one, intptr_t image, const int32_t* record) {
    return Answer(kFrameTable, HostFrame::kSetAccountButtonImage,
                  CallArguments().Int("a", one).Int("image", image).Ints("record", record, 4), 1);
}

int32_t FrameRedrawAccountButton(int32_t first, int32_t second) {
    return Answer(kFrameTable, HostFrame::kRedrawAccountButton,
                  CallArguments().Int("a", first).Int("b", second), 1);
}

int32_t FrameSetAccountName(const char16_t* text) {
    return Answer(kFrameTable, HostFrame::kSetAccountName, CallArguments().Text("text", text), 1);
}

int32_t FrameSetAccountState(int32_t loggedIn, int32_t automatic) {
    return Answer(kFrameTable, HostFrame::kSetAccountState,
                  CallArguments().Int("loggedIn", loggedIn).Int("automatic", automatic), 1);
}

// HostMenuTable

intptr_t MenuContext() {
    return Answer(kMenuTable, HostMenu::kContext, CallArguments(), Current().menuContext);
}

int32_t MenuEmpty(intptr_t context, intptr_t menu) {
    return Answer(kMenuTable, HostMenu::kEmpty,
                  CallArguments().Int("context", context).Int("menu", menu), 1);
}

int32_t MenuInsert(intptr_t context, intptr_t menu, int32_t position, int32_t byPosition,
                   const void* item, intptr_t value, int32_t zero) {
    // item is a pointer, so only whether it is present is recorded.
    return Answer(kMenuTable, HostMenu::kInsert,
                  CallArguments()
                      .Int("context", context)
                      .Int("menu", menu)
                      .Int("position", position)
                      .Int("byPosition", byPosition)
                      .Presence("item", item)
                      .Int("value", value)
                      .Int("c", zero),
                  1);
}

int32_t MenuRemoveFirst(intptr_t context, intptr_t menu, int32_t zero, int32_t one) {
    return Answer(
        kMenuTable, HostMenu::kRemoveFirst,
        CallArguments().Int("context", context).Int("menu", menu).Int("a", zero).Int("b", one), 1);
}

// Each entry pairs an offset, which SlotOf turns into a slot index, with the function to write
// there.
struct Entry {
    int32_t offset;
    TableSlot function;
};

// Function is named by each caller, so an entry whose signature differs from the table's does
// not compile.
template <typename Function>
Entry At(int32_t offset, Function function) {
    // The table slots hold function addresses as pointer-sized integers.
    return Entry{offset, reinterpret_cast<TableSlot>(function)};
}

// The arrays are built once, on the first call. A type with no entries, such as the reserved
// table, gets an empty span, so Fill leaves that table untouched.
std::span<const Entry> EntriesOf(int32_t type) {
    static const Entry app[] = {
        At<HostApp::RefreshFn>(HostApp::kRefresh, &AppRefresh),
        At<HostApp::CurrentFrameFn>(HostApp::kCurrentFrame, &AppCurrentFrame),
        At<HostApp::SyncValuesFn>(HostApp::kSyncValues, &AppSyncValues),
    };
    static const Entry frame[] = {
        At<HostFrame::OpenUrlFn>(HostFrame::kOpenUrl, &FrameOpenUrl),
        At<HostFrame::FrameWindowFn>(HostFrame::kFrameWindow, &FrameWindow),
        At<HostFrame::AccountButtonRectFn>(HostFrame::kAccountButtonRect, &FrameAccountButtonRect),
        At<HostFrame::SetAccountPictureFn>(HostFrame::kSetAccountPicture, &FrameSetAccountPicture),
        At<HostFrame::DisplayModeFn>(HostFrame::kDisplayMode, &FrameDisplayMode),
        At<HostFrame::SetAccountButtonImageFn>(HostFrame::kSetAccountButtonImage,
                                               &FrameSetAccountButtonImage),
        At<HostFrame::RedrawAccountButtonFn>(HostFrame::kRedrawAccountButton,
                                             &FrameRedrawAccountButton),
        At<HostFrame::SetAccountNameFn>(HostFrame::kSetAccountName, &FrameSetAccountName),
        At<HostFrame::SetAccountStateFn>(HostFrame::kSetAccountState, &FrameSetAccountState),
    };
    static const Entry menu[] = {
        At<HostMenu::ContextFn>(HostMenu::kContext, &MenuContext),
        At<HostMenu::EmptyFn>(HostMenu::kEmpty, &MenuEmpty),
        At<HostMenu::InsertFn>(HostMenu::kInsert, &MenuInsert),
        At<HostMenu::RemoveFirstFn>(HostMenu::kRemoveFirst, &MenuRemoveFirst),
    };
    switch (type) {
        case kHostAppTable:
            return app;
        case kHostFrameTable:
            return frame;
        case kHostMenuTable:
            return menu;
        default:
            return {};
    }
}

}  // namespace

HostTables& HostTables::Instance() {
    // A function-local static is built on first use, and its initialisation is thread-safe.
    static HostTables tables;
    return tables;
}

bool HostTables::Fill(int32_t type, TableSlot* table) {
    // table[0] gives the table's size, which SlotCount turns into a number of slots. Fill refuses
    // a null table, a type of size 0 and a size under 4.
    if (!table || TableSize(type) == 0 || table[0] < 4) {
        return false;
    }
    // This is the table's own count, not TableSize, so a table from the plug-in that is shorter
    // than the host's is never written past its end.
    const int slots = SlotCount(static_cast<int32_t>(table[0]));
    for (const Entry& entry : EntriesOf(type)) {
        // Entries that do not fit are skipped; slots with no entry keep whatever the plug-in put
        // there.
        if (SlotOf(entry.offset) < slots) {
            table[SlotOf(entry.offset)] = entry.function;
        }
    }
    // The answer is true even when no entry fitted.
    return true;
}

const char* HostTables::TableName(int32_t type) {
    switch (type) {
        case kHostAppTable:
            return kAppTable;
        case kHostFrameTable:
            return kFrameTable;
        case kHostMenuTable:
            return kMenuTable;
        // The reserved table has a name and a size but no functions.
        case kHostReservedTable:
            return kReservedTable;
        default:
            return "unknown table";
    }
}

// A size of 0 marks a type that Fill refuses.
int32_t HostTables::TableSize(int32_t type) {
    switch (type) {
        case kHostAppTable:
            return kHostAppTableSize;
        case kHostFrameTable:
            return kHostFrameTableSize;
        case kHostMenuTable:
            return kHostMenuTableSize;
        case kHostReservedTable:
            return kHostReservedTableSize;
        default:
            return 0;
    }
}

HostAnswers HostTables::Answers() const {
    std::lock_guard lock(m_mutex);
    return m_answers;
}

// This replaces every answer, frameWindow included, so a later SetAnswers overrides the session's
// handle unless it carries the same value.
void HostTables::SetAnswers(const HostAnswers& answers) {
    std::lock_guard lock(m_mutex);
    m_answers = answers;
}

void HostTables::SetFrameWindow(intptr_t window) {
    std::lock_guard lock(m_mutex);
    // Only frameWindow changes here, and every other answer is kept.
    m_answers.frameWindow = window;
}

}  // namespace nimbo::host
