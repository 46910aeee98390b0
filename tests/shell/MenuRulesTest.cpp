// The menu's rules that need no scene: purchases, the rate prompt counter, the track panel's texts, stored
// positions, the mail link and the player's name.
#include <gtest/gtest.h>

#include <string>

#include "game/shell/MenuRules.h"
#include "platform/core/Log.h"

using MenuRules::Purchase;

// Ownership is decided ahead of funds: the last row has 0 currency against a price of 1500 and
// still gives AlreadyOwned, not NotEnoughCurrency. For an unowned item the test is currency >=
// price.
TEST(MenuRules, PurchaseNeedsThePriceAndRefusesWhatIsOwned) {
    struct Case {
        bool owned;
        int64_t currency, price;
        Purchase expected;
    } cases[] = {
        {false, 5000, 1500, Purchase::Affordable},         // enough
        {false, 1500, 1500, Purchase::Affordable},         // exactly enough
        {false, 1499, 1500, Purchase::NotEnoughCurrency},  // one short
        {false, 0, 1, Purchase::NotEnoughCurrency},
        {false, 0, 0, Purchase::Affordable},               // free
        {false, 0, -50, Purchase::Affordable},             // a negative price counts as free, never as a payout
        {true, 5000, 1500, Purchase::AlreadyOwned},        // owned: nothing to buy, whatever the money
        {true, 0, 1500, Purchase::AlreadyOwned},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed values tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(MenuRules::CheckPurchase(c.owned, c.currency, c.price), c.expected)
            << "owned " << c.owned << ", currency " << c.currency << ", price " << c.price;
}

// The returned counter is fed back in as the next input, as the store does between real starts.
// From 0 it climbs to 4, and the fifth step reports the prompt as due and starts the count over.
TEST(MenuRules, RatePromptIsDueOnEveryFifthMenuStart) {
    int counter = 0;  // a fresh install
    std::string due;
    // Twelve starts cover two full rounds of five and two steps more, so a counter that did not
    // restart after a prompt would change the string.
    for (int start = 1; start <= 12; ++start) {
        MenuRules::RateStep step = MenuRules::NextRateCounter(counter);
        counter = step.counter;
        due += step.due ? '!' : '.';
        EXPECT_GE(counter, 0);
        EXPECT_LE(counter, 4);
    }
    EXPECT_EQ(due, "....!....!..");
    EXPECT_TRUE(MenuRules::NextRateCounter(99).due) << "a damaged counter comes back into range";
    // A negative counter is taken as 0, so this start counts as the first and gives 1.
    EXPECT_EQ(MenuRules::NextRateCounter(-7).counter, 1);
}

// The rule text changes at 20 and at 30, so the rows sit on both sides of those limits. The
// expected pictures follow track % 15 up to track 69: 29 gives 14, 30 gives 0, 69 gives 9. Track
// 70 gives no picture.
TEST(MenuRules, TrackPanelTextsFollowTheTrackIndex) {
    struct Case {
        int track;
        const char* rule;
        int picture;  // -1: unchanged
    } cases[] = {{0, "Top 3 Rank To Clear", 0},  {19, "Top 3 Rank To Clear", 4}, {20, "Top 2 Rank To Clear", 5},
                 {29, "Top 2 Rank To Clear", 14}, {30, "Rank 1 To Clear", 0},    {45, "Rank 1 To Clear", 0},
                 {60, "Rank 1 To Clear", 0},      {69, "Rank 1 To Clear", 9},    {70, "Rank 1 To Clear", -1}};
    for (const Case& c : cases) {
        EXPECT_STREQ(MenuRules::ClearingRule(c.track), c.rule) << c.track;
        auto pic = MenuRules::TrackPictureIndex(c.track, 15);
        // An empty result becomes -1, which is no valid index, so the row for track 70 can be
        // compared like the others.
        EXPECT_EQ(pic.value_or(-1), c.picture) << c.track;
    }
    // The list size does not act as the divisor: track 4 with 3 pictures gives nothing, not 4 % 3
    // = 1.
    EXPECT_FALSE(MenuRules::TrackPictureIndex(4, 3)) << "a picture the list does not have is not indexed";
}

TEST(MenuRules, OpeningTrackStaysInsideTheList) {
    EXPECT_EQ(MenuRules::OpeningTrack(0, 3), 0);
    EXPECT_EQ(MenuRules::OpeningTrack(2, 3), 2);
    EXPECT_EQ(MenuRules::OpeningTrack(3, 3), 2) << "after the last track the store holds the track count";
    EXPECT_EQ(MenuRules::OpeningTrack(500, 3), 2);
    EXPECT_EQ(MenuRules::OpeningTrack(-4, 3), 0);
    // With an empty list, count - 1 would be -1. The result is still 0, so a caller must check for
    // an empty list before indexing with it.
    EXPECT_EQ(MenuRules::OpeningTrack(0, 0), 0);
}

// Unlike OpeningTrack, which clamps, StoredPosition returns nothing for a bad value, so the caller
// can keep what it had. Valid positions run from 0 to count - 1, which is why 6 of 6 is refused,
// and 0 of 0 too.
TEST(MenuRules, StoredPositionsOutOfRangeAreSkippedWithALogLine) {
    LogCapture log;
    EXPECT_EQ(MenuRules::StoredPosition(2, 6, "SelectedVehicle"), 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_FALSE(MenuRules::StoredPosition(6, 6, "SelectedVehicle"));
    EXPECT_FALSE(MenuRules::StoredPosition(-1, 6, "CurrentBodyColorRacer"));
    EXPECT_FALSE(MenuRules::StoredPosition(0, 0, "GraphicLevel"));
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains("SelectedVehicle 6 is out of range"));
}

TEST(MenuRules, MailLinkEncodesEveryPartAndRefusesWhatIsNoAddress) {
    auto link = MenuRules::MailLink("team+games@rampline.example", "Bug: 50% & more?", "Line one\nLine two=ok");
    ASSERT_TRUE(link);
    // The percent sign in the input is itself escaped, once: "50% &" becomes "50%25%20%26". Spaces
    // become %20, not a plus sign, and the @ of the address stays as it is.
    EXPECT_EQ(*link, "mailto:team%2Bgames@rampline.example?subject=Bug%3A%2050%25%20%26%20more%3F"
                     "&body=Line%20one%0ALine%20two%3Dok");
    // A subject cannot smuggle in another header or a second recipient.
    auto sneaky = MenuRules::MailLink("a@b.example", "x&cc=evil@x.example", "y?bcc=z");
    ASSERT_TRUE(sneaky);
    EXPECT_EQ(sneaky->find("&cc="), std::string::npos);
    EXPECT_EQ(sneaky->find("?bcc"), std::string::npos);
    // Encoding works byte by byte, so one two-byte UTF-8 letter gives two escapes.
    EXPECT_EQ(MenuRules::PercentEncode("\xC3\xA9"), "%C3%A9");

    LogCapture log;
    for (const char* bad : {"", "nobody", "@example.com", "me@", "a@b@c"})
        EXPECT_FALSE(MenuRules::MailLink(bad, "s", "b")) << bad;
    // One error for each refused address: empty, no @, nothing before it, nothing after it, and
    // two of them.
    EXPECT_EQ(log.Count(LogLevel::Error), 5);
}

// The limit of 16 counts UTF-8 characters, not bytes: 17 two-byte letters go in and 16 come out,
// which is 32 bytes. A name made up of control characters ends up empty, so callers must be ready
// for an empty result.
TEST(MenuRules, PlayerNamesAreBoundedAndFreeOfControlCharacters) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Ada", "Ada"},
        {"  Ada  ", "Ada"},
        {"Ad\na\t\x1b[31m", "Ada[31m"},                  // C0 controls and escape go, the rest stays
        {"Zo\xC3\xAB", "Zo\xC3\xAB"},                     // UTF-8 letters stay
        {"bad\xC2\x85line", "badline"},                   // a C1 control (NEL) goes
        {"cut\xE2\x80\xA8here", "cuthere"},               // a line separator goes
        {"broken\xC3", "broken"},                         // a truncated sequence goes
        {"over\xC0\xAFlong", "overlong"},                 // an overlong encoding goes
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},  // 16 characters
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9"},  // counted in characters, never cut inside one
        {"\x01\x02", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuRules::CleanPlayerName(c.typed), c.stored) << c.typed;
}

TEST(MenuRules, CurrencyIsShownWithThousandsSeparators) {
    EXPECT_EQ(MenuRules::FormatCurrency(0), "0");
    EXPECT_EQ(MenuRules::FormatCurrency(999), "999");
    EXPECT_EQ(MenuRules::FormatCurrency(1500), "1,500");
    EXPECT_EQ(MenuRules::FormatCurrency(2147483647), "2,147,483,647");
    // The sign is not counted as a digit when the groups of three are formed from the right.
    EXPECT_EQ(MenuRules::FormatCurrency(-1234567), "-1,234,567");
}
