/*
 * Runs a parsed script against the plug-in's windows from a thread timer. Run sets the timer and
 * serves the session's message loop, and each tick calls Tick. Tick takes at most one step: it
 * first waits in Started for the automatic login, then checks the step with Ready and carries it
 * out with Perform. After the last step or a failure, the ticks close the plug-in's windows one by
 * one, and Run returns once none is left or the command limit passes. Started and TakeEvent share
 * m_eventCursor, so each listened event is read once and events from before the runner existed are
 * never read.
 */
#include "DriveRunner.h"

#include <filesystem>

#include "HostLoginCaller.h"
#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "nimbo/Strings.h"

namespace nimbo::host {

namespace {

using Clock = std::chrono::steady_clock;
using namespace DovezIduve3;

// The timer callback receives no pointer to the runner, so it finds the running one here; only one
// runner can be driven at a time.
DriveRunner* g_running = nullptr;

}  // namespace

DriveRunner::DriveRunner(AccountSession& session, PluginDoors doors, std::vector<DriveStep> steps,
                         std::ostream& out)
    : m_session(session), m_doors(doors), m_steps(std::move(steps)), m_out(out) {
    m_eventCursor = m_session.Listener().Events().size();
}

DriveRunner::~DriveRunner() {
    // Covers a runner destroyed while its timer is still set; Run clears m_timer on its normal
    // path.
    if (m_timer != 0) {
        KillTimer(nullptr, m_timer);
    }
    if (g_running == this) {
        g_running = nullptr;
    }
}

std::string DriveRunner::Run() {
    g_running = this;
    // With no window, the system chooses the timer id and returns it, or 0 on failure. WM_TIMER
    // reaches OnTimer only through the messages this thread dispatches, which ServeUntil does.
    m_timer = SetTimer(nullptr, 0, kTickMs, &DriveRunner::OnTimer);
    if (m_timer == 0) {
        return "the script's timer could not be started";
    }
    m_session.ServeUntil([this] { return m_done; }, AccountSession::kCommandLimit);
    KillTimer(nullptr, m_timer);
    m_timer = 0;
    g_running = nullptr;
    // If time runs out while a failure is already recorded, that failure is kept as the result.
    if (!m_done && m_failure.empty()) {
        m_failure = "the script did not end within " +
                    std::to_string(AccountSession::kCommandLimit.count()) + " seconds";
    }
    return m_failure;
}

void DriveRunner::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (g_running != nullptr) {
        g_running->Tick();
    }
}

// One step a tick. A step counts as taken before it acts, so that a modal loop it starts serves
// the ticks of the steps after it.
void DriveRunner::Tick() {
    if (m_done || !Started()) {
        return;
    }
    // Fail also sets m_stepsDone, so after a failure, as after the last step, each tick only
    // closes windows.
    if (m_stepsDone || m_next >= m_steps.size()) {
        m_stepsDone = true;
        CloseWindows();
        return;
    }
    const DriveStep& step = m_steps[m_next];
    const Clock::time_point now = Clock::now();
    // The clock starts at the first tick spent on a step and is reset once the step is taken, so
    // each step gets its own limit.
    if (!m_stepStart) {
        m_stepStart = now;
    }
    std::string reason;
    const Readiness readiness = Ready(step, reason);
    // For example, a Wait of 5 seconds fails with Ready's reason on the first tick that comes 5
    // seconds after the step began without its event.
    if (readiness == Readiness::Failed ||
        (readiness == Readiness::Waiting && now - *m_stepStart >= Limit(step))) {
        Fail(step, reason);
        return;
    }
    if (readiness == Readiness::Waiting) {
        return;
    }
    ++m_next;
    m_stepStart.reset();
    reason = Perform(step);
    if (!reason.empty()) {
        Fail(step, reason);
    }
}

// The steps begin once the automatic login of a saved account has ended, or when it opened a
// window (the password-verify dialog) that the script is to answer; its events are not the
// script's.
bool DriveRunner::Started() {
    if (m_started) {
        return true;
    }
    const Clock::time_point now = Clock::now();
    if (!m_startWait) {
        m_startWait = now;
    }
    const std::vector<ListenedEvent>& events = m_session.Listener().Events();
    bool ended = false;
    for (size_t i = m_eventCursor; i < events.size(); ++i) {
        ended = ended || events[i].name == "OnLogin_End";
    }
    // Waiting continues only while all four hold: no login end seen, the session logged in, no
    // plug-in window open, and less than kAnswerLimit spent. Otherwise the steps start.
    if (!ended && m_session.IsLoggedIn() && TopWindow() == nullptr &&
        now - *m_startWait < AccountSession::kAnswerLimit) {
        return false;
    }
    m_started = true;
    // The login's events are skipped, so no Wait step can take them.
    m_eventCursor = events.size();
    return true;
}

std::chrono::milliseconds DriveRunner::Limit(const DriveStep& step) const {
    // A Wait step is limited by its own seconds, and every other step by kWindowLimit.
    if (step.kind == DriveStep::Kind::Wait) {
        return std::chrono::seconds(step.seconds);
    }
    return kWindowLimit;
}

HWND DriveRunner::TopWindow(std::string* kind) const {
    char name[64] = {};
    // The export writes the window kind into the zeroed buffer and returns the handle, which is 0
    // when no plug-in window is open.
    const intptr_t handle = m_doors.topWindow(name, sizeof name);
    if (kind != nullptr) {
        *kind = name;
    }
    return reinterpret_cast<HWND>(handle);
}

DriveRunner::Readiness DriveRunner::Ready(const DriveStep& step, std::string& reason) {
    switch (step.kind) {
        case DriveStep::Kind::Show:
            return Readiness::Ready;
        case DriveStep::Kind::Wait: {
            std::optional<intptr_t> value;
            if (!TakeEvent(step.target, value)) {
                reason = step.target + " did not come within " + std::to_string(step.seconds) +
                         " seconds";
                return Readiness::Waiting;
            }
            m_out << "line " << step.line << ": " << step.target << "(" << value.value_or(0) << ")";
            // An End value of 0 from login or enrol adds the session's last error text to the
            // line.
            if ((step.target == "OnLogin_End" || step.target == "OnEnrol_End") &&
                value.value_or(0) == 0) {
                m_out << ", " << m_session.LastErrorText();
            }
            m_out << "\n";
            return Readiness::Ready;
        }
        default:
            break;
    }
    // The other kinds need an enabled top plug-in window, and Type and Click also need a named,
    // enabled control. Each unmet need waits rather than fails, so such a step ends only at the
    // window limit.
    std::string kind;
    const HWND top = TopWindow(&kind);
    if (top == nullptr) {
        reason = "no plug-in window is open";
        return Readiness::Waiting;
    }
    if (!IsWindowEnabled(top)) {
        reason = "the window " + kind + " takes no input";
        return Readiness::Waiting;
    }
    if (step.kind == DriveStep::Kind::Type || step.kind == DriveStep::Kind::Click) {
        int32_t rect[4] = {};
        const int32_t found = m_doors.control(step.target.c_str(), kDriveLocate, rect);
        if (found == kDriveDisabled) {
            reason = "the control '" + step.target + "' of the window " + kind + " takes no input";
            return Readiness::Waiting;
        }
        if (found != kDriveDone) {
            reason = "the window " + kind + " has no control named '" + step.target + "'";
            return Readiness::Waiting;
        }
    }
    return Readiness::Ready;
}

bool DriveRunner::TakeEvent(const std::string& name, std::optional<intptr_t>& value) {
    const std::vector<ListenedEvent>& events = m_session.Listener().Events();
    for (size_t i = m_eventCursor; i < events.size(); ++i) {
        if (events[i].name == name) {
            value = events[i].value;
            // The cursor moves past the match, so the events skipped before it are gone as well:
            // with A, B and C unread, waiting for B leaves only C for later steps.
            m_eventCursor = i + 1;
            return true;
        }
    }
    return false;
}

std::string DriveRunner::Perform(const DriveStep& step) {
    switch (step.kind) {
        case DriveStep::Kind::Show:
            return Show(step);
        case DriveStep::Kind::Type:
            return Type(step);
        case DriveStep::Kind::Key:
            return Key(step);
        case DriveStep::Kind::Click:
            return Click(step);
        case DriveStep::Kind::Shot:
            return Shot(step);
        case DriveStep::Kind::Wait:
            return {};
    }
    return {};
}

// The account travels in the caller object, as a browser component would hand it over.
std::string DriveRunner::Show(const DriveStep& step) {
    m_out << "line " << step.line << ": show " << step.target;
    if (!step.text.empty()) {
        m_out << " with the account " << step.text;
    }
    m_out << "\n";
    const HWND frame = m_session.FrameHandle();
    HostLoginCaller caller(Utf8ToWide(step.text));
    const int32_t answer = step.target == "login"
                               ? m_session.Manager().LoginByManual(frame, &caller, 0, nullptr)
                               : m_session.Manager().EnrolByManual(frame, &caller, 0, nullptr);
    // Only an answer of 1 means the plug-in opened the window.
    return answer == 1 ? std::string() : "the plug-in did not open the window";
}

std::string DriveRunner::Type(const DriveStep& step) {
    switch (m_doors.control(step.target.c_str(), kDriveFocus, nullptr)) {
        case kDriveDone:
            break;
        case kDriveNotFocusable:
            return "the control '" + step.target + "' takes no text";
        default:
            return "the control '" + step.target + "' is gone";
    }
    const std::u16string text = Utf8ToWide(step.text);
    // The count is of UTF-16 units, so a character outside the basic plane counts twice.
    m_out << "line " << step.line << ": typed " << text.size() << " characters into " << step.target
          << "\n";
    InjectText(text);
    return {};
}

std::string DriveRunner::Key(const DriveStep& step) {
    const HWND top = TopWindow();
    SetFocus(top);
    m_out << "line " << step.line << ": key " << step.target << "\n";
    InjectKey(step.key, true);
    InjectKey(step.key, false);
    return {};
}

std::string DriveRunner::Click(const DriveStep& step) {
    int32_t rect[4] = {};
    if (m_doors.control(step.target.c_str(), kDriveLocate, rect) != kDriveDone) {
        return "the control '" + step.target + "' is gone";
    }
    // Averages entries 0 and 2, then 1 and 3, so {10, 20, 110, 60} gives the point (60, 40).
    const POINT centre{(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
    m_out << "line " << step.line << ": click " << step.target << "\n";
    InjectPointer(WM_MOUSEMOVE, centre);
    InjectPointer(WM_LBUTTONDOWN, centre);
    InjectPointer(WM_LBUTTONUP, centre);
    return {};
}

std::string DriveRunner::Shot(const DriveStep& step) {
    std::string kind;
    const HWND top = TopWindow(&kind);
    const std::filesystem::path file = step.target;
    std::error_code error;
    // Errors from creating the directories are not checked here; a save that then fails reports
    // the path.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
    }
    if (!SaveWindowPng(top, file.string())) {
        return "the window " + kind + " could not be saved as " + file.string();
    }
    m_out << "line " << step.line << ": saved " << kind << " as " << file.string() << "\n";
    return {};
}

void DriveRunner::Fail(const DriveStep& step, const std::string& reason) {
    m_failure = "line " + std::to_string(step.line) + ": " + reason;
    m_stepsDone = true;
}

// The windows left open are closed as their close button would (a busy login window waits for
// its answer first); the script ends when none is left.
void DriveRunner::CloseWindows() {
    const HWND top = TopWindow();
    if (top == nullptr) {
        m_done = true;
        return;
    }
    // The message is posted, not sent, and the next tick looks for a window again.
    PostMessageW(top, WM_CLOSE, 0, 0);
}

}  // namespace nimbo::host
