// The checked parses and saturating arithmetic every number from outside goes through.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Numbers.h"
#include "platform/core/Utf8.h"

// An empty optional stands for a refusal. The text must be the number and nothing else: spaces, a
// leading plus, a fraction or an exponent all refuse it, and so does 2147483648, one past
// INT32_MAX.
TEST(Numbers, IntegersAreTakenWholeAndInRange) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0}, {"-0", 0}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", {}},
        {"99999999999999999999999", {}}, {"", {}}, {" 1", {}}, {"1 ", {}}, {"+1", {}}, {"1.0", {}},
        {"1e3", {}}, {"0x10", {}}, {"--1", {}}, {"1-", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Numbers::ParseInteger<int32_t>(c.text), c.value) << c.text;
    // The optional bounds refuse a value that would fit the type; they do not clamp it to 6.
    EXPECT_EQ(Numbers::ParseInteger<int>("7", 1, 6), std::nullopt);
    EXPECT_EQ(Numbers::ParseInteger<uint64_t>("18446744073709551615"), UINT64_MAX);
    // Refused, where a wrapping conversion would give UINT64_MAX.
    EXPECT_EQ(Numbers::ParseInteger<uint64_t>("-1"), std::nullopt);
}

// 1e-400 is too small for a double and is refused, not rounded to 0. "1f" fails because the whole
// text must be used up.
TEST(Numbers, RealsAreFiniteWholeTextsInRange) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.5", 0.5}, {"5", 5.0}, {"1e3", 1000.0}, {".5", 0.5}, {"-2.5", -2.5}, {"1e400", {}}, {"1e-400", {}},
        {"inf", {}}, {"nan", {}}, {"0x1p3", {}}, {" 1", {}}, {"1f", {}}, {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Numbers::ParseReal(c.text), c.value) << c.text;
    EXPECT_EQ(Numbers::ParseReal("1e300", 0, 1e6), std::nullopt);
    EXPECT_EQ(Numbers::ParseReal("-0.5", 0, 1e6), std::nullopt);
}

TEST(Numbers, ArithmeticSaturatesInsteadOfWrapping) {
    EXPECT_EQ(Numbers::SaturatingAdd<int32_t>(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(Numbers::SaturatingAdd<int32_t>(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(Numbers::SaturatingAdd<int32_t>(100, 250), 350);
    EXPECT_EQ(Numbers::SaturatingSub<int32_t>(INT32_MIN, 1), INT32_MIN);
    EXPECT_EQ(Numbers::SaturatingSub<int32_t>(INT32_MAX, -1), INT32_MAX);
    // Plain unsigned arithmetic would wrap to 4294967295.
    EXPECT_EQ(Numbers::SaturatingSub<uint32_t>(1, 2), 0u);
    EXPECT_EQ(Numbers::SaturatingAdd<uint32_t>(UINT32_MAX, 1), UINT32_MAX);
    // The low 32 bits of 2^40 are all zero, so a plain cut would give 0 and not the maximum.
    EXPECT_EQ(Numbers::Saturate<int32_t>(int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(Numbers::Saturate<int32_t>(-(int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(Numbers::Saturate<int32_t>(uint64_t{5}), 5);
}

// A sequence cut short, such as e2 82, counts as one bad part. c0 can never start a character and
// ed cannot be followed by bf, so in those cases each byte is replaced separately.
TEST(Utf8, ValidTextIsKeptAndEveryIllFormedSubpartBecomesOneReplacement) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x97", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x97"},  // é € 🚗
        {"\x80", "\xEF\xBF\xBD"},
        {"a\xe2\x82", "a\xEF\xBF\xBD"},
        {"\xe2\x82" "a", "\xEF\xBF\xBD" "a"},
        {"\xf0\x9f\x9a", "\xEF\xBF\xBD"},
        {"\xc0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xed\xbf\xbf", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::Sanitized(c.in), c.out);
        // The text counts as valid exactly when cleaning leaves it unchanged.
        EXPECT_EQ(Utf8::IsValid(c.in), c.in == c.out);
        EXPECT_TRUE(Utf8::IsValid(Utf8::Sanitized(c.in)));
    }
}
