#pragma once
// The rules of the menu scene that need no scene: whether a purchase may go ahead, the rate prompt's
// counter, the track panel's texts, the race settings a race start writes, the mail link, and the checks
// on values read back from the store and typed by the player. MenuManager, LevelSelection and
// ShareManager gather their inputs, call these, and apply the result.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace MenuRules {

// What the buy button may do with an item of `price` when the player has `currency`.
enum class Purchase { AlreadyOwned, Affordable, NotEnoughCurrency };
Purchase CheckPurchase(bool owned, int64_t currency, int64_t price);

// One menu start's step of the rate prompt counter ("RATEUS_COUNTER"): below 4 it counts up; at 4 or
// more it goes back to 0 and the prompt is due (shown unless the player already rated).
struct RateStep {
    int32_t counter;  // the value to store
    bool due;
};
RateStep NextRateCounter(int32_t stored);

// The track panel's clearing rule: tracks 0 to 19 need a top-3 place, 20 to 29 a top-2, from 30 a win.
const char* ClearingRule(int32_t trackIndex);
// The picture of a track: entry trackIndex mod 15 of the pictures for tracks 0 to 69, when that entry
// exists; nothing above 69 (the picture stays as it was).
std::optional<int32_t> TrackPictureIndex(int32_t trackIndex, int32_t pictureCount);

// "levelLocking" as the opening track: after the last track of the career the store holds the track count,
// so the value is held inside 0 .. trackCount - 1 (0 with no tracks).
int32_t OpeningTrack(int32_t levelLocking, int32_t trackCount);

// A stored list position ("SelectedVehicle", "CurrentBodyColor...", "GraphicLevel"): the value when it
// indexes a list of `count`, otherwise nothing and an error line naming `what`.
std::optional<int32_t> StoredPosition(int32_t stored, int32_t count, std::string_view what);

// The texts the race settings are stored as.
const char* RaceTypeName(int32_t raceType);     // "Circuit" ... "Drift"; "" outside 0..6
const char* DifficultyName(int32_t difficulty);  // 0 "Custom", 1 "Easy", 2 "Medium", 3 "Hard"; "" otherwise

// What a race start hands to the race scene through the store.
struct RaceKeys {
    std::string playerVehicle;  // resource name under "PlayerVehicles/"
    int32_t raceType = 0;
    int32_t aiDifficulty = 0;
    int32_t opponents = 0;
    int32_t laps = 1;
};
// Writes "PlayerVehicle", "RaceType", "AiDifficulty", "Opponents" and "Laps" as the race reads them back.
void WriteRaceKeys(const RaceKeys& keys);

// Currency shown with thousands separators ("1,250"), as the menu's labels show it.
std::string FormatCurrency(int64_t amount);

// RFC 3986 percent-encoding: every byte but the unreserved letters, digits and "-._~" becomes %XX.
std::string PercentEncode(std::string_view text);
// "mailto:" + address + "?subject=" + subject + "&body=" + body, each part percent-encoded (the "@" of
// the address stays readable). Nothing when the address is empty or not of the form local@domain.
std::optional<std::string> MailLink(std::string_view address, std::string_view subject, std::string_view body);

// The player's name as it may be stored: control characters (C0, DEL, C1) and invalid UTF-8 removed,
// spaces trimmed at both ends, at most `maxCharacters` characters (code points).
inline constexpr size_t kMaxPlayerName = 16;
std::string CleanPlayerName(std::string_view typed, size_t maxCharacters = kMaxPlayerName);

}  // namespace MenuRules
