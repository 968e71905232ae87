// A cross-thread interface call: the stub of an interface method packs its target, method number
// and arguments into a PluginCall on the caller's stack and sends it as WM_PLUGIN_CALL to the
// application's window, whose thread (the user-interface thread) runs the target's dispatcher,
// which stores the implementation's result through the record. A call made on the user-interface
// thread runs at once; one made on another thread blocks until that thread ran it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "nimbo/WinTypes.h"

inline constexpr UINT WM_PLUGIN_CALL = 0x5500;

struct PluginCall {
    static constexpr int kMaxArguments = 8;

    const void* target;  // the object whose dispatcher runs the call
    int32_t method;      // the method number of the interface
    intptr_t* result;    // the stub's result, 0 beforehand
    int32_t count;
    intptr_t arguments[kMaxArguments];
};

// What a stub answers: the implementation's result (0 when nothing ran), or the status of the
// call itself (0 when it ran, non-zero otherwise) for methods without a result.
enum class StubAnswer { kResult, kStatus };

// The owner of the window whose thread (the user-interface thread) runs carried calls: the
// application, as the stubs of its components see it.
class ICallCarrier {
public:
    // Sends call to the window, from any thread: 0 when the window ran it, 1 when it did not
    // (no window, or a plug-in kept inert).
    virtual intptr_t MarshalCall(PluginCall* call) = 0;

protected:
    ~ICallCarrier() = default;
};

// Runs the call on the user-interface thread through the carrier. Returns the stub's answer.
intptr_t SendPluginCall(ICallCarrier* carrier, PluginCall* call, StubAnswer answer);

template <class T>
intptr_t ToCallValue(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<intptr_t>(value);
    } else {
        return static_cast<intptr_t>(value);
    }
}

template <class T>
T FromCallValue(intptr_t value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(value);
    } else {
        return static_cast<T>(value);
    }
}

// The body of every stub: packs the arguments and sends the call.
template <class... Args>
intptr_t CallOnUiThread(ICallCarrier* carrier, const void* target, int32_t method,
                        StubAnswer answer, Args... args) {
    static_assert(sizeof...(Args) <= PluginCall::kMaxArguments);
    intptr_t result = 0;
    PluginCall call{
        target, method, &result, static_cast<int32_t>(sizeof...(Args)), {ToCallValue(args)...}};
    return SendPluginCall(carrier, &call, answer);
}

namespace plugin_call_detail {

template <class Method>
struct MethodTraits;
template <class Object, class Result, class... Params>
struct MethodTraits<Result (Object::*)(Params...)> {
    using ObjectType = Object;
    using ResultType = Result;
    using ParamTypes = std::tuple<Params...>;
};
template <class Object, class Result, class... Params>
struct MethodTraits<Result (Object::*)(Params...) const>
    : MethodTraits<Result (Object::*)(Params...)> {};

template <auto Impl, class Object, std::size_t... I>
void Run(Object* self, const PluginCall& call, std::index_sequence<I...>) {
    using Traits = MethodTraits<decltype(Impl)>;
    using Params = typename Traits::ParamTypes;
    if constexpr (std::is_void_v<typename Traits::ResultType>) {
        (self->*Impl)(FromCallValue<std::tuple_element_t<I, Params>>(call.arguments[I])...);
    } else {
        *call.result = ToCallValue(
            (self->*Impl)(FromCallValue<std::tuple_element_t<I, Params>>(call.arguments[I])...));
    }
}

}  // namespace plugin_call_detail

// The dispatcher's side: calls the implementation Impl of self with the record's arguments
// converted back to its parameter types, and stores its result (if any) through the record.
template <auto Impl, class Object>
void RunPluginCall(Object* self, const PluginCall& call) {
    using Params = typename plugin_call_detail::MethodTraits<decltype(Impl)>::ParamTypes;
    plugin_call_detail::Run<Impl>(self, call,
                                  std::make_index_sequence<std::tuple_size_v<Params>>());
}

// One line of a dispatcher's table: the method number and the implementation that runs it.
template <class Object>
struct CallEntry {
    int32_t method;
    void (*run)(Object* self, const PluginCall& call);
};

// The runner of the implementation Impl, for a CallEntry.
template <auto Impl>
inline constexpr auto kRunCall =
    &RunPluginCall<Impl, typename plugin_call_detail::MethodTraits<decltype(Impl)>::ObjectType>;

// Runs the call by the entry of its method number; a number the table lacks is ignored.
template <class Object, std::size_t N>
void RunByTable(Object* self, const PluginCall& call, const CallEntry<Object> (&table)[N]) {
    for (const CallEntry<Object>& entry : table) {
        if (entry.method == call.method) {
            entry.run(self, call);
            return;
        }
    }
}
