// Keys that know their kind: Prefs::Get / Prefs::Set read and write through the same store as the calls by
// name, with the key's default, and refuse a value of another kind at compile time.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/PrefKey.h"
#include "platform/prefs/Prefs.h"
#include "tests/prefs/PrefsFixture.h"

namespace {

constexpr PrefKeys::IntKey kCount{"test.count", 7};
constexpr PrefKeys::FloatKey kVolume{"test.volume", 0.5f};
constexpr PrefKeys::StringKey kFlag{"test.flag", "False"};
constexpr PrefKeys::IntKey kPlain{"test.plain", 0};

template <class K, class V>
concept CanSet = requires(const K& k, const V& v) { Prefs::Set(k, v); };
template <class K, class V>
concept CanGetWith = requires(const K& k, const V& v) { Prefs::Get(k, v); };

// An integer key takes int32_t only; a float key float only; a text key any text but no number.
static_assert(CanSet<PrefKeys::IntKey, int32_t>);
static_assert(!CanSet<PrefKeys::IntKey, float>);
static_assert(!CanSet<PrefKeys::IntKey, double>);
static_assert(!CanSet<PrefKeys::IntKey, bool>);
static_assert(!CanSet<PrefKeys::IntKey, int64_t>);
static_assert(!CanSet<PrefKeys::IntKey, std::string>);
static_assert(CanSet<PrefKeys::FloatKey, float>);
static_assert(!CanSet<PrefKeys::FloatKey, int32_t>);
static_assert(!CanSet<PrefKeys::FloatKey, double>);
static_assert(CanSet<PrefKeys::StringKey, std::string>);
static_assert(CanSet<PrefKeys::StringKey, const char*>);
static_assert(!CanSet<PrefKeys::StringKey, int32_t>);
static_assert(!CanSet<PrefKeys::StringKey, char>);
static_assert(!CanSet<PrefKeys::StringKey, float>);
static_assert(CanSet<BuiltPrefKey<int32_t>, int32_t>);
static_assert(!CanSet<BuiltPrefKey<int32_t>, float>);
static_assert(!CanGetWith<PrefKeys::IntKey, float>);
static_assert(!CanGetWith<PrefKeys::StringKey, int32_t>);
static_assert(CanGetWith<PrefKeys::FloatKey, float>);
// A plain text is no key: the typed calls do not take one.
static_assert(!CanSet<std::string, int32_t>);
static_assert(std::is_same_v<decltype(Prefs::Get(kCount)), int32_t>);
static_assert(std::is_same_v<decltype(Prefs::Get(kVolume)), float>);
static_assert(std::is_same_v<decltype(Prefs::Get(kFlag)), std::string>);

class TypedPrefKeyTest : public PrefsFixture {};

TEST_F(TypedPrefKeyTest, AbsentKeysReadTheirOwnDefaultOrTheOneGiven) {
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::Get(kCount), 7);
    EXPECT_EQ(Prefs::Get(kCount, 0), 0);
    EXPECT_EQ(Prefs::Get(kVolume), 0.5f);
    EXPECT_EQ(Prefs::Get(kFlag), "False");
    EXPECT_EQ(Prefs::Get(kFlag, ""), "");
    EXPECT_FALSE(Prefs::HasKey(kCount));
    EXPECT_FALSE(Prefs::Find(kCount).has_value());
}

TEST_F(TypedPrefKeyTest, WritesLandUnderTheKeysNameInItsKindAndSurviveAReopen) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::Set(kCount, 42);
    Prefs::Set(kVolume, 0.25f);
    Prefs::Set(kFlag, "True");  // a text stays a text
    const BuiltPrefKey<int32_t> built{std::string("Roadster") + "Unlocked", 0};
    Prefs::Set(built, 1);
    Reopen();
    struct Case {
        const char* name;
        PrefKind kind;
    };
    for (const Case& c : {Case{"test.count", PrefKind::Int}, Case{"test.volume", PrefKind::Float},
                          Case{"test.flag", PrefKind::String}, Case{"RoadsterUnlocked", PrefKind::Int}}) {
        std::optional<PrefEntry> e = Prefs::Find(std::string(c.name));
        ASSERT_TRUE(e.has_value()) << c.name;
        EXPECT_EQ(e->kind, c.kind) << c.name;
    }
    EXPECT_EQ(Prefs::GetInt("test.count"), 42);
    EXPECT_EQ(Prefs::GetString("test.flag"), "True");
    EXPECT_EQ(Prefs::Get(kCount), 42);
    EXPECT_EQ(Prefs::Get(kVolume), 0.25f);
    EXPECT_EQ(Prefs::Get(kFlag), "True");
    EXPECT_EQ(Prefs::Get(built), 1);
    EXPECT_TRUE(Prefs::HasKey(built));
    Prefs::DeleteKey(kCount);
    EXPECT_FALSE(Prefs::HasKey(kCount));
    EXPECT_EQ(Prefs::Get(kCount), 7);
}

TEST_F(TypedPrefKeyTest, AKeyHoldingAnotherKindReadsLikeTheCallByName) {
    ASSERT_TRUE(Prefs::Open(path_));
    const std::string plain = kPlain.name;  // the same key, by name
    Prefs::SetString(plain, "Apex");  // as a name stored where the ramp level reads an integer
    LogCapture byName;
    const int32_t a = Prefs::GetInt(plain, 3);
    const size_t warned = byName.lines().size();
    LogCapture typed;
    EXPECT_EQ(Prefs::Get(kPlain, 3), a);
    EXPECT_EQ(typed.lines().size(), warned);
    EXPECT_EQ(Prefs::Get(kPlain), Prefs::GetInt(plain));
}

}  // namespace
