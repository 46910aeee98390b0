/*
 * Converts between keys and their names by using the enum value as the index into the name table,
 * so values must run from 0 in table order.
 */
#include "platform/input/KeyCode.h"

KeyCode KeyCodeFromName(std::string_view name) {
    const auto& n = EnumNames<KeyCode>::names;
    for (size_t i = 0; i < n.size(); ++i)
        if (name == n[i]) return static_cast<KeyCode>(i);
    // Matching is exact, including case.
    return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode k) {
    auto i = static_cast<size_t>(k);
    const auto& n = EnumNames<KeyCode>::names;
    return i < n.size() ? n[i] : std::string_view{};
}

static_assert(EnumNames<KeyCode>::names.size() == static_cast<size_t>(KeyCode::Count), "a name for every key");
// Input.cpp uses positions in this table to index a controller's axis array.
static_assert(EnumNames<ControllerAxis>::names.size() == static_cast<size_t>(ControllerAxis::Count));
