#pragma once
// The persistent preference store: a flat key-value store of 32-bit integers, 32-bit floats and strings.
// Backed by SQLite in WAL mode. Writes change the keys in memory; Flush() writes them in one transaction,
// and the engine calls it at scene loads, application pause, quit, and shortly after any write (see
// Engine). A write that returned is durable once flushed; a kill at any moment leaves the last committed
// state intact. A flush never waits long: when another process holds the store locked, or the disk is
// full, the changes stay in memory and the next flush tries again; Close() waits a bounded time and
// reports what it could not write.
// All access is on the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/PrefKey.h"

enum class PrefKind { Int = 0, Float = 1, String = 2 };
// "int", "float" or "string".
const char* PrefKindName(PrefKind kind);

struct PrefEntry {
    std::string key;
    PrefKind kind;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    static PrefEntry Int(std::string key, int32_t v) { return {std::move(key), PrefKind::Int, v, 0.0f, {}}; }
    static PrefEntry Float(std::string key, float v) { return {std::move(key), PrefKind::Float, 0, v, {}}; }
    static PrefEntry String(std::string key, std::string v) {
        return {std::move(key), PrefKind::String, 0, 0.0f, std::move(v)};
    }
};

namespace Prefs {
// Opens (or creates) the store at `path` (a file name; its folder is created). A file that is not a
// store of ours, or fails its integrity check, is renamed aside ("<path>.corrupt-<n>") with an error line
// and a fresh store is started. A file that cannot be read (permissions, an I/O error, not a regular
// file) is reported with its path and the reason and left where it is. Returns false when no store could
// be opened for writing; reads then return defaults (or what a read-only file holds) and writes are kept
// in memory. Texts read from the file are valid UTF-8: bad bytes read as U+FFFD, with a warning.
bool Open(const std::string& path);
// Commits and closes. Safe to call when closed.
void Close();
bool IsOpen();
// Whether the stored keys were read from the file: the store is open, or its file could only be read.
bool IsLoaded();
const std::string& Path();
// The default location: dataDir/prefs.db when a folder is given, else $XDG_DATA_HOME/rampline/prefs.db,
// else ~/.local/share/rampline/prefs.db.
std::string DefaultPath(const std::string& dataDir = "");

int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetInt(const std::string& key, int32_t value);
void SetFloat(const std::string& key, float value);
// A text that is not valid UTF-8 is stored with its bad bytes as U+FFFD, with a warning.
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Commits pending writes to disk. When the store is locked (after a 10 ms wait) or a write fails, the
// changes stay pending, with one log line for the stretch.
void Flush();
// True when writes are waiting for a commit.
bool HasPendingWrites();

std::optional<PrefEntry> Find(const std::string& key);
std::vector<PrefEntry> All();  // sorted by key

// Typed keys (platform/prefs/PrefKey.h): the read and write of the key's own kind. A value or default of
// another kind does not compile (kPrefValueFits).
template <TypedPrefKey K, class D>
    requires kPrefValueFits<typename K::Value, D>
typename K::Value Get(const K& key, const D& defaultValue) {
    using T = typename K::Value;
    if constexpr (std::is_same_v<T, int32_t>) return GetInt(key.name, defaultValue);
    else if constexpr (std::is_same_v<T, float>) return GetFloat(key.name, defaultValue);
    else return GetString(key.name, defaultValue);
}
// With the key's own default.
template <TypedPrefKey K>
typename K::Value Get(const K& key) {
    return Get(key, key.defaultValue);
}
template <TypedPrefKey K, class V>
    requires kPrefValueFits<typename K::Value, V>
void Set(const K& key, const V& value) {
    using T = typename K::Value;
    if constexpr (std::is_same_v<T, int32_t>) SetInt(key.name, value);
    else if constexpr (std::is_same_v<T, float>) SetFloat(key.name, value);
    else SetString(key.name, value);
}
template <TypedPrefKey K>
bool HasKey(const K& key) {
    return HasKey(std::string(key.name));
}
template <TypedPrefKey K>
void DeleteKey(const K& key) {
    DeleteKey(std::string(key.name));
}
template <TypedPrefKey K>
std::optional<PrefEntry> Find(const K& key) {
    return Find(std::string(key.name));
}
}  // namespace Prefs
