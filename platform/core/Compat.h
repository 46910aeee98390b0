#pragma once
// What the engine needs from C++20 that an older standard library (the one emcc 3.1.6 brings, libc++ 14)
// does not have yet: <coroutine> (it has <experimental/coroutine>), std::bit_cast and the floating-point
// std::from_chars. With a complete library this header adds nothing. The browser build includes it in
// every file, so the code everywhere else is written against the standard names.
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if !defined(__cpp_lib_bit_cast)
#include <cstring>
#include <type_traits>
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
To bit_cast(const From& from) noexcept {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}
}  // namespace std
#endif

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>
namespace rl_compat {
// std::from_chars for a float or double on top of strtod/strtof (defined everywhere, so the desktop
// tests hold it against the real one; it becomes std::from_chars only where the library has none), which are correctly rounded and, with
// the "C" locale the engine never changes, read the same text. What from_chars refuses and strtod
// accepts is refused first: leading white space, a '+' sign and hexadecimal ("0x1p3" reads as 0,
// stopping at the 'x', as the general format says).
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value, std::chars_format fmt) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    const bool negative = text[0] == '-';
    const size_t digits = negative ? 1 : 0;
    if (text.size() > digits + 1 && text[digits] == '0' && (text[digits + 1] == 'x' || text[digits + 1] == 'X'))
        text.resize(digits + 1);  // only the "0" is a number in decimal
    if (fmt == std::chars_format::fixed) {
        // No exponent in fixed notation: the text ends where one would start.
        size_t e = text.find_first_of("eE", digits);
        if (e != std::string::npos && std::isdigit(static_cast<unsigned char>(text[digits]))) text.resize(e);
    }
    char* end = nullptr;
    errno = 0;
    T parsed;
    if constexpr (std::is_same_v<T, float>) parsed = std::strtof(text.c_str(), &end);
    else parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // strtod reports a result too small for the type (a subnormal or zero) as ERANGE too; from_chars
    // only refuses a magnitude it cannot hold at all.
    if (errno == ERANGE && std::isinf(parsed)) return {stop, std::errc::result_out_of_range};
    if (errno == ERANGE && parsed == 0) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc{}};
}
}  // namespace rl_compat

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return rl_compat::FromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return rl_compat::FromChars(first, last, value, fmt);
}
}  // namespace std
#endif
