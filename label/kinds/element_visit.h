#pragma once
// Telling the element kinds apart with one handler a kind: visitKinds(e,
// [](const NumberElement&) {...}, [](const TextElement&) {...}, ...). A kind
// no handler takes does not compile, so that a new kind is met wherever the
// kinds are told apart, rather than passed over by a chain of tests that
// knows only the kinds of its day. A handler may take several kinds (a
// template over the framed shapes), but a catch-all handler would defeat
// this and is not used here.

#include <type_traits>
#include <utility>
#include <variant>

template <typename... Handlers>
struct KindHandlers : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
KindHandlers(Handlers...) -> KindHandlers<Handlers...>;

namespace kinds_detail {

template <typename Visitor, typename Variant>
struct TakesEveryKind;

template <typename Visitor, typename... Kinds>
struct TakesEveryKind<Visitor, std::variant<Kinds...>>
    : std::bool_constant<(std::is_invocable_v<Visitor&, Kinds&> && ...)> {};

template <typename Visitor, typename... Kinds>
struct TakesEveryKind<Visitor, const std::variant<Kinds...>>
    : std::bool_constant<(std::is_invocable_v<Visitor&, const Kinds&> && ...)> {};

}  // namespace kinds_detail

template <typename Element, typename... Handlers>
decltype(auto) visitKinds(Element&& element, Handlers&&... handlers) {
    KindHandlers visitor{std::forward<Handlers>(handlers)...};
    static_assert(kinds_detail::TakesEveryKind<decltype(visitor), std::remove_reference_t<Element>>::value,
                  "every element kind needs its handler");
    return std::visit(visitor, std::forward<Element>(element));
}
