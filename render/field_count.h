#pragma once
// The number of fields of a plain record, counted by the compiler, so that a comparison written
// field by field can check it names them all: a field added to the record and left out of its
// comparison then fails the build instead of going unseen.

#include <cstddef>

namespace field_count_detail {
// Converts to any field's type, so a record can be brace-initialised from a row of them.
struct AnyValue {
    template <typename T>
    constexpr operator T() const noexcept {
        return T{};
    }
};
// Only asked, never evaluated: a record initialised from fewer values than it has fields is
// what the count looks for, and clang would warn of the fields left out.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#endif
template <typename T, typename... Values>
constexpr auto bracedFrom(int) -> decltype(T{Values{}...}, true) {
    return true;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
template <typename T, typename... Values>
constexpr bool bracedFrom(...) {
    return false;
}
}  // namespace field_count_detail

// How many values the aggregate T is brace-initialised from: its fields, a field that is itself
// a record counting once.
template <typename T, typename... Values>
constexpr size_t aggregateFieldCount() {
    using field_count_detail::AnyValue;
    if constexpr (field_count_detail::bracedFrom<T, Values..., AnyValue>(0))
        return aggregateFieldCount<T, Values..., AnyValue>();
    else
        return sizeof...(Values);
}
