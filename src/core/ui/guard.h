#pragma once
// The one guard for handlers that can reach storage: an exception that escapes the handler is
// shown once (its text under the interface texts' "Error" caption) and the handler ends there.
// Application::notify only catches what gets past these, as a last net.
//
//   kp::guarded(this, [&] { ... });                                  // a handler's body
//   kp::connectGuarded(button, &QPushButton::clicked, this, &Form::OKButtonClick);
//   kp::connectGuarded(box, &QComboBox::activated, this, [this](int i) { ... });
#include <QObject>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kp {

// The text a person reads for an exception: an Error's message, otherwise what() as UTF-8.
QString errorText(const std::exception &e);

// Shows the error a handler of `context` ended with, through the Prompts seam; when no prompts
// are there to show it, it goes to the log instead. Never throws.
void showHandlerError(const QObject *context, const QString &text);

// Runs `handler`; true when it ended normally, false when it threw (the error shown).
template <typename Handler>
bool guarded(const QObject *context, Handler &&handler)
{
    try {
        std::invoke(std::forward<Handler>(handler));
        return true;
    } catch (const std::exception &e) {
        showHandlerError(context, errorText(e));
    } catch (...) {
        showHandlerError(context, QStringLiteral("Unknown error"));
    }
    return false;
}

namespace guard_detail {

template <typename Signal>
struct SignalArguments;
template <typename C, typename R, typename... A>
struct SignalArguments<R (C::*)(A...)> {
    using Type = std::tuple<A...>;
};
template <typename C, typename R, typename... A>
struct SignalArguments<R (C::*)(A...) const> {
    using Type = std::tuple<A...>;
};

template <typename F, typename Tuple, std::size_t... I>
constexpr bool takesFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

// Calls f with as many of the signal's leading arguments as it takes, as Qt does for a slot.
template <std::size_t N, typename F, typename Tuple>
void callWithLeading(F &f, Tuple &arguments)
{
    if constexpr (takesFirst<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(f, std::get<I>(arguments)...);
        }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot cannot be called with the signal's arguments");
        if constexpr (N > 0)
            callWithLeading<N - 1>(f, arguments);
    }
}

template <typename Receiver, typename Slot>
auto callable(Receiver *receiver, Slot slot)
{
    if constexpr (std::is_member_function_pointer_v<Slot>)
        return [receiver, slot](auto &&...a) -> decltype(std::invoke(slot, receiver, std::forward<decltype(a)>(a)...)) {
            return std::invoke(slot, receiver, std::forward<decltype(a)>(a)...);
        };
    else
        return slot;
}

template <typename Sender, typename Signal, typename Receiver, typename F, typename... A>
QMetaObject::Connection connect(const Sender *sender, Signal signal, Receiver *receiver, F f,
                                Qt::ConnectionType type, std::tuple<A...> *)
{
    return QObject::connect(
        sender, signal, receiver,
        [receiver, f = std::move(f)](A... a) {
            auto arguments = std::forward_as_tuple(a...);
            guarded(receiver, [&] { callWithLeading<sizeof...(A)>(f, arguments); });
        },
        type);
}

} // namespace guard_detail

// QObject::connect whose slot runs guarded, with the receiver as the context (the connection
// ends with it). The slot is a member of the receiver or any callable, and may take fewer
// arguments than the signal.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, Receiver *receiver, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    using Arguments = typename guard_detail::SignalArguments<Signal>::Type;
    return guard_detail::connect(sender, signal, receiver, guard_detail::callable(receiver, slot), type,
                                 static_cast<Arguments *>(nullptr));
}

} // namespace kp
