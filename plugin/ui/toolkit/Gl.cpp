/*
 * Keeps the toolkit's single process-wide state (the module, whether a display exists, and the
 * timer service) behind one function-local static pointer, which is null while the toolkit is not
 * initialised. Init builds the state, starts the timers, registers the three window classes with
 * Window::Proc, and installs MessageBoxWnd::Present when there is a display. Exit undoes those
 * steps in reverse and drops the state. Timers may be called only between a successful Init and
 * Exit, because it dereferences the pointer directly.
 */
#include "ui/toolkit/Gl.h"

#include <memory>

#include "nimbo/Display.h"
#include "nimbo/Message.h"
#include "nimbo/MessageBox.h"
#include "ui/toolkit/MessageBoxWnd.h"
#include "ui/toolkit/TimerService.h"
#include "ui/toolkit/Window.h"

namespace X {

namespace {

struct State {
    HMODULE module = nullptr;
    bool display = false;
    TimerService timers;
};

std::unique_ptr<State>& Current() {
    static std::unique_ptr<State> state;
    return state;
}

void RegisterWindowClass(const char16_t* name, HMODULE module) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Window::Proc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

}  // namespace

bool gl::Init(HMODULE module) {
    std::unique_ptr<State>& state = Current();
    // A repeated Init while the timers still run keeps the existing state, and with it the earlier
    // module; the module passed here is then ignored.
    if (state && state->timers.IsRunning()) {
        return true;
    }
    state = std::make_unique<State>();
    state->module = module;
    if (!state->timers.Start(module)) {
        // When the timers fail to start, the state is dropped so that IsInitialised stays false
        // and no class is registered.
        state.reset();
        return false;
    }
    for (const char16_t* name : {kDefaultClassName, kLayeredClassName, kAnimateClassName}) {
        RegisterWindowClass(name, module);
    }
    state->display = nimbo::GetDisplayKind() != nimbo::DisplayKind::None;
    if (state->display) {
        nimbo::SetMessageBoxPresenter(&MessageBoxWnd::Present);
    }
    return true;
}

void gl::Exit() {
    std::unique_ptr<State>& state = Current();
    if (!state) {
        return;
    }
    // The presenter is cleared only if Init installed it.
    if (state->display) {
        nimbo::SetMessageBoxPresenter({});
    }
    // The timers stop before the classes they may serve are unregistered and the state is
    // destroyed.
    state->timers.End();
    for (const char16_t* name : {kDefaultClassName, kLayeredClassName, kAnimateClassName}) {
        UnregisterClassW(name, state->module);
    }
    state.reset();
}

bool gl::IsInitialised() {
    return Current() != nullptr;
}

bool gl::HasDisplay() {
    return Current() && Current()->display;
}

HMODULE gl::Module() {
    return Current() ? Current()->module : nullptr;
}

TimerService& gl::Timers() {
    return Current()->timers;
}

}  // namespace X
