/*
 * Answers MessageBoxW, normally without asking anyone. The returned button comes from a policy
 * answer mapped through the box's button set. That answer is one set in code, else the one in
 * NIMBO_MESSAGEBOX_ANSWER, else decline. A registered presenter may supply the answer instead.
 * Every answer is written to debug output and shown to the observer, if one is set. Presenter,
 * observer and the policy answer share one mutex-guarded state.
 */
#include "nimbo/MessageBox.h"

#include <cstdlib>
#include <mutex>

#include "nimbo/Format.h"
#include "nimbo/Message.h"
#include "nimbo/System.h"

namespace {

constexpr const char* kAnswerVariable = "NIMBO_MESSAGEBOX_ANSWER";

// The buttons of each button set: what accepting gives, what declining gives.
struct ButtonSet {
    UINT buttons;
    int accept;
    int decline;
};

// Each row pairs a button set with the buttons that accept and decline pick. For example,
// MB_YESNOCANCEL gives IDYES or IDNO, never IDCANCEL, and MB_ABORTRETRYIGNORE declines with
// IDABORT.
constexpr ButtonSet kButtonSets[] = {
    {MB_OK, IDOK, IDOK},
    {MB_OKCANCEL, IDOK, IDCANCEL},
    {MB_ABORTRETRYIGNORE, IDRETRY, IDABORT},
    {MB_YESNOCANCEL, IDYES, IDNO},
    {MB_YESNO, IDYES, IDNO},
    {MB_RETRYCANCEL, IDRETRY, IDCANCEL},
};

struct MessageBoxState {
    std::mutex mutex;
    std::optional<nimbo::MessageBoxAnswer> answer;
    nimbo::MessageBoxPresenter presenter;
    nimbo::MessageBoxObserver observer;
};

MessageBoxState& State() {
    // A function-local static is built on first use, whatever the order of static initialization.
    static MessageBoxState state;
    return state;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (size_t i = 0; i < left.size(); ++i) {
        if (AsciiLower(left[i]) != AsciiLower(right[i])) {
            return false;
        }
    }
    return true;
}

nimbo::MessageBoxAnswer AnswerFromEnvironment() {
    // Decline is the default. An unset variable or an unparsable value leaves it unchanged,
    // because ParseMessageBoxAnswer writes only on success.
    nimbo::MessageBoxAnswer answer = nimbo::MessageBoxAnswer::Decline;
    if (const char* value = std::getenv(kAnswerVariable)) {
        nimbo::ParseMessageBoxAnswer(value, answer);
    }
    return answer;
}

void WriteToDebugOutput(std::u16string_view text, std::u16string_view caption, UINT type,
                        int answer) {
    // The copies give FormatWide null-terminated strings, which a string_view need not be.
    const std::u16string textCopy(text);
    const std::u16string captionCopy(caption);
    OutputDebugStringW(nimbo::FormatWide(u"MessageBoxW(\"%s\", \"%s\", 0x%X) answered %d\n",
                                         textCopy.c_str(), captionCopy.c_str(), type, answer)
                           .c_str());
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // A null owner is allowed. Any other owner must be a window, in this process or another.
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::u16string_view shownText = text != nullptr ? text : u"";
    const std::u16string_view shownCaption = caption != nullptr ? caption : u"Error";
    // An unknown button set gives 0 and is rejected before any presenter runs.
    const int policyButton = nimbo::MessageBoxPolicyButton(type, nimbo::GetMessageBoxAnswer());
    if (policyButton == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    nimbo::MessageBoxPresenter presenter;
    nimbo::MessageBoxObserver observer;
    {
        std::lock_guard lock(State().mutex);
        presenter = State().presenter;
        observer = State().observer;
    }
    // The presenter and the observer run outside the lock: a box may be modal for a long time,
    // and either may ask another box.
    int answer = presenter ? presenter(owner, shownText, shownCaption, type) : 0;
    // With no presenter, or one that returns 0, the policy button is the answer.
    if (answer == 0) {
        answer = policyButton;
    }
    WriteToDebugOutput(shownText, shownCaption, type, answer);
    if (observer) {
        observer(owner, shownText, shownCaption, type, answer);
    }
    return answer;
}

namespace nimbo {

bool ParseMessageBoxAnswer(std::string_view text, MessageBoxAnswer& answer) {
    // The comparison ignores ASCII case, so "YES" and "Ok" are accepted. Any other text leaves
    // answer unchanged and returns false.
    if (EqualsNoCase(text, "yes") || EqualsNoCase(text, "ok")) {
        answer = MessageBoxAnswer::Accept;
        return true;
    }
    if (EqualsNoCase(text, "no") || EqualsNoCase(text, "cancel")) {
        answer = MessageBoxAnswer::Decline;
        return true;
    }
    return false;
}

void SetMessageBoxAnswer(std::optional<MessageBoxAnswer> answer) {
    std::lock_guard lock(State().mutex);
    State().answer = answer;
}

MessageBoxAnswer GetMessageBoxAnswer() {
    {
        std::lock_guard lock(State().mutex);
        // An answer set in code overrides the environment. SetMessageBoxAnswer(std::nullopt) goes
        // back to the environment.
        if (State().answer) {
            return *State().answer;
        }
    }
    // The variable is read on every call, outside the lock, so a change to it applies to the next
    // box.
    return AnswerFromEnvironment();
}

int MessageBoxPolicyButton(UINT type, MessageBoxAnswer answer) {
    for (const ButtonSet& set : kButtonSets) {
        // Only the MB_TYPEMASK bits choose the set, so icon and default-button flags do not
        // matter.
        if (set.buttons == (type & MB_TYPEMASK)) {
            return answer == MessageBoxAnswer::Accept ? set.accept : set.decline;
        }
    }
    return 0;
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    std::lock_guard lock(State().mutex);
    State().presenter = std::move(presenter);
}

void SetMessageBoxObserver(MessageBoxObserver observer) {
    std::lock_guard lock(State().mutex);
    State().observer = std::move(observer);
}

}  // namespace nimbo
