#pragma once
// A preference key that knows its kind. The game keeps its keys in tables beside the code that owns them
// (race/RacePrefKeys.h, game/GamePrefKeys.h, ...); each key is spelled once, there, and read and written
// through Prefs::Get / Prefs::Set (platform/prefs/Prefs.h), which take only a value of the key's kind:
//
//     inline constexpr PrefKeys::IntKey Currency{"Currency", 0};
//     Prefs::Set(PrefKeys::Currency, 250);        // Prefs::Set(PrefKeys::Currency, 2.5f) does not compile
//     int32_t c = Prefs::Get(PrefKeys::Currency);  // 0 when absent
//
// `defaultValue` is what a reader gets when the key is absent; where the readers test presence instead, it
// is the kind's zero. Keys built from a name at run time (a vehicle's, a scene's) are BuiltPrefKeys, made
// by the functions of the tables.
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

// The C++ type of a kind's default in a table: a text's is a literal.
template <class T>
using PrefDefault = std::conditional_t<std::is_same_v<T, std::string>, const char*, T>;

template <class T>
concept PrefValueKind = std::same_as<T, int32_t> || std::same_as<T, float> || std::same_as<T, std::string>;

// A fixed key of a table.
template <PrefValueKind T>
struct PrefKey {
    using Value = T;
    const char* name;
    PrefDefault<T> defaultValue;
};

// A key whose name is made at run time.
template <PrefValueKind T>
struct BuiltPrefKey {
    using Value = T;
    std::string name;
    PrefDefault<T> defaultValue;
};

template <class K>
concept TypedPrefKey = std::same_as<K, PrefKey<typename K::Value>> || std::same_as<K, BuiltPrefKey<typename K::Value>>;

// Whether a value of type V may be stored under a key of kind T: integers take int32_t, floats take float,
// texts take anything that reads as text. No conversions between the kinds, so a float never lands in an
// integer key, nor a number in a text one.
template <class T, class V>
inline constexpr bool kPrefValueFits =
    std::is_same_v<T, std::string>
        ? (!std::is_arithmetic_v<std::remove_cvref_t<V>> && std::is_convertible_v<const V&, std::string>)
        : std::is_same_v<std::remove_cvref_t<V>, T>;

namespace PrefKeys {
using IntKey = PrefKey<int32_t>;
using FloatKey = PrefKey<float>;
using StringKey = PrefKey<std::string>;
}  // namespace PrefKeys
