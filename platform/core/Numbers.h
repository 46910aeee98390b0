#pragma once
// Numbers that come from outside the program (command lines, data files, the preference store): parsed
// with their whole text and their range checked, never wrapped or truncated; and integer arithmetic that
// saturates at the limits of its type instead of overflowing.
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace Numbers {

// A whole number written in decimal (an optional '-' then digits; no spaces, no '+', no fraction, no
// exponent) within lo..hi. Nothing for any other text, or a number outside the range.
template <std::integral T>
std::optional<T> ParseInteger(std::string_view text, T lo = std::numeric_limits<T>::min(),
                              T hi = std::numeric_limits<T>::max()) {
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < lo || value > hi) return std::nullopt;
    return value;
}

// A finite decimal number (digits, a point, an exponent; no spaces, no "inf" or "nan") within lo..hi.
inline std::optional<double> ParseReal(std::string_view text, double lo = -std::numeric_limits<double>::max(),
                                       double hi = std::numeric_limits<double>::max()) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < lo || value > hi) return std::nullopt;
    return value;
}

// a + b, held at the type's limits instead of overflowing.
template <std::integral T>
constexpr T SaturatingAdd(T a, T b) {
    T out{};
    if (!__builtin_add_overflow(a, b, &out)) return out;
    if constexpr (std::is_signed_v<T>) return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    else return std::numeric_limits<T>::max();
}

// a - b, held at the type's limits instead of overflowing.
template <std::integral T>
constexpr T SaturatingSub(T a, T b) {
    T out{};
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    if constexpr (std::is_signed_v<T>) return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    else return T{0};
}

// A wider integer held to the range of T (a stored 64-bit value read into a 32-bit field).
template <std::integral T, std::integral W>
constexpr T Saturate(W v) {
    if (std::cmp_less(v, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (std::cmp_greater(v, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

}  // namespace Numbers
