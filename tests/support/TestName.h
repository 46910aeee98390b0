#pragma once
// Readable, stable names for parameterised tests: without a name generator GoogleTest numbers the cases
// and CTest shows the raw bytes of the parameter, which change with every build.
#include <cctype>
#include <string>
#include <string_view>

// `text` as a test name: every run of characters other than letters and digits becomes one '_', with none
// at either end ("--headless --scene 99" -> "headless_scene_99").
inline std::string TestName(std::string_view text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !out.empty()) out += '_';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out.empty() ? "_" : out;
}
