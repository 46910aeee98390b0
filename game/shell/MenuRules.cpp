/*
 * Turns plain numbers and text into the menu's decisions, labels and stored values. The functions
 * keep no state between calls, so they can be called in any order. Bad input yields a clamped
 * value, an empty string or an empty optional, never an exception raised here on purpose.
 * WriteRaceKeys alone writes to the store, taking its texts from the two name tables, and MailLink
 * builds on PercentEncode.
 */
#include "game/shell/MenuRules.h"

#include <array>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "race/RacePrefKeys.h"

namespace MenuRules {

Purchase CheckPurchase(bool owned, int64_t currency, int64_t price) {
    // Ownership is tested before funds, so an owned item reports AlreadyOwned even when the
    // balance would not cover it.
    if (owned) return Purchase::AlreadyOwned;
    // A negative price in the data would pay the player for buying; it counts as free.
    if (price < 0) price = 0;
    return currency >= price ? Purchase::Affordable : Purchase::NotEnoughCurrency;
}

RateStep NextRateCounter(int32_t stored) {
    // From 0 the stored values run 1, 2, 3, 4, and the fifth call returns 0 with the prompt due. A
    // negative value is treated like 0 and becomes 1.
    if (stored < 4) return {stored < 0 ? 1 : stored + 1, false};
    return {0, true};
}

const char* ClearingRule(int32_t trackIndex) {
    if (trackIndex < 20) return "Top 3 Rank To Clear";
    if (trackIndex < 30) return "Top 2 Rank To Clear";
    return "Rank 1 To Clear";
}

std::optional<int32_t> TrackPictureIndex(int32_t trackIndex, int32_t pictureCount) {
    // Negative indexes must go first, since % keeps their sign in C++. Track 47 gives 47 % 15 = 2.
    if (trackIndex < 0 || trackIndex > 69) return std::nullopt;
    int32_t i = trackIndex % 15;
    if (i >= pictureCount) return std::nullopt;
    return i;
}

int32_t OpeningTrack(int32_t levelLocking, int32_t trackCount) {
    if (trackCount <= 0 || levelLocking < 0) return 0;
    // With 10 tracks, a stored 10 opens track 9.
    return levelLocking < trackCount ? levelLocking : trackCount - 1;
}

std::optional<int32_t> StoredPosition(int32_t stored, int32_t count, std::string_view what) {
    if (stored >= 0 && stored < count) return stored;
    Log::Error("Stored {} {} is out of range (0 to {}); skipped", what, stored, count - 1);
    return std::nullopt;
}

const char* RaceTypeName(int32_t raceType) {
    // A text's position is its race type number, so reordering the table changes what
    // WriteRaceKeys stores.
    static constexpr std::array names = {"Circuit", "LapKnockout", "TimeTrial", "SpeedTrap",
                                         "Checkpoints", "Elimination", "Drift"};
    return raceType >= 0 && raceType < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(raceType)] : "";
}

const char* DifficultyName(int32_t difficulty) {
    static constexpr std::array names = {"Custom", "Easy", "Medium", "Hard"};
    return difficulty >= 0 && difficulty < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(difficulty)]
                                                                               : "";
}

void WriteRaceKeys(const RaceKeys& k) {
    Prefs::Set(PrefKeys::PlayerVehicle, k.playerVehicle);
    Prefs::Set(PrefKeys::RaceType, RaceTypeName(k.raceType));
    Prefs::Set(PrefKeys::AiDifficulty, DifficultyName(k.aiDifficulty));
    Prefs::Set(PrefKeys::Opponents, k.opponents);
    Prefs::Set(PrefKeys::Laps, k.laps);
}

std::string FormatCurrency(int64_t amount) {
    bool negative = amount < 0;
    // Adding 1 before negating keeps the lowest int64_t from overflowing, as its magnitude fits
    // only in the unsigned type.
    uint64_t v = negative ? static_cast<uint64_t>(-(amount + 1)) + 1 : static_cast<uint64_t>(amount);
    std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: for "1250", at i = 1, three
        // are left, giving "1,250".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep c >> 4 within 0 to 15 for non-ASCII text; byte 0xC3 becomes %C3.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> MailLink(std::string_view address, std::string_view subject, std::string_view body) {
    size_t at = address.find('@');
    // The npos test comes before at + 1 is used, because npos + 1 wraps to 0.
    if (address.empty() || at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos) {
        Log::Error("The mail address \"{}\" is not an address; no mail is opened", address);
        return std::nullopt;
    }
    return "mailto:" + PercentEncode(address.substr(0, at)) + "@" + PercentEncode(address.substr(at + 1)) +
           "?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

std::string CleanPlayerName(std::string_view typed, size_t maxCharacters) {
    // Decode UTF-8 code point by code point; malformed sequences and control characters are dropped.
    std::string kept;
    size_t count = 0;
    for (size_t i = 0; i < typed.size();) {
        auto b = static_cast<unsigned char>(typed[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > typed.size()) {
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(typed[i + k]);
            if ((c >> 6) != 2) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum per length rejects overlong forms, such as C0 80 for zero. Surrogates and
        // values above 0x10FFFF are refused too. Only one byte is skipped, so a valid character
        // right after a broken sequence is still found.
        if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++i;
            continue;
        }
        bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
        if (!control) {
            if (kept.empty() && cp == ' ') {
                i += len;
                continue;  // leading spaces
            }
            // Counts code points, not bytes, so the limit never splits a character.
            if (count == maxCharacters) break;
            kept.append(typed.substr(i, len));
            ++count;
        }
        i += len;
    }
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

}  // namespace MenuRules
